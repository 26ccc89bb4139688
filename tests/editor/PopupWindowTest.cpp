// The popup menu's behaviour on screen coordinates, without a display: layout in columns,
// submenus, keyboard and pointer navigation, disabled items and dismissal.

#include "editor/PopupWindow.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// The screen every view is placed and clamped against.
const TRect kScreen{0, 0, 1024, 768};

// Items are Open (0), a separator (1), the submenu Theme (2) holding Gray and Blue, disabled Paste
// (3) and Quit (4). Each action records its caption in Ran.
struct TFixture {
    TMenuItem Root;
    std::string Ran;
    TFixture() {
        Root.Add("Open", [this] { Ran = "Open"; });
        Root.AddSeparator();
        TMenuItem& sub = Root.Add("Theme");
        sub.Hint = "Pick a theme";
        sub.Add("Gray", [this] { Ran = "Gray"; }).Checked = true;
        sub.Add("Blue", [this] { Ran = "Blue"; });
        Root.Add("Paste", [this] { Ran = "Paste"; }).Enabled = false;
        Root.Add("Quit", [this] { Ran = "Quit"; });
    }
    // Centre of item Index of panel Level, on the screen.
    static std::pair<int, int> Centre(const TPopupMenuView& View, int Level, int Index) {
        const TMenuPanel& panel = View.Panels()[std::size_t(Level)];
        const TRect r = panel.ItemRects[std::size_t(Index)];
        return {panel.Bounds.Left + (r.Left + r.Right) / 2,
                panel.Bounds.Top + (r.Top + r.Bottom) / 2};
    }
};

TEST(PopupWindowTest, AZoomedMenuIsThatMuchLargerAndHitsTheSameItems) {
    TFixture f;
    TPopupMenuView plain(f.Root, 100, 100, kScreen);
    TPopupMenuView doubled(f.Root, 100, 100, kScreen, 200);
    const TRect a = plain.Panels()[0].Bounds, b = doubled.Panels()[0].Bounds;
    EXPECT_EQ(b.Width(), 2 * a.Width());
    EXPECT_EQ(b.Height(), 2 * a.Height());
    const TImage picture = doubled.PaintPanel(0);
    EXPECT_EQ(picture.Width(), b.Width());
    EXPECT_EQ(picture.Height(), b.Height());
    // The point of "Theme" at twice the distance from the corner opens its submenu beside the
    // zoomed panel, itself twice its plain size.
    const TRect theme = doubled.Panels()[0].ItemRects[2];
    // The zoomed view's item rectangle hits Theme when doubled here and when used at face value on
    // the plain panel below, so item rectangles stay in unzoomed units while panel bounds are
    // zoomed. Left + Right is twice the item's centre.
    doubled.PointerMove(b.Left + theme.Left + theme.Right, b.Top + theme.Top + theme.Bottom);
    ASSERT_EQ(doubled.Panels().size(), 2u);
    plain.PointerMove(a.Left + (theme.Left + theme.Right) / 2,
                      a.Top + (theme.Top + theme.Bottom) / 2);
    ASSERT_EQ(plain.Panels().size(), 2u);
    // The submenu starts at the zoomed right edge of Theme, b.Left + 2 * theme.Right.
    EXPECT_EQ(doubled.Panels()[1].Bounds.Left, b.Left + 2 * theme.Right);
    EXPECT_EQ(doubled.Panels()[1].Bounds.Width(), 2 * plain.Panels()[1].Bounds.Width());
    // A hint at 150 % is one and a half times its plain size.
    const TImage hint = PaintHint("Pick a theme"), larger = PaintHint("Pick a theme", 150);
    // At 150 % each dimension is three halves of the plain one, using integer division.
    EXPECT_EQ(larger.Width(), hint.Width() * 3 / 2);
    EXPECT_EQ(larger.Height(), hint.Height() * 3 / 2);
}

