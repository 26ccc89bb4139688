// The widgets that choose among items (grid, combo box with its list, track bar) in a window of
// the toolkit, without an X server: the keys each one takes, the focus order through a window of
// them, and the focus marks of a window that hides them until the keyboard is used.

#include "editor/ChoiceWidgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle {
namespace {

// A tool window with a combo box of 30 items (5 to a page), a grid of 40 rows, a hidden button,
// a text field and a button, in that order.
struct TChoices {
    TModalWindow Window{"Choices", 400, 300};
    TComboBox& Combo = Window.Add<TComboBox>(TRect{10, 10, 150, 30});
    TGrid& Grid = Window.Add<TGrid>(TRect{10, 40, 300, 200});
    TButton& Hidden = Window.AddButton({310, 40, 390, 62}, "Hidden");
    TTextField& Field = Window.Add<TTextField>(TRect{10, 210, 150, 230});
    TButton& Shown = Window.AddButton({160, 210, 240, 232}, "Shown");
    std::vector<int> Changes; // items the combo box reported

    TChoices() {
        Window.Colors = kToolPalette;
        for (int i = 0; i < 30; ++i)
            Combo.Items.push_back("Item " + std::to_string(i));
        Combo.Selected = 0;
        Combo.DropRows = 5;
        Combo.OnChange = [this](int Item) { Changes.push_back(Item); };
        Grid.Columns = {{"Num", 40}, {"Name", 0}};
        for (int i = 0; i < 40; ++i)
            Grid.Rows.push_back({std::to_string(i), "Row " + std::to_string(i)});
        Hidden.Visible = false;
    }
};

bool SamePicture(const TImage& A, const TImage& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return false;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (!(A.PixelAt(x, y) == B.PixelAt(x, y)))
                return false;
    return true;
}

TEST(ChoiceWidgetsTest, NavigationKeysMoveTheFocusedGridOrClosedComboBox) {
    constexpr int kGridPage = (160 - 16 - 2) / 16; // rows the grid shows
    struct TCase {
        const char* Name;
        bool OnGrid;
        std::vector<TKey> Keys;
        int Selected; // the grid's or the combo box's choice afterwards
        int Top;      // the grid's first row shown (-1: not looked at)
    };
    const TCase cases[] = {
        {"grid: Down from no row", true, {TKey::Down}, 0, 0},
        {"grid: Up stays at the first row", true, {TKey::Down, TKey::Up, TKey::Up}, 0, 0},
        {"grid: Page Down", true, {TKey::Home, TKey::PageDown}, kGridPage, 1},
        {"grid: End shows the last row", true, {TKey::End}, 39, 40 - kGridPage},
        {"grid: End then Home", true, {TKey::End, TKey::Home}, 0, 0},
        {"combo: Down", false, {TKey::Down}, 1, -1},
        {"combo: End then Page Up", false, {TKey::End, TKey::PageUp}, 24, -1},
        {"combo: Page Down then Home", false, {TKey::PageDown, TKey::Home}, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChoices w;
        w.Window.SetFocus(c.OnGrid ? static_cast<TWidget*>(&w.Grid) : &w.Combo);
        for (TKey key : c.Keys)
            EXPECT_TRUE(w.Window.PressKey(key));
        EXPECT_EQ(c.OnGrid ? w.Grid.Selected : w.Combo.Selected, c.Selected);
        if (c.Top >= 0) {
            EXPECT_EQ(w.Grid.Top, c.Top);
        }
        if (!c.OnGrid) {
            EXPECT_EQ(w.Changes.back(), c.Selected);
        }
        // Keys the widgets have no use for are left to the window.
        EXPECT_FALSE(w.Window.PressKey(TKey::Char, "x"));
    }
}

TEST(ChoiceWidgetsTest, AnOpenListTakesEveryKeyAndPicksOnlyOnEnterOrAPressOnAnItem) {
    struct TCase {
        const char* Name;
        std::function<void(TChoices&)> Act;
        std::vector<int> Changes; // what the combo box reported
    };
    const TCase cases[] = {
        {"Down, Down, Enter",
         [](TChoices& W) {
             W.Window.PressKey(TKey::Down);
             W.Window.PressKey(TKey::Down);
             W.Window.PressKey(TKey::Enter);
         },
         {2}},
        {"Down, Escape",
         [](TChoices& W) {
             W.Window.PressKey(TKey::Down);
             W.Window.PressKey(TKey::Escape);
         },
         {}},
        {"Tab is kept from the window",
         [](TChoices& W) {
             W.Window.PressKey(TKey::Tab);
             EXPECT_EQ(W.Window.Focus(), &W.Combo);
             W.Window.PressKey(TKey::Escape);
         },
         {}},
        // The list opens under the box: its fourth row is item 3.
        {"a press on the fourth row",
         [](TChoices& W) {
             W.Window.PointerDown(50, 30 + 1 + 3 * 16 + 8);
             W.Window.PointerUp(50, 30 + 1 + 3 * 16 + 8);
         },
         {3}},
        {"a press beside the list",
         [](TChoices& W) {
             W.Window.PointerDown(250, 40);
             W.Window.PointerUp(250, 40);
         },
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChoices w;
        w.Window.PointerDown(80, 20);
        w.Window.PointerUp(80, 20);
        ASSERT_NE(w.Window.Overlay(), nullptr);
        c.Act(w);
        EXPECT_EQ(w.Window.Overlay(), nullptr);
        EXPECT_EQ(w.Changes, c.Changes);
        EXPECT_EQ(w.Combo.Selected, c.Changes.empty() ? 0 : c.Changes.back());
        // Escape on the list closed only the list; the grid under it saw no press.
        EXPECT_FALSE(w.Window.IsClosed());
        EXPECT_EQ(w.Grid.Selected, -1);
    }
}

TEST(ChoiceWidgetsTest, TabWalksTheShownWidgetsInOrderAndAHiddenOneTakesNoKeys) {
    TChoices w;
    int hiddenClicks = 0;
    w.Hidden.OnClick = [&] { ++hiddenClicks; };
    const std::vector<TWidget*> order = {&w.Combo, &w.Grid, &w.Field, &w.Shown};
    ASSERT_EQ(w.Window.Focus(), order[0]);
    for (std::size_t i = 1; i <= order.size(); ++i) {
        w.Window.PressKey(TKey::Tab);
        EXPECT_EQ(w.Window.Focus(), order[i % order.size()]) << "Tab " << i;
    }
    for (std::size_t i = order.size(); i-- > 0;) {
        w.Window.PressKey(TKey::BackTab);
        EXPECT_EQ(w.Window.Focus(), order[i]) << "Shift+Tab to " << i;
    }
    // A focused button hidden afterwards (a command that has nothing left to act on) is not
    // clicked by Enter or Space.
    w.Hidden.Visible = true;
    w.Window.SetFocus(&w.Hidden);
    w.Hidden.Visible = false;
    w.Window.PressKey(TKey::Enter);
    w.Window.PressKey(TKey::Char, " ");
    EXPECT_EQ(hiddenClicks, 0);
}

TEST(ChoiceWidgetsTest, AWindowHidingFocusMarksShowsThemOnceAKeyIsPressed) {
    TChoices w;
    w.Window.HideFocusUntilKey = true;
    const TImage before = w.Window.Render();
    // A press on the grid's heading focuses the grid and chooses nothing: the picture stays.
    w.Window.PointerDown(100, 45);
    w.Window.PointerUp(100, 45);
    ASSERT_EQ(w.Window.Focus(), &w.Grid);
    EXPECT_TRUE(SamePicture(w.Window.Render(), before));
    w.Window.PressKey(TKey::Tab);
    w.Window.PressKey(TKey::BackTab);
    ASSERT_EQ(w.Window.Focus(), &w.Grid);
    const TImage marked = w.Window.Render();
    EXPECT_FALSE(SamePicture(marked, before));
    // The mark is a frame in the selection colour two pixels around the grid.
    EXPECT_EQ(marked.PixelAt(8, 120), kToolPalette.Selection);
    EXPECT_EQ(before.PixelAt(8, 120), kToolPalette.Face);
}

TEST(ChoiceWidgetsTest, ATrackBarFollowsThePointerAcrossItsGroove) {
    TModalWindow window("Track", 200, 40);
    window.Colors = kToolPalette;
    TTrackBar& bar = window.Add<TTrackBar>(TRect{10, 10, 110, 30});
    bar.Range = 4000;
    std::vector<int> positions;
    bar.OnChange = [&](int Position) { positions.push_back(Position); };
    // The groove runs from 15 to 105: 90 pixels for 0..4000.
    window.PointerDown(15, 20);
    window.PointerMove(60, 20);
    window.PointerMove(500, 20);
    window.PointerUp(500, 20);
    EXPECT_EQ(positions, (std::vector<int>{0, 2000, 4000}));
}

} // namespace
} // namespace brindle
