// The controllers window and the target dialog on a real instance: the grid texts of every view
// on a prepared map, the targets and panels of a selection, adding, moving and deleting targets
// as the map, the audio and the saved state see them, the commands with their questions, the
// map files, MIDI learn from a click on a knob to a controller that moves the parameter, and the
// tool windows taking their input through the window toolkit.

#include "editor/ControllersWindow.h"
#include "TempFolder.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTestUtil.h"
#include "engine/Brindle.h"
#include "framework/UserInterface.h"
#include "host/EntryPoints.h"
#include "host/VstEventList.h"
#include "midimap/ControllerState.h"
#include "midimap/MapBlock.h"
#include "midimap/MidiSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brindle {
namespace {

// Host callback for every instance in these tests: it reports host version 2400 for the version
// query and answers 0 to every other opcode.
std::intptr_t quietHost(vst::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                        float) {
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// An instance that records the parameter details it was asked to show.
class TRecordingBrindle : public TBrindle {
public:
    // Records each requested index in call order and does not call the base class, so a pick shows
    // no details window and tests compare the whole list.
    void ShowParameterDetails(int Index) override { Details.push_back(Index); }
    std::vector<int> Details;
};

// One instance made through the entry a host calls, running at 44100 Hz.
class Controllers : public ::testing::Test {
protected:
    // Clears the headless answers and the queued post-backs left by an earlier test. Then it
    // builds the instance through the host entry and sets rate and block size. It switches the
    // instance on and runs one block, so MIDI sent by a test reaches a running instance.
    void SetUp() override {
        HeadlessUserInterface().Clear();
        TPostBack::ClearAll();
        // The factory makes a TRecordingBrindle, which is what the dynamic_cast in Plugin() relies
        // on for the whole test.
        Effect = PluginMain(&quietHost, [] {
            return std::unique_ptr<TDSPPLuginX>(std::make_unique<TRecordingBrindle>());
        });
        ASSERT_NE(Effect, nullptr);
        Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        Dispatch(vst::effSetBlockSize, 0, 512);
        Dispatch(vst::effMainsChanged, 0, 1);
        Process(512);
    }
    // The body's window getter captures this fixture's Window. It is cleared before effClose, so
    // closing the instance does not reach a headless window that the fixture is about to destroy.
    void TearDown() override {
        if (Window)
            Plugin().EditorTree().Body().GetWindow = nullptr;
        Dispatch(vst::effClose);
        TPostBack::ClearAll();
        HeadlessUserInterface().Clear();
    }
    // Forwards to the instance's dispatcher, with zero and null for the arguments a call leaves
    // out.
    std::intptr_t Dispatch(std::int32_t Opcode, std::int32_t Index = 0, std::intptr_t Value = 0,
                           void* Ptr = nullptr, float Opt = 0.0f) {
        return Effect->dispatcher(Effect, Opcode, Index, Value, Ptr, Opt);
    }
    // The AEffect's object is the AudioEffect. The dynamic_cast back to the recording subclass is
    // dereferenced unchecked, so it holds only for instances made by SetUp's factory.
    TRecordingBrindle& Plugin() {
        return *dynamic_cast<TRecordingBrindle*>(static_cast<AudioEffect*>(Effect->object));
    }
    // Shows the controllers window first so that ControllersWindow() is not null. Each call goes
    // through ShowControllersWindow again before handing out the model.
    TControllersModel& Model() {
        Plugin().ShowControllersWindow();
        return Plugin().ControllersWindow()->Model();
    }
    // Feeds Frames samples of a constant 0.1 into both inputs through processReplacing; the
    // outputs are discarded, since only parameter values are checked.
    void Process(int Frames) {
        std::vector<float> inL(std::size_t(Frames), 0.1f), inR(std::size_t(Frames), 0.1f);
        std::vector<float> outL(inL.size()), outR(inR.size());
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        Effect->processReplacing(Effect, inputs, outputs, Frames);
    }
    // Sends one MIDI message and runs a block over it.
    void Send(std::uint8_t Status, std::uint8_t D1, std::uint8_t D2) {
        TVstEventList events;
        // The event sits at offset 0 of the list, and the block run right after delivery handles
        // it before the caller reads any parameter.
        events.Add(0, Status, D1, D2);
        Dispatch(vst::effProcessEvents, 0, 0, events.List());
        Process(512);
    }
    // Linear search of the parameter infos by name. A miss adds a non-fatal failure and returns
    // -1, so the test keeps running and later checks fail instead.
    int IndexOf(std::string_view Name) {
        for (int i = 0; i < Plugin().ParamInfoCount(); ++i)
            if (Plugin().GetParamInfo(i)->Name.View() == Name)
                return i;
        ADD_FAILURE() << "no parameter " << Name;
        return -1;
    }
    // Every map change in these tests goes through Midi().EditMap, the same route the window's
    // commands take.
    void Edit(const std::function<void(TParamCtrlMap&)>& Change) {
        Plugin().Midi().EditMap(Change);
    }
    // Serializes the current map with WriteMapBlock. The tests compare these bytes to prove that
    // two maps, or a map before and after a file or chunk round trip, are identical.
    std::vector<std::uint8_t> MapBlock() {
        std::vector<std::uint8_t> block;
        Plugin().Midi().WriteMapBlock(block);
        return block;
    }
    // The editor shown in a headless window, so learn can be armed and knobs pressed.
    void AttachEditor() {
        // The window has the editor's full size, so every control's rectangle used by Click lies
        // inside it.
        Window = std::make_unique<test::THeadlessWindow>(kEditorWidth, kEditorHeight);
        TSPThemeGUIBody& body = Plugin().EditorTree().Body();
        body.GetWindow = [this] { return Window.get(); };
        // Marking the body attached and painting the tree gives the controls their rectangles;
        // Click reads them through ControlOf.
        body.Attached = true;
        Plugin().EditorTree().PaintAll();
    }
    // A "Pick MIDI" item chosen from the plug-in menu.
    void Arm(int Tag) {
        // Only the tag is set on the menu item; ArmLearn chooses the learn mode from it.
        TMenuItem item;
        item.Tag = Tag;
        Plugin().ArmLearn(item);
    }
    // Presses and releases the left button at the centre of the parameter's control. For example,
    // a rect of 10..30 by 40..60 gives the point (20, 50). The handled flag is reset between the
    // two calls because each call may set it.
    void Click(int Parameter) {
        TSPThemeGUIBody& body = Plugin().EditorTree().Body();
        const TRect r = Plugin().EditorTree().ControlOf(Parameter)->Rect();
        bool handled = false;
        body.MouseDown(TMouseButton::Left, false, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2,
                       handled);
        handled = false;
        body.MouseUp(TMouseButton::Left, false, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2,
                     handled);
    }
    // The map every test below starts from.
    void PrepareMap() {
        const int time = IndexOf("Reverb Time");
        // Clears first so the default mappings do not appear. It then builds CC 7 with one
        // internal target and CC 20 with two targets in order (parameter, then internal 1). CC 21
        // gets a named entry and CC 22 an alias. CC 23 is an entry left with no targets, CC 24 an
        // input target and CC 25 a parameter index out of range. It also adds one RPN, one NRPN
        // and the pitch wheel.
        Edit([time](TParamCtrlMap& map) {
            map.Clear();
            map.AddTarget(kSourceCC, kTargetInternal, kInternalVolume, 7);
            map.AddTarget(kSourceCC, kTargetParameter, time, 20);
            map.AddTarget(kSourceCC, kTargetInternal, 1, 20);
            map.AddTarget(kSourceCC, kTargetParameter, time, 21);
            // The padded name is stored as given; the grid and labels shown later read it trimmed
            // to "My Knob".
            map.GetEntry(kSourceCC, 21)->Name = "  My Knob  ";
            map.AddTarget(kSourceCC, kTargetAlias, -1, 22);
            map.AddTarget(kSourceCC, kTargetInternal, 3, 23); // 3 has no name
            // Deleting target 0 of CC 23 removes its only target but keeps the entry, which the
            // grid shows as "No Target".
            map.DeleteTarget(kSourceCC, 23, 0);               // an entry without targets
            map.AddInputTarget(kSourceCC, kTargetInput, 2, 1, 24);
            map.AddTarget(kSourceCC, kTargetParameter, 9999, 25); // no such parameter
            map.AddTarget(kSourceRPN, kTargetParameter, time, 2);
            map.AddTarget(kSourceNRPN, kTargetInternal, kInternalPitchBend, 5);
            map.AddTarget(kSourcePitchBend, kTargetInternal, kInternalPitchBend, 0);
        });
    }
    using TTexts = std::vector<std::pair<std::string, std::string>>;
    // Pairs each row's number text with its label in row order, so a whole view can be compared at
    // once.
    static TTexts Texts(const TControllersModel& Model) {
        TTexts texts;
        for (const TControllerRow& row : Model.Rows())
            texts.emplace_back(row.NumberText, row.Label);
        return texts;
    }

    // Owned by the plug-in and released by effClose in TearDown.
    vst::AEffect* Effect = nullptr;
    // Null until AttachEditor, which is how TearDown knows whether the body's window getter was
    // set.
    std::unique_ptr<test::THeadlessWindow> Window;
};

TEST_F(Controllers, TheGridOfEveryViewReadsAsTheMapSays) {
    PrepareMap();
    TControllersModel& model = Model();
    // The title is compared as a whole string, version text included.
    EXPECT_EQ(model.Title(), "Brindle V 1.01:- Controller Map");

    // In the Standard view the three single sources come first, then one row per controller, so
    // controller n sits at index 3 + n; for example, CC 7 is row 10.
    model.SetView(TControllersView::Standard);
    const TTexts standard = Texts(model);
    ASSERT_EQ(standard.size(), 131u); // three single sources and 128 controllers, always
    const TTexts standardHead{{"ChanAft", ""}, {"KeyAft", ""}, {"PitchWheel", "PitchBend"}};
    EXPECT_EQ(TTexts(standard.begin(), standard.begin() + 3), standardHead);
    // Unmapped controllers have empty labels. The out-of-range parameter of CC 25 reads
    // "Reserved", and the emptied entry of CC 23 reads "No Target".
    const std::pair<int, std::pair<std::string, std::string>> standardRows[] = {
        {0, {"0", ""}},
        {7, {"7", "Volume Coarse"}},
        {20, {"20", "Reverb Time"}},
        {21, {"21", "My Knob"}},
        {22, {"22", "Alias(Set The Label)"}},
        {23, {"23", "No Target"}},
        {24, {"24", "Input 1:2"}},
        {25, {"25", "Reserved"}},
        {127, {"127", ""}},
    };
    for (const auto& [controller, texts] : standardRows)
        EXPECT_EQ(standard[std::size_t(3 + controller)], texts) << "controller " << controller;

    // With only RPN 2 mapped, the RPN view holds rows 0..9, numbered but unlabelled except row 2.
    model.SetView(TControllersView::RPN);
    TTexts rpn(10, {"", ""}); // the list grew by one step of ten slots
    for (int n = 0; n < 10; ++n)
        rpn[std::size_t(n)].first = std::to_string(n);
    rpn[2].second = "Reverb Time";
    EXPECT_EQ(Texts(model), rpn);

    model.SetView(TControllersView::NRPN);
    TTexts nrpn(10, {"", ""});
    for (int n = 0; n < 10; ++n)
        nrpn[std::size_t(n)].first = std::to_string(n);
    nrpn[5].second = "PitchBend";
    EXPECT_EQ(Texts(model), nrpn);

    // All Mappings lists only existing entries: the pitch wheel, then the controllers in number
    // order (the emptied CC 23 included), then RPN and NRPN with their prefixes. Unmapped
    // controllers do not appear.
    model.SetView(TControllersView::AllMappings);
    const TTexts all{{"PitchWheel", "PitchBend"},
                     {"7", "Volume Coarse"},
                     {"20", "Reverb Time"},
                     {"21", "My Knob"},
                     {"22", "Alias(Set The Label)"},
                     {"23", "No Target"},
                     {"24", "Input 1:2"},
                     {"25", "Reserved"},
                     {"RPN-2", "Reverb Time"},
                     {"NRPN-5", "PitchBend"}};
    EXPECT_EQ(Texts(model), all);
}

TEST_F(Controllers, ASelectionShowsItsTargetsAndTheSelectedTargetsPanels) {
    PrepareMap();
    const int time = IndexOf("Reverb Time");
    // Changes only the first target of CC 20, the Reverb Time parameter, so the curve panel
    // checked below belongs to it.
    Edit([](TParamCtrlMap& map) {
        map.FindTarget(kSourceCC, 20, 0)->ShowInSlot = true;
        map.FindTarget(kSourceCC, 20, 0)->CurveMax = 3000;
        map.FindTarget(kSourceCC, 20, 0)->CurveType = 5;
    });
    TControllersModel& model = Model();
    // RowOf turns a source and number into a row of the current view; selecting the row lists the
    // entry's targets in the order they were added.
    model.SelectRow(model.RowOf(kSourceCC, 20));
    ASSERT_EQ(model.Targets().size(), 2u);
    EXPECT_EQ(model.Targets()[0].Target, "Reverb Time");
    EXPECT_EQ(model.Targets()[0].Type, "Parameter");
    EXPECT_EQ(model.Targets()[1].Target, "Mod Wheel Coarse");
    EXPECT_EQ(model.Targets()[1].Type, "Internal CC");
    EXPECT_TRUE(model.DeleteTargetVisible());

    // Selecting a row selects its first target, here the parameter, so the parameter panel is
    // shown.
    ASSERT_EQ(model.Panel(), TTargetPanel::Parameter);
    const TParamInfo& info = *Plugin().GetParamInfo(time);
    const std::vector<std::string> lines{
        "Name: Reverb Time",     "Short Name: " + std::string(info.Caption.View()),
        "CC Number: 20",         "RPN Number: Unmapped",
        "NRPN Number: Unmapped", "About: " + std::string(info.Description.View())};
    EXPECT_EQ(model.ParameterLines(), lines);
    EXPECT_EQ(info.Caption.View(), "Time");
    ASSERT_TRUE(model.CurvePanelVisible());
    EXPECT_EQ(model.Curve().Max, 3000);
    // A Max of 3000 reads "0.750". This matches 4000 per unit, which is the value the Min track
    // bar reaches at its right end in a later test.
    EXPECT_EQ(model.Curve().Label(TCurveField::Max), "0.750");
    // The stored CurveType of 5 is the combo item that indexes kCurveNames.
    EXPECT_EQ(kCurveNames[model.Curve().TypeItem], std::string("Thin Center1"));

    // Switching to the internal target swaps the panel. That target also has a curve panel, though
    // it has no curve values of its own here.
    model.SelectTarget(1);
    EXPECT_EQ(model.Panel(), TTargetPanel::Internal);
    EXPECT_EQ(model.InternalLine(), "Internal CC: Mod Wheel Coarse");
    EXPECT_TRUE(model.CurvePanelVisible());

    // Rows with no real target list shown: alias, input, the emptied entry and an unmapped
    // controller. Each shows a single line, no panel and no "Delete Target"; only the alias keeps
    // the curve panel.
    const struct {
        int Controller;
        std::string Target, Type;
        TTargetPanel Panel;
        bool Curve;
    } singles[] = {
        {22, "Controller Alias(ie ->VST)", "Aliased CC", TTargetPanel::None, true},
        {24, "Input 1:2", "Input", TTargetPanel::None, false},
        {23, "No Target", "", TTargetPanel::None, false},
        {30, "No Target", "", TTargetPanel::None, false}, // unmapped
    };
    for (const auto& c : singles) {
        model.SelectRow(model.RowOf(kSourceCC, c.Controller));
        ASSERT_EQ(model.Targets().size(), 1u) << c.Controller;
        EXPECT_EQ(model.Targets()[0].Target, c.Target) << c.Controller;
        EXPECT_EQ(model.Targets()[0].Type, c.Type) << c.Controller;
        EXPECT_EQ(model.Panel(), c.Panel) << c.Controller;
        EXPECT_EQ(model.CurvePanelVisible(), c.Curve) << c.Controller;
        EXPECT_FALSE(model.DeleteTargetVisible()) << c.Controller;
    }
}

TEST_F(Controllers, AddingMovingAndDeletingTargetsReachTheMapTheAudioAndTheChunk) {
    PrepareMap();
    const int time = IndexOf("Reverb Time");
    const int damp = IndexOf("Reverb Damp");
    TControllersModel& model = Model();
    // RunTargetDialog runs the current answer and then Accept, so each step below only needs to
    // set the dialog's choices before acceptance.
    std::function<void(TTargetDialog&)> answer;
    model.RunTargetDialog = [&](TTargetDialog& dialog) {
        answer(dialog);
        return dialog.Accept();
    };

    // "New" on the unmapped controller 30: the dialog starts at that controller.
    model.SelectRow(model.RowOf(kSourceCC, 30));
    // "New" presets the dialog's type and number from the selected row. The answer checks that
    // preset, then picks a parameter kind and Reverb Damp.
    answer = [&](TTargetDialog& dialog) {
        EXPECT_EQ(dialog.Type(), kSourceCC);
        EXPECT_EQ(dialog.Number(), 30);
        dialog.SelectKind(kTargetParameter);
        ASSERT_TRUE(dialog.SelectDestination(damp));
    };
    model.NewTarget();
    // With the default curve, CC value 127 drives the parameter to 1.0 and 0 drives it to 0.0, as
    // the audio thread applies the new target.
    Send(0xB0, 30, 127);
    EXPECT_FLOAT_EQ(Plugin().GetParamNormalized(damp), 1.0f);
    Send(0xB0, 30, 0);
    EXPECT_FLOAT_EQ(Plugin().GetParamNormalized(damp), 0.0f);

    // Editing that target onto controller 31 moves the whole entry there.
    answer = [](TTargetDialog& dialog) {
        EXPECT_EQ(dialog.Kind(), kTargetParameter);
        dialog.SelectNumber(31);
    };
    model.EditTarget(model.RowOf(kSourceCC, 30), 0);
    Plugin().Midi().ReadMap([&](const TParamCtrlMap& map) {
        EXPECT_EQ(map.GetEntry(kSourceCC, 30), nullptr);
        ASSERT_NE(map.GetEntry(kSourceCC, 31), nullptr);
        EXPECT_EQ(map.FindTarget(kSourceCC, 31, 0)->TargetIndex, damp);
    });
    // After the move the selection follows the entry to its new row.
    EXPECT_EQ(model.Rows()[std::size_t(model.SelectedRow())].Number, 31);
    Send(0xB0, 31, 127);
    EXPECT_FLOAT_EQ(Plugin().GetParamNormalized(damp), 1.0f);

    // Onto controller 7, which is taken: declined, the entry stays with its new destination.
    HeadlessUserInterface().Script({"no"});
    answer = [&](TTargetDialog& dialog) {
        dialog.SelectNumber(7);
        dialog.SelectDestination(time);
    };
    model.EditTarget(model.RowOf(kSourceCC, 31), 0);
    EXPECT_EQ(HeadlessUserInterface().Requests().back().Text,
              "Moving mapping to already allocated mapping index, overwrite?");
    Plugin().Midi().ReadMap([&](const TParamCtrlMap& map) {
        EXPECT_EQ(map.FindTarget(kSourceCC, 31, 0)->TargetIndex, time);
        EXPECT_EQ(map.FindTarget(kSourceCC, 7, 0)->TargetKind, kTargetInternal);
    });

    // A second target on controller 31, then "Delete Target" removes the selected one only.
    model.SelectRow(model.RowOf(kSourceCC, 31));
    // The preset kind is kept and only the destination is set, so CC 31 gains Reverb Damp after
    // Reverb Time.
    answer = [&](TTargetDialog& dialog) { dialog.SelectDestination(damp); };
    model.NewTarget();
    // Reselecting the row refreshes the target list, which now holds two targets.
    model.SelectRow(model.RowOf(kSourceCC, 31));
    ASSERT_EQ(model.Targets().size(), 2u);
    // Target 0 is Reverb Time. With two targets "Delete Target" asks the target question and
    // removes only that one, leaving Reverb Damp.
    model.SelectTarget(0);
    HeadlessUserInterface().Script({"yes"});
    model.DeleteTarget();
    EXPECT_EQ(HeadlessUserInterface().Requests().back().Text, "Delete selected target?");
    Plugin().Midi().ReadMap([&](const TParamCtrlMap& map) {
        ASSERT_EQ(map.GetEntry(kSourceCC, 31)->Targets.size(), 1u);
        EXPECT_EQ(map.FindTarget(kSourceCC, 31, 0)->TargetIndex, damp);
    });

    // The saved state carries the edited map into a new instance.
    const std::vector<std::uint8_t> edited = MapBlock();
    void* chunk = nullptr;
    // effGetChunk points chunk at the plug-in's buffer and returns its size. The bytes are copied
    // at once so the second instance gets a stable copy.
    const std::intptr_t size = Dispatch(vst::effGetChunk, 0, 0, &chunk);
    ASSERT_GT(size, 0);
    const std::vector<std::uint8_t> saved(static_cast<std::uint8_t*>(chunk),
                                          static_cast<std::uint8_t*>(chunk) + size);
    // A plain TBrindle is enough for the restored instance; only its map is read.
    vst::AEffect* other = PluginMain(
        &quietHost, [] { return std::unique_ptr<TDSPPLuginX>(std::make_unique<TBrindle>()); });
    ASSERT_NE(other, nullptr);
    // Loading the chunk must reproduce the edited map byte for byte, including the removal of CC
    // 30.
    other->dispatcher(other, vst::effSetChunk, 0, std::intptr_t(saved.size()),
                      const_cast<std::uint8_t*>(saved.data()), 0.0f);
    auto& restored = *dynamic_cast<TDSPPLuginX*>(static_cast<AudioEffect*>(other->object));
    std::vector<std::uint8_t> restoredBlock;
    restored.Midi().WriteMapBlock(restoredBlock);
    EXPECT_EQ(restoredBlock, edited);
    restored.Midi().ReadMap([&](const TParamCtrlMap& map) {
        EXPECT_EQ(map.FindTarget(kSourceCC, 31, 0)->TargetIndex, damp);
        EXPECT_EQ(map.GetEntry(kSourceCC, 30), nullptr);
    });
    // The second instance is closed here because the fixture only closes its own.
    other->dispatcher(other, vst::effClose, 0, 0, nullptr, 0.0f);

    // "Delete Target" on an entry with one target deletes the entry after the entry's question.
    model.SelectRow(model.RowOf(kSourceCC, 31));
    HeadlessUserInterface().Script({"yes"});
    model.DeleteTarget();
    EXPECT_EQ(HeadlessUserInterface().Requests().back().Text,
              "Delete selected? This will clear all the controller targets...");
    Plugin().Midi().ReadMap(
        [](const TParamCtrlMap& map) { EXPECT_EQ(map.GetEntry(kSourceCC, 31), nullptr); });
    const float before = Plugin().GetParamNormalized(damp);
    Send(0xB0, 31, 64);
    EXPECT_FLOAT_EQ(Plugin().GetParamNormalized(damp), before);
}

TEST_F(Controllers, AcceptedOverwriteReplacesTheDestinationAndChangesTheViewForTheNewType) {
    PrepareMap();
    const int time = IndexOf("Reverb Time");
    TControllersModel& model = Model();
    // Moves CC 21's entry onto RPN 2, which already maps Reverb Time; the scripted "yes" allows
    // the overwrite.
    model.RunTargetDialog = [&](TTargetDialog& dialog) {
        dialog.SelectType(1); // "RPN"
        dialog.SelectNumber(2);
        return dialog.Accept();
    };
    HeadlessUserInterface().Script({"yes"});
    model.EditTarget(model.RowOf(kSourceCC, 21), 0);
    // The view switches to the new source's type, and the selection lands on the moved entry,
    // still labelled "My Knob".
    EXPECT_EQ(model.View(), TControllersView::RPN);
    ASSERT_GE(model.SelectedRow(), 0);
    EXPECT_EQ(model.Rows()[std::size_t(model.SelectedRow())].Label, "My Knob");
    Plugin().Midi().ReadMap([&](const TParamCtrlMap& map) {
        EXPECT_EQ(map.GetEntry(kSourceCC, 21), nullptr);
        // The entry arrives with its stored, untrimmed name and its original Reverb Time target;
        // RPN 2's former entry is gone.
        EXPECT_EQ(map.GetEntry(kSourceRPN, 2)->Name, "  My Knob  ");
        EXPECT_EQ(map.FindTarget(kSourceRPN, 2, 0)->TargetIndex, time);
    });

    // The view follows the source's type: RPN view to Standard for a pitch-bend source; "All
    // Mappings" stays.
    const struct {
        TControllersView From;
        std::uint8_t Type;
        TControllersView To;
    } views[] = {
        {TControllersView::RPN, kSourcePitchBend, TControllersView::Standard},
        {TControllersView::Standard, kSourceNRPN, TControllersView::NRPN},
        {TControllersView::NRPN, kSourceCC, TControllersView::Standard},
        {TControllersView::AllMappings, kSourceRPN, TControllersView::AllMappings},
    };
    for (const auto& v : views) {
        model.SetView(v.From);
        // Each pass installs a dialog that selects the type by code, a number and the alias kind,
        // which needs no destination.
        model.RunTargetDialog = [&](TTargetDialog& dialog) {
            dialog.SelectTypeCode(v.Type);
            // The pitch wheel offers one number, so it takes index 0; the other types take 40.
            dialog.SelectNumber(dialog.NumberCount() == 1 ? 0 : 40);
            dialog.SelectKind(kTargetAlias);
            return dialog.Accept();
        };
        // EditTarget is called with -1 for row and target; only the view afterwards is checked.
        model.EditTarget(-1, -1);
        EXPECT_EQ(model.View(), v.To) << int(v.Type);
    }
}

TEST_F(Controllers, AnAliasMadeInTheDialogIsSavedWithTheMap) {
    TControllersModel& model = Model();
    // Starts from the default map, not the prepared one.
    model.RunTargetDialog = [](TTargetDialog& dialog) {
        dialog.SelectNumber(50);
        dialog.SelectKind(kTargetAlias);
        return dialog.Accept();
    };
    model.EditTarget(-1, -1);
    TParamCtrlMap stored;
    // Reads the saved block into a separate map; a positive result is required before the alias is
    // looked up.
    ASSERT_GT(ReadMapBlock(stored, MapBlock()), 0);
    const TParamCtrl* alias = stored.FindTarget(kSourceCC, 50, 0);
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->TargetKind, kTargetAlias);
    // The stored alias index is the controller number itself, 50, although the dialog reports -1
    // as the alias's destination.
    EXPECT_EQ(alias->TargetIndex, 50);
}

TEST_F(Controllers, CurveControlsActOnIncomingControllersAtOnce) {
    const int damp = IndexOf("Reverb Damp");
    // A single parameter target on CC 25, so the curve controls act on it as soon as its row is
    // selected.
    Edit([damp](TParamCtrlMap& map) { map.AddTarget(kSourceCC, kTargetParameter, damp, 25); });
    TControllersModel& model = Model();
    model.SelectRow(model.RowOf(kSourceCC, 25));
    // Min 2000 lifts the bottom of the range to 0.5, so CC value 0 gives 0.5 at once, with no
    // extra step to apply it.
    model.SetCurveField(TCurveField::Min, 2000);
    Send(0xB0, 25, 0);
    EXPECT_NEAR(Plugin().GetParamNormalized(damp), 0.5f, 1e-6);
    // With Max 3000 the range is 0.5..0.75; under the squared curve CC value 127 reaches the top,
    // 0.75.
    model.SetCurveField(TCurveField::Max, 3000);
    model.SetCurveType(1); // "Log1": x squared
    Send(0xB0, 25, 127);
    EXPECT_NEAR(Plugin().GetParamNormalized(damp), 0.75f, 1e-6);
    // The graph follows the controls: at x = 0.5 the curve is 0.5 + 0.25 x 0.25.
    const std::vector<int> heights = model.CurveHeights(100, 100);
    EXPECT_EQ(heights[0], 50);
    EXPECT_EQ(heights[50], 56);
    EXPECT_EQ(heights[99], 75); // 0.5 + 0.25 x 0.99 squared = 0.745

    // Resetting the curve asks first; after "yes" the target reports the default curve again.
    HeadlessUserInterface().Script({"yes"});
    model.ResetCurve();
    Plugin().Midi().ReadMap([](const TParamCtrlMap& map) {
        EXPECT_TRUE(map.FindTarget(kSourceCC, 25, 0)->HasDefaultCurve());
    });
    // The integer mapping flag is written straight through to the target of the selected row.
    model.SetMapAsInteger(true);
    Plugin().Midi().ReadMap([](const TParamCtrlMap& map) {
        EXPECT_TRUE(map.FindTarget(kSourceCC, 25, 0)->MapAsInteger);
    });
}

TEST_F(Controllers, CommandsAskFirstAndExplainWhatIsMissing) {
    PrepareMap();
    TControllersModel& model = Model();
    auto& ui = HeadlessUserInterface();
    // Every command reports through the headless interface, so the last request's text shows which
    // question or message it raised.
    const auto lastText = [&] { return ui.Requests().back().Text; };

    // CC 30 is unmapped. Delete and "Delete Target" refuse with a message, and labelling needs at
    // least one target.
    model.SelectRow(model.RowOf(kSourceCC, 30));
    model.Delete();
    EXPECT_EQ(lastText(), "No assigned controller selected.");
    model.DeleteTarget();
    EXPECT_EQ(lastText(), "No assigned controller selected.");
    model.EditControllerLabel();
    EXPECT_EQ(lastText(), "Controller must have at least one target...");

    model.SelectRow(model.RowOf(kSourceCC, 21));
    // The scripted answer is padded; the row shows it trimmed.
    ui.Script({"   Lead Filter   "});
    model.EditControllerLabel();
    EXPECT_EQ(ui.Requests().back().Title, "Controller Label");
    EXPECT_EQ(lastText(), "Enter new label:");
    EXPECT_EQ(model.Rows()[std::size_t(model.SelectedRow())].Label, "Lead Filter");

    model.SetView(TControllersView::RPN);
    // A declined Clear leaves both the map and the RPN view as they were.
    ui.Script({"no"});
    model.Clear();
    EXPECT_EQ(lastText(), "Clear all mappings?");
    EXPECT_EQ(model.View(), TControllersView::RPN); // declined: nothing changed
    ui.Script({"yes"});
    // An accepted Clear empties the map and returns the view to Standard.
    model.Clear();
    EXPECT_EQ(model.View(), TControllersView::Standard);
    Plugin().Midi().ReadMap([](const TParamCtrlMap& map) { EXPECT_TRUE(map.Empty()); });

    ui.Script({"yes"});
    // Defaults restores the default map, so CC 7 at row 3 + 7 is the volume again.
    model.Defaults();
    EXPECT_EQ(lastText(), "Reset all controller mappings?");
    EXPECT_EQ(model.Rows()[3 + 7].Label, "Volume Coarse");

    ui.Script({"yes"});
    model.AutoMap();
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // the prefix.
    EXPECT_EQ(lastText().rfind("Mapping all the parameters will replace", 0), 0u);
    Plugin().Midi().ReadMap([](const TParamCtrlMap& map) {
        EXPECT_EQ(map.FindTarget(kSourceRPN, 4, 0)->TargetIndex, 10);
        EXPECT_EQ(map.FindTarget(kSourceCC, 18, 0)->TargetIndex, 2);
    });

    // Both commands only inform: the note through a message, the calculator through the
    // CalculatorShown flag.
    model.ShowNote();
    EXPECT_EQ(lastText().rfind("When mapping RPN and NRPN", 0), 0u);
    model.ShowCalculator();
    EXPECT_TRUE(model.CalculatorShown);
}

TEST_F(Controllers, MapFilesRoundTripAndRememberTheirFolder) {
    PrepareMap();
    const std::vector<std::uint8_t> prepared = MapBlock();
    TControllersModel& model = Model();
    const std::string folder = test::TempPath("maps");
    std::filesystem::create_directories(folder);
    auto& ui = HeadlessUserInterface();

    // The scripted path has no extension; Save adds ".ccm". The file then holds as many bytes as
    // the map block.
    ui.Script({folder + "/mine"});
    model.Save();
    const TUserRequest dialog = ui.Requests().back();
    EXPECT_EQ(dialog.Kind, TUserRequest::SaveDialog);
    EXPECT_EQ(dialog.Title, "Save Controller Map...");
    EXPECT_EQ(dialog.Text, "CC Maps(*.ccm)|*.ccm");
    ASSERT_TRUE(std::filesystem::exists(folder + "/mine.ccm")); // the default extension added
    EXPECT_EQ(std::filesystem::file_size(folder + "/mine.ccm"), prepared.size());
    // The folder of the saved file becomes the current map folder in the MIDI settings.
    EXPECT_EQ(MidiSettings().CurrentMapFolder(), std::filesystem::path(folder));

    ui.Script({"yes"});
    model.Clear();
    // A cancelled open dialog loads nothing, so the map stays empty after the Clear above.
    ui.Script({THeadlessUserInterface::kCancel});
    model.Load();
    Plugin().Midi().ReadMap([](const TParamCtrlMap& map) { EXPECT_TRUE(map.Empty()); });
    ui.Script({folder + "/mine.ccm"});
    // Loading the saved file brings back the exact prepared map, labels included.
    model.Load();
    EXPECT_EQ(ui.Requests().back().Title, "Load Controller Map...");
    EXPECT_EQ(MapBlock(), prepared);
    EXPECT_EQ(model.Rows()[3 + 21].Label, "My Knob");

    // A file that cannot be read says why and leaves the map alone.
    ui.Script({folder + "/missing.ccm"});
    // A missing file shows a message naming it and leaves the loaded map untouched.
    model.Load();
    EXPECT_NE(ui.Messages().back().find("missing.ccm"), std::string::npos);
    EXPECT_EQ(MapBlock(), prepared);
}

TEST_F(Controllers, TheTargetDialogKeepsItsNumberListsAndDestinationsStraight) {
    // A fresh dialog starts on the controller type with 128 numbers.
    TTargetDialog dialog(Plugin());
    EXPECT_EQ(dialog.Type(), kSourceCC);
    EXPECT_EQ(dialog.NumberCount(), 128);
    dialog.SelectNumber(100);
    // Switching to NRPN keeps number 100 because it lies inside NRPN's 16384 numbers.
    dialog.SelectType(2); // NRPN keeps 100
    EXPECT_EQ(dialog.NumberCount(), 16384);
    EXPECT_EQ(dialog.Number(), 100);
    dialog.SelectNumber(5000);
    // Back on the controller type, 5000 is out of range, so the number falls back to 0.
    dialog.SelectType(0); // Controller has no 5000: the first number
    EXPECT_EQ(dialog.Number(), 0);
    dialog.SelectType(5); // "PitchWheel"
    EXPECT_EQ(dialog.Type(), kSourcePitchBend);
    EXPECT_EQ(dialog.NumberCount(), 1);

    // For the parameter kind the destination grid has one row per parameter.
    EXPECT_EQ(int(dialog.Rows().size()), Plugin().ParamInfoCount());
    EXPECT_EQ(dialog.KindHeading(), "Parameter");
    // The internal kind lists the three single sources with empty numbers, then the named
    // controller numbers below 128, 70 rows in all.
    dialog.SelectKind(kTargetInternal);
    EXPECT_EQ(dialog.KindHeading(), "Internal CC");
    ASSERT_GE(dialog.Rows().size(), 4u);
    const std::vector<std::pair<std::string, std::string>> first{
        {"", "ChanAft"}, {"", "KeyAft"}, {"", "PitchBend"}, {"0", "Bank Select"}};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(dialog.Rows()[i].Num, first[i].first);
        EXPECT_EQ(dialog.Rows()[i].Name, first[i].second);
    }
    EXPECT_EQ(dialog.Rows().size(), 3u + 67u); // the named numbers below 128

