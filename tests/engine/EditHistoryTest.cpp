// The edit history, A/B compare and program selector of a whole instance, headless, as the host
// sees them: a drag undone and redone through the menu, the top bar's buttons and the instance,
// each reaching the host as begin edit, automate with the recorded value and end edit; a choice
// as one bracketed step; programs picked from the selector's menu and by the wheel; A/B switched
// and copied; both states through the host's chunk into a second instance, an older chunk
// without them and a chunk whose block is cut short; "Set Parameter Defaults" and a controller
// map edit as steps.

#include "editor/ControllersWindow.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTestUtil.h"
#include "editor/TopBarControls.h"
#include "engine/Brindle.h"
#include "engine/ControllerMapHost.h"
#include "framework/UserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace brindle {
namespace {

// What the host was told, one line per call: "begin 23", "automate 23 0.25", "end 23",
// "update-display".
std::vector<std::string> HostLog;

std::intptr_t loggingHost(vst::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t,
                          void*, float opt) {
    std::ostringstream line;
    switch (opcode) {
    case vst::audioMasterVersion:
        return 2400;
    case vst::audioMasterBeginEdit:
        line << "begin " << index;
        break;
    case vst::audioMasterAutomate:
        line << "automate " << index << " " << opt;
        break;
    case vst::audioMasterEndEdit:
        line << "end " << index;
        break;
    case vst::audioMasterUpdateDisplay:
        line << "update-display";
        break;
    default:
        return 0;
    }
    HostLog.push_back(line.str());
    return 1;
}

std::string Automate(int Index, float Value) {
    std::ostringstream line;
    line << "automate " << Index << " " << Value;
    return line.str();
}

std::vector<std::string> Bracketed(int Index, float Value) {
    return {"begin " + std::to_string(Index), Automate(Index, Value),
            "end " + std::to_string(Index)};
}

class InstanceHistory : public ::testing::Test {
public:
    void SetUp() override {
        TPostBack::ClearAll();
        HeadlessUserInterface().Clear();
        Plugin = NewPlugin();
        Window = std::make_unique<test::THeadlessWindow>(kEditorWidth, kEditorHeight);
        TSPThemeGUIBody& body = Plugin->EditorTree().Body();
        body.GetWindow = [this] { return Window.get(); };
        body.Attached = true;
        Time = IndexOf("Reverb Time");
        ASSERT_GE(Time, 0);
        HostLog.clear();
    }
    void TearDown() override {
        Plugin->EditorTree().Body().GetWindow = nullptr;
        Plugin.reset();
        TPostBack::ClearAll();
    }
    static std::unique_ptr<TBrindle> NewPlugin() {
        auto plugin = std::make_unique<TBrindle>();
        plugin->setAudioMaster(loggingHost);
        return plugin;
    }
    int IndexOf(std::string_view Name) const {
        for (int i = 0; i < Plugin->ParamInfoCount(); ++i)
            if (Plugin->GetParamInfo(i)->Name.View() == Name)
                return i;
        return -1;
    }
    // A press, a move of Travel pixels upwards and a release on parameter Index's control.
    void Drag(int Index, int Travel) {
        Plugin->EditorTree().PaintAll();
        const TRect r = Plugin->EditorTree().ControlOf(Index)->Rect();
        const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
        TSPThemeGUIBody& body = Plugin->EditorTree().Body();
        bool handled = false;
        body.MouseDown(TMouseButton::Left, false, x, y, handled);
        body.MouseMove(false, x, y - Travel, handled);
        body.MouseUp(TMouseButton::Left, false, x, y - Travel, handled);
    }
    TMenuItem Menu() {
        TMenuItem root;
        Plugin->BuildMenu(root, true);
        return root;
    }
    void Click(TEditorLayout::TTopBarItem Item) {
        TSPThemeGUIControl* control = Plugin->EditorTree().TopBarControl(Item);
        ASSERT_NE(control, nullptr);
        control->Click(TMouseButton::Left);
    }
    std::vector<std::uint8_t> Chunk() {
        void* data = nullptr;
        const auto size = Plugin->dispatcher(vst::effGetChunk, 0, 0, &data, 0.0f);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return {bytes, bytes + size};
    }
    static std::size_t Find(const std::vector<std::uint8_t>& Bytes, std::string_view Magic) {
        const auto at = std::search(Bytes.begin(), Bytes.end(), Magic.begin(), Magic.end());
        return std::size_t(at - Bytes.begin());
    }

