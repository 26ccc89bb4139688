// Bank and preset files: the containers byte for byte, plain files of other programs, the old
// .pch import, safe writes, the default bank with its attempt flag, and the preset folder.

#include "StateFixture.h"

#include "framework/Folders.h"
#include "framework/PresetFolder.h"
#include "framework/Settings.h"

#include <bit>
#include <csignal>
#include <fstream>
#include <sys/resource.h>

namespace brindle::test {
namespace {

// Reads a big-endian 32-bit integer at a byte offset. For example, bytes 00 00 01 02 give 258.
std::int32_t BE32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::int32_t(std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
                        std::uint32_t(b[at + 2]) << 8 | std::uint32_t(b[at + 3]));
}
// Copies n raw bytes, NULs included, to compare tags and fixed-width name fields.
std::string TextAt(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data()) + at, n);
}
// Writes hand-built or empty files. An empty vector creates an empty file.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The bank header has: a tag, the size of the rest, a tag, version 1, an ID tag, version 1, the
// program count at 24, 128 zero bytes from 28 to 155, the chunk size at 156, and the chunk from
// 160. The size field is therefore 160 - 8 = 152 plus the chunk.
TEST_F(StateTest, BankFileHeaderAndChunk) {
    auto plugin = MakePlugin();
    FillBank(*plugin);
    plugin->SaveBankFile(Path("My Bank.fxb"));
    const auto b = ReadFileBytes(Path("My Bank.fxb"));
    const auto chunk = Chunk(*plugin, false);
    EXPECT_EQ(TextAt(b, 0, 4), "CcnK");
    EXPECT_EQ(BE32(b, 4), std::int32_t(b.size() - 8));
    EXPECT_EQ(BE32(b, 4), 152 + std::int32_t(chunk.size()));
    EXPECT_EQ(TextAt(b, 8, 4), "FBCh");
    EXPECT_EQ(BE32(b, 12), 1);
    EXPECT_EQ(TextAt(b, 16, 4), "BRDL");
    EXPECT_EQ(BE32(b, 20), 1);
    EXPECT_EQ(BE32(b, 24), kPrograms);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 28, b.begin() + 156),
              std::vector<std::uint8_t>(128, 0));
    EXPECT_EQ(BE32(b, 156), std::int32_t(chunk.size()));
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 160, b.end()), chunk);

    auto copy = MakePlugin();
    copy->LoadBankFile(Path("My Bank.fxb"));
    // Loading takes BankName from the file name without its extension.
    EXPECT_EQ(copy->BankName, "My Bank");
    EXPECT_EQ(Chunk(*copy, false), chunk);
}

// The preset header has the parameter count at 24, a 28-byte name field, the chunk size at 56 and
// the chunk from 60, so the size field is 52 plus the chunk. The name is cut to 26 characters and
// padded with two NULs.
TEST_F(StateTest, PresetFileHeaderAndChunk) {
    auto plugin = MakePlugin();
    FillBank(*plugin);
    plugin->SetProgram(9);
    plugin->SetProgramName(9, "A name that is longer than twenty-six characters");
    plugin->SavePresetFile(Path("p.fxp"));
    const auto b = ReadFileBytes(Path("p.fxp"));
    const auto chunk = Chunk(*plugin, true);
    EXPECT_EQ(TextAt(b, 0, 4), "CcnK");
    EXPECT_EQ(BE32(b, 4), std::int32_t(b.size() - 8));
    EXPECT_EQ(BE32(b, 4), 52 + std::int32_t(chunk.size()));
    EXPECT_EQ(TextAt(b, 8, 4), "FPCh");
    EXPECT_EQ(BE32(b, 12), 1);
    EXPECT_EQ(TextAt(b, 16, 4), "BRDL");
    EXPECT_EQ(BE32(b, 20), 1);
    EXPECT_EQ(BE32(b, 24), kParams);
    EXPECT_EQ(TextAt(b, 28, 28), std::string("A name that is longer than") + std::string(2, '\0'));
    EXPECT_EQ(BE32(b, 56), std::int32_t(chunk.size()));
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 60, b.end()), chunk);

    auto copy = MakePlugin();
    // The preset loads into the copy's current program, 0, and gives it the same values as the
    // source's program 9.
    copy->LoadPresetFile(Path("p.fxp"));
    EXPECT_EQ(copy->GetProgramName(0), "A name that is longer than");
    for (int i = 0; i < kParams; ++i)
        ASSERT_EQ(copy->GetParamNormalized(i), plugin->GetParamNormalized(i)) << i;
}