    // "&Ok" without a destination is refused with the dialog's message; Alias needs none.
    EXPECT_FALSE(dialog.Accept());
    EXPECT_EQ(HeadlessUserInterface().Messages().back(),
              "Please check that all selected indexes are valid before proceeding...");
    dialog.SelectKind(kTargetAlias);
    EXPECT_FALSE(dialog.GridVisible());
    EXPECT_TRUE(dialog.Accept());
    EXPECT_EQ(dialog.Destination(), -1);
}

TEST_F(Controllers, WindowPositionsLiveInTheSettingsFile) {
    TControllersModel& model = Model();
    int left = 0, top = 0;
    // A LEFT of -10000 makes RestorePosition report no stored position and leave the defaults.
    Settings().WriteInteger("CCMAPPINGSDLG", "LEFT", -10000);
    EXPECT_FALSE(model.RestorePosition(left, top));
    // StorePosition writes both keys, so the restore succeeds and TOP can be read back directly.
    model.StorePosition(120, 80);
    ASSERT_TRUE(model.RestorePosition(left, top));
    EXPECT_EQ(std::make_pair(left, top), std::make_pair(120, 80));
    EXPECT_EQ(Settings().ReadInteger("CCMAPPINGSDLG", "TOP", 0), 80);
    // A position stored by one target dialog is read back by a new one, since both go through the
    // settings.
    TTargetDialog dialog(Plugin());
    dialog.StorePosition(5, 6);
    TTargetDialog next(Plugin());
    next.RestorePosition();
    EXPECT_TRUE(next.HasPosition);
    EXPECT_EQ(std::make_pair(next.Left, next.Top), std::make_pair(5, 6));
    // Later windows of this test program open where they would without a stored position.
    Settings().WriteInteger("CCMAPPINGSDLG", "LEFT", -10000);
    EXPECT_FALSE(model.RestorePosition(left, top));
}

