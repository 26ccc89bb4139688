// The plug-in menu of a whole instance, headless: its tree as the three layers build it, the
// option items with their check marks and the settings file, the tuner, the preset folder, the
// sub-preset group menus and the user commands, with every dialog answered by a script.

#include "TempFolder.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTestUtil.h"
#include "editor/HelpWindows.h"
#include "engine/Brindle.h"
#include "framework/Folders.h"
#include "framework/Launcher.h"
#include "framework/UserInterface.h"
#include "midimap/MappedLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace brindle {
namespace {

namespace fs = std::filesystem;

// Host callback for every instance in this file: it answers only the version query, with 2400, and
// returns 0 for every other opcode, so the plugin sees a host that reports nothing else.
std::intptr_t quietHost(vst::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                        float) {
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// Collects one level of a menu in order, without descending into submenus; separators show up as
// "-" like any other caption.
std::vector<std::string> Captions(const TMenuItem& Menu) {
    std::vector<std::string> captions;
    for (const auto& item : Menu.Items)
        captions.push_back(item->Caption);
    return captions;
}

// Reads the whole file into a string; a file that cannot be opened leaves the stream failed and
// gives an empty string.
std::string ReadText(const std::string& Path) {
    std::ifstream in(Path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A headless service that also keeps the file dialogs it was asked for.
class TRecordingUserInterface : public THeadlessUserInterface {
public:
    // Every file dialog description in call order, open and save alike; tests read back() for the
    // title, initial name, folder and flags of the latest dialog.
    std::vector<TFileDialog> Dialogs;
    // Records the request before delegating, so the scripted answer still comes from the headless
    // base class.
    std::optional<std::string> OpenFile(const TFileDialog& Dialog) override {
        Dialogs.push_back(Dialog);
        return THeadlessUserInterface::OpenFile(Dialog);
    }
    std::optional<std::string> SaveFile(const TFileDialog& Dialog) override {
        Dialogs.push_back(Dialog);
        return THeadlessUserInterface::SaveFile(Dialog);
    }
};

// Each test gets a fresh plugin under the recording service and its own scratch folder;
// process-wide options, the settings file and the preset folder outlive an instance, so TearDown
// puts them back.
class PluginMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // Posted callbacks are cleared before the plugin is built, so nothing queued by an earlier
        // test runs against this instance.
        TPostBack::ClearAll();
        // The service is installed before MakePlugin, so anything the constructor asks for reaches
        // the recorder; the service found there is kept for TearDown.
        Previous = InstallUserInterface(&Service);
        Plugin = MakePlugin();
        // The counter makes the folders menu_1/, menu_2/ and so on, so scratch files never collide
        // between tests of one run.
        Scratch = test::TempPath("menu_" + std::to_string(++Counter) + "/");
        fs::create_directories(Scratch);
    }
    void TearDown() override {
        // Drops the hook OpenEditor set, whose lambda captures the fixture, before the plugin is
        // destroyed.
        if (Window)
            Plugin->EditorTree().Body().GetWindow = nullptr;
        Plugin.reset();
        // Puts back the service found in SetUp, but hands over nullptr instead when that service
        // was the built-in headless one.
        InstallUserInterface(Previous == &HeadlessUserInterface() ? nullptr : Previous);
        TPostBack::ClearAll();
        // Globals back to their defaults for the next test.
        SetGlobalModResolution(1);
        SetGlobalTempoSync(2);
        SetGlobalResetMode(1);
        SetGlobalTheme(100);
        // An empty default-bank entry is the state that "Reset Default Bank" leaves, and the
        // preset tree test fills the preset folder removed next.
        Settings().WriteString(settings::kDefaultBanks, kBrindleName, "");
        fs::remove_all(PresetFolder(kBrindleName));
    }
    // Static, so tests also use it for a second instance that shows which state is global and
    // which belongs to one instance.
    static std::unique_ptr<TBrindle> MakePlugin() {
        auto plugin = std::make_unique<TBrindle>();
        plugin->setAudioMaster(quietHost);
        return plugin;
    }
    // Gives the editor body an editor-sized headless window and marks it attached; items such as
    // Pick MIDI act only when this has happened.
    void OpenEditor() {
        Window = std::make_unique<test::THeadlessWindow>(kEditorWidth, kEditorHeight);
        TSPThemeGUIBody& body = Plugin->EditorTree().Body();
        body.GetWindow = [this] { return Window.get(); };
        body.Attached = true;
    }
    // Builds a fresh tree each call, so check marks and enabled states show the plugin's state at
    // build time, and tests rebuild after each choice to see them move.
    TMenuItem Menu() {
        TMenuItem root;
        Plugin->BuildMenu(root, true);
        return root;
    }
    // Builds the menu and chooses the item at the end of Path.
    void Choose(std::initializer_list<std::string_view> Path) {
        // A fresh build means the chosen action runs against the current state, never a stale
        // tree.
        TMenuItem root = Menu();
        TMenuItem* item = root.Path(Path);
        // Fatal assertions in a void helper only leave the helper, so the test goes on; the
        // message names the first caption of the path.
        ASSERT_NE(item, nullptr) << *Path.begin();
        ASSERT_TRUE(item->Action) << "no action";
        item->Choose();
    }
    // Returns false both for an unchecked item and for a path that does not resolve.
    bool Checked(std::initializer_list<std::string_view> Path) {
        TMenuItem root = Menu();
        TMenuItem* item = root.Path(Path);
        return item && item->Checked;
    }

    // Declared before Plugin, so the service outlives the instance whenever members are destroyed
    // in reverse order.
    TRecordingUserInterface Service;
    TUserInterface* Previous = nullptr;
    std::unique_ptr<TBrindle> Plugin;
    std::unique_ptr<test::THeadlessWindow> Window;
    std::string Scratch;
    // Shared by all tests in the process and only ever incremented.
    static inline int Counter = 0;
};

TEST_F(PluginMenu, RootStartsWithTheSubPresetAndLearnItemsAndEndsWithTheTuner) {
    // The edit history's and the A/B compare's items lead, then the layers' items.
    const std::vector<std::string> history = {"Undo",        "Redo",        "Compare A/B",
                                              "Copy A to B", "Copy B to A", "-"};
    // The same layout must hold with the editor closed and then open; the second pass leaves the
    // editor open for the check after the loop.
    for (const bool open : {false, true}) {
        if (open)
            OpenEditor();
        TMenuItem root = Menu();
        const auto all = Captions(root);
        // Six history items plus at least the six captions indexed below: four from the front and
        // two from the end.
        ASSERT_GE(all.size(), history.size() + 6u);
        EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 6), history);
        // Indexing restarts after the history block, so captions[0] is the first item the layers
        // add.
        const std::vector<std::string> captions(all.begin() + 6, all.end());
        EXPECT_EQ(captions[0], "Clear All Sub Presets") << open;
        EXPECT_EQ(captions[1], "Pick MIDI") << open;
        EXPECT_EQ(captions[2], "-") << open;
        EXPECT_EQ(captions[3], "Preset Files") << open;
        EXPECT_EQ(captions[captions.size() - 2], "-") << open;
        EXPECT_EQ(captions.back(), "Tuner") << open;
        // The learn submenu lists the four pick kinds and then its explanation item.
        EXPECT_EQ(Captions(*root.Child("Pick MIDI")),
                  (std::vector<std::string>{"Pick Controller", "Pick RPN", "Pick NRPN", "Pick Info",
                                            "Whats this?"}));
    }
    // Starts after 6 history items plus "Clear All Sub Presets", "Pick MIDI" and a separator,
    // hence the offset of 9 below.
    const std::vector<std::string> middle = {"Preset Files",
                                             "Default Bank",
                                             "Controllers",
                                             "Set Parameter Defaults",
                                             "Reset MIDI CC Mode",
                                             "Tempo Sync",
                                             "Mod Res",
                                             "Oversampling",
                                             "Theme",
                                             "-",
                                             "Help...",
                                             "Quick Help...",
                                             "About...",
                                             "Visit Website...",
                                             "-",
                                             "Tuner"};
    const auto captions = Captions(Menu());
    EXPECT_EQ(std::vector<std::string>(captions.begin() + 9, captions.end()), middle);
}

