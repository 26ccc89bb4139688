#include "resources/Resources.h"

#include <array>

extern "C" {
extern const std::uint8_t brindle_resource_xwave_noise_begin[];
extern const std::uint8_t brindle_resource_xwave_noise_end[];
}

namespace brindle {
namespace {

struct ResourceEntry {
    std::string_view name;
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// Resources are embedded by resources/Resources.S (one .incbin per file); each contributes a
// begin/end symbol pair listed here.
constexpr std::array<ResourceEntry, 1> kResources{{
    // White noise, 20000 float32 samples (tools/noisegen).
    {"XWAVE_NOISE", brindle_resource_xwave_noise_begin, brindle_resource_xwave_noise_end},
}};

} // namespace

std::span<const std::uint8_t> FindResource(std::string_view name) {
    for (const ResourceEntry& entry : kResources)
        if (entry.name == name)
            return {entry.begin, static_cast<std::size_t>(entry.end - entry.begin)};
    return {};
}

} // namespace brindle