// ---------------------------------------------------------------------------------------------
// MIDI learn.

TEST_F(Controllers, PickControllerThenAKnobThenAControllerMessageDrivesThatParameter) {
    // Learn needs the editor window, so the editor is attached before arming.
    AttachEditor();
    const int time = IndexOf("Reverb Time");
    const float before = Plugin().GetParamNormalized(time);
    Plugin().ShowControllersWindow();
    TTargetDialog* shown = nullptr;
    int presetType = -1, presetNumber = -1, presetDestination = -2;
    // Records the dialog and the preset it opened with, then accepts it unchanged.
    Plugin().ControllersWindow()->Model().RunTargetDialog = [&](TTargetDialog& dialog) {
        shown = &dialog;
        presetType = dialog.Type(), presetNumber = dialog.Number();
        presetDestination = dialog.Destination();
        return dialog.Accept();
    };
    Arm(176); // "Pick Controller"
    EXPECT_TRUE(Plugin().EditorTree().Body().LearnArmed);
    Click(time);
    // A click on a control ends learn mode and opens the target dialog instead of moving the knob.
    EXPECT_FALSE(Plugin().EditorTree().Body().LearnArmed);
    ASSERT_NE(shown, nullptr);
    // The default map leaves controller 3 as the first free one.
    EXPECT_EQ(presetType, kSourceCC);
    // The preset number is the first controller the default map leaves free, and the destination
    // is the clicked parameter.
    EXPECT_EQ(presetNumber, 3);
    EXPECT_EQ(presetDestination, time);
    EXPECT_EQ(Plugin().GetParamNormalized(time), before); // the press changed nothing
    Plugin().Midi().ReadMap([&](const TParamCtrlMap& map) {
        ASSERT_NE(map.FindTarget(kSourceCC, 3, 0), nullptr);
        EXPECT_EQ(map.FindTarget(kSourceCC, 3, 0)->TargetKind, kTargetParameter);
        EXPECT_EQ(map.FindTarget(kSourceCC, 3, 0)->TargetIndex, time);
    });
    // The accepted target now drives Reverb Time over its full range from CC 3.
    Send(0xB0, 3, 127);
    EXPECT_FLOAT_EQ(Plugin().GetParamNormalized(time), 1.0f);
    Send(0xB0, 3, 0);
    EXPECT_FLOAT_EQ(Plugin().GetParamNormalized(time), 0.0f);

    // "Pick NRPN" on the same knob: NRPN 63 follows the engine's 63 default NRPNs.
    Arm(21);
    Click(time);
    EXPECT_EQ(presetType, kSourceNRPN);
    EXPECT_EQ(presetNumber, 63);
    // Cancelled, the map keeps what it had.
    Plugin().ControllersWindow()->Model().RunTargetDialog = [](TTargetDialog&) { return false; };
    Arm(20);
    Click(time);
    Plugin().Midi().ReadMap(
        [](const TParamCtrlMap& map) { EXPECT_EQ(map.GetEntry(kSourceRPN, 3), nullptr); });
}