// An engine without an editor panel adds neither the history items nor the sub-preset and learn
// items, so the framework's "Preset Files" leads.
TEST_F(PluginMenu, WithoutAnEditorPanelTheFrameworkItemsComeFirst) {
    TOrvaneGFXSynth engine;
    engine.setAudioMaster(quietHost);
    ASSERT_FALSE(engine.HasEditorPanel);
    TMenuItem root;
    engine.BuildMenu(root, true);
    const auto captions = Captions(root);
    EXPECT_EQ(captions.front(), "Preset Files");
    EXPECT_EQ(captions.back(), "Tuner");
}

TEST_F(PluginMenu, PickMidiArmsLearningOnlyInAnOpenEditor) {
    // Closed: nothing happens, not even the explanation.
    Choose({"Pick MIDI", "Pick Controller"});
    Choose({"Pick MIDI", "Whats this?"});
    EXPECT_FALSE(Plugin->EditorTree().Body().LearnArmed);
    // No message at all shows that even "Whats this?" is silent while the editor is closed.
    EXPECT_TRUE(Service.Messages().empty());

    OpenEditor();
    Choose({"Pick MIDI", "Whats this?"});
    // With the editor open, the explanation is shown once and learning stays disarmed.
    ASSERT_EQ(Service.Messages().size(), 1u);
    EXPECT_EQ(Service.Messages()[0], "Allows mapping of MIDI controller to parameter by clicking "
                                     "on any visible control...");
    EXPECT_FALSE(Plugin->EditorTree().Body().LearnArmed);

    // Each learn item stores its own kind number in LearnKind; the numbers are compared as given.
    const std::pair<const char*, int> kinds[] = {
        {"Pick Controller", 176}, {"Pick RPN", 20}, {"Pick NRPN", 21}, {"Pick Info", 1}};
    for (const auto& [caption, kind] : kinds) {
        // Disarming before each choice proves that this item armed learning, not a previous one.
        Plugin->EditorTree().Body().LearnArmed = false;
        Choose({"Pick MIDI", caption});
        EXPECT_EQ(Plugin->LearnKind, kind) << caption;
        EXPECT_TRUE(Plugin->EditorTree().Body().LearnArmed) << caption;
    }
}

