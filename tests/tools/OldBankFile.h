#pragma once
// A small old .pch bank as the tests' input: three presets ("!e" marks an empty one) of seven
// integer values each, the first four of which the import skips; the last three set "FxPower"
// to 1, "FX Pre-Shift" to 300 and "FX Post-Shift" to -200.

#include <cstdint>
#include <string>
#include <vector>

namespace {

inline std::vector<std::uint8_t> OldPchBytes() {
    std::vector<std::uint8_t> b;
    const auto text = [&](const std::string& chars, std::size_t size) {
        b.insert(b.end(), chars.begin(), chars.end());
        b.insert(b.end(), size - chars.size(), 0);
    };
    const auto put32 = [&](std::int32_t v) { // little-endian
        for (int s = 0; s < 32; s += 8)
            b.push_back(std::uint8_t(std::uint32_t(v) >> s));
    };
    const auto field = [&](const std::string& chars, std::size_t size) {
        b.push_back(std::uint8_t(chars.size()));
        text(chars, size - 1);
    };
    text("XDSPORPR", 8);
    text("newstyle", 8);
    put32(3);
    field("Old Title", 65);
    put32(3); // presets
    put32(7); // values per preset
    for (const char* name : {"Warm Room", "!e", "Bright"}) {
        field(name, 129);
        for (std::int32_t v : {999, 999, 999, 999, 1, 300, -200})
            put32(v);
    }
    return b;
}

} // namespace