TEST_F(Controllers, PickInfoOnTheReverbTimeKnobShowsItsDetailsAndLeavesTheValue) {
    AttachEditor();
    const int time = IndexOf("Reverb Time");
    const float before = Plugin().GetParamNormalized(time);
    // Info learn calls ShowParameterDetails with the clicked parameter. It does not open the
    // controllers window or change the value.
    Arm(1); // "Pick Info"
    Click(time);
    EXPECT_EQ(Plugin().Details, std::vector<int>{time});
    EXPECT_EQ(Plugin().GetParamNormalized(time), before);
    EXPECT_EQ(Plugin().ControllersWindow(), nullptr);
    // Learning is over: the next click changes the value again.
    Click(time);
    EXPECT_NE(Plugin().GetParamNormalized(time), before);
    EXPECT_EQ(Plugin().Details.size(), 1u);
}

TEST_F(Controllers, LearnNeedsAnOpenEditorAndWhatsThisOnlyExplains) {
    // Without an attached editor arming does nothing.
    Arm(176); // no editor window: nothing
    EXPECT_FALSE(Plugin().EditorTree().Body().LearnArmed);
    AttachEditor();
    // Tag 0 only shows the explanation and leaves learn disarmed.
    Arm(0);
    EXPECT_FALSE(Plugin().EditorTree().Body().LearnArmed);
    EXPECT_EQ(HeadlessUserInterface().Messages().back(),
              "Allows mapping of MIDI controller to parameter by clicking on any visible "
              "control...");
}