// When every program name is blank, program 0 is saved as "Default" and the others stay blank.
TEST_F(StateTest, AllBlankNamesSaveProgramZeroAsDefault) {
    auto plugin = MakePlugin();
    plugin->SaveBankFile(Path("blank.fxb"));
    auto copy = MakePlugin();
    copy->LoadBankFile(Path("blank.fxb"));
    EXPECT_EQ(copy->GetProgramName(0), "Default");
    EXPECT_EQ(copy->GetProgramName(1), "");
}

// A plain-parameter bank as another program writes it: big-endian headers and floats.
std::vector<std::uint8_t> PlainBank(int programs, int params) {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    out.Raw("CcnK");
    out.I32BE(0);
    out.Raw("FxBk");
    out.I32BE(1);
    out.Raw("BRDL");
    out.I32BE(1);
    out.I32BE(programs);
    out.Zeros(128);
    for (int p = 0; p < programs; ++p) {
        out.Raw("CcnK");
        out.I32BE(48 + 4 * params);
        out.Raw("FxCk");
        out.I32BE(1);
        out.Raw("BRDL");
        out.I32BE(1);
        out.I32BE(params);
        out.FixedString("Plain " + std::to_string(p), 28);
        for (int i = 0; i < params; ++i)
            out.F32BE(float(p + 1) / 200.0f);
    }
    out.PatchI32BE(4, std::int32_t(bytes.size() - 8));
    return bytes;
}

TEST_F(StateTest, PlainBankOfAnotherProgramLoadsNamesAndValues) {
    // The bank has 130 programs and three extra values per program. The extras beyond the bank and
    // the parameter count are ignored, the current program stays 4, and program 127 holds 128/200.
    WriteBytes(Path("plain.fxb"), PlainBank(130, kParams + 3)); // more of both than we have
    auto plugin = MakePlugin();
    plugin->SetProgram(4);
    plugin->LoadBankFile(Path("plain.fxb"));
    EXPECT_EQ(plugin->GetCurrentProgram(), 4);
    EXPECT_EQ(plugin->GetProgramName(0), "Plain 0");
    EXPECT_EQ(plugin->GetProgramName(127), "Plain 127");
    plugin->SetProgram(127);
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(200), 128.0f / 200.0f);
}

// A plain preset with a different ID tag still loads into program 0, and the ten values beyond
// kParams are ignored.
TEST_F(StateTest, PlainPresetIgnoresExtraValues) {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    out.Raw("CcnK");
    out.I32BE(0);
    out.Raw("FxCk");
    out.I32BE(1);
    out.Raw("ABCD");
    out.I32BE(1);
    out.I32BE(kParams + 10);
    out.FixedString("Plain Preset", 28);
    for (int i = 0; i < kParams + 10; ++i)
        out.F32BE(0.375f);
    WriteBytes(Path("plain.fxp"), bytes);
    auto plugin = MakePlugin();
    plugin->LoadPresetFile(Path("plain.fxp"));
    EXPECT_EQ(plugin->GetProgramName(0), "Plain Preset");
    EXPECT_FLOAT_EQ(plugin->GetParamNormalized(326), 0.375f);
}

