// libFuzzer entry for one reader of stored data. The build compiles this file once per reader,
// with BRINDLE_FUZZ_READER naming the row of the table below; every target feeds its input to
// one long-lived plug-in instance, as a host that loads file after file does.

#include "engine/Brindle.h"
#include "framework/ByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

using namespace brindle;

struct TReader {
    std::string_view Name;
    void (*Read)(TBrindle& Plugin, std::span<const std::uint8_t> Data);
};

constexpr std::int32_t kReverb = 10;

const TReader kReaders[] = {
    {"bank_chunk", [](TBrindle& p, auto data) { p.ReadChunk(data, false); }},
    {"program_chunk", [](TBrindle& p, auto data) { p.ReadChunk(data, true); }},
    {"fxb", [](TBrindle& p, auto data) { p.LoadBankStream(data); }},
    {"fxp", [](TBrindle& p, auto data) { p.LoadPresetStream(data); }},
    {"pch", [](TBrindle& p, auto data) { p.ImportOldBankStream(data); }},
    {"spi",
     [](TBrindle& p, auto data) {
         TByteReader in(data);
         p.SubPresets.ReadSubPresetRecord(in, kReverb, true, true);
         p.SubPresets.ClearAllGroups(); // keep the lists from growing run after run
     }},
    {"spf",
     [](TBrindle& p, auto data) {
         TByteReader in(data);
         p.SubPresets.ReadGroupRecord(in, -1, false, false);
         p.SubPresets.ClearAllGroups();
     }},
    {"clipboard", [](TBrindle& p, auto data) { p.SubPresets.PasteSubPresetData(kReverb, data); }},
};

const TReader& Reader() {
    for (const TReader& reader : kReaders)
        if (reader.Name == BRINDLE_FUZZ_READER)
            return reader;
    std::abort();
}

TBrindle& Plugin() {
    static std::unique_ptr<TBrindle> plugin = [] {
        // Settings and folders of the instance go below a scratch folder.
        if (!std::getenv("BRINDLE_HOME"))
            setenv("BRINDLE_HOME", "/tmp/brindle_fuzz_home", 1);
        auto made = std::make_unique<TBrindle>();
        made->setAudioMaster(nullptr);
        return made;
    }();
    return *plugin;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static const TReader& reader = Reader();
    reader.Read(Plugin(), std::span<const std::uint8_t>(Data, Size));
    return 0;
}