TEST_F(PluginMenu, OptionItemsCheckTheirValueAndWriteTheSettingsFile) {
    struct TCase {
        std::vector<std::string_view> Path;
        std::vector<std::string_view> CheckedBefore;
        // Reads the value the item changes, either on this instance's Options or in the
        // process-wide GlobalOptions.
        std::function<int()> Value;
        int Expected;
        const char* FileLine; // in the settings file afterwards, or null
    };
    // Cases run in order and share state: the second "Oversampling" case expects "4x" checked
    // because the first chose it, and the instance "Mod Res" 7 set here is what the check after
    // the loop reads. A file line for an instance choice shows the untouched global value, such as
    // GTEMPOSYNCOPT=2 after "Use Own Clock".
    const TCase cases[] = {
        {{"Reset MIDI CC Mode", "After program change"},
         {"Reset MIDI CC Mode", "Use the global option"},
         [&] { return int(Plugin->Options.ResetMode); },
         2,
         nullptr},
        {{"Reset MIDI CC Mode", "Global Option", "Leave as is"},
         {"Reset MIDI CC Mode", "Global Option", "Before program change"},
         [] { return GlobalOptions().ResetMode.load(); },
         3,
         "RESETCCXMODE=3"},
        {{"Tempo Sync", "Use Own Clock"},
         {"Tempo Sync", "Use Global Option"},
         [&] { return int(Plugin->Options.TempoSync); },
         6,
         "GTEMPOSYNCOPT=2"},
        {{"Tempo Sync", "Global Option", "Host Coarse"},
         {"Tempo Sync", "Global Option", "Host Scale - Include Counters"},
         [] { return GlobalOptions().TempoSync.load(); },
         1,
         "GTEMPOSYNCOPT=1"},
        {{"Mod Res", "7"},
         {"Mod Res", "Use Global Option"},
         [&] { return int(Plugin->Options.ModResolution); },
         7,
         "GPROCMODRES=1"},
        {{"Mod Res", "Global Option", "Force All To 1ms"},
         {"Mod Res", "Global Option", "1"},
         [] { return GlobalOptions().ModResolution.load(); },
         255,
         "GPROCMODRES=255"},
        {{"Oversampling", "4x"},
         {"Oversampling", "1x"},
         [&] { return Plugin->Options.EffectiveOversample(); },
         4,
         nullptr},
        {{"Oversampling", "2x"},
         {"Oversampling", "4x"},
         [&] { return Plugin->Options.EffectiveOversample(); },
         2,
         nullptr},
        {{"Theme", "Blue"},
         {"Theme", "Use Global"},
         [&] { return int(Plugin->Options.Theme); },
         6,
         nullptr},
        {{"Theme", "Global", "Teal"},
         {"Theme", "Global", "Default"},
         [] { return GlobalOptions().Theme.load(); },
         104,
         "SPGUITHEME=104"},
    };
    for (const TCase& c : cases) {
        const std::string name(c.Path.back());
        TMenuItem root = Menu();
        // Walks one Child at a time so a missing caption gives null and an assertion, not a crash.
        TMenuItem* before = root.Path({});
        for (std::string_view caption : c.CheckedBefore)
            before = before ? before->Child(caption) : nullptr;
        ASSERT_NE(before, nullptr) << name;
        EXPECT_TRUE(before->Checked) << name;
        TMenuItem* item = root.Path({});
        for (std::string_view caption : c.Path)
            item = item ? item->Child(caption) : nullptr;
        ASSERT_NE(item, nullptr) << name;
        // The item to choose must start unchecked, or the move of the check mark would prove
        // nothing.
        EXPECT_FALSE(item->Checked) << name;
        item->Choose();
        EXPECT_EQ(c.Value(), c.Expected) << name;
        // The rebuilt menu moves the check mark.
        TMenuItem again = Menu();
        // No null checks on this walk: the same paths resolved in the first tree, and the rebuilt
        // tree has the same shape.
        TMenuItem* now = &again;
        for (std::string_view caption : c.Path)
            now = now->Child(caption);
        TMenuItem* old = &again;
        for (std::string_view caption : c.CheckedBefore)
            old = old->Child(caption);
        EXPECT_TRUE(now->Checked) << name;
        EXPECT_FALSE(old->Checked) << name;
        // The settings file is read whole, and on failure it is printed in full.
        if (c.FileLine) {
            EXPECT_NE(ReadText(SettingsFilePath()).find(c.FileLine), std::string::npos)
                << name << "\n"
                << ReadText(SettingsFilePath());
        }
    }
    // Forcing 1 ms overrides the instance's own 7; a global 4 gives it back.
    EXPECT_EQ(Plugin->Options.EffectiveModResolution(), 1);
    // At this point the global is 255, forcing, so the instance's 7 gave an effective 1; a global
    // 4 is a plain resolution, and the instance's own 7 applies again.
    Choose({"Mod Res", "Global Option", "4"});
    EXPECT_EQ(Plugin->Options.EffectiveModResolution(), 7);
}

TEST_F(PluginMenu, OptionItemsCarryTheirTagsAndHints) {
    TMenuItem root = Menu();
    // Global tempo items carry tags from 100 up; global mod-res tags are the negated value, 12 to
    // -12 and forcing to -255, the 255 seen in the table above; a global theme tag is the instance
    // tag plus 100, Gray 3 and 102.
    EXPECT_EQ(root.Path({"Tempo Sync", "Global Option", "Host Coarse"})->Tag, 100);
    EXPECT_EQ(root.Path({"Tempo Sync", "Global Option", "Use Own Clock"})->Tag, 105);
    EXPECT_EQ(root.Path({"Mod Res", "Global Option", "12"})->Tag, -12);
    EXPECT_EQ(root.Path({"Mod Res", "Global Option", "Force All To 1ms"})->Tag, -255);
    EXPECT_EQ(root.Path({"Theme", "Gray"})->Tag, 3);
    EXPECT_EQ(root.Path({"Theme", "Global", "Gray"})->Tag, 102);
    EXPECT_EQ(root.Child("Reset MIDI CC Mode")->Hint,
              "Affects how the midi controllers are reset when a program/patch changes.");
    EXPECT_EQ(root.Path({"Tempo Sync", "Global Option"})->Hint,
              "The global option applies to all the plugins. You would normally use one of the "
              "global options.");
    // The mod-res explanation is the last item of its submenu.
    EXPECT_EQ(Captions(*root.Child("Mod Res")).back(), "Whats this?");
    root.Path({"Mod Res", "Whats this?"})->Choose();
    ASSERT_EQ(Service.Messages().size(), 1u);
    // rfind with position 0 matching at 0 is a prefix check on the long explanation.
    EXPECT_EQ(Service.Messages()[0].rfind("Some values do not always need to be updated", 0), 0u);
}

TEST_F(PluginMenu, ThemeChoiceReSkinsTheOpenEditor) {
    OpenEditor();
    // A known starting theme makes the change by the menu visible.
    Plugin->EditorTree().ApplyTheme(0);
    Choose({"Theme", "Blue"});
    // The editor's theme number differs from the option value the table reads for "Blue", which is
    // 6.
    EXPECT_EQ(Plugin->EditorTree().Theme(), 4);
    // "Use Global" comes first, so the global choice then reaches this instance; global Teal,
    // option 104, gives editor theme 3.
    Choose({"Theme", "Use Global"});
    Choose({"Theme", "Global", "Teal"});
    EXPECT_EQ(Plugin->EditorTree().Theme(), 3);
}

TEST_F(PluginMenu, ZoomItemsSetTheEditorZoom) {
    EXPECT_EQ(Captions(*Menu().Path({"Theme", "Zoom"})),
              (std::vector<std::string>{"100 %", "150 %", "200 %"}));
    // 100 % is checked by default.
    EXPECT_TRUE(Checked({"Theme", "Zoom", "100 %"}));
    Choose({"Theme", "Zoom", "150 %"});
    EXPECT_EQ(Plugin->EditorZoom(), 150);
    EXPECT_TRUE(Checked({"Theme", "Zoom", "150 %"}));
    EXPECT_FALSE(Checked({"Theme", "Zoom", "100 %"}));
    // Global: a second instance shows the same zoom, and the settings file keeps it.
    EXPECT_EQ(MakePlugin()->EditorZoom(), 150);
    // The default of 0 would show up if the settings file had no zoom entry at all.
    EXPECT_EQ(Settings().ReadInteger(settings::kVST, settings::kEditorZoom, 0), 150);
    // Nothing in TearDown resets the zoom, so the test puts 100 back itself.
    Choose({"Theme", "Zoom", "100 %"});
    EXPECT_EQ(Settings().ReadInteger(settings::kVST, settings::kEditorZoom, 0), 100);
}

