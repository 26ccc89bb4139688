// The settings file and the options: defaults, keys with blanks, keeping what the file holds,
// write-through, the once-per-process read, the effective-value rules, unusable files.

#include "StateFixture.h"

#include "editor/EditorLayout.h"
#include "editor/Theme.h"
#include "framework/Folders.h"
#include "framework/Settings.h"

#include <array>
#include <fstream>
#include <sstream>

namespace brindle::test {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Creates the parent folders first so the file can be written under a fresh base folder; the
// temporary stream is flushed and closed at the end of the statement, before the code under test
// reads it.
void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// Every path is built from Home, the fixture's base folder, with a trailing slash on folders; the
// blanks around " Brindle V 1.01 " are dropped, and "Seq64 Steps" is expected under the Seq64x
// subfolder.
TEST_F(StateTest, FolderLayoutUnderTheBaseFolder) {
    EXPECT_EQ(BaseFolder(), Home.string() + "/");
    EXPECT_EQ(SettingsFilePath(), Home.string() + "/System/DSPXVSTSettings.ini");
    EXPECT_EQ(PresetFolder(" Brindle V 1.01 "), Home.string() + "/Presets/fx/Brindle V 1.01/");
    EXPECT_EQ(SubPresetFolder("Seq64 Steps"), Home.string() + "/Presets/SubPresets/Seq64x/");
    // The library makes the system folders once, when it is loaded (in this process that was
    // under another test's base folder); an instance makes its own.
    CreateLoadFolders();
    // CreateLoadFolders is called again here so the System folder exists under this test's base
    // folder and not only under the earlier one.
    EXPECT_TRUE(std::filesystem::is_directory(Home / "System"));
    // Making an instance is what has to create the ccmaps folder and the instance's own preset
    // folder checked below.
    MakePlugin();
    for (const char* folder : {"Presets/data/ccmaps", "Presets/fx/Brindle V 1.01"})
        EXPECT_TRUE(std::filesystem::is_directory(Home / folder)) << folder;
}

TEST_F(StateTest, SettingsKeepTheRestOfTheFileAndWriteThrough) {
    // The file is seeded with a comment and a foreign section before the first open, so the writes
    // below must merge into it rather than replace it.
    WriteText(SettingsFilePath(), "# kept comment\n[OTHERPLUGIN]\nSome Key.x=abc\n");
    OpenSettings();
    // Each write reaches the disk at once: the file is read back below without closing or
    // reopening the settings. The key "Brindle V 1.01" and the value "/tmp/x y" both hold blanks
    // that must survive unquoted.
    ASSERT_TRUE(Settings().WriteString(settings::kBrowsePresets, "Brindle V 1.01", "/tmp/x y"));
    ASSERT_TRUE(Settings().WriteBool(settings::kDefaultBankAttempt, "Brindle V 1.01", false));
    const std::string text = ReadText(SettingsFilePath());
    EXPECT_NE(text.find("# kept comment"), std::string::npos);
    EXPECT_NE(text.find("Some Key.x=abc"), std::string::npos);
    EXPECT_NE(text.find("Brindle V 1.01=/tmp/x y"), std::string::npos);
    // A false bool is stored as 0, and the new section's header is followed directly by its key
    // line.
    EXPECT_NE(text.find("[DEFAULTFXBBANKATTEMPT]\nBrindle V 1.01=0"), std::string::npos);
    // A second opening (another instance) reads what was written.
    OpenSettings();
    EXPECT_EQ(Settings().ReadString(settings::kBrowsePresets, "Brindle V 1.01", ""), "/tmp/x y");
    // A section and key never written give back the default passed in, here -10000.
    EXPECT_EQ(Settings().ReadInteger("CCMAPPINGSDLG", "LEFT", -10000), -10000);
}

TEST_F(StateTest, GlobalOptionsAreReadOncePerProcessWithDefaults) {
    // Without a VST section every option comes from its default: modulation resolution 1, tempo
    // sync 2, reset mode 1, theme 100.
    WriteText(SettingsFilePath(), "[OTHER]\nx=1\n"); // no "VST" section
    OpenSettings();
    ReadGlobalOptionsOnce();
    EXPECT_EQ(GlobalOptions().ModResolution, 1);
    EXPECT_EQ(GlobalOptions().TempoSync, 2);
    EXPECT_EQ(GlobalOptions().ResetMode, 1);
    EXPECT_EQ(GlobalOptions().Theme, 100);
    // A later instance does not read the section again.
    WriteText(SettingsFilePath(), "[VST]\nGPROCMODRES=7\nSPGUITHEME=103\n");
    MakePlugin();
    EXPECT_EQ(GlobalOptions().ModResolution, 1);
    EXPECT_EQ(GlobalOptions().Theme, 100);
}

TEST_F(StateTest, ForceAllTo1msAndBack) {
    OpenSettings();
    // Fields go in the order reset mode, theme, tempo sync, modulation resolution, so `own` has a
    // resolution of 6 of its own and `global` is all zero, following every global option.
    TInstanceOptions own{0, 0, 0, 6}, global{};
    // kForceAllTo1ms overrides even an instance's own choice: both read 1.
    SetGlobalModResolution(TGlobalOptions::kForceAllTo1ms);
    EXPECT_EQ(own.EffectiveModResolution(), 1);
    EXPECT_EQ(global.EffectiveModResolution(), 1);
    // With an ordinary global value the instance's own 6 wins again, the zeroed options follow the
    // global 4, and the 4 is written to the VST section.
    SetGlobalModResolution(4);
    EXPECT_EQ(own.EffectiveModResolution(), 6);
    EXPECT_EQ(global.EffectiveModResolution(), 4);
    EXPECT_EQ(Settings().ReadInteger(settings::kVST, settings::kModResolution, 0), 4);
    // The global options live for the whole process, so they are set back to their defaults for
    // the tests that follow.
    SetGlobalModResolution(1);
}

TEST_F(StateTest, InstanceOptionsFallBackToTheGlobalOnes) {
    OpenSettings();
    // A zero field means "use the global option", so each effective value below comes from the
    // global one.
    TInstanceOptions options{};
    SetGlobalResetMode(3);
    SetGlobalTempoSync(5);
    SetGlobalTheme(104);
    EXPECT_EQ(options.EffectiveResetMode(), 3);
    EXPECT_EQ(options.EffectiveTempoSync(), 5);
    EXPECT_EQ(options.EffectiveTheme(), 104);
    // Nonzero fields win: reset mode 2, theme 6 and tempo sync 1 come back in place of the
    // globals.
    options = {2, 6, 1, 0};
    EXPECT_EQ(options.EffectiveResetMode(), 2);
    EXPECT_EQ(options.EffectiveTempoSync(), 1);
    EXPECT_EQ(options.EffectiveTheme(), 6);
    // Restores the defaults 1, 2 and 100 for the rest of the process.
    SetGlobalResetMode(1);
    SetGlobalTempoSync(2);
    SetGlobalTheme(100);
}

TEST_F(StateTest, InstanceOptionCommands) {
    OpenSettings();
    TInstanceOptions options{};
    options.ChooseResetMode(2);
    EXPECT_EQ(options.ResetMode, 2);
    options.ChooseResetMode(0); // "Use the global option"
    EXPECT_EQ(options.EffectiveResetMode(), GlobalOptions().ResetMode.load());
    // An instance's own choice stays in memory only: the VST value in the file is still the
    // default 1.
    options.ChooseModResolution(12);
    EXPECT_EQ(options.EffectiveModResolution(), 12);
    EXPECT_EQ(Settings().ReadInteger(settings::kVST, settings::kModResolution, 0), 1);
    SetGlobalTempoSync(4);
    options.ChooseTempoSync(3);
    EXPECT_EQ(options.EffectiveTempoSync(), 3);
    options.ChooseTempoSync(9); // outside the choices: instance 0, global 2
    EXPECT_EQ(options.TempoSync, 0);
    // Even though the global had been set to 4 above, the refused choice leaves it at 2 both in
    // memory and in the file.
    EXPECT_EQ(GlobalOptions().TempoSync, 2);
    EXPECT_EQ(Settings().ReadInteger(settings::kVST, settings::kTempoSync, 0), 2);
    // A theme of 7 is not taken, so the instance keeps following the global theme.
    options.ChooseTheme(7);
    EXPECT_EQ(options.Theme, 0);
    // Oversampling: 1, 2 or 4 of its own, anything else follows the global default.
    GlobalOptions().Oversample = 2;
    // Each row is a choice, the instance's own value it gives and the effective value: 3 and 0
    // give an own value of 0 and so follow the global 2.
    for (auto [choice, own, effective] :
         {std::array{4, 4, 4}, std::array{1, 1, 1}, std::array{3, 0, 2}, std::array{0, 0, 2}}) {
        options.ChooseOversample(choice);
        EXPECT_EQ(options.Oversample, own) << choice;
        EXPECT_EQ(options.EffectiveOversample(), effective) << choice;
    }
    GlobalOptions().Oversample = 1;
}

TEST_F(StateTest, CorruptSettingsGiveDefaultsAndAreKeptAside) {
    // The section header is never closed and the text holds control bytes: the file is refused as
    // a whole, so even GPROCMODRES=4 is not taken and the default 1 comes back with an error
    // recorded.
    WriteText(SettingsFilePath(), "[VST\nGPROCMODRES=4\n\x01\x02 not an ini file\n");
    OpenSettings();
    EXPECT_EQ(Settings().ReadInteger(settings::kVST, settings::kModResolution, 1), 1);
    EXPECT_NE(Settings().LastError(), "");
    // An instance still starts on such a file, with the default bank name.
    auto plugin = MakePlugin();
    EXPECT_EQ(plugin->BankName, "Default Bank");
    // The first write keeps the unreadable file aside as a ".corrupt" copy and writes a new file
    // that holds the new value.
    ASSERT_TRUE(Settings().WriteInteger(settings::kVST, settings::kTheme, 102));
    EXPECT_TRUE(FileExists(SettingsFilePath() + ".corrupt"));
    EXPECT_NE(ReadText(SettingsFilePath()).find("SPGUITHEME=102"), std::string::npos);
}

TEST_F(StateTest, UnwritableSettingsFolderLeavesAWorkingPlugin) {
    // The base folder lies below a plain file: nothing can be created or written there.
    WriteText(Path("file"), "x");
    // The last argument of setenv overwrites any earlier value, so the instance made next takes
    // its base folder below the plain file.
    setenv("BRINDLE_HOME", Path("file/home").c_str(), 1);
    auto plugin = MakePlugin();
    // The write fails and records an error, yet the value is kept in memory and read back.
    EXPECT_FALSE(Settings().WriteInteger(settings::kVST, settings::kTheme, 102));
    EXPECT_NE(Settings().LastError(), "");
    EXPECT_EQ(Settings().ReadInteger(settings::kVST, settings::kTheme, 100), 102); // kept in memory
    // Saving and loading a bank does not go through the settings file: the copy reads the chunk
    // and gets its program names back.
    FillBank(*plugin);
    auto copy = MakePlugin();
    copy->ReadChunk(Chunk(*plugin, false), false);
    EXPECT_EQ(copy->GetProgramName(5), "Program 5");
}

TEST_F(StateTest, EditorZoomIsAGlobalOptionWrittenAtOnce) {
    OpenSettings();
    const struct {
        int Percent;
        bool Taken;
    } cases[] = {{150, true}, {120, false}, {200, true}, {0, false}, {300, false}, {100, true}};
    // `expected` follows the last accepted percent: a refused one leaves both the global option
    // and the stored value unchanged.
    int expected = 100;
    for (const auto& c : cases) {
        EXPECT_EQ(SetGlobalEditorZoom(c.Percent), c.Taken) << c.Percent;
        if (c.Taken)
            expected = c.Percent;
        EXPECT_EQ(GlobalOptions().EditorZoom, expected) << c.Percent;
        EXPECT_EQ(Settings().ReadInteger(settings::kVST, settings::kEditorZoom, 0), expected);
    }
    // What a hand-edited file may hold.
    for (const auto& [stored, zoom] : {std::pair{150, 150}, {200, 200}, {175, 100}, {-1, 100}})
        EXPECT_EQ(ValidEditorZoom(stored), zoom) << stored;
}

TEST_F(StateTest, TheEditorAnswersItsZoomedSizeAndFollowsTheSetting) {
    OpenSettings();
    auto plugin = MakePlugin();
    vst::ERect* rect = nullptr;
    // effEditGetRect fills `rect`; the lambda turns it into a width and height pair.
    const auto size = [&] {
        plugin->dispatcher(vst::effEditGetRect, 0, 0, &rect, 0.0f);
        return std::pair{rect->right - rect->left, rect->bottom - rect->top};
    };
    plugin->dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f); // the size only, no window
    // 772 by 314 at 100 percent; at 150 percent each side is scaled: 772 * 1.5 = 1158 and 314 *
    // 1.5 = 471.
    EXPECT_EQ(size(), std::pair(772, 314));
    ASSERT_TRUE(SetGlobalEditorZoom(150));
    EXPECT_EQ(size(), std::pair(1158, 471));
    EXPECT_EQ(plugin->EditorTree().PaintAll().Width(), 1158);
    // The instance's own zoom (the command's --zoom) wins over the setting until it is cleared.
    EXPECT_EQ(plugin->dispatcher(vst::effVendorSpecific, vst::kBrindleEditorZoomRequest, 200,
                                 nullptr, 0.0f),
              1);
    // The request with 200 returns 1 and the instance's zoom replaces the global 150: 772 * 2 =
    // 1544 and 314 * 2 = 628.
    EXPECT_EQ(size(), std::pair(1544, 628));
    // 125 is refused with 0 and the size stays at 200 percent.
    EXPECT_EQ(plugin->dispatcher(vst::effVendorSpecific, vst::kBrindleEditorZoomRequest, 125,
                                 nullptr, 0.0f),
              0);
    EXPECT_EQ(size(), std::pair(1544, 628));
    // A request of 0 clears the instance's own zoom, so the global 150 applies again.
    plugin->dispatcher(vst::effVendorSpecific, vst::kBrindleEditorZoomRequest, 0, nullptr, 0.0f);
    EXPECT_EQ(size(), std::pair(1158, 471));
    // Back at 100 percent the size returns to 772 by 314, and the painted tree follows with height
    // 314.
    SetGlobalEditorZoom(100);
    EXPECT_EQ(size(), std::pair(772, 314));
    EXPECT_EQ(plugin->EditorTree().PaintAll().Height(), 314);
}