TEST(PopupWindowTest, KeyboardWalksSkippingSeparatorsAndDisabledItemsAndOpensSubmenus) {
    TFixture f;
    TPopupMenuView view(f.Root, 100, 100, kScreen);
    // Trace: Down lands on Open (0), and Down skips the separator to Theme (2). Right opens the
    // submenu on Gray and Left closes it. Down then skips disabled Paste to Quit (4), and Down
    // wraps to Open.
    view.PressKey(TKey::Down);
    EXPECT_EQ(view.Panels()[0].Highlighted, 0);
    view.PressKey(TKey::Down); // past the separator
    EXPECT_EQ(view.Panels()[0].Highlighted, 2);
    EXPECT_EQ(view.CurrentHint(), "Pick a theme");
    view.PressKey(TKey::Right);
    ASSERT_EQ(view.Panels().size(), 2u);
    EXPECT_EQ(view.Panels()[1].Highlighted, 0);
    view.PressKey(TKey::Left);
    EXPECT_EQ(view.Panels().size(), 1u);
    view.PressKey(TKey::Down); // past the disabled "Paste"
    EXPECT_EQ(view.Panels()[0].Highlighted, 4);
    view.PressKey(TKey::Down); // wraps to the top
    EXPECT_EQ(view.Panels()[0].Highlighted, 0);
    // Up wraps from Open to Quit, then skips Paste to reach Theme. Right opens the submenu on
    // Gray, Down moves to Blue and Enter chooses it.
    view.PressKey(TKey::Up);
    view.PressKey(TKey::Up);
    view.PressKey(TKey::Right);
    view.PressKey(TKey::Down);
    view.PressKey(TKey::Enter);
    ASSERT_TRUE(view.Done());
    ASSERT_NE(view.Chosen(), nullptr);
    // The view only reports the chosen item; its action runs when the caller calls Choose.
    view.Chosen()->Choose();
    EXPECT_EQ(f.Ran, "Blue");
}

TEST(PopupWindowTest, EscapeClosesOneLevelThenTheMenu) {
    TFixture f;
    TPopupMenuView view(f.Root, 100, 100, kScreen);
    view.PressKey(TKey::Down);
    view.PressKey(TKey::Down);
    view.PressKey(TKey::Right);
    // The first Escape closes only the open submenu.
    view.PressKey(TKey::Escape);
    EXPECT_FALSE(view.Done());
    EXPECT_EQ(view.Panels().size(), 1u);
    view.PressKey(TKey::Escape);
    EXPECT_TRUE(view.Done());
    EXPECT_EQ(view.Chosen(), nullptr);
}

TEST(PopupWindowTest, PointerHoverOpensSubmenuBesideItsItemAndReleaseChooses) {
    TFixture f;
    TPopupMenuView view(f.Root, 100, 100, kScreen);
    // The release of the press that opened the menu chooses nothing.
    auto [ox, oy] = TFixture::Centre(view, 0, 0);
    // The menu opens on a press, so the first release, even one over an item, chooses nothing.
    view.PointerUp(ox, oy);
    EXPECT_FALSE(view.Done());
    auto [tx, ty] = TFixture::Centre(view, 0, 2);
    view.PointerMove(tx, ty);
    ASSERT_EQ(view.Panels().size(), 2u);
    const TRect& parent = view.Panels()[0].Bounds;
    const TRect& sub = view.Panels()[1].Bounds;
    // The submenu may overlap its parent by at most the border width.
    EXPECT_GE(sub.Left, parent.Right - TPopupMenuView::kBorder);
    // Releasing on the disabled item does nothing; on "Gray" it chooses.
    auto [px, py] = TFixture::Centre(view, 0, 3);
    // A release over a disabled item leaves the menu open.
    view.PointerUp(px, py);
    EXPECT_FALSE(view.Done());
    view.PointerMove(tx, ty);
    auto [gx, gy] = TFixture::Centre(view, 1, 0);
    view.PointerMove(gx, gy);
    view.PointerUp(gx, gy);
    ASSERT_TRUE(view.Done());
    ASSERT_NE(view.Chosen(), nullptr);
    EXPECT_EQ(view.Chosen()->Caption, "Gray");
}

