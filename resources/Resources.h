#pragma once
// Named binary resources carried inside brindle.so (factory bank, skin images, noise table).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Returns the bytes of the resource with that name, or an empty span when the library
// carries no such resource. The bytes live as long as the library is loaded.
std::span<const std::uint8_t> FindResource(std::string_view name);

// File names of the help pages the library carries ("index.html", ...); each is the resource
// "help/" + name.
std::vector<std::string> HelpPageNames();

} // namespace brindle