TEST_F(StateTest, ForeignPresetIsSkipped) {
    // A file with an unrecognised tag leaves the state unchanged, whether it is loaded as a preset
    // or as a bank.
    WriteBytes(Path("foreign.fxp"), {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'});
    auto plugin = MakePlugin();
    const auto before = Chunk(*plugin, false);
    plugin->LoadPresetFile(Path("foreign.fxp"));
    plugin->LoadBankFile(Path("foreign.fxp"));
    EXPECT_EQ(Chunk(*plugin, false), before);
}

// An old bank: magic, "newstyle" and a version, a title, then presets of integer values.
std::vector<std::uint8_t> OldPch(bool newStyle) {
    std::vector<std::uint8_t> bytes;
    TByteWriter out(bytes);
    out.Raw("XDSPORPR");
    if (newStyle) {
        out.Raw("newstyle");
        out.I32(3);
    }
    // A field is one length byte, then the text, then zeros up to size. The text must be shorter
    // than size, or the padding count underflows.
    const auto fixed = [&](const std::string& text, std::size_t size) {
        out.U8(std::uint8_t(text.size()));
        out.Raw(text);
        out.Zeros(size - 1 - text.size());
    };
    fixed("Old Title", 65);
    out.I32(3);  // presets
    out.I32(10); // values per preset: 4 skipped, then parameters 10..15
    const char* names[] = {"Warm Room", "!e", "Bright"};
    for (const char* name : names) {
        fixed(name, 129);
        for (int k = 0; k < 10; ++k)
            out.I32(k < 4 ? 999 : 1);
    }
    return bytes;
}

TEST_F(StateTest, OldBankImports) {
    for (bool newStyle : {true, false}) {
        WriteBytes(Path("old.pch"), OldPch(newStyle));
        auto plugin = MakePlugin();
        plugin->LoadBankFile(Path("old.pch"));
        EXPECT_EQ(plugin->GetProgramName(0), "Warm Room");
        EXPECT_EQ(plugin->GetProgramName(1), ""); // "!e" marks an empty preset
        EXPECT_EQ(plugin->GetProgramName(2), "Bright");
        plugin->SetProgram(2);
        // Parameter 10 ("FxPower", 0..1): stored integer 1 is normalised 1.
        const TParamInfo* info = plugin->GetParamInfo(10);
        // The stored integer maps through the descriptor's integer range as (1 - IntMin) / (IntMax
        // - IntMin).
        EXPECT_FLOAT_EQ(plugin->GetParamNormalized(10),
                        float((1.0 - info->IntMin) / (double(info->IntMax) - info->IntMin)));
        EXPECT_TRUE(FileExists(Path("old.pch"))); // a directly chosen .pch stays
    }
}

TEST_F(StateTest, OldBankBesideAnFxbPathIsConvertedOnlyOnceSaved) {
    WriteBytes(Path("conv.pch"), OldPch(true));
    auto plugin = MakePlugin();
    // The .fxb does not exist but a .pch with the same stem does, so the .pch is imported, saved
    // as the .fxb, and then removed.
    plugin->LoadBankFile(Path("conv.fxb"));
    EXPECT_EQ(plugin->GetProgramName(0), "Warm Room");
    EXPECT_EQ(plugin->BankName, "conv");
    EXPECT_TRUE(FileExists(Path("conv.fxb")));
    EXPECT_FALSE(FileExists(Path("conv.pch")));
}

TEST_F(StateTest, MissingFxbIsCreatedFromTheCurrentBank) {
    auto plugin = MakePlugin();
    FillBank(*plugin);
    // With neither file present, the missing .fxb is written from the current bank, and loading it
    // back gives the same chunk.
    plugin->LoadBankFile(Path("new.fxb"));
    auto copy = MakePlugin();
    copy->LoadBankFile(Path("new.fxb"));
    EXPECT_EQ(Chunk(*copy, false), Chunk(*plugin, false));
}

TEST_F(StateTest, FailedWriteLeavesTheOldFileWhole) {
    auto plugin = MakePlugin();
    FillBank(*plugin);
    plugin->SaveBankFile(Path("keep.fxb"));
    const auto before = ReadFileBytes(Path("keep.fxb"));
    // A file size limit plays a full disk: the write fails part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    plugin->SetProgramName(0, "Changed");
    std::string message;
    try {
        plugin->SaveBankFile(Path("keep.fxb"));
    } catch (const TFileError& error) {
        message = error.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(message.find("keep.fxb: write failed, the old file is unchanged"), std::string::npos)
        << message;
    EXPECT_EQ(ReadFileBytes(Path("keep.fxb")), before);
    // No temporary file is left behind.
    int files = 0;
    // Only the saved bank remains as a regular file in Home, which shows no temporary file was
    // left behind.
    for (const auto& entry : std::filesystem::directory_iterator(Home))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);

    // A save into a folder that does not exist also throws TFileError.
    EXPECT_THROW(plugin->SaveBankFile(Path("no/such/folder/x.fxb")), TFileError);
}

TEST_F(StateTest, DefaultBankFromTheSettings) {
    auto source = MakePlugin();
    FillBank(*source);
    source->SaveBankFile(Path("default.fxb"));
    OpenSettings();
    Settings().WriteString(settings::kDefaultBanks, "Brindle V 1.01", Path("default.fxb"));
    // A new instance loads the bank named in the settings and takes BankName from its file name.
    // The attempt flag reads true after the load succeeds.
    auto plugin = MakePlugin();
    EXPECT_EQ(plugin->BankName, "default");
    EXPECT_EQ(plugin->GetProgramName(3), "Program 3");
    EXPECT_TRUE(Settings().ReadBool(settings::kDefaultBankAttempt, "Brindle V 1.01", false));
}

TEST_F(StateTest, DefaultBankWhoseFileIsGoneIsForgotten) {
    OpenSettings();
    Settings().WriteString(settings::kDefaultBanks, "Brindle V 1.01", Path("gone.fxb"));
    // When the configured file is missing, the instance keeps "Default Bank" and clears the
    // setting to "".
    auto plugin = MakePlugin();
    EXPECT_EQ(plugin->BankName, "Default Bank");
    EXPECT_EQ(Settings().ReadString(settings::kDefaultBanks, "Brindle V 1.01", "?"), "");
}

TEST_F(StateTest, DefaultBankThatCrashedItsLoadIsNotTriedAgain) {
    auto source = MakePlugin();
    FillBank(*source);
    source->SaveBankFile(Path("crashy.fxb"));
    OpenSettings();
    Settings().WriteString(settings::kDefaultBanks, "Brindle V 1.01", Path("crashy.fxb"));
    // The state a crash inside the load leaves: the flag was stored false before loading.
    Settings().WriteBool(settings::kDefaultBankAttempt, "Brindle V 1.01", false);
    // A false flag at construction means the last load never finished. The instance therefore
    // skips the load, clears the setting, and sets the flag true again, so the next instance tries
    // the bank once more.
    auto plugin = MakePlugin();
    EXPECT_EQ(plugin->BankName, "Default Bank");
    EXPECT_EQ(plugin->GetProgramName(3), "");
    EXPECT_EQ(Settings().ReadString(settings::kDefaultBanks, "Brindle V 1.01", "?"), "");
    // The flag is set again, so a bank chosen later is loaded by the next instance.
    EXPECT_TRUE(Settings().ReadBool(settings::kDefaultBankAttempt, "Brindle V 1.01", false));
    Settings().WriteString(settings::kDefaultBanks, "Brindle V 1.01", Path("crashy.fxb"));
    EXPECT_EQ(MakePlugin()->GetProgramName(3), "Program 3");
}

TEST_F(StateTest, PresetFolderTreeAndColumns) {
    const std::string folder = PresetFolder("Brindle V 1.01");
    std::filesystem::create_directories(folder + "B Sub/Deeper");
    std::filesystem::create_directories(folder + "A Empty");
    for (int i = 0; i < 30; ++i)
        WriteBytes(folder + "p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".fxp", {});
    WriteBytes(folder + "B Sub/s1.FXP", {});
    WriteBytes(folder + "B Sub/Deeper/d1.fxp", {});
    WriteBytes(folder + "Bank Two.fxb", {});
    WriteBytes(folder + "Bank One.fxb", {});
    WriteBytes(folder + "notes.txt", {});

    // Banks are sorted by caption ("Bank One" comes first even though it was written second).
    // Folders without presets are left out, other files are ignored, and ".FXP" counts regardless
    // of case. A new column starts at the 25th preset.
    const TPresetFolderNode root = ScanPresetFolder(folder);
    ASSERT_EQ(root.Banks.size(), 2u);
    EXPECT_EQ(root.Banks[0].Caption, "Bank One");
    ASSERT_EQ(root.Subfolders.size(), 1u); // the empty folder is left out
    EXPECT_EQ(root.Subfolders[0].Caption, "B Sub");
    EXPECT_EQ(root.Subfolders[0].Subfolders[0].Presets[0].Caption, "d1");
    ASSERT_EQ(root.Presets.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(root.Presets[std::size_t(i)].NewColumn, i == 24) << i;
    // Numbers follow the random-preset list: subfolders first, depth first.
    const auto list = CollectPresetFiles(folder);
    ASSERT_EQ(list.size(), 32u);
    EXPECT_EQ(list[0], folder + "B Sub/Deeper/d1.fxp");
    EXPECT_EQ(list[1], folder + "B Sub/s1.FXP");
    EXPECT_EQ(root.Presets[0].Number, 2);
    EXPECT_EQ(list[std::size_t(root.Presets[5].Number)], root.Presets[5].Path);
}

TEST_F(StateTest, RandomPresetStepsAndWraps) {
    auto plugin = MakePlugin();
    const std::string folder = PresetFolder("Brindle V 1.01");
    for (const char* name : {"a", "b", "c"}) {
        plugin->SetProgramName(0, name);
        plugin->SavePresetFile(folder + name + ".fxp");
    }
    // Stepping -1 from position 0 wraps to the last of the three files. Stepping +1 from 2 wraps
    // back to 0. A step of 0 picks some position within 0..2.
    plugin->PresetFiles().RandomPresetPosition = 0;
    plugin->LoadRandomPreset(-1);
    EXPECT_EQ(plugin->PresetFiles().RandomPresetPosition, 2);
    EXPECT_EQ(plugin->GetProgramName(0), "c");
    plugin->LoadRandomPreset(1);
    EXPECT_EQ(plugin->PresetFiles().RandomPresetPosition, 0);
    EXPECT_EQ(plugin->GetProgramName(0), "a");
    plugin->LoadRandomPreset(0);
    EXPECT_GE(plugin->PresetFiles().RandomPresetPosition, 0);
    EXPECT_LE(plugin->PresetFiles().RandomPresetPosition, 2);
}

} // namespace
} // namespace brindle::test