TEST_F(StateTest, TheEditorsGlobalThemeIsTheSettingsOption) {
    OpenSettings();
    // SetGlobalTheme updates the process-wide option and writes it to the VST section.
    SetGlobalTheme(104);
    EXPECT_EQ(GlobalOptions().Theme, 104);
    EXPECT_EQ(Settings().ReadInteger(settings::kVST, settings::kTheme, 0), 104);
    // The settings' own operation reaches the editor's theme.
    SetGlobalTheme(103);
    // A new instance's editor takes its theme from the global option; 100 maps to kDefaultTheme.
    EXPECT_EQ(MakePlugin()->EditorTree().Theme(), 2);
    SetGlobalTheme(100);
    EXPECT_EQ(MakePlugin()->EditorTree().Theme(), kDefaultTheme);
}

} // namespace
} // namespace brindle::test

namespace brindle::test {
namespace {

TEST_F(StateTest, GlobalOptionsOutsideTheirRangesReadAsTheirDefaults) {
    struct TCase {
        const char* File;
        // Oversample defaults to 1 when a case does not give it.
        int ModResolution, TempoSync, ResetMode, Theme, EditorZoom, Oversample = 1;
    };
    // Values out of range, not whole numbers or empty read as the defaults 1, 2, 1, 100, 100 and
    // 1; only the third case, and 12 and the omitted keys in the fourth, keep what the file holds.
    const TCase cases[] = {
        {"[VST]\nRESETCCXMODE=-7\nGTEMPOSYNCOPT=0\nGPROCMODRES=13\nSPGUITHEME=99\n"
         "BRINDLEOVERSAMPLE=3\n",
         1, 2, 1, 100, 100},
        {"[VST]\nRESETCCXMODE=4\nGTEMPOSYNCOPT=7\nGPROCMODRES=254\nSPGUITHEME=106\n"
         "BRINDLEOVERSAMPLE=0\n",
         1, 2, 1, 100, 100},
        {"[VST]\nRESETCCXMODE=3\nGTEMPOSYNCOPT=6\nGPROCMODRES=255\nSPGUITHEME=105\n"
         "BRINDLEEDITORZOOM=150\nBRINDLEOVERSAMPLE=4\n",
         255, 6, 3, 105, 150, 4},
        {"[VST]\nRESETCCXMODE=x\nGTEMPOSYNCOPT=2.5\nGPROCMODRES=12\nSPGUITHEME=\n"
         "BRINDLEEDITORZOOM=300\nBRINDLEOVERSAMPLE=2x\n",
         12, 2, 1, 100, 100},
        {"[VST]\nBRINDLEOVERSAMPLE=2\n", 1, 2, 1, 100, 100, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        WriteText(SettingsFilePath(), c.File);
        // A fresh file object and options are made for each case, so ReadGlobalOptions reads every
        // time, unlike the once-per-process read.
        TSettingsFile file;
        file.Open(SettingsFilePath());
        TGlobalOptions options;
        ReadGlobalOptions(file, options);
        EXPECT_EQ(options.ModResolution, c.ModResolution);
        EXPECT_EQ(options.TempoSync, c.TempoSync);
        EXPECT_EQ(options.ResetMode, c.ResetMode);
        EXPECT_EQ(options.Theme, c.Theme);
        EXPECT_EQ(options.EditorZoom, c.EditorZoom);
        EXPECT_EQ(options.Oversample, c.Oversample);
    }
}

TEST_F(StateTest, AnOversizedSettingsFileIsNotReadAndIsKeptAsideAtTheFirstWrite) {
    std::string text = "[VST]\nSPGUITHEME=104\n";
    // The padding alone is kMaxFileSize bytes, so the file is over the limit; it is not parsed,
    // and the theme reads as the default 100 although the first lines hold 104.
    text += std::string(TSettingsFile::kMaxFileSize, ';') + "\n";
    WriteText(SettingsFilePath(), text);
    TSettingsFile file;
    file.Open(SettingsFilePath());
    EXPECT_EQ(file.ReadInteger(settings::kVST, settings::kTheme, 100), 100);
    EXPECT_NE(file.LastError().find("not read"), std::string::npos) << file.LastError();
    // The first write moves the whole file aside, its size unchanged, as ".corrupt", then writes a
    // new file.
    ASSERT_TRUE(file.WriteInteger(settings::kVST, settings::kTheme, 102));
    EXPECT_EQ(std::filesystem::file_size(SettingsFilePath() + ".corrupt"), text.size());
    EXPECT_NE(ReadText(SettingsFilePath()).find("SPGUITHEME=102"), std::string::npos);
}

} // namespace
} // namespace brindle::test