TEST_F(PluginMenu, ZoomItemsApplyToAnInstanceWithAZoomOfItsOwn) {
    // The zoom a host or `brindle edit --zoom` gave the instance is the one the tick shows, and
    // the menu's choice replaces it (and becomes the global setting).
    ASSERT_EQ(Plugin->dispatcher(vst::effVendorSpecific, vst::kBrindleEditorZoomRequest, 150,
                                 nullptr, 0.0f),
              1);
    EXPECT_TRUE(Checked({"Theme", "Zoom", "150 %"}));
    Choose({"Theme", "Zoom", "200 %"});
    EXPECT_EQ(Plugin->EditorZoom(), 200);
    EXPECT_TRUE(Checked({"Theme", "Zoom", "200 %"}));
    EXPECT_FALSE(Checked({"Theme", "Zoom", "150 %"}));
    EXPECT_EQ(Settings().ReadInteger(settings::kVST, settings::kEditorZoom, 0), 200);
    // Restores the global zoom for the tests that follow.
    Choose({"Theme", "Zoom", "100 %"});
}

TEST_F(PluginMenu, TunerPitchHasElevenColumnsOfOctaves) {
    TMenuItem root = Menu();
    TMenuItem* pitch = root.Path({"Tuner", "Pitch"});
    ASSERT_NE(pitch, nullptr);
    // One item for each MIDI note from 0 to 127, its tag being the note.
    ASSERT_EQ(pitch->Count(), 128);
    int columns = 1;
    for (int note = 0; note < 128; ++note) {
        const TMenuItem& item = *pitch->Items[std::size_t(note)];
        EXPECT_EQ(item.Tag, note);
        // A column starts at each multiple of 12 except 0: 12, 24 and so on up to 120, ten breaks,
        // so eleven columns.
        EXPECT_EQ(item.NewColumn, note > 0 && note % 12 == 0) << note;
        columns += item.NewColumn;
        // Only the tuner's current note carries the check mark.
        EXPECT_EQ(item.Checked, note == Plugin->GetTuner().Note) << note;
    }
    EXPECT_EQ(columns, 11);
    // The octave is note / 12 and natural notes are padded with a space: 60 is "C 5", 61 "C#5",
    // and 127 = 10 × 12 + 7 is "G 10".
    EXPECT_EQ(pitch->Items[0]->Caption, "C 0");
    EXPECT_EQ(pitch->Items[60]->Caption, "C 5");
    EXPECT_EQ(pitch->Items[61]->Caption, "C#5");
    EXPECT_EQ(pitch->Items[127]->Caption, "G 10");

    // "A 4" is 4 × 12 + 9 = 57.
    Choose({"Tuner", "Pitch", "A 4"});
    EXPECT_EQ(Plugin->GetTuner().Note, 57);
    EXPECT_TRUE(Checked({"Tuner", "Pitch", "A 4"}));
    // The tuner starts disabled, and choosing "Enabled" switches it on.
    EXPECT_FALSE(Checked({"Tuner", "Enabled"}));
    Choose({"Tuner", "Enabled"});
    EXPECT_TRUE(Plugin->GetTuner().On);
    EXPECT_TRUE(Checked({"Tuner", "Enabled"}));
    Choose({"Tuner", "Shape", "Square"});
    EXPECT_EQ(Plugin->GetTuner().Wave, 2);
    EXPECT_TRUE(Checked({"Tuner", "Shape", "Square"}));
    // This submenu spells the item "Whats This?" with a capital T, unlike the other menus.
    Choose({"Tuner", "Whats This?"});
    ASSERT_EQ(Service.Messages().size(), 1u);
    EXPECT_EQ(Service.Messages()[0].rfind("The tuner is like a \"Pitch fork\". It produces", 0),
              0u);
    EXPECT_NE(Service.Messages()[0].find("other side effects."), std::string::npos);
}

TEST_F(PluginMenu, PresetFilesShowThePreparedFolderTree) {
    const std::string folder = PresetFolder(kBrindleName);
    // Preset files saved from the instance itself, so loading them works.
    const auto savePreset = [&](const std::string& Path, const std::string& Name) {
        fs::create_directories(fs::path(Path).parent_path());
        Plugin->SetProgramName(Plugin->GetCurrentProgram(), Name);
        Plugin->SavePresetFile(Path);
    };
    // Banks and folders are created out of alphabetical order to show the menu sorts them.
    Plugin->SaveBankFile(folder + "b bank.fxb");
    Plugin->SaveBankFile(folder + "a bank.fxb");
    savePreset(folder + "Zeta/z1.fxp", "z1");
    savePreset(folder + "Alpha/a1.fxp", "a1");
    // An empty folder, a text file and an .fxpx file are made so the count below can show none of
    // them gets an item.
    fs::create_directories(folder + "Empty");
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "p%02d", i);
        savePreset(folder + name + ".fxp", name);
    }
    std::ofstream(folder + "notes.txt") << "not a preset";
    std::ofstream(folder + "odd.fxpx") << "not a preset";

    TMenuItem root = Menu();
    TMenuItem* files = root.Child("Preset Files");
    ASSERT_NE(files, nullptr);
    const auto captions = Captions(*files);
    // 1 "Random Preset" + "Banks" and a separator + the two folders + 30 presets + a separator and
    // 4 commands = 40.
    ASSERT_EQ(captions.size(), 1u + 2u + 2u + 30u + 5u);
    EXPECT_EQ(captions[0], "Random Preset");
    EXPECT_EQ(captions[1], "Banks");
    // Bank captions drop the .fxb extension and are sorted.
    EXPECT_EQ(Captions(*files->Child("Banks")), (std::vector<std::string>{"a bank", "b bank"}));
    EXPECT_EQ(captions[2], "-");
    EXPECT_EQ(captions[3], "Alpha");
    EXPECT_EQ(captions[4], "Zeta");
    EXPECT_EQ(captions[5], "p00");
    EXPECT_EQ(captions[34], "p29");
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(files->Items[std::size_t(5 + i)]->NewColumn, i == 24) << i;
    EXPECT_EQ(std::vector<std::string>(captions.end() - 5, captions.end()),
              (std::vector<std::string>{"-", "Load Bank...", "Save Bank...", "Load Preset...",
                                        "Save Preset..."}));
    // Choosing a preset loads it and remembers its place for "Random Preset".
    Plugin->SetProgramName(Plugin->GetCurrentProgram(), "before");
    files->Child("p07")->Choose();
    EXPECT_EQ(Plugin->GetProgramName(Plugin->GetCurrentProgram()), "p07");
    // Position is zero-based and counts the folders' presets first: a1 at 0, z1 at 1, then p00 at
    // 2, so p07 is at 9.
    EXPECT_EQ(Plugin->PresetFiles().RandomPresetPosition, 2 + 7); // Alpha/a1 and Zeta/z1 come first
}

