#pragma once
// Old .pch banks, the format before the VST containers: "XDSPORPR", optionally "newstyle" and a
// version i32, a title field, the preset count and the number of integer values per preset
// (i32 each, little-endian), then every preset as a name field and its values. A field is one
// length byte and its characters, padded to a fixed size (65 bytes for the title, 129 for a
// name). The one reader of the format: the bank menu's import and the command line's
// conversion both read through it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindle {

struct TOldBankPreset {
    std::string Name;                 // "!e" or blank: an empty slot
    std::vector<std::int32_t> Values; // the preset's integer values, as far as the file goes
};

struct TOldBank {
    std::string Title;
    std::int32_t Count = 0; // presets the header announces
    std::vector<TOldBankPreset> Presets;
    // Every announced preset is there with all its values.
    bool Whole = false;
};

// The bank in Data; nothing when Data is no old bank (another magic, or it ends inside the
// header). A bank cut short answers the presets up to the cut, Whole false.
std::optional<TOldBank> ReadOldBank(std::span<const std::uint8_t> Data);

} // namespace brindle