TEST(PopupWindowTest, PressOutsideDismisses) {
    TFixture f;
    TPopupMenuView view(f.Root, 100, 100, kScreen);
    // (5, 5) is outside the panel opened at (100, 100), so the press ends the menu with nothing
    // chosen.
    view.PointerDown(5, 5);
    EXPECT_TRUE(view.Done());
    EXPECT_EQ(view.Chosen(), nullptr);
}

TEST(PopupWindowTest, NewColumnFlagsMakeColumnsAndThePanelFitsTheScreen) {
    TMenuItem root;
    for (int i = 0; i < 30; ++i)
        root.Add("Item " + std::to_string(i), [] {}).NewColumn = i > 0 && i % 12 == 0;
    // Opened at (1000, 700), near the bottom-right corner, yet the panel must still fit on the
    // 1024 x 768 screen.
    TPopupMenuView view(root, 1000, 700, kScreen);
    const TMenuPanel& panel = view.Panels()[0];
    std::vector<int> lefts;
    for (const TRect& r : panel.ItemRects)
        if (lefts.empty() || lefts.back() != r.Left)
            lefts.push_back(r.Left);
    EXPECT_EQ(lefts.size(), 3u);
    EXPECT_EQ(panel.ItemRects[12].Top, panel.ItemRects[0].Top);
    EXPECT_EQ(panel.ItemRects[24].Top, panel.ItemRects[0].Top);
    EXPECT_LE(panel.Bounds.Right, kScreen.Right);
    EXPECT_LE(panel.Bounds.Bottom, kScreen.Bottom);
    // The panel is as tall as its longest column, 12 items, plus one border above and one below.
    EXPECT_EQ(panel.Bounds.Height(),
              12 * TPopupMenuView::kItemHeight + 2 * TPopupMenuView::kBorder);
}

TEST(PopupWindowTest, SubmenuOpensLeftWhenTheRightIsFull) {
    TFixture f;
    // Opened at x = 990, 34 pixels from the screen's right edge, so the submenu must end at or
    // before the parent's left edge.
    TPopupMenuView view(f.Root, 990, 100, kScreen);
    view.PressKey(TKey::Down);
    view.PressKey(TKey::Down);
    view.PressKey(TKey::Right);
    ASSERT_EQ(view.Panels().size(), 2u);
    EXPECT_LE(view.Panels()[1].Bounds.Right, view.Panels()[0].Bounds.Left);
}

TEST(PopupWindowTest, PaintShowsHighlightAndGreysDisabledItems) {
    TFixture f;
    TPopupMenuView view(f.Root, 100, 100, kScreen);
    view.PressKey(TKey::Down);
    const TImage image = view.PaintPanel(0);
    const TRect open = view.Panels()[0].ItemRects[0];
    // A point near the right end of the item, away from the caption text, shows the highlight
    // colour.
    EXPECT_EQ(image.PixelAt(open.Right - 3, open.Top + 2), kDialogPalette.Selection);
    // The disabled caption is drawn (pixels off the menu colour) but never darker than grey;
    // an enabled caption has dark pixels.
    const auto darkest = [&](const TRect& R, bool& Drawn) {
        int low = 255 * 3;
        Drawn = false;
        const TColor menu = image.PixelAt(R.Right - 3, R.Bottom - 2);
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x) {
                const TColor c = image.PixelAt(x, y);
                Drawn = Drawn || !(c == menu);
                low = std::min(low, c.R + c.G + c.B);
            }
        return low;
    };
    bool drawn = false;
    // Disabled Paste (3) has no pixel darker than the grey text level, allowing 1 level of slack
    // per channel.
    EXPECT_GE(darkest(view.Panels()[0].ItemRects[3], drawn), 3 * kDialogPalette.GrayText.R - 3);
    EXPECT_TRUE(drawn);
    // Enabled Quit (4) has a caption pixel darker than an average channel level of 60.
    EXPECT_LT(darkest(view.Panels()[0].ItemRects[4], drawn), 3 * 60);
}

} // namespace
} // namespace brindle