TEST_F(PluginMenu, SaveBankChangeParametersLoadItBackGivesTheSameState) {
    const int index = 40;
    Plugin->SetParamNormalized(index, 0.25f);
    Plugin->SetProgramName(Plugin->GetCurrentProgram(), "Saved");
    std::vector<std::uint8_t> saved;
    // The chunk is the instance's whole state in bytes, so comparing chunks checks everything the
    // bank restores.
    Plugin->WriteChunk(saved, false);

    const std::string path = Scratch + "my bank"; // the dialog's default extension is added
    // Scripted answers are used in order, one for each dialog or prompt.
    Service.Script({path});
    Choose({"Preset Files", "Save Bank..."});
    ASSERT_TRUE(fs::exists(path + ".fxb"));
    ASSERT_FALSE(Service.Dialogs.empty());
    EXPECT_EQ(Service.Dialogs.back().Title, "Save Bank");
    // The save dialog proposes the current bank name, "Default Bank" before any bank is loaded.
    EXPECT_EQ(Service.Dialogs.back().InitialName, "Default Bank");
    EXPECT_TRUE(Service.Dialogs.back().PromptOverwrite);

    Plugin->SetParamNormalized(index, 0.75f);
    Plugin->SetProgramName(Plugin->GetCurrentProgram(), "Changed");
    // The load answer names the file with its extension, the file the save step made.
    Service.Script({path + ".fxb"});
    Choose({"Preset Files", "Load Bank..."});
    EXPECT_EQ(Service.Dialogs.back().Title, "Open Bank");
    EXPECT_TRUE(Service.Dialogs.back().MustExist);
    EXPECT_FLOAT_EQ(Plugin->GetParamNormalized(index), 0.25f);
    EXPECT_EQ(Plugin->GetProgramName(Plugin->GetCurrentProgram()), "Saved");
    // The bank name comes from the file name without its extension.
    EXPECT_EQ(Plugin->BankName, "my bank");
    std::vector<std::uint8_t> loaded;
    Plugin->WriteChunk(loaded, false);
    EXPECT_EQ(loaded, saved);
    // The dialogs start where the last one ended.
    Service.Script({THeadlessUserInterface::kCancel});
    Choose({"Preset Files", "Load Bank..."});
    // The load started in the scratch folder, the folder of the last file used.
    EXPECT_EQ(Service.Dialogs.back().InitialFolder, Scratch);
}

TEST_F(PluginMenu, SaveBankOntoTheFactoryBankAsksAndSavesOnlyOnYes) {
    const std::string factory = FactoryBankPath(kBrindleName);
    fs::create_directories(fs::path(factory).parent_path());
    // Another letter case names the same file.
    std::string upper = factory;
    // Swapping the last four characters for ".FXB" gives the same path in another letter case.
    upper.replace(upper.size() - 4, 4, ".FXB");
    // "no" runs first, while no file exists yet, so the exists check can tell a refused save from
    // a made one.
    for (const char* answer : {"no", "yes"}) {
        Service.Clear();
        Service.Script({upper, answer});
        Choose({"Preset Files", "Save Bank..."});
        const auto requests = Service.Requests();
        // Two requests: the save dialog and then the confirmation.
        ASSERT_EQ(requests.size(), 2u) << answer;
        EXPECT_EQ(requests[1].Kind, TUserRequest::Confirmation);
        EXPECT_EQ(requests[1].Text, "That is the plugin's factory bank. It will be replaced if or "
                                    "when you upgrade the software. Are you sure you want to "
                                    "overwrite it?");
        // The file appears only after "yes".
        EXPECT_EQ(fs::exists(upper), std::string(answer) == "yes") << answer;
    }
    // Any other path saves without a question.
    Service.Clear();
    Service.Script({Scratch + "other.fxb"});
    Choose({"Preset Files", "Save Bank..."});
    // A path that is not the factory bank gives just the save dialog, with no confirmation.
    EXPECT_EQ(Service.Requests().size(), 1u);
    EXPECT_TRUE(fs::exists(Scratch + "other.fxb"));
}

TEST_F(PluginMenu, SavePresetRenamesTheProgramAfterTheFile) {
    Plugin->SetProgramName(Plugin->GetCurrentProgram(), "Old Name");
    Service.Script({Scratch + "Deep Space.fxp"});
    Choose({"Preset Files", "Save Preset..."});
    // The save dialog proposes the current program's name.
    EXPECT_EQ(Service.Dialogs.back().InitialName, "Old Name");
    // After saving, the program takes the file's name without the extension.
    EXPECT_EQ(Plugin->GetProgramName(Plugin->GetCurrentProgram()), "Deep Space");
    ASSERT_TRUE(fs::exists(Scratch + "Deep Space.fxp"));
    // Loaded into another program, the preset brings the new name.
    Plugin->SetProgram(3);
    Service.Script({Scratch + "Deep Space.fxp"});
    Choose({"Preset Files", "Load Preset..."});
    EXPECT_EQ(Plugin->GetProgramName(3), "Deep Space");
}

TEST_F(PluginMenu, ChangeDefaultBankThenANewInstanceStartsWithIt) {
    Plugin->SetProgramName(0, "Start Here");
    const std::string path = Scratch + "start.fxb";
    // Program 0's name marks the bank so a new instance can be seen to start with it.
    Plugin->SaveBankFile(path);
    Service.Script({path});
    Choose({"Default Bank", "Change Default Bank..."});
    const auto messages = Service.Messages();
    // One warning before the dialog and one confirmation after it.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "In the following panel, please be careful to ensure that you choose "
                           "a bank that is for this plugin.");
    EXPECT_EQ(messages[1], "The default bank is changed and will be loaded for all new instances "
                           "of the plugin you create.");
    EXPECT_EQ(Service.Dialogs.back().Title, "Select Default Bank");
    // A new instance reads the default-bank setting and starts with that bank.
    EXPECT_EQ(MakePlugin()->GetProgramName(0), "Start Here");

    // "Reset Default Bank" asks; No keeps it, Yes goes back to the factory bank.
    Service.Script({"no"});
    Choose({"Default Bank", "Reset Default Bank"});
    EXPECT_EQ(MakePlugin()->GetProgramName(0), "Start Here");
    Service.Script({"yes"});
    Choose({"Default Bank", "Reset Default Bank"});
    // "Yes" empties the entry; the "?" default tells an empty entry from a missing one.
    EXPECT_EQ(Settings().ReadString(settings::kDefaultBanks, kBrindleName, "?"), "");
    // (The factory bank lives in brindle.so only: this test program starts with blank names.)
    EXPECT_NE(MakePlugin()->GetProgramName(0), "Start Here");
}

