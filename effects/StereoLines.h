#pragma once
// Two sample lines of one length, left and right, owned together: the delay lines of the
// chorus and the shift lines of the phaser. The owner marks them written once per block that
// writes, so that clearing lines nothing wrote since (a rate change right after the allocation,
// a reset of a unit that never ran) costs nothing.

#include <algorithm>
#include <cstddef>
#include <memory>

namespace brindle {

class TStereoLines {
public:
    // Two silent lines of length samples each (at least one).
    void Allocate(std::size_t length) {
        Length = std::max<std::size_t>(length, 1);
        LeftRaw = std::make_unique<double[]>(Length);
        RightRaw = std::make_unique<double[]>(Length);
        Silent = true;
    }
    void Free() {
        LeftRaw.reset();
        RightRaw.reset();
        Length = 0;
    }
    void Clear() {
        if (Silent)
            return;
        if (LeftRaw)
            std::fill_n(LeftRaw.get(), Length, 0.0);
        if (RightRaw)
            std::fill_n(RightRaw.get(), Length, 0.0);
        Silent = true;
    }
    // The lines may hold samples from now on.
    void MarkWritten() { Silent = false; }
    double* Left() const { return LeftRaw.get(); }
    double* Right() const { return RightRaw.get(); }

private:
    std::unique_ptr<double[]> LeftRaw, RightRaw;
    std::size_t Length = 0;
    bool Silent = true; // every sample is 0
};

} // namespace brindle
