// The control tree driven by scripted mouse events: drag arithmetic, fine mode, clicks, switches,
// choice menus, capture, notebook pages, partial repaints, hints and the learn click.

#include "EditorTestUtil.h"
#include "editor/ThemeGUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace brindle {
namespace {

using test::DifferingPixels;
using test::THeadlessWindow;

// Fixture for a panel of controls inside a 400 by 200 body that paints into a headless window.
// Helpers turn coordinates into mouse events on the body, and a value the test owns is bound to
// each control.
class ControlTreeTest : public ::testing::Test {
protected:
    // The posted-request queue, the captured control and the fine-mode counter are static. They
    // are reset here so that a capture or counter left by one test cannot steer the next.
    void SetUp() override {
        TPostBack::ClearAll();
        TSPThemeGUIControl::CapturedControl = nullptr;
        TSPThemeGUIControl::FineCounter = 0;
        body = std::make_unique<TSPThemeGUIBody>();
        body->Width = 400;
        body->Height = 200;
        body->Attached = true;
        body->GetWindow = [this] { return &window; };
        body->HintTarget = &hint;
        // The panel is offset by 10,10 inside the body. Control coordinates in the tests therefore
        // go through AbsLeft and AbsTop, never Left and Top.
        panel = new TSPThemeGUIPanel(body.get(), "Panel");
        panel->AbsLeft = 10;
        panel->AbsTop = 10;
        panel->Width = 380;
        panel->Height = 180;
        panel->StyleIndex = 0;
    }
    // The body is destroyed before the queue is cleared, so any request posted while its controls
    // are torn down is dropped too.
    void TearDown() override {
        body.reset();
        TPostBack::ClearAll();
    }

    // Binds a control to a value of the test.
    template <typename T> T* Make(int X, int Y, float& Value) {
        // Make and Resolve belong to this fixture: the new control is parented to the panel.
        auto* control = new T(panel);
        control->Left = std::int16_t(X);
        control->Top = std::int16_t(Y);
        // Both lambdas capture Value by reference. The float must outlive the control, which holds
        // for a local of the test body because the control dies with the body in TearDown.
        control->GetValue = [&Value](TSPThemeGUIControl&) { return Value; };
        control->OnValueChange = [&Value](TSPThemeGUIControl&, float& V) { Value = V; };
        return control;
    }
    // Theme first, so controls get their sizes, such as a width of 30 for the default knob. Then a
    // full paint, so absolute and painted rectangles exist. Then the queue is flushed, so no
    // request is still pending when a test begins counting.
    void Resolve(int Theme = 1) {
        body->SetTheme(Theme);
        body->PaintWindow();
        TPostBack::Deliver();
    }

    // Returns whether the body claimed the press. A test uses this to see that a press landing on
    // a second control during a capture is still swallowed.
    bool Down(int X, int Y, TMouseButton Button = TMouseButton::Left) {
        bool handled = false;
        body->MouseDown(Button, false, X, Y, handled);
        return handled;
    }
    // Shift is what the fine-mode test sets on every move.
    void Move(int X, int Y, bool Shift = false) {
        bool handled = false;
        body->MouseMove(Shift, X, Y, handled);
    }
    void Up(int X, int Y, TMouseButton Button = TMouseButton::Left) {
        bool handled = false;
        body->MouseUp(Button, false, X, Y, handled);
    }
    // Two panels on top of each other, pages 1 and 2 of notebook group Group.
    std::pair<TSPThemeGUIPanel*, TSPThemeGUIPanel*> TwoPages(int Group, int X, int Y) {
        auto* page1 = new TSPThemeGUIPanel(panel, "One");
        auto* page2 = new TSPThemeGUIPanel(panel, "Two");
        // Both pages share one position, size and group and differ only in page number and style
        // index (4 and 5).
        for (auto [page, number] : {std::pair{page1, 1}, std::pair{page2, 2}}) {
            page->AbsLeft = std::int16_t(X);
            page->AbsTop = std::int16_t(Y);
            page->Width = 200;
            page->Height = 100;
            page->PageGroup = std::int16_t(Group);
            page->Page = std::int16_t(number);
            page->StyleIndex = std::int16_t(number + 3);
        }
        // Page 1 starts selected, so page 2 and its controls begin hidden.
        panel->SelectPage(Group, 1);
        return {page1, page2};
    }
    // Press and release at the same point, which the controls treat as a click and not as a drag.
    void Click(int X, int Y, TMouseButton Button = TMouseButton::Left) {
        Down(X, Y, Button);
        Up(X, Y, Button);
    }

