#include "resources/Resources.h"

#include <array>

namespace brindle {
namespace {

struct ResourceEntry {
    std::string_view name;
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// Resources are embedded by resources/Resources.S (one .incbin per file); each contributes a
// begin/end symbol pair listed here.
constexpr std::array<ResourceEntry, 0> kResources{};

} // namespace

std::span<const std::uint8_t> FindResource(std::string_view name) {
    for (const ResourceEntry& entry : kResources)
        if (entry.name == name)
            return {entry.begin, static_cast<std::size_t>(entry.end - entry.begin)};
    return {};
}

} // namespace brindle
