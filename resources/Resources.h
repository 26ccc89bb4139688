#pragma once
// Named binary resources carried inside brindle.so (factory bank, skin images, noise table).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace brindle {

// Returns the bytes of the resource with that name, or an empty span when the library
// carries no such resource. The bytes live as long as the library is loaded.
std::span<const std::uint8_t> FindResource(std::string_view name);

} // namespace brindle
