// The MIDI-file reader of `brindle render --midi` on arbitrary bytes: it answers events or one
// line of plain text, never a crash; the events it answers are channel messages in time order.

#include "tools/brindle/MidiFile.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

const std::string kPath = "fuzz.mid";

// One line of printable ASCII after the path: no byte of the file reaches a message raw.
bool IsPlainLine(const std::string& message) {
    if (message.compare(0, kPath.size() + 2, kPath + ": ") != 0)
        return false;
    for (const char c : message)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace brindle::cli;
    try {
        const TMidiFileContents contents = ReadMidiFileBytes({Data, Size}, kPath);
        double last = 0.0;
        for (const TMidiFileEvent& event : contents.Events) {
            if (!(event.Seconds >= last) || !std::isfinite(event.Seconds))
                __builtin_trap();
            if (event.Bytes[0] < 0x80 || event.Bytes[0] > 0xEF || event.Bytes[1] > 0x7F ||
                event.Bytes[2] > 0x7F)
                __builtin_trap();
            last = event.Seconds;
        }
        for (const std::string& warning : contents.Warnings)
            if (!IsPlainLine(warning))
                __builtin_trap();
    } catch (const std::runtime_error& error) {
        if (!IsPlainLine(error.what()))
            __builtin_trap();
    }
    return 0;
}
