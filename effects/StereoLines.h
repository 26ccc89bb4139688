#pragma once
// Two sample lines of one length, left and right, owned together: the delay lines of the
// chorus and the shift lines of the phaser. They sit in one block, the right line straight after
// the left one, so a kernel can reach both from one base (Right() - Left() == the length). The
// owner marks them written once per block that writes, so that clearing lines nothing wrote since
// (a rate change right after the allocation, a reset of a unit that never ran) costs nothing.

#include <algorithm>
#include <cstddef>
#include <memory>

namespace brindle {

class TStereoLines {
public:
    // Two silent lines of length samples each (at least one).
    void Allocate(std::size_t length) {
        Length = std::max<std::size_t>(length, 1);
        Raw = std::make_unique<double[]>(2 * Length);
        Silent = true;
    }
    void Free() {
        Raw.reset();
        Length = 0;
    }
    void Clear() {
        if (Silent)
            return;
        if (Raw)
            std::fill_n(Raw.get(), 2 * Length, 0.0);
        Silent = true;
    }
    // The lines may hold samples from now on.
    void MarkWritten() { Silent = false; }
    double* Left() const { return Raw.get(); }
    double* Right() const { return Raw ? Raw.get() + Length : nullptr; }

private:
    std::unique_ptr<double[]> Raw; // left line, then right line
    std::size_t Length = 0;
    bool Silent = true; // every sample is 0
};

} // namespace brindle
