// libFuzzer entry for one reader of stored data. The build compiles this file once per reader,
// with BRINDLE_FUZZ_READER naming its row of the reader table; every target feeds its input to
// one long-lived plug-in instance, as a host that loads file after file does.

#include "fuzz/ReaderTable.h"

#include <cstdlib>
#include <memory>

namespace {

using namespace brindle;

brindle::TBrindle& Plugin() {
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
    static const fuzz::TReader* reader = fuzz::FindReader(BRINDLE_FUZZ_READER);
    if (!reader)
        std::abort();
    reader->Read(Plugin(), std::span<const std::uint8_t>(Data, Size));
    return 0;
}
