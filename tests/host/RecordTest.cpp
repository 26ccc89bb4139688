// The exported entries, the effect record after attach, the calls made to the host while
// attaching, and independence of instances.

#include "PluginHarness.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace brindle::test {
namespace {

// Reads a field straight from the record's bytes, independent of our struct definition.
template <typename T> T At(const AEffect* effect, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(effect) + offset, sizeof value);
    return value;
}

TEST(Entry, BothExportedNamesStartAnInstance) {
    auto& library = TPluginLibrary::Instance();
    ASSERT_NE(library.Handle, nullptr) << dlerror();
    ASSERT_NE(library.VSTPluginMain, nullptr);
    ASSERT_NE(library.Main, nullptr);
    for (PluginEntryProc entry : {library.VSTPluginMain, library.Main}) {
        TRecordingHost::Instance().Reset();
        TInstance instance(entry);
        ASSERT_NE(instance.Effect, nullptr);
        EXPECT_EQ(instance.Effect->magic, FourCC('V', 's', 't', 'P'));
        EXPECT_EQ(instance.Close(), 1);
    }
}

// Names of the symbols the library defines in its dynamic symbol table, read from the file.
std::set<std::string> DefinedDynamicSymbols(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        const char* strings = bytes.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols =
            reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (std::size_t s = 0; s < count; ++s)
            if (symbols[s].st_shndx != SHN_UNDEF &&
                ELF64_ST_BIND(symbols[s].st_info) != STB_LOCAL && symbols[s].st_name != 0)
                names.insert(strings + symbols[s].st_name);
    }
    return names;
}

TEST(Entry, OnlyTheEntrySymbolsAreExported) {
    std::set<std::string> names = DefinedDynamicSymbols(BRINDLE_SO_PATH);
    ASSERT_TRUE(names.count("VSTPluginMain"));
    ASSERT_TRUE(names.count("main"));
    names.erase("VSTPluginMain");
    names.erase("main");
    names.erase("brindle_test_hooks"); // test builds only
    // What the sanitizer runtime adds to instrumented builds is not ours.
    std::erase_if(names, [](const std::string& name) {
        return name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 ||
               name.rfind("__sanitizer", 0) == 0;
    });
    EXPECT_TRUE(names.empty()) << "also exported: " << *names.begin();
}

TEST_F(PluginTest, RecordAfterAttachHoldsEveryValueAtItsOffset) {
    const AEffect* e = Plugin->Effect;
    EXPECT_EQ(At<std::int32_t>(e, 0), FourCC('V', 's', 't', 'P'));
    EXPECT_EQ(At<std::int32_t>(e, 0), 0x56737450); // 'V' in the most significant byte
    for (std::size_t entry : {8u, 16u, 24u, 32u, 120u})
        EXPECT_NE(At<void*>(e, entry), nullptr) << "entry at offset " << entry;
    EXPECT_EQ(At<std::int32_t>(e, 40), 128); // numPrograms
    EXPECT_EQ(At<std::int32_t>(e, 44), 327); // numParams
    EXPECT_EQ(At<std::int32_t>(e, 48), 2);   // numInputs
    EXPECT_EQ(At<std::int32_t>(e, 52), 2);   // numOutputs
    EXPECT_EQ(At<std::int32_t>(e, 56), 0x31);
    EXPECT_EQ(At<std::intptr_t>(e, 64), 0);          // resvd1
    EXPECT_EQ(At<std::intptr_t>(e, 72), 0);          // resvd2
    EXPECT_EQ(At<std::int32_t>(e, 80), 44);          // initialDelay: the ring lag at 44100 Hz
    EXPECT_EQ(At<std::int32_t>(e, 84), 0);           // realQualities
    EXPECT_EQ(At<std::int32_t>(e, 88), 0);           // offQualities
    EXPECT_EQ(At<std::uint32_t>(e, 92), 1u);         // ioRatio: the integer bit pattern, not 1.0f
    EXPECT_NE(At<void*>(e, 96), nullptr);            // object
    EXPECT_EQ(At<void*>(e, 104), nullptr);           // user
    EXPECT_EQ(At<std::int32_t>(e, 112), 0x4252444C); // 'BRDL'
    EXPECT_EQ(At<std::int32_t>(e, 116), 1);          // version
    EXPECT_EQ(At<void*>(e, 128), nullptr);
    for (std::size_t offset = 136; offset < 192; ++offset)
        EXPECT_EQ(At<char>(e, offset), 0) << "future byte at " << offset;
    // The fields through our own definition agree with the raw bytes.
    EXPECT_EQ(e->numParams, 327);
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
}

