#pragma once
// Every reader of stored data, by the name its fuzz target and its regression cases use. The
// fuzz targets (fuzz/Readers.cpp) and the regression test of their findings
// (tests/framework/FuzzRegressionTest.cpp) walk this one table.

#include "engine/Brindle.h"
#include "framework/ByteStream.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace brindle::fuzz {

struct TReader {
    std::string_view Name;
    void (*Read)(TBrindle& Plugin, std::span<const std::uint8_t> Data);
};

inline constexpr std::int32_t kFuzzGroup = 10; // the reverb's sub-preset group

inline const TReader kReaders[] = {
    {"bank_chunk",
     [](TBrindle& p, std::span<const std::uint8_t> data) { p.ReadChunk(data, false); }},
    {"program_chunk",
     [](TBrindle& p, std::span<const std::uint8_t> data) { p.ReadChunk(data, true); }},
    {"fxb", [](TBrindle& p, std::span<const std::uint8_t> data) { p.LoadBankStream(data); }},
    {"fxp", [](TBrindle& p,
               std::span<const std::uint8_t> data) { p.PresetFiles().LoadPresetStream(data); }},
    {"pch", [](TBrindle& p,
               std::span<const std::uint8_t> data) { p.PresetFiles().ImportOldBankStream(data); }},
    {"spi",
     [](TBrindle& p, std::span<const std::uint8_t> data) {
         TByteReader in(data);
         p.SubPresets.ReadSubPresetRecord(in, kFuzzGroup, true, true);
         p.SubPresets.ClearAllGroups(); // keep the lists from growing run after run
     }},
    {"spf",
     [](TBrindle& p, std::span<const std::uint8_t> data) {
         TByteReader in(data);
         p.SubPresets.ReadGroupRecord(in, -1, false, false);
         p.SubPresets.ClearAllGroups();
     }},
    {"clipboard",
     [](TBrindle& p, std::span<const std::uint8_t> data) {
         p.SubPresets.PasteSubPresetData(kFuzzGroup, data);
     }},
};

inline const TReader* FindReader(std::string_view Name) {
    for (const TReader& reader : kReaders)
        if (reader.Name == Name)
            return &reader;
    return nullptr;
}

} // namespace brindle::fuzz