TEST_F(Controllers, APickWithEveryControllerTakenFallsBackToNrpnAndSaysSo) {
    // Fills all kCCNumbers controllers so no controller number is free.
    Edit([](TParamCtrlMap& map) {
        for (int n = 0; n < kCCNumbers; ++n)
            map.AddTarget(kSourceCC, kTargetInternal, 1, n);
    });
    const int damp = IndexOf("Reverb Damp");
    int type = -1, number = -1;
    Plugin().ShowControllersWindow();
    Plugin().ControllersWindow()->Model().RunTargetDialog = [&](TTargetDialog& dialog) {
        type = dialog.Type(), number = dialog.Number();
        return dialog.Accept();
    };
    // A pick for the controller type then warns. The dialog opens on NRPN 63 instead.
    Plugin().MapParameterToController(damp, kSourceCC);
    EXPECT_EQ(HeadlessUserInterface().Messages().back(),
              "The type of controller is not available or all indexes used up. It will defer to "
              "NRPN or RPN.");
    EXPECT_EQ(type, kSourceNRPN);
    EXPECT_EQ(number, 63);
}

// ---------------------------------------------------------------------------------------------
// The windows' pictures and presses, headless.

// Writes a picture for review when BRINDLE_PICTURES names a folder.
void KeepPicture(const TImage& Image, const std::string& Name) {
    // Writes only when the environment variable is set; the file name is appended to the folder
    // after "/".
    if (const char* folder = std::getenv("BRINDLE_PICTURES"))
        Image.WritePng(std::string(folder) + "/" + Name);
}

