#include "dsp/Saturation.h"

namespace brindle {

void SaturateState(double* values, std::size_t count, double limit) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            for (std::size_t k = 0; k < count; ++k)
                values[k] = 0.0;
            return;
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        values[i] = limit * saturateLoop(values[i] / limit);
}

} // namespace brindle