TEST_F(PluginMenu, ConfirmedCommandsRunOnlyOnYes) {
    const int index = 30;
    const float defaultValue = Plugin->GetParamNormalized(index);
    // The new value is on the other side of 0.5 from the default, so it is sure to differ from it.
    Plugin->SetParamNormalized(index, defaultValue > 0.5f ? 0.1f : 0.9f);
    const float changed = Plugin->GetParamNormalized(index);
    Service.Script({"no"});
    Choose({"Set Parameter Defaults"});
    EXPECT_EQ(Plugin->GetParamNormalized(index), changed);
    Service.Script({"yes"});
    Choose({"Set Parameter Defaults"});
    EXPECT_NE(Plugin->GetParamNormalized(index), changed);
    EXPECT_EQ(Service.Requests().back().Text, "Set defaults?");

    // This answer names the sub-preset that StoreSubPreset asks for.
    Service.Script({"Kept"});
    Plugin->SubPresets.StoreSubPreset(10);
    Service.Script({"no"});
    Choose({"Clear All Sub Presets"});
    // "No" keeps the one stored sub-preset of group 10.
    EXPECT_EQ(Plugin->SubPresets.FindGroup(10)->Presets.size(), 1u);
    Service.Script({"yes"});
    Choose({"Clear All Sub Presets"});
    EXPECT_EQ(Service.Requests().back().Text, "Clear all sub-presets?");
    EXPECT_TRUE(Plugin->SubPresets.FindGroup(10)->Presets.empty());
}

TEST_F(PluginMenu, HelpAboutAndWebsite) {
    std::vector<std::string> opened;
    bool opens = true;
    // The document opener is replaced by a recorder whose result is controlled by opens; it is put
    // back at the end of the test.
    const TDocumentOpener previous = DocumentOpener();
    DocumentOpener() = [&](const std::string& Address) {
        opened.push_back(Address);
        return opens;
    };
    Choose({"About..."});
    ASSERT_EQ(Service.Messages().size(), 1u);
    EXPECT_EQ(Service.Messages()[0], Plugin->AboutText);
    EXPECT_EQ(Plugin->AboutText.rfind("Multi effect unit with reverb, delay, chorus, flanger, "
                                      "filter and more. See ",
                                      0),
              0u);

    // There is no public site: "Visit Website..." opens the help's home page, and a site
    // address, where one is set, opens in the browser.
    EXPECT_TRUE(Plugin->WebAddress.empty());
    EXPECT_EQ(Plugin->AboutText.find(".example"), std::string::npos);
    Choose({"Visit Website..."});
    ASSERT_EQ(opened.size(), 1u);
    // With no web address, "Visit Website..." opens the help's contents page, which exists on
    // disk.
    EXPECT_EQ(opened[0], HelpFilePath("brindle"));
    EXPECT_TRUE(fs::exists(opened[0]));
    Plugin->WebAddress = "https://brindle.test/";
    Choose({"Visit Website..."});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], Plugin->WebAddress);
    // A failed open from the opener gives the browser error message.
    opens = false;
    Choose({"Visit Website..."});
    EXPECT_NE(Service.Messages().back().find("Could not start the web browser"), std::string::npos);
    Plugin->WebAddress.clear();
    opened.clear();

    // Help: the pages the library carries are written into the help folder and the contents
    // page opens; a folder that cannot be written gives the missing-file message.
    const std::string contents = HelpFilePath("brindle");
    const fs::path folder = fs::path(contents).parent_path();
    // A plain file is put where the help folder belongs, so the help pages cannot be written
    // there.
    fs::remove_all(folder);
    fs::create_directories(folder.parent_path());
    std::ofstream(folder.string()) << "a file where the folder belongs";
    Service.Clear();
    opens = true;
    opened.clear();
    Choose({"Help..."});
    ASSERT_EQ(Service.Messages().size(), 1u);
    // The missing-file message is shown, and nothing is opened.
    EXPECT_EQ(Service.Messages()[0].rfind("Plugin help file missing.", 0), 0u);
    EXPECT_TRUE(opened.empty());
    // With the file gone, Help writes the pages into the folder and opens the contents page.
    fs::remove(folder);
    Choose({"Help..."});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], contents);
    EXPECT_TRUE(fs::exists(folder / "reverb.html"));
    // A changed page is put back; a topic opens its own page.
    std::ofstream((folder / "reverb.html").string()) << "stale";
    // The stale page differs from the one the library carries, so it is written again before the
    // topic page opens.
    Plugin->ShowHelp("reverb");
    EXPECT_EQ(opened.back(), (folder / "reverb.html").string());
    EXPECT_NE(ReadText((folder / "reverb.html").string()), "stale");
    DocumentOpener() = previous;
}

TEST_F(PluginMenu, AControlsHintNamesItsParameterValueRangeAndControllers) {
    // Finds the parameter by name and asks its editor control for the hint; a missing control or
    // hint function gives an empty string, and an unknown name is a non-fatal failure.
    const auto hintOf = [this](std::string_view Name) {
        for (int i = 0; i < Plugin->NumParams; ++i)
            if (Plugin->GetParamInfo(i)->Name.View() == Name) {
                TSPThemeGUIControl* control = Plugin->EditorTree().ControlOf(i);
                std::string hint;
                if (control && control->GetHint)
                    control->GetHint(*control, hint);
                return hint;
            }
        ADD_FAILURE() << "no parameter " << Name;
        return std::string();
    };
    // An empty MIDI map keeps controller lines out of the hint.
    Plugin->Midi().EditMap([&](TParamCtrlMap& Map) { Map.Clear(); });
    // The value in the parameter's own units and range, then the text the control shows.
    const std::string time = hintOf("Reverb Time");
    // 1000 of the range 0..1270 shows as 1000 / 1270 ≈ 0.787.
    EXPECT_NE(time.find("Reverb Time = 1000 (0..1270)\nShows 0.787"), std::string::npos) << time;
    EXPECT_EQ(time.find("MIDI"), std::string::npos) << time;
    // A choice shows its whole name, which its box may cut.
    for (int i = 0; i < Plugin->NumParams; ++i)
        if (Plugin->GetParamInfo(i)->Name.View() == "Dist Type Left") {
            // The range 1..64 has 63 steps, so 1/63 is one step above 1, which is 2.
            Plugin->setParameter(i, 1.0f / 63.0f); // 2 of 1..64
            // Mapping CC 74 to this parameter gives the hint its controller line.
            Plugin->Midi().EditMap(
                [&](TParamCtrlMap& Map) { Map.AddTarget(kSourceCC, kTargetParameter, i, 74); });
        }
    const std::string type = hintOf("Dist Type Left");
    EXPECT_NE(type.find("Dist Type Left = 2 (1..64)\nShows TubeScream1"), std::string::npos)
        << type;
    EXPECT_NE(type.find("\nMIDI Controller - 74"), std::string::npos) << type;
}