TEST_F(PluginTest, AttachAsksForTheVersionFirstAndForMidiLast) {
    // Recorded by the fixture's instance: the version query with a null effect, then one
    // request for MIDI (value 0) carrying the instance's record.
    const auto& calls = Host().Calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().Opcode, audioMasterVersion);
    EXPECT_EQ(calls.front().Effect, nullptr);
    EXPECT_EQ(calls.back().Opcode, audioMasterWantMidi);
    EXPECT_EQ(calls.back().Value, 0);
    EXPECT_EQ(calls.back().Effect, Plugin->Effect);
    EXPECT_EQ(Host().Count(audioMasterWantMidi), 1);
}

TEST(Entry, HostAnsweringVersionZeroGetsNullAndNothingElseHappens) {
    auto& host = TRecordingHost::Instance();
    host.Reset();
    host.VersionAnswer = 0;
    TInstance instance;
    EXPECT_EQ(instance.Effect, nullptr);
    ASSERT_EQ(host.Calls.size(), 1u);
    EXPECT_EQ(host.Calls[0].Opcode, audioMasterVersion);
    host.Reset();
}

TEST(Entry, NullHostCallbackGetsNull) {
    auto entry = TPluginLibrary::Instance().VSTPluginMain;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(nullptr), nullptr);
}

TEST(Entry, AnyNonZeroVersionIsAccepted) {
    auto& host = TRecordingHost::Instance();
    host.Reset();
    host.VersionAnswer = 1;
    TInstance instance;
    EXPECT_NE(instance.Effect, nullptr);
    host.Reset();
}

TEST_F(PluginTest, TwoInstancesAreIndependent) {
    TInstance second;
    ASSERT_NE(second.Effect, nullptr);
    EXPECT_NE(second.Effect, Plugin->Effect);
    EXPECT_NE(second.Effect->object, Plugin->Effect->object);

    Plugin->Set(20, 0.25f);
    second.Set(20, 0.75f);
    Plugin->Set(0, 0.1f); // instance-wide "Volume"
    EXPECT_FLOAT_EQ(Plugin->Get(20), 0.25f);
    EXPECT_FLOAT_EQ(second.Get(20), 0.75f);
    EXPECT_FLOAT_EQ(second.Get(0), 90.0f / 127.0f);

    char name[] = "First";
    Plugin->Dispatch(effSetProgramName, 0, 0, name);
    second.Dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(Plugin->Text(effGetProgramName), "First");
    char secondFirst[64] = {};
    second.Dispatch(effGetProgramNameIndexed, 0, 0, secondFirst);
    EXPECT_STREQ(secondFirst, "Default"); // the factory bank's, untouched by the rename
    EXPECT_EQ(Plugin->Dispatch(effGetProgram), 0);
    EXPECT_EQ(second.Dispatch(effGetProgram), 5);

    // Closing one leaves the other fully working, names included (shared descriptors).
    EXPECT_EQ(second.Close(), 1);
    EXPECT_EQ(Plugin->Text(effGetParamName, 0), "Volume");
    EXPECT_FLOAT_EQ(Plugin->Get(20), 0.25f);
}

TEST_F(PluginTest, ResumeAsksForMidiAgain) {
    Host().Calls.clear();
    Plugin->Dispatch(effMainsChanged, 0, 1);
    ASSERT_EQ(Host().Count(audioMasterWantMidi), 1);
    EXPECT_EQ(Host().Calls.back().Value, 1);
    Plugin->Dispatch(effMainsChanged, 0, 0);
    Plugin->Dispatch(effMainsChanged, 0, 1);
    Plugin->Dispatch(effMainsChanged, 0, 1); // twice without a suspend, as some hosts do
    EXPECT_EQ(Host().Count(audioMasterWantMidi), 3);
}

} // namespace
} // namespace brindle::test
