#include "resources/Resources.h"

extern "C" {
extern const std::uint8_t brindle_resource_xwave_noise_begin[];
extern const std::uint8_t brindle_resource_xwave_noise_end[];
#define BRINDLE_SKIN(name)                                                                         \
    extern const std::uint8_t brindle_resource_##name##_begin[];                                   \
    extern const std::uint8_t brindle_resource_##name##_end[];
#include "resources/SkinList.inc"
#undef BRINDLE_SKIN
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
constexpr ResourceEntry kResources[] = {
    // White noise, 20000 float32 samples (tools/noisegen).
    {"XWAVE_NOISE", brindle_resource_xwave_noise_begin, brindle_resource_xwave_noise_end},
// Skin images, GIF (tools/skingen).
#define BRINDLE_SKIN(name) {#name, brindle_resource_##name##_begin, brindle_resource_##name##_end},
#include "resources/SkinList.inc"
#undef BRINDLE_SKIN
};

} // namespace

std::span<const std::uint8_t> FindResource(std::string_view name) {
    for (const ResourceEntry& entry : kResources)
        if (entry.name == name)
            return {entry.begin, static_cast<std::size_t>(entry.end - entry.begin)};
    return {};
}

} // namespace brindle