TEST_F(PluginMenu, ParameterDetailsOfReverbTimeListItsControllers) {
    int index = -1;
    for (int i = 0; i < Plugin->NumParams; ++i)
        if (Plugin->GetParamInfo(i)->Name.View() == "Reverb Time")
            index = i;
    ASSERT_GE(index, 0);
    Plugin->Midi().EditMap([&](TParamCtrlMap& Map) { Map.Clear(); });
    TParameterDetails details = Plugin->ParameterDetails(index);
    EXPECT_EQ(details.Name, "Reverb Time");
    EXPECT_EQ(details.Caption, "Time");
    EXPECT_EQ(details.Index, index);
    // With no mapping the list holds just the placeholder text.
    EXPECT_EQ(details.Mapped, std::vector<std::string>{kNoControllersMapped});
    // The range, the editor's steps, the default and the value now, as the host shows them.
    EXPECT_EQ(details.Lowest + " " + details.Highest + " " + details.Steps, "0.000 1.000 1270");
    // The default 0.787 is the 1000 of 1270 seen in the hint test.
    EXPECT_EQ(details.Default, "0.787");
    Plugin->setParameter(index, 0.5f);
    EXPECT_EQ(Plugin->ParameterDetails(index).Current, "0.500");
    Plugin->Midi().EditMap([&](TParamCtrlMap& Map) {
        Map.AddTarget(kSourcePitchBend, kTargetParameter, index, 0);
        Map.AddTarget(kSourceCC, kTargetParameter, index, 7)->MapAsInteger = true;
    });
    details = Plugin->ParameterDetails(index);
    // The controller comes first although it was added second, and "(Int)" marks MapAsInteger.
    EXPECT_EQ(details.Mapped, (std::vector<std::string>{"Controller - 7 (Int)", "Pitchbend"}));
    // The dialog fills its labels from the details.
    TParameterDetailsDlg dialog(details);
    EXPECT_EQ(dialog.lblName->Text, "Parameter Name: Reverb Time");
    EXPECT_EQ(dialog.lblGUiCaption->Text, "GUI Caption: Time");
}

// ---- Sub-preset group menus ----

TEST_F(PluginMenu, SubPresetMenuTextsAndPasteNeedsAClipboardFile) {
    const int reverb = 10;
    // With no clipboard file, "Paste Sub-Preset" must start disabled.
    fs::remove(Plugin->SubPresets.ClipboardPath(reverb));
    // One name for each of the two stores.
    Service.Script({"Warm", "Bright"});
    Plugin->SubPresets.StoreSubPreset(reverb);
    Plugin->SubPresets.StoreSubPreset(reverb);
    TMenuItem menu;
    Plugin->SubPresets.BuildGroupMenu(reverb, menu);
    EXPECT_EQ(Captions(menu),
              (std::vector<std::string>{
                  "Warm", "Bright", "-", "Pick Sub-Preset", "Copy Sub-Preset", "Paste Sub-Preset",
                  "Save Sub-Preset Here", "-", "Save Sub-Preset To Disk", "Load Sub-Preset File",
                  "Load Sub-Preset", "Load Sub-Preset Bank", "Save Sub-Preset Bank",
                  "Clear these sub-presets", "Whats this?"}));
    EXPECT_FALSE(menu.Child("Paste Sub-Preset")->Enabled);
    // Copying writes the group's clipboard file, which enables Paste in a rebuilt menu.
    menu.Child("Copy Sub-Preset")->Choose();
    TMenuItem again;
    Plugin->SubPresets.BuildGroupMenu(reverb, again);
    EXPECT_TRUE(again.Child("Paste Sub-Preset")->Enabled);
    again.Child("Whats this?")->Choose();
    EXPECT_EQ(Service.Messages().back(),
              "Sub-Presets for each effect group and also one for the effects combined.\n\nYou "
              "can edit or create your own and also save and re-load them in the other Tovera "
              "plugins that use Sub Presets.");
    // Sixteen and more sub-presets: a new column at the 16th and the 32nd.
    for (int i = 0; i < 33; ++i) {
        Service.Script({"S" + std::to_string(i)});
        Plugin->SubPresets.StoreSubPreset(reverb);
    }
    TMenuItem many;
    Plugin->SubPresets.BuildGroupMenu(reverb, many);
    for (int row = 0; row < 35; ++row)
        EXPECT_EQ(many.Items[std::size_t(row)]->NewColumn, row == 15 || row == 31) << row;
    // The clipboard file lives outside the scratch folder, so it is removed here.
    fs::remove(Plugin->SubPresets.ClipboardPath(reverb));
}