// A press and release of the pointer at (X, Y), as a click reaches a window.
void PressAt(TModalWindow& Window, int X, int Y) {
    // A click is a press and a release at the same point, with no move in between.
    Window.PointerDown(X, Y);
    Window.PointerUp(X, Y);
}

TEST_F(Controllers, TheTargetDialogWindowTakesItsChoicesFromPresses) {
    TTargetDialog dialog(Plugin());
    TTargetDialogWindow window(dialog);
    // The picture is rendered before the presses so the window's layout exists.
    KeepPicture(window.Render(), "target_dialog.png");
    // "MAP CONTROLLER TO:" (10..200 x 68..88), then its list's second row, "Internal".
    PressAt(window, 100, 78);
    PressAt(window, 100, 88 + 1 + 16 + 8);
    EXPECT_EQ(dialog.Kind(), kTargetInternal);
    // The first destination row (the grid's heading is 16 pixels under its top at 112).
    PressAt(window, 100, 112 + 1 + 16 + 8);
    // The first internal row is the channel pressure source, the first of the three single
    // sources.
    EXPECT_EQ(dialog.Destination(), kInternalChanPressure);
    KeepPicture(window.Render(), "target_dialog_internal.png");
    // Ok closes the window only because a destination is chosen; the same press on an empty dialog
    // below leaves it open.
    PressAt(window, 70, 448); // "Ok"
    EXPECT_TRUE(window.IsClosed());
    EXPECT_TRUE(window.Accepted);

    TTargetDialog empty(Plugin());
    TTargetDialogWindow refused(empty);
    refused.Render();
    PressAt(refused, 70, 448); // "Ok" without a destination: the dialog stays
    EXPECT_FALSE(refused.IsClosed());
    PressAt(refused, 210, 448); // "Cancel"
    EXPECT_TRUE(refused.IsClosed());
    EXPECT_FALSE(refused.Accepted);
}