    // Sized like the body, so body pixels map one to one onto the window's screen plus its origin.
    THeadlessWindow window{400, 200};
    THintWindow hint;
    std::unique_ptr<TSPThemeGUIBody> body;
    TSPThemeGUIPanel* panel = nullptr;
};

// With a 0.001 step the range holds 1000 steps and one pixel is worth 1/255 of it.
TEST_F(ControlTreeTest, KnobDragMovesByTheTravelPlusOneStep) {
    float value = 0.0f;
    auto* knob = Make<TSPThemeGUIFader>(20, 20, value);
    knob->Step = 0.001f;
    Resolve();
    ASSERT_EQ(knob->Width, 30); // "Default Knob"
    // Centre of the 30-pixel knob.
    const int x = knob->AbsLeft + 15, y = knob->AbsTop + 15;
    Down(x, y);
    EXPECT_EQ(TSPThemeGUIControl::CapturedControl, knob);
    // One pixel up per event: round(1/255 / 0.001) + 1 = 5 steps, measured from the press
    // point each time (the pointer goes back there).
    Move(x, y - 1);
    EXPECT_NEAR(value, 0.005f, 1e-6);
    // The pointer is put back at the press point in screen coordinates. That is why the next
    // one-pixel move again counts as one pixel.
    EXPECT_EQ(window.PointerY, window.OriginY + y);
    EXPECT_FALSE(window.PointerVisible); // hidden while dragging
    Move(x, y - 1);
    EXPECT_NEAR(value, 0.010f, 1e-6);
    Move(x, y + 2); // down 2: round((0.010 - 0.00784) / 0.001) = 2, minus one step
    EXPECT_NEAR(value, 0.001f, 1e-6);
    Up(x, y);
    EXPECT_TRUE(window.PointerVisible);
    EXPECT_EQ(TSPThemeGUIControl::CapturedControl, nullptr);
    // Releasing after a move does not step the value the way a click would.
    EXPECT_NEAR(value, 0.001f, 1e-6); // a drag is no click

    // 255 pixels in one event cover the whole range (and one step more, clamped).
    value = 0.0f;
    Down(x, y);
    Move(x, y - 255);
    // 255 pixels give 1.0, plus one step is 1.001, which is held at 1.0.
    EXPECT_EQ(value, 1.0f);
    Up(x, y);
}

// Ten shifted moves of 40 pixels with a step of 0.01 end at 0.58. Eight of the ten events each
// moved one step, four of every five, however far the pointer went.
TEST_F(ControlTreeTest, FineModeMovesFourStepsOfFiveEvents) {
    float value = 0.5f;
    auto* knob = Make<TSPThemeGUIFader>(20, 20, value);
    knob->Step = 0.01f;
    Resolve();
    const int x = knob->AbsLeft + 5, y = knob->AbsTop + 5;
    Down(x, y);
    for (int i = 0; i < 10; ++i)
        Move(x, y - 40, true);
    Up(x, y);
    EXPECT_NEAR(value, 0.58f, 1e-5);
}

// A left click steps up and a right click steps down, one Step each. Here Step is a sixth of the
// range.
TEST_F(ControlTreeTest, ValueBoxClicksStepUpAndDown) {
    float value = 0.0f;
    auto* box = Make<TSPThemeGUIFader>(100, 20, value);
    box->ValueBoxLook = true;
    box->StyleIndex = 0;
    box->Step = 1.0f / 6.0f;
    Resolve();
    ASSERT_EQ(box->Width, 46);
    const int x = box->AbsLeft + 3, y = box->AbsTop + 3;
    Click(x, y);
    EXPECT_NEAR(value, 1.0f / 6.0f, 1e-6);
    Click(x, y);
    // Sequence: 0, 1/6 after the first click, 2/6 after the second, back to 1/6 after the right
    // click.
    Click(x, y, TMouseButton::Right);
    EXPECT_NEAR(value, 1.0f / 6.0f, 1e-6);
    // A double-click without a choice menu is two clicks.
    value = 5.0f / 6.0f;
    Click(x, y);
    Click(x, y);
    // 5/6 plus one step reaches 1.0, and the second click cannot go past it.
    EXPECT_EQ(value, 1.0f); // stays at Max
}

TEST_F(ControlTreeTest, SwitchTogglesOnReleaseEvenAfterADrag) {
    float value = 0.0f;
    auto* control = Make<TSPThemeGUISwitch>(150, 20, value);
    Resolve();
    const int x = control->AbsLeft + 5, y = control->AbsTop + 5;
    // Each click flips the switch between 0 and 1.
    Click(x, y);
    EXPECT_EQ(value, 1.0f);
    Click(x, y);
    EXPECT_EQ(value, 0.0f);
    // Dragged up (the value moves) and released: the release toggles back off.
    Down(x, y);
    Move(x, y - 30);
    EXPECT_GT(value, 0.5f);
    Up(x, y);
    // The drag took the value above 0.5, and the release still flipped it, down to 0.
    EXPECT_EQ(value, 0.0f);
}

TEST_F(ControlTreeTest, ChoiceMenuListsTheEntriesInColumnsOf27) {
    float value = 0.0f;
    auto* box = Make<TSPThemeGUIFader>(100, 60, value);
    box->ValueBoxLook = true;
    box->ClickMenu = true;
    // Thirty texts, of which entry 3 holds only spaces.
    box->GetChoices = [](TSPThemeGUIControl&, std::vector<std::string>& Texts) {
        for (int i = 0; i < 30; ++i)
            Texts.push_back(i == 3 ? "  " : "Entry " + std::to_string(i));
    };
    value = 4.0f / 29.0f;
    Resolve();
    Down(box->AbsLeft + 2, box->AbsTop + 2);
    // The press opens the menu, so no control takes the capture.
    EXPECT_EQ(TSPThemeGUIControl::CapturedControl, nullptr); // the menu owns the press
    TPopupMenu& menu = body->PopupMenu;
    ASSERT_TRUE(menu.Shown);
    EXPECT_EQ(menu.ScreenX, window.OriginX + box->AbsLeft);
    // Tag is 29, the highest index of the 30 texts and not the 29 entries shown. The value 4/29
    // therefore checks the item tagged 4.
    EXPECT_EQ(menu.Tag, 29);
    ASSERT_EQ(menu.Root.Count(), 29); // the blank entry is absent
    int breaks = 0, checked = -1;
    for (int i = 0; i < menu.Root.Count(); ++i) {
        breaks += menu.Root.Items[std::size_t(i)]->NewColumn;
        if (menu.Root.Items[std::size_t(i)]->Checked)
            checked = menu.Root.Items[std::size_t(i)]->Tag;
    }
    EXPECT_EQ(breaks, 1);
    // Items are placed 27 to a column, so index 27 begins the second and only other column.
    EXPECT_TRUE(menu.Root.Items[27]->NewColumn);
    EXPECT_EQ(checked, 4);
    Up(box->AbsLeft + 2, box->AbsTop + 2);
    menu.Choose(*menu.FindTag(5)); // entry 5 keeps its value despite the gap
    // Tags are the text indexes, so choosing tag 5 sets 5/29 even though entry 3 was left out.
    EXPECT_NEAR(value, 5.0f / 29.0f, 1e-6);
}

TEST_F(ControlTreeTest, QuickListPicksFromAListThatFitsTheScreen) {
    float value = 0.0f;
    auto* box = Make<TSPThemeGUIFader>(300, 150, value);
    box->ValueBoxLook = true;
    box->ClickMenu = box->QuickList = true;
    box->GetChoices = [](TSPThemeGUIControl&, std::vector<std::string>& Texts) {
        Texts = {"A", "B", "C"};
    };
    // The window is placed near the bottom right of the 1920 by 1080 screen the checks below
    // assume. An unclamped list would run off it there.
    window.OriginX = 1800;
    window.OriginY = 950;
    Resolve();
    Down(box->AbsLeft + 2, box->AbsTop + 2);
    TListPicker& picker = body->ListPicker;
    ASSERT_TRUE(picker.Shown);
    EXPECT_LE(picker.Bounds.Bottom, 1080);
    EXPECT_LE(picker.Bounds.Right, 1920);
    // The picker may move up to fit, but its offset from the box's screen top stays a multiple of
    // 4.
    EXPECT_EQ((picker.Bounds.Top - (950 + box->AbsTop)) % 4, 0);
    // Index 2 of three choices maps to 2/2, the top of the range.
    picker.Confirm(2);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(ControlTreeTest, APressWhileAnotherControlIsCapturedIsIgnored) {
    float a = 0.0f, b = 0.0f;
    auto* first = Make<TSPThemeGUIFader>(20, 20, a);
    auto* second = Make<TSPThemeGUIFader>(100, 20, b);
    Resolve();
    Down(first->AbsLeft + 5, first->AbsTop + 5);
    // The second press is reported as handled, so nothing else acts on it, yet it reaches neither
    // control.
    EXPECT_TRUE(Down(second->AbsLeft + 5, second->AbsTop + 5));
    EXPECT_EQ(TSPThemeGUIControl::CapturedControl, first);
    EXPECT_FALSE(second->Pressed);
    // Releases the capture held by the first fader.
    Up(0, 0);
}

TEST_F(ControlTreeTest, HiddenPagesReceiveNoEvents) {
    float shown = 0.0f, hidden = 0.0f;
    auto [page1, page2] = TwoPages(7, 20, 40);
    auto* onPage1 = new TSPThemeGUIFader(page1);
    onPage1->Left = 10;
    onPage1->Top = 10;
    onPage1->GetValue = [&](TSPThemeGUIControl&) { return shown; };
    onPage1->OnValueChange = [&](TSPThemeGUIControl&, float& V) { shown = V; };
    auto* onPage2 = new TSPThemeGUIFader(page2);
    onPage2->Left = 10;
    onPage2->Top = 10;
    onPage2->GetValue = [&](TSPThemeGUIControl&) { return hidden; };
    onPage2->OnValueChange = [&](TSPThemeGUIControl&, float& V) { hidden = V; };
    // Equal sizes make the two faders cover the same rectangle on their stacked pages.
    onPage1->Width = onPage2->Width = onPage1->Height = onPage2->Height = 30;
    Resolve();
    ASSERT_EQ(onPage1->Rect(), onPage2->Rect()); // one on top of the other
    EXPECT_FALSE(onPage2->IsVisible());
    Click(onPage1->AbsLeft + 5, onPage1->AbsTop + 5);
    // A click on a fader raises it by its step, 0.1 here, and only the control on the shown page
    // gets it.
    EXPECT_NEAR(shown, 0.1f, 1e-6);
    EXPECT_EQ(hidden, 0.0f);

    panel->SelectPage(7, 2);
    // The same point now reaches the page-2 fader, and the page-1 value stays at 0.1.
    Click(onPage1->AbsLeft + 5, onPage1->AbsTop + 5);
    EXPECT_NEAR(hidden, 0.1f, 1e-6);
    EXPECT_NEAR(shown, 0.1f, 1e-6);
}

TEST_F(ControlTreeTest, NotebookButtonRepaintsOnlyItsGroupsRegion) {
    float a = 0.25f, b = 0.75f;
    auto [page1, page2] = TwoPages(3, 150, 40);
    auto* knob1 = new TSPThemeGUIFader(page1);
    knob1->Left = knob1->Top = 20;
    knob1->GetValue = [&](TSPThemeGUIControl&) { return a; };
    auto* knob2 = new TSPThemeGUIFader(page2);
    knob2->Left = knob2->Top = 20;
    knob2->GetValue = [&](TSPThemeGUIControl&) { return b; };
    auto* tab = new TSPThemeGUINoteBookButton(panel);
    tab->Left = 20;
    tab->Top = 150;
    tab->Caption = "Two";
    tab->PageGroup = 3;
    tab->Page = 2;
    tab->CurrentPage = 1;
    // Region 3 covers exactly the two pages at 150,40 with size 200 by 100, so the tab's repaint
    // should stay inside it.
    body->AddNamedRegion(3, 150, 40, 350, 140);
    Resolve();
    const TImage before = window.Screen;
    // Something outside the region changes without a repaint: the page switch must not show it.
    float untouched = 0.0f;
    auto* outside = Make<TSPThemeGUIFader>(20, 20, untouched);
    // Themed by hand after the full paint, so it has a size but has never been drawn.
    outside->SetTheme(1);
    untouched = 1.0f;

    window.Shown.clear();
    // The repaint callback paints the whole window, yet the changed pixels must stay inside the
    // group's region.
    body->OnRepaint = [this] { body->PaintWindow(); };
    Click(tab->AbsLeft + 2, tab->AbsTop + 2);
    EXPECT_FALSE(page1->IsVisible());
    EXPECT_TRUE(page2->IsVisible());
    EXPECT_EQ(tab->CurrentPage, 2);
    TRect changed;
    // At least 50 pixels differ, all of them within the region's bounds.
    EXPECT_GT(DifferingPixels(before, window.Screen, 0, &changed), 50);
    EXPECT_GE(changed.Left, 150);
    EXPECT_LE(changed.Right, 350);
    EXPECT_GE(changed.Top, 40);
    EXPECT_LE(changed.Bottom, 140);
}

TEST_F(ControlTreeTest, ValueChangeRepaintsOnlyThePaintedRectangle) {
    float value = 0.1f, other = 0.9f;
    auto* knob = Make<TSPThemeGUIFader>(20, 20, value);
    knob->Caption = "Gain";
    Make<TSPThemeGUIFader>(120, 20, other);
    Resolve();
    const TImage before = window.Screen;
    window.Shown.clear();

    // The owner changes the value and asks for a repaint; twice, coalesced into one.
    value = 0.9f;
    // Two requests for one control fold into a single pending entry.
    knob->RequestRepaint(false);
    knob->RequestRepaint(false);
    EXPECT_EQ(TPostBack::PendingCountFor(knob), 1);
    EXPECT_TRUE(window.Shown.empty()); // nothing until the idle call delivers
    body->Idle(0);
    ASSERT_EQ(window.Shown.size(), 1u);
    // Exactly the knob's painted rectangle is shown once the idle call delivers the request.
    EXPECT_EQ(window.Shown[0], knob->PaintedRect);
    TRect changed;
    EXPECT_GT(DifferingPixels(before, window.Screen, 0, &changed), 20);
    EXPECT_GE(changed.Left, knob->PaintedRect.Left);
    EXPECT_LE(changed.Right, knob->PaintedRect.Right);
    EXPECT_GE(changed.Top, knob->PaintedRect.Top);
    EXPECT_LE(changed.Bottom, knob->PaintedRect.Bottom);

    // The partial repaint equals a full rebuild.
    body->BackgroundDirty = true;
    body->PaintWindow();
    EXPECT_EQ(DifferingPixels(body->Composite, window.Screen), 0);
}

TEST_F(ControlTreeTest, UserDragAsksForARepaintThroughTheChannel) {
    float value = 0.0f;
    auto* knob = Make<TSPThemeGUIFader>(20, 20, value);
    Resolve();
    window.Shown.clear();
    Down(knob->AbsLeft + 5, knob->AbsTop + 5);
    // A drag changes the value at once but only queues the repaint, which is shown on the next
    // idle call.
    Move(knob->AbsLeft + 5, knob->AbsTop - 20);
    EXPECT_GT(value, 0.0f);
    EXPECT_EQ(TPostBack::PendingCountFor(knob), 1);
    EXPECT_TRUE(window.Shown.empty());
    Up(0, 0);
    body->Idle(0);
    EXPECT_EQ(window.Shown.size(), 1u);
    // After the delivered repaint the knob accepts repaints again.
    EXPECT_TRUE(knob->RepaintAllowed);
}

TEST_F(ControlTreeTest, HintsAppearAfterTheDelayAndHideThroughTheChannel) {
    float value = 0.0f;
    auto* knob = Make<TSPThemeGUIFader>(20, 20, value);
    knob->GetHint = [](TSPThemeGUIControl&, std::string& Text) { Text = "Reverb gain"; };
    Resolve();
    // Sets the body's clock to 1000 ms before the pointer arrives.
    body->Idle(1000);
    Move(knob->AbsLeft + 3, knob->AbsTop + 3);
    EXPECT_EQ(hint.Text(), "Reverb gain");
    // Entering a control posts a hide for the previous hint, and the idle call at 1100 delivers
    // it.
    EXPECT_EQ(TPostBack::PendingCountFor(body.get()), 1); // hide the old hint
    body->Idle(1100);
    EXPECT_FALSE(hint.Visible());
    // The hint appears only when the clock reaches 1000 plus the show delay.
    body->Idle(1000 + THintWindow::kShowDelayMs);
    EXPECT_TRUE(hint.Visible());
    // Moving the same control again changes nothing; leaving it clears and hides the hint.
    Move(knob->AbsLeft + 4, knob->AbsTop + 4);
    // Another move inside the same control posts nothing.
    EXPECT_EQ(TPostBack::PendingCountFor(body.get()), 0);
    Move(300, 150);
    EXPECT_EQ(hint.Text(), "");
    // Leaving clears the text at once, but the hint stays visible until the idle call at 1600
    // delivers the hide.
    EXPECT_TRUE(hint.Visible());
    body->Idle(1600);
    EXPECT_FALSE(hint.Visible());
}

TEST_F(ControlTreeTest, AHintGoneOnMovementComesBackWhenThePointerRestsAgain) {
    float value = 0.0f;
    auto* knob = Make<TSPThemeGUIFader>(20, 20, value);
    knob->GetHint = [](TSPThemeGUIControl&, std::string& Text) { Text = "Reverb gain"; };
    Resolve();
    body->Idle(1000);
    Move(knob->AbsLeft + 3, knob->AbsTop + 3);
    body->Idle(1000 + THintWindow::kShowDelayMs);
    ASSERT_TRUE(hint.Visible());
    // Rest restarts the delay from 1600, so the hint shows again only when the full delay has
    // passed, not one millisecond before.
    hint.Rest(1600); // the pointer moved (or a button was pressed)
    EXPECT_FALSE(hint.Visible());
    body->Idle(1600 + THintWindow::kShowDelayMs - 1);
    EXPECT_FALSE(hint.Visible());
    body->Idle(1600 + THintWindow::kShowDelayMs);
    EXPECT_TRUE(hint.Visible());
    EXPECT_EQ(hint.Text(), "Reverb gain");
}

// Notches below zero move the value up. Fine mode moves exactly one step.
TEST_F(ControlTreeTest, TheWheelMovesTheControlUnderThePointerByItsWheelStep) {
    // Step, notches (> 0 towards the user), fine, start value: the value after.
    const struct {
        float Step;
        int Notches;
        bool Fine;
        float Start, After;
    } cases[] = {
        {0.001f, -1, false, 0.5f, 0.51f},  // a thousand steps: ten steps a notch
        {0.001f, -1, true, 0.5f, 0.501f},  // Shift: one step
        {0.001f, 2, false, 0.5f, 0.48f},   // towards the user: down
        {0.25f, -1, false, 0.5f, 0.75f},   // four steps: one step a notch
        {0.25f, -3, false, 0.5f, 1.0f},    // held at the end of the range
        {0.008f, 1, false, 0.03f, 0.022f}, // 125 steps: the nearest whole step, one
    };
    for (const auto& c : cases) {
        float value = c.Start;
        auto* knob = Make<TSPThemeGUIFader>(20, 20, value);
        knob->Step = c.Step;
        Resolve();
        EXPECT_TRUE(body->Wheel(knob->AbsLeft + 5, knob->AbsTop + 5, c.Notches, c.Fine));
        EXPECT_NEAR(value, c.After, 1e-5) << c.Step << " " << c.Notches;
        // Freed before the next case, so each case's knob is the only control at that spot.
        delete knob;
    }
    // Nothing under the pointer, or a press in progress: the wheel does nothing.
    EXPECT_FALSE(body->Wheel(300, 150, 1, false));
}

TEST_F(ControlTreeTest, ADoubleClickSetsTheDefaultWhereThereIsOne) {
    float value = 0.2f;
    auto* knob = Make<TSPThemeGUIFader>(20, 20, value);
    Resolve();
    const int x = knob->AbsLeft + 5, y = knob->AbsTop + 5;
    // With no default callback, a double-click reports not handled and leaves the value alone.
    EXPECT_FALSE(body->DoubleClick(x, y));
    EXPECT_EQ(value, 0.2f);
    knob->GetDefault = [](TSPThemeGUIControl&) { return 0.75f; };
    EXPECT_TRUE(body->DoubleClick(x, y));
    EXPECT_EQ(value, 0.75f);
    // A double-click on empty space is not handled.
    EXPECT_FALSE(body->DoubleClick(300, 150));
}

TEST_F(ControlTreeTest, LearnClickReplacesTheValueChange) {
    float value = 0.3f;
    auto* knob = Make<TSPThemeGUIFader>(20, 20, value);
    int learned = 0;
    knob->OnLearnClick = [&](TSPThemeGUIControl& Control) {
        // The body reports learn mode as active while the callback runs.
        EXPECT_TRUE(Control.Root->LearnActive);
        ++learned;
    };
    Resolve();
    body->LearnArmed = true;
    Click(knob->AbsLeft + 3, knob->AbsTop + 3);
    EXPECT_EQ(learned, 1);
    // The learn click takes the place of the click's value step, and one use disarms it.
    EXPECT_EQ(value, 0.3f);
    EXPECT_FALSE(body->LearnArmed);
    // Any release disarms.
    body->LearnArmed = true;
    // 390,195 is a spot with no control on it, and releasing there still disarms.
    Click(390, 195);
    EXPECT_FALSE(body->LearnArmed);
    Click(knob->AbsLeft + 3, knob->AbsTop + 3);
    // Unarmed, the same click no longer calls the learn callback.
    EXPECT_EQ(learned, 1);
}

TEST_F(ControlTreeTest, PopupButtonFillsAndShowsTheMenu) {
    auto* button = new TSPThemeGUIPopupButton(panel);
    button->Left = 30;
    button->Top = 120;
    bool left = false;
    int chosen = -1;
    button->OnFillMenu = [&](TSPThemeGUIButton&, TMenuItem& Root, bool Left) {
        left = Left;
        Root.Add("Load", 1).Action = [&](TMenuItem& Item) { chosen = Item.Tag; };
        // The menu keeps the item added before the throw, and the click shows it anyway.
        throw std::runtime_error("half filled"); // swallowed: the menu shows what it has
    };
    Resolve();
    Click(button->AbsLeft + 2, button->AbsTop + 2);
    EXPECT_TRUE(left);
    ASSERT_TRUE(body->PopupMenu.Shown);
    // The menu opens at the button's top in screen coordinates.
    EXPECT_EQ(body->PopupMenu.ScreenY, window.OriginY + button->AbsTop);
    // Choosing the item runs its Action, which reads Tag 1.
    body->PopupMenu.Choose(*body->PopupMenu.Root.Items[0]);
    EXPECT_EQ(chosen, 1);
}

TEST_F(ControlTreeTest, DestroyingControlsWithPendingRequestsDeliversNone) {
    float value = 0.0f;
    auto* knob = Make<TSPThemeGUIFader>(20, 20, value);
    Resolve();
    knob->RequestRepaint(false);
    // Two queued requests plus a capture, all owned by a control that dies with the body.
    knob->RequestRepaint(true);
    Down(knob->AbsLeft + 2, knob->AbsTop + 2);
    body.reset(); // frees the knob while its request is queued and it holds the capture
    EXPECT_EQ(TSPThemeGUIControl::CapturedControl, nullptr);
    EXPECT_EQ(TPostBack::PendingCount(), 0);
    EXPECT_EQ(TPostBack::Deliver(), 0);
}

TEST_F(ControlTreeTest, ThemeChangeReskinsEveryControl) {
    float value = 0.5f;
    auto* box = Make<TSPThemeGUIFader>(20, 20, value);
    box->ValueBoxLook = true;
    box->StyleIndex = 2;
    auto* missing = Make<TSPThemeGUIFader>(120, 20, value);
    // A style index of -1 leaves the control without a theme control.
    missing->StyleIndex = -1;
    Resolve(0);
    EXPECT_EQ(box->ThemeControl, StyleAt(Themes().At(0)->List(TThemeList::ValueEdits), 2));
    EXPECT_EQ(missing->ThemeControl, nullptr);
    // A theme switch reskins every control. The box takes style 2 of the value-edit list and the
    // panel takes style 0 of the surface list of theme 3.
    body->SetTheme(3);
    EXPECT_EQ(box->ThemeControl, StyleAt(Themes().At(3)->List(TThemeList::ValueEdits), 2));
    EXPECT_EQ(panel->ThemeControl, StyleAt(Themes().At(3)->List(TThemeList::Surfaces), 0));
}

} // namespace
} // namespace brindle