TEST_F(PluginMenu, SubPresetsStoreSavePickLoadAndPasteThroughTheMenu) {
    const int reverb = 10, chorus = 12;
    TSubPresetGroup& group = *Plugin->SubPresets.FindGroup(reverb);
    // The group's fourth member; its stored value is Values[3].
    const int member = group.Members[3];
    // Each call builds a new group menu, so items show the current sub-presets.
    const auto menu = [&](int Group) {
        auto root = std::make_unique<TMenuItem>();
        Plugin->SubPresets.BuildGroupMenu(Group, *root);
        return root;
    };
    // Store twice under one name in two letter cases: one sub-preset, the later values.
    Plugin->SetParamNormalized(member, 0.2f);
    // Names that differ only in case replace one sub-preset, and the later 0.4 is kept.
    Service.Script({"Hall"});
    menu(reverb)->Child("Save Sub-Preset Here")->Choose();
    Plugin->SetParamNormalized(member, 0.4f);
    Service.Script({"HALL"});
    menu(reverb)->Child("Save Sub-Preset Here")->Choose();
    ASSERT_EQ(group.Presets.size(), 1u);
    EXPECT_FLOAT_EQ(group.Presets[0].Values[3], 0.4f);

    // Save to disk: the name's unsafe characters become '_' in the proposed file name.
    const std::string folder = SubPresetFolder(group.GroupName);
    fs::create_directories(folder);
    Plugin->SetParamNormalized(member, 0.6f);
    // First the sub-preset's name, then the file dialog's path; '/', ':' and '?' each become '_',
    // giving "Big_Room_ 2_".
    Service.Script({"Big/Room: 2?", folder + "Big Room"});
    menu(reverb)->Child("Save Sub-Preset To Disk")->Choose();
    EXPECT_EQ(Service.Dialogs.back().Title, "Save Sub-Preset");
    EXPECT_EQ(Service.Dialogs.back().InitialName, "Big_Room_ 2_");
    EXPECT_EQ(Service.Dialogs.back().InitialFolder, folder);
    // The .spi extension is added to the chosen name.
    ASSERT_TRUE(fs::exists(folder + "Big Room.spi"));
    // Saving to disk also stores the sub-preset in the group.
    ASSERT_EQ(group.Presets.size(), 2u);

    // Pick applies the file without keeping it; Load Sub-Preset File keeps it.
    group.Presets.pop_back();
    Plugin->SetParamNormalized(member, 0.9f);
    auto picked = menu(reverb);
    ASSERT_NE(picked->Path({"Pick Sub-Preset", "Big Room"}), nullptr);
    picked->Path({"Pick Sub-Preset", "Big Room"})->Choose();
    EXPECT_FLOAT_EQ(Plugin->GetParamNormalized(member), 0.6f);
    EXPECT_EQ(group.Presets.size(), 1u);
    Plugin->SetParamNormalized(member, 0.9f);
    menu(reverb)->Path({"Load Sub-Preset File", "Big Room"})->Choose();
    EXPECT_FLOAT_EQ(Plugin->GetParamNormalized(member), 0.6f);
    EXPECT_EQ(group.Presets.size(), 2u);

    // A bank of the group, loaded back with and without clearing first.
    Service.Script({Scratch + "reverbs"});
    menu(reverb)->Child("Save Sub-Preset Bank")->Choose();
    EXPECT_EQ(Service.Dialogs.back().InitialName, "Reverb");
    ASSERT_TRUE(fs::exists(Scratch + "reverbs.spf"));
    Service.Script({Scratch + "reverbs.spf", "no"});
    menu(reverb)->Child("Load Sub-Preset Bank")->Choose();
    // "No" appends the bank's two sub-presets to the existing two, giving 4.
    EXPECT_EQ(group.Presets.size(), 4u);
    EXPECT_EQ(Service.Requests().back().Text, "Clear existing sub-presets for the group?");
    Service.Script({Scratch + "reverbs.spf", "yes"});
    menu(reverb)->Child("Load Sub-Preset Bank")->Choose();
    // "Yes" clears the group first, leaving only the bank's two.
    EXPECT_EQ(group.Presets.size(), 2u);

    // Paste: another group's clipboard data (another member count) is ignored.
    Plugin->SetParamNormalized(member, 0.3f);
    // Paste brings back the 0.3 that was copied, over the later 0.8.
    menu(reverb)->Child("Copy Sub-Preset")->Choose();
    Plugin->SetParamNormalized(member, 0.8f);
    menu(reverb)->Child("Paste Sub-Preset")->Choose();
    EXPECT_FLOAT_EQ(Plugin->GetParamNormalized(member), 0.3f);
    menu(chorus)->Child("Copy Sub-Preset")->Choose();
    // The chorus clipboard data, with another member count, is copied over the reverb clipboard
    // file.
    fs::copy_file(Plugin->SubPresets.ClipboardPath(chorus),
                  Plugin->SubPresets.ClipboardPath(reverb), fs::copy_options::overwrite_existing);
    Plugin->SetParamNormalized(member, 0.8f);
    menu(reverb)->Child("Paste Sub-Preset")->Choose();
    EXPECT_FLOAT_EQ(Plugin->GetParamNormalized(member), 0.8f);

    // Clear asks first.
    Service.Script({"yes"});
    menu(reverb)->Child("Clear these sub-presets")->Choose();
    EXPECT_TRUE(group.Presets.empty());
    // Clipboard files and the sub-preset folder are outside the scratch folder.
    fs::remove(Plugin->SubPresets.ClipboardPath(reverb));
    fs::remove(Plugin->SubPresets.ClipboardPath(chorus));
    fs::remove_all(folder);
}

TEST_F(PluginMenu, EditorButtonsFillTheirMenusFromThePlugin) {
    OpenEditor();
    TSPThemeGUIBody& body = Plugin->EditorTree().Body();
    // The "Menu..." button of the top bar and one "Preset" button.
    std::function<TSPThemeGUIControl*(TSPThemeGUIPanel&, std::string_view)> find =
        [&](TSPThemeGUIPanel& Panel, std::string_view Caption) -> TSPThemeGUIControl* {
        for (TSPThemeGUIControl* child : Panel.Children) {
            if (child->Caption == Caption)
                return child;
            if (child->IsPanel())
                if (auto* found = find(*static_cast<TSPThemeGUIPanel*>(child), Caption))
                    return found;
        }
        return nullptr;
    };
    TSPThemeGUIControl* menuButton = find(body, "Menu...");
    ASSERT_NE(menuButton, nullptr);
    // The top bar's button shows the popup filled with the plugin's whole menu, which starts with
    // "Undo".
    menuButton->Click(TMouseButton::Left);
    ASSERT_TRUE(body.PopupMenu.Shown);
    EXPECT_EQ(body.PopupMenu.Root.Items.front()->Caption, "Undo");
    EXPECT_NE(body.PopupMenu.Root.Child("Clear All Sub Presets"), nullptr);
    TSPThemeGUIControl* presetButton = find(body, "Preset");
    ASSERT_NE(presetButton, nullptr);
    // The preset button fills the same popup with a sub-preset group's menu.
    presetButton->Click(TMouseButton::Left);
    EXPECT_NE(body.PopupMenu.Root.Child("Pick Sub-Preset"), nullptr);
}

} // namespace
} // namespace brindle