TEST_F(Controllers, TheTargetDialogWindowWorksFromTheKeyboard) {
    constexpr TKey kTab = TKey::Tab, kBackTab = TKey::BackTab, kReturn = TKey::Enter,
                   kEscape = TKey::Escape, kDown = TKey::Down, kEnd = TKey::End, kHome = TKey::Home,
                   kPageDown = TKey::PageDown;
    TTargetDialog dialog(Plugin());
    TTargetDialogWindow window(dialog);
    window.Render();
    // Focus starts on the type combo, where Down and Home change the type directly.
    EXPECT_EQ(window.Focused(), TTargetDialogWindow::TFocus::Type);
    EXPECT_TRUE(window.PressKey(kDown)); // "RPN"
    EXPECT_EQ(dialog.Type(), kSourceRPN);
    EXPECT_TRUE(window.PressKey(kHome));
    EXPECT_EQ(dialog.Type(), kSourceCC);
    EXPECT_TRUE(window.PressKey(kTab)); // the number
    // End picks the last number of the current type, 127 for controllers.
    EXPECT_TRUE(window.PressKey(kEnd));
    EXPECT_EQ(dialog.Number(), dialog.NumberCount() - 1);
    window.PressKey(kTab); // the kind
    window.PressKey(kDown);
    EXPECT_EQ(dialog.Kind(), kTargetInternal);
    window.PressKey(kTab); // the destination grid: Page Down moves a page of rows
    EXPECT_EQ(window.Focused(), TTargetDialogWindow::TFocus::Grid);
    window.PressKey(kHome);
    EXPECT_EQ(dialog.Row(), 0);
    // Page Down moves a page of grid rows, more than five from row 0.
    window.PressKey(kPageDown);
    EXPECT_GT(dialog.Row(), 5);
    window.PressKey(kBackTab);
    EXPECT_EQ(window.Focused(), TTargetDialogWindow::TFocus::Kind);
    // An unused character reports not handled.
    EXPECT_FALSE(window.PressKey(TKey::Char, "x"));
    window.Render();
    // Enter is "&Ok" where no button has the focus.
    EXPECT_TRUE(window.PressKey(kReturn));
    EXPECT_TRUE(window.IsClosed());
    EXPECT_TRUE(window.Accepted);

    // Escape, Alt+C and Enter on the focused "&Cancel" close without a target; Alt+O is "&Ok";
    // Alt+H asks for help.
    const struct {
        std::function<void(TTargetDialogWindow&)> Do;
        bool Accepted;
    } closings[] = {
        {[&](TTargetDialogWindow& W) { W.PressKey(kEscape); }, false},
        {[](TTargetDialogWindow& W) { W.PressAccelerator('c'); }, false},
        {[&](TTargetDialogWindow& W) {
             // Tab cycles until "&Cancel" has the focus, so Enter presses that button instead of
             // accepting.
             while (W.Focused() != TTargetDialogWindow::TFocus::Cancel)
                 W.PressKey(kTab);
             W.PressKey(kReturn);
         },
         false},
        {[&](TTargetDialogWindow& W) {
             // Two Tabs reach the kind, Down picks Internal, and Tab plus Home choose the grid's
             // first row, so Alt+O is accepted.
             W.PressKey(kTab);
             W.PressKey(kTab);
             W.PressKey(kDown); // "Internal": its first row is chosen below
             W.PressKey(kTab);
             W.PressKey(kHome);
             W.PressAccelerator('o');
         },
         true},
    };
    for (const auto& closing : closings) {
        // Each closing gets its own dialog and window, so one case cannot leave state for the
        // next.
        TTargetDialog each(Plugin());
        TTargetDialogWindow shown(each);
        shown.Render();
        closing.Do(shown);
        EXPECT_TRUE(shown.IsClosed());
        EXPECT_EQ(shown.Accepted, closing.Accepted);
    }
    TTargetDialog helped(Plugin());
    TTargetDialogWindow asking(helped);
    int helps = 0;
    // Alt+H only calls OnHelp; the window stays open.
    asking.OnHelp = [&helps] { ++helps; };
    asking.PressAccelerator('h');
    EXPECT_EQ(helps, 1);
    EXPECT_FALSE(asking.IsClosed());
}

