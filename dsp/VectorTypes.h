#pragma once
// Small vectors for kernels that run independent lanes side by side (GCC/Clang vector
// extensions). Each lane performs the scalar operations in the scalar order, so a kernel built
// on them gives the scalar results to the last bit.

#include <cstdint>

namespace brindle {

using TDoublePair = double __attribute__((vector_size(16)));
using TInt64Pair = std::int64_t __attribute__((vector_size(16)));
using TFloat4 = float __attribute__((vector_size(16)));

} // namespace brindle