    std::unique_ptr<TBrindle> Plugin;
    std::unique_ptr<test::THeadlessWindow> Window;
    int Time = -1;
};

TEST_F(InstanceHistory, ADragIsUndoneAndRedoneAsBracketedEditsOfTheRecordedValues) {
    using TItem = TEditorLayout::TTopBarItem;
    struct TRoute {
        const char* Name;
        std::function<void(InstanceHistory&)> Undo, Redo;
    };
    const auto chooseFirst = [](InstanceHistory& T, std::string_view Start) {
        TMenuItem root = T.Menu();
        TMenuItem& item = *root.Items[Start == "Undo" ? 0 : 1];
        ASSERT_EQ(item.Caption.rfind(Start, 0), 0u);
        EXPECT_EQ(item.Caption, std::string(Start) + " Reverb Time");
        EXPECT_TRUE(item.Enabled);
        item.Choose();
    };
    const TRoute routes[] = {
        {"instance", [](InstanceHistory& T) { T.Plugin->UndoEdit(); },
         [](InstanceHistory& T) { T.Plugin->RedoEdit(); }},
        {"menu", [&](InstanceHistory& T) { chooseFirst(T, "Undo"); },
         [&](InstanceHistory& T) { chooseFirst(T, "Redo"); }},
        {"buttons", [](InstanceHistory& T) { T.Click(TItem::Undo); },
         [](InstanceHistory& T) { T.Click(TItem::Redo); }},
    };
    for (const TRoute& route : routes) {
        const float before = Plugin->getParameter(Time);
        Drag(Time, 12);
        const float dragged = Plugin->getParameter(Time);
        ASSERT_NE(dragged, before) << route.Name;
        ASSERT_FALSE(HostLog.empty());
        EXPECT_EQ(HostLog.front(), "begin " + std::to_string(Time));
        EXPECT_EQ(HostLog.back(), "end " + std::to_string(Time));

        HostLog.clear();
        route.Undo(*this);
        EXPECT_EQ(HostLog, Bracketed(Time, before)) << route.Name;
        EXPECT_EQ(Plugin->getParameter(Time), before) << route.Name;
        HostLog.clear();
        route.Redo(*this);
        EXPECT_EQ(HostLog, Bracketed(Time, dragged)) << route.Name;
        EXPECT_EQ(Plugin->getParameter(Time), dragged) << route.Name;
        HostLog.clear();
    }
    // Three drags, each undone and redone: three steps.
    EXPECT_EQ(Plugin->History().UndoCount(), 3u);
}

TEST_F(InstanceHistory, TheButtonsAndMenuItemsAreGreyedWithNothingToDo) {
    using TItem = TEditorLayout::TTopBarItem;
    const auto enabled = [this](TItem Item) {
        return static_cast<TTopBarButton*>(Plugin->EditorTree().TopBarControl(Item))->Enabled();
    };
    TMenuItem root = Menu();
    EXPECT_EQ(root.Items[0]->Caption, "Undo");
    EXPECT_FALSE(root.Items[0]->Enabled);
    EXPECT_FALSE(root.Items[1]->Enabled);
    EXPECT_FALSE(enabled(TItem::Undo));
    EXPECT_FALSE(enabled(TItem::Redo));
    const float before = Plugin->getParameter(Time);
    Click(TItem::Undo); // greyed: nothing happens
    EXPECT_TRUE(HostLog.empty());
    Drag(Time, 5);
    EXPECT_TRUE(enabled(TItem::Undo));
    EXPECT_FALSE(enabled(TItem::Redo));
    Plugin->UndoEdit();
    EXPECT_FALSE(enabled(TItem::Undo));
    EXPECT_TRUE(enabled(TItem::Redo));
    EXPECT_EQ(Plugin->getParameter(Time), before);
}

TEST_F(InstanceHistory, HostAutomationIsNoStepButUndoPutsTheRecordedValueBack) {
    const float before = Plugin->getParameter(Time);
    Drag(Time, 8);
    Plugin->setParameter(Time, 0.03f); // the host's own change
    EXPECT_EQ(Plugin->History().UndoCount(), 1u);
    HostLog.clear();
    Plugin->UndoEdit();
    EXPECT_EQ(HostLog, Bracketed(Time, before));
    EXPECT_EQ(Plugin->getParameter(Time), before);
}

// A project the host opens starts a new history: undo never brings back the values before it.
TEST_F(InstanceHistory, AStateTheHostLoadsStartsANewHistory) {
    Drag(Time, 8);
    ASSERT_TRUE(Plugin->History().CanUndo());
    std::vector<std::uint8_t> project = Chunk();
    Plugin->dispatcher(vst::effSetChunk, 0, std::intptr_t(project.size()), project.data(), 0.0f);
    const float loaded = Plugin->getParameter(Time);
    EXPECT_FALSE(Plugin->UndoEdit());
    EXPECT_EQ(Plugin->getParameter(Time), loaded);
    Drag(Time, 8); // the new history records as before
    EXPECT_TRUE(Plugin->UndoEdit());
    EXPECT_EQ(Plugin->getParameter(Time), loaded);
}

TEST_F(InstanceHistory, AChoiceIsOneBracketedStep) {
    const int mode = IndexOf("Reverb Mode");
    ASSERT_GE(mode, 0);
    Plugin->EditorTree().PaintAll();
    const TRect r = Plugin->EditorTree().ControlOf(mode)->Rect();
    const float before = Plugin->getParameter(mode);
    TSPThemeGUIBody& body = Plugin->EditorTree().Body();
    bool handled = false;
    body.MouseDown(TMouseButton::Left, false, r.Left + 2, r.Top + 2, handled);
    body.MouseUp(TMouseButton::Left, false, r.Left + 2, r.Top + 2, handled);
    ASSERT_TRUE(body.PopupMenu.Shown);
    ASSERT_GE(body.PopupMenu.Root.Count(), 2);
    EXPECT_TRUE(HostLog.empty()); // opening the menu edits nothing
    body.PopupMenu.Choose(*body.PopupMenu.Root.Items[before < 0.5f ? 1 : 0]);
    const float chosen = Plugin->getParameter(mode);
    ASSERT_NE(chosen, before);
    EXPECT_EQ(HostLog, Bracketed(mode, chosen));
    EXPECT_EQ(Plugin->History().UndoCaption(), "Undo Reverb Mode");
    HostLog.clear();
    Plugin->UndoEdit();
    EXPECT_EQ(HostLog, Bracketed(mode, before));
}

TEST_F(InstanceHistory, TheProgramSelectorsMenuAndWheelChangeProgramsAsSteps) {
    using TItem = TEditorLayout::TTopBarItem;
    TSPThemeGUIControl* selector = Plugin->EditorTree().TopBarControl(TItem::Program);
    EXPECT_EQ(selector->CaptionText(), "001 " + Plugin->GetProgramName(0));
    selector->Click(TMouseButton::Left);
    TPopupMenu& menu = Plugin->EditorTree().Body().PopupMenu;
    ASSERT_TRUE(menu.Shown);
    ASSERT_EQ(menu.Root.Count(), 128);
    EXPECT_TRUE(menu.Root.Items[0]->Checked);
    EXPECT_EQ(std::count_if(menu.Root.Items.begin(), menu.Root.Items.end(),
                            [](const auto& Item) { return Item->NewColumn; }),
              7); // eight columns of 16
    EXPECT_EQ(menu.Root.Items[4]->Caption, "005 " + Plugin->GetProgramName(4));
    menu.Choose(*menu.Root.Items[4]);
    EXPECT_EQ(Plugin->dispatcher(vst::effGetProgram, 0, 0, nullptr, 0.0f), 4);
    EXPECT_NE(std::find(HostLog.begin(), HostLog.end(), "update-display"), HostLog.end());
    EXPECT_EQ(selector->CaptionText(), "005 " + Plugin->GetProgramName(4));

    // The wheel over the selector steps programs; elsewhere it does nothing.
    const TRect r = selector->Rect();
    EXPECT_TRUE(Plugin->EditorTree().Wheel(r.Left + 3, r.Top + 3, 1));
    EXPECT_EQ(Plugin->GetCurrentProgram(), 5);
    EXPECT_FALSE(Plugin->EditorTree().Wheel(5, 200, 1));
    EXPECT_EQ(Plugin->GetCurrentProgram(), 5);

    Plugin->UndoEdit();
    EXPECT_EQ(Plugin->dispatcher(vst::effGetProgram, 0, 0, nullptr, 0.0f), 4);
    Plugin->UndoEdit();
    EXPECT_EQ(Plugin->dispatcher(vst::effGetProgram, 0, 0, nullptr, 0.0f), 0);
    Plugin->RedoEdit();
    EXPECT_EQ(Plugin->GetCurrentProgram(), 4);
}

TEST_F(InstanceHistory, SwitchingAndCopyingAOrBAreStepsTheHostHears) {
    using TItem = TEditorLayout::TTopBarItem;
    const float a = Plugin->getParameter(Time);
    Click(TItem::B); // B starts as the values shown
    EXPECT_EQ(Plugin->CompareShown(), 1);
    EXPECT_EQ(Plugin->getParameter(Time), a);
    Plugin->setParameter(Time, 0.75f);
    HostLog.clear();
    Click(TItem::A);
    EXPECT_EQ(Plugin->CompareShown(), 0);
    EXPECT_EQ(Plugin->getParameter(Time), a);
    EXPECT_EQ(HostLog, Bracketed(Time, a));
    EXPECT_EQ(Plugin->History().UndoCaption(), "Undo Compare A");

    HostLog.clear();
    Plugin->UndoEdit(); // back to B with its value
    EXPECT_EQ(Plugin->CompareShown(), 1);
    EXPECT_EQ(Plugin->getParameter(Time), 0.75f);
    EXPECT_EQ(HostLog, Bracketed(Time, 0.75f));
    Plugin->RedoEdit();
    EXPECT_EQ(Plugin->CompareShown(), 0);

    // "Copy B to A" while A shows: A takes B's values; "Copy A to B" then changes nothing shown.
    TMenuItem root = Menu();
    root.Child("Copy B to A")->Choose();
    EXPECT_EQ(Plugin->getParameter(Time), 0.75f);
    Plugin->setParameter(Time, 0.5f);
    Menu().Child("Copy A to B")->Choose();
    EXPECT_EQ(Plugin->CompareState().Stored[1][std::size_t(Time)], 0.5f);
    Menu().Child("Compare A/B")->Choose();
    EXPECT_EQ(Plugin->CompareShown(), 1);
    EXPECT_TRUE(Menu().Child("Compare A/B")->Checked);
    EXPECT_EQ(Plugin->getParameter(Time), 0.5f);
}

TEST_F(InstanceHistory, BothStatesTravelInTheChunkAndOlderChunksLoadWithoutThem) {
    // A program without a name is stored without its values: this one has a name.
    Plugin->SetProgramName(0, "Compared");
    Plugin->setParameter(Time, 0.2f);
    Plugin->ShowCompare(1);
    Plugin->setParameter(Time, 0.6f); // B: 0.6, A: 0.2
    const std::vector<std::uint8_t> chunk = Chunk();
    const std::size_t block = Find(chunk, kCompareMagic);
    ASSERT_LT(block, chunk.size());
    ASSERT_LT(Find(chunk, "GFXi"), block); // after the engine's block

    struct TCase {
        const char* Name;
        std::size_t Size; // of the chunk handed back
        bool Both;        // both states come back
        bool Message;     // a notice tells the user
    };
    const TCase cases[] = {{"whole", chunk.size(), true, false},
                           {"older, without the block", block, false, false},
                           {"block cut short", block + 20, false, true},
                           {"magic cut short", block + 2, false, false}};
    for (const TCase& c : cases) {
        auto second = NewPlugin();
        second->ShowCompare(1); // a state of its own, replaced by the load
        HeadlessUserInterface().Clear();
        std::vector<std::uint8_t> bytes(chunk.begin(), chunk.begin() + long(c.Size));
        second->dispatcher(vst::effSetChunk, 0, std::intptr_t(bytes.size()), bytes.data(), 0.0f);
        // Nothing else is lost: the program's values load whatever the block held.
        EXPECT_EQ(second->getParameter(Time), 0.6f) << c.Name;
        // The host's load shows nothing; what it has to say waits for the editor.
        EXPECT_TRUE(HeadlessUserInterface().Messages().empty()) << c.Name;
        const std::vector<std::string> notices = second->LoadReport().TakeNotices();
        EXPECT_EQ(notices.size(), c.Message ? 1u : 0u) << c.Name;
        if (c.Message && !notices.empty()) {
            EXPECT_NE(notices.back().find("A/B"), std::string::npos);
        }
        if (c.Both) {
            EXPECT_EQ(second->CompareState(), Plugin->CompareState()) << c.Name;
            second->ShowCompare(0);
            EXPECT_EQ(second->getParameter(Time), 0.2f) << c.Name;
        } else {
            EXPECT_EQ(second->CompareState(), TCompareState{}) << c.Name;
        }
    }
}

TEST_F(InstanceHistory, SetParameterDefaultsAndAMapEditAreSteps) {
    Plugin->setParameter(Time, 0.9f);
    Plugin->setParameter(0, 0.1f); // Volume
    HeadlessUserInterface().Script({"yes"});
    Menu().Child("Set Parameter Defaults")->Choose();
    ASSERT_NE(Plugin->getParameter(Time), 0.9f);
    EXPECT_EQ(Plugin->History().UndoCaption(), "Undo Set Parameter Defaults");
    HostLog.clear();
    Plugin->UndoEdit();
    EXPECT_EQ(Plugin->getParameter(Time), 0.9f);
    EXPECT_EQ(Plugin->getParameter(0), 0.1f);
    EXPECT_NE(std::find(HostLog.begin(), HostLog.end(), Automate(Time, 0.9f)), HostLog.end());
    // Answering No changes nothing and leaves no step.
    HeadlessUserInterface().Script({"no"});
    Menu().Child("Set Parameter Defaults")->Choose();
    EXPECT_EQ(Plugin->History().UndoCount(), 0u);

    const std::vector<std::uint8_t> map = Plugin->ControllerMapBlock();
    Plugin->ShowControllersWindow();
    TControllersWindow* window = Plugin->ControllersWindow();
    ASSERT_NE(window, nullptr);
    HeadlessUserInterface().Script({"yes"});
    window->Model().Clear(); // the default map had entries
    ASSERT_NE(Plugin->ControllerMapBlock(), map);
    EXPECT_EQ(Plugin->History().UndoCaption(), "Undo Controller Map");
    Plugin->UndoEdit();
    EXPECT_EQ(Plugin->ControllerMapBlock(), map);
}

} // namespace
} // namespace brindle