TEST_F(Controllers, TheCalculatorWindowEditsItsFieldsFromTheKeyboard) {
    TMsbLsbCalculator calculator;
    TCalculatorWindow window(calculator);
    window.Render();
    // The encoded field starts as "0"; Backspace empties it before typing 20000.
    PressAt(window, 80, 98);          // the encoded field
    window.PressKey(TKey::Backspace); // removes the "0"
    for (const char* digit : {"2", "0", "0", "0", "0"})
        window.PressKey(TKey::Char, digit);
    // 20000 is beyond two 7-bit bytes, so decoding caps it at 16383, which is 127 × 128 + 127.
    PressAt(window, 200, 98); // "De-Encode"
    EXPECT_EQ(calculator.Encoded, "16383");
    EXPECT_EQ(calculator.Msb, "127");
    EXPECT_EQ(calculator.Lsb, "127");
    PressAt(window, 50, 148); // MSB
    // Three Backspaces clear the three digits of "127" before typing 1; the same is done for LSB.
    window.PressKey(TKey::Backspace);
    window.PressKey(TKey::Backspace);
    window.PressKey(TKey::Backspace);
    window.PressKey(TKey::Char, "1");
    PressAt(window, 140, 148); // LSB
    window.PressKey(TKey::Backspace);
    window.PressKey(TKey::Backspace);
    window.PressKey(TKey::Backspace);
    window.PressKey(TKey::Char, "1");
    // MSB 1 and LSB 1 encode to 1 × 128 + 1 = 129.
    window.PressKey(TKey::Enter); // runs "Encode" from the pair's fields
    EXPECT_EQ(calculator.Encoded, "129");
    KeepPicture(window.Render(), "calculator.png");
}

TEST_F(Controllers, TheControllersWindowMapsPressesToItsModel) {
    PrepareMap();
    Plugin().ShowControllersWindow();
    TControllersWindow& window = *Plugin().ControllersWindow();
    window.Render();
    // The view combo, then "NRPN" (the list's third row).
    PressAt(window, 120, 18);
    PressAt(window, 120, 28 + 1 + 2 * 16 + 8);
    EXPECT_EQ(window.Model().View(), TControllersView::NRPN);
    // The sixth row of the grid (NRPN 5), below the heading at 34.
    PressAt(window, 100, 34 + 1 + 16 + 5 * 16 + 8);
    EXPECT_EQ(window.Model().SelectedRow(), 5);
    EXPECT_EQ(window.Model().Panel(), TTargetPanel::Internal);
    KeepPicture(window.Render(), "controllers_nrpn.png");
    // Dragging the "Min" track bar to its right end sets the curve's low end to 4000.
    window.PointerDown(360, 300);
    window.PointerMove(600, 300);
    window.PointerUp(600, 300);
    Plugin().Midi().ReadMap([](const TParamCtrlMap& map) {
        EXPECT_EQ(map.FindTarget(kSourceNRPN, 5, 0)->CurveMin, kCurveUnit);
    });
}

// The tool windows are windows of the toolkit: the window's keys, presses and accelerators reach
// the dialog's parts, and a window the user closes tells its owner.
TEST_F(Controllers, AToolWindowHandsItsInputToItsContent) {
    TTargetDialog dialog(Plugin());
    TTargetDialogWindow window(dialog);
    window.Render();
    // Tab goes from the type combo to the number, and BackTab goes back.
    window.PressKey(TKey::Tab);
    EXPECT_EQ(window.Focused(), TTargetDialogWindow::TFocus::Number);
    window.PressKey(TKey::BackTab);
    EXPECT_EQ(window.Focused(), TTargetDialogWindow::TFocus::Type);
    // A press on "MAP CONTROLLER TO:" and its list's "Internal", a destination row, then Alt+O:
    // the window closes once the dialog is done.
    PressAt(window, 100, 78);
    PressAt(window, 100, 88 + 1 + 16 + 8);
    PressAt(window, 100, 112 + 1 + 16 + 8);
    // The window is still open after the presses; only Alt+O, accepted with a destination chosen,
    // closes it.
    EXPECT_FALSE(window.IsClosed());
    EXPECT_TRUE(window.PressAccelerator('o'));
    EXPECT_TRUE(window.Accepted);
    EXPECT_TRUE(window.IsClosed());

    // Escape, which the controllers window does not use, closes it; its owner hears it.
    Plugin().ShowControllersWindow();
    TControllersWindow& controllers = *Plugin().ControllersWindow();
    controllers.Render();
    // Escape closes the controllers window. Closed() tells its owner that the user closed it.
    controllers.PressKey(TKey::Escape);
    EXPECT_TRUE(controllers.IsClosed());
    EXPECT_TRUE(controllers.Closed());
}

// The controller grid takes the navigation keys wherever the focus is, unless the focused widget
// uses them itself (the view's combo box); Tab walks the window's widgets from the grid on.
TEST_F(Controllers, TheControllerGridTakesTheArrowKeysUnlessTheFocusedWidgetUsesThem) {
    Plugin().ShowControllersWindow();
    TControllersWindow& window = *Plugin().ControllersWindow();
    window.Render();
    // The last row of the Standard view, the target of End from a button.
    const int last = int(window.Model().Rows().size()) - 1;
    const struct {
        const char* What;
        std::vector<TKey> Keys;
        int Row;
        TControllersView View;
    } steps[] = {
        {"Down on the grid", {TKey::Down}, 1, TControllersView::Standard},
        {"Tab to the first button, then Down",
         {TKey::Tab, TKey::Down},
         2,
         TControllersView::Standard},
        {"End from the button", {TKey::End}, last, TControllersView::Standard},
        {"back to the view's combo box, then Down",
         {TKey::BackTab, TKey::BackTab, TKey::Down},
         -1,
         TControllersView::RPN},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        // Every key in these steps must report handled.
        for (TKey key : step.Keys)
            EXPECT_TRUE(window.PressKey(key));
        if (step.Row >= 0) {
            EXPECT_EQ(window.Model().SelectedRow(), step.Row);
        }
        EXPECT_EQ(window.Model().View(), step.View);
    }
}

// One wheel notch moves every list by one row, in the dialogs and in the tool windows alike.
TEST_F(Controllers, OneWheelNotchMovesEveryListOneRow) {
    Plugin().ShowControllersWindow();
    TControllersWindow& controllers = *Plugin().ControllersWindow();
    TTargetDialog dialog(Plugin());
    TTargetDialogWindow target(dialog);
    // A plain tool window with a 40-line list, so one notch has room to scroll.
    TModalWindow details("Details", 200, 120);
    TListBox& list = details.Add<TListBox>({8, 8, 190, 112});
    list.SetLines(std::vector<std::string>(40, "Line"));
    // The first row a window shows after the notch, read the way its user sees it.
    const int gridRow = 34 + 1 + 16 + 8; // the controllers grid's first row
    const struct {
        const char* What;
        TModalWindow* Window;
        int X, Y;
        std::function<int()> TopRow;
    } windows[] = {
        {"controllers grid", &controllers, 100, gridRow,
         [&] {
             // The controllers grid's top row is read by clicking its first visible row and taking
             // the selected row.
             PressAt(controllers, 100, gridRow);
             return controllers.Model().SelectedRow();
         }},
        {"target dialog grid", &target, 100, 200, [&] { return dialog.TopRow; }},
        {"dialog list", &details, 40, 40, [&] { return list.TopLine; }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.What);
        w.Window->Render();
        // kWheelStepsPerNotch is one notch; down moves the top row to 1, and the same amount up
        // returns it to 0.
        w.Window->WheelAt(w.X, w.Y, kWheelStepsPerNotch);
        EXPECT_EQ(w.TopRow(), 1);
        w.Window->WheelAt(w.X, w.Y, -kWheelStepsPerNotch);
        EXPECT_EQ(w.TopRow(), 0);
    }
}

} // namespace
} // namespace brindle
