// A host that loads a project on a thread of its own waits for effSetChunk to return. The loads
// that used to ask the user there (a modal question or message box on the host's thread) return
// without asking, with the data as stored, and leave a notice of what was decided.

#include "host/PluginHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brindle::test {
namespace {

constexpr int kParams = 327;

// Little-endian pieces of a chunk, as the plug-in stores them.
void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// A program block of version 3 with every value at Value.
void PutProgram(std::vector<std::uint8_t>& out, std::string_view magic, const std::string& name,
                float value) {
    out.insert(out.end(), magic.begin(), magic.end());
    PutLE(out, 3, 2);
    PutLE(out, std::uint32_t(name.size()), 4);
    out.insert(out.end(), name.begin(), name.end());
    PutLE(out, kParams, 4);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < kParams; ++i)
        PutLE(out, bits, 4);
}

// A bank of version 3 (from before today's controller map, which used to ask how to convert its
// controllers) holding two programs and no map block, so the map stays as it is.
std::vector<std::uint8_t> OldBankChunk() {
    std::vector<std::uint8_t> bytes{'D', 'c', 'H', 'n', 'K'};
    PutLE(bytes, 3, 2);
    PutLE(bytes, 2, 4);
    PutProgram(bytes, "PgCn", "Old One", 0.25f);
    PutProgram(bytes, "PgCn", "Old Two", 0.75f);
    return bytes;
}

// A program chunk whose block is no program block (used to show "Invalid program ...").
std::vector<std::uint8_t> BadProgramChunk() {
    std::vector<std::uint8_t> bytes;
    PutProgram(bytes, "XgXn", "Broken", 0.5f);
    return bytes;
}

std::vector<std::uint8_t> GetChunk(TInstance& plugin, int index) {
    void* data = nullptr;
    const auto size = plugin.Dispatch(effGetChunk, index, 0, &data);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
}

class HostLoadTest : public PluginTest {
protected:
    // effSetChunk from a thread of the host's own; answers the notices the load left. The user
    // is never asked.
    std::vector<std::string> LoadOnHostThread(int index, std::vector<std::uint8_t> bytes) {
        TTestHooks& hooks = *TPluginLibrary::Instance().Hooks;
        const std::size_t asked = hooks.UserRequests();
        std::thread host([&] {
            Plugin->Dispatch(effSetChunk, index, std::intptr_t(bytes.size()), bytes.data());
        });
        host.join();
        EXPECT_EQ(hooks.UserRequests(), asked) << "the load asked the user";
        return hooks.TakeLoadNotices(Plugin->Effect);
    }
};

TEST_F(HostLoadTest, AnOldBankTakesNoActionWithoutAskingAndKeepsItsProgramsAndMap) {
    TTestHooks* hooks = TPluginLibrary::Instance().Hooks;
    if (!hooks)
        GTEST_SKIP() << "needs brindle.so built with its test hooks";
    TInstance& a = *Plugin;
    std::vector<std::uint8_t> mapBefore, mapAfter;
    hooks->Midi.WriteMapBlock(a.Effect, &mapBefore);

    const auto notices = LoadOnHostThread(0, OldBankChunk());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("Converting Old CC's: \"Take no action\"", 0), 0u) << notices[0];
    char name[64] = {};
    a.Dispatch(effGetProgramNameIndexed, 1, 0, name);
    EXPECT_STREQ(name, "Old Two");
    a.Dispatch(effSetProgram, 0, 1);
    EXPECT_FLOAT_EQ(a.Get(200), 0.75f);
    hooks->Midi.WriteMapBlock(a.Effect, &mapAfter);
    EXPECT_EQ(mapAfter, mapBefore); // not replaced by the full map of "Map as it was"
}

TEST_F(HostLoadTest, ABadProgramIsReportedWithoutAMessageBoxAndChangesNothing) {
    if (!TPluginLibrary::Instance().Hooks)
        GTEST_SKIP() << "needs brindle.so built with its test hooks";
    const auto bank = GetChunk(*Plugin, 0);
    const auto notices = LoadOnHostThread(1, BadProgramChunk());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Invalid program for Brindle V 1.01, will not load.");
    EXPECT_EQ(GetChunk(*Plugin, 0), bank);
}

} // namespace
} // namespace brindle::test
