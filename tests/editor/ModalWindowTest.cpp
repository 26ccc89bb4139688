// The modal-window toolkit without an X server: widgets painted into an image and driven by
// injected pointer and key input.

#include "editor/ModalWindow.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(ModalWindowTest, ButtonsCloseWithTheirResultAndEnterEscapePickDefaultAndCancel) {
    // Pairs one input sequence with the result it must close the window with.
    struct TCase {
        const char* Name;
        std::function<void(TModalWindow&)> Act;
        int Result;
    };
    // Accelerators ignore case, and a caption without an ampersand answers to its first letter:
    // 'n' picks "No" and 'Y' picks "Yes".
    const TCase cases[] = {
        {"click Yes", [](TModalWindow& W) { W.ClickButton("Yes"); }, kResultYes},
        {"click No", [](TModalWindow& W) { W.ClickButton("No"); }, kResultNo},
        {"Enter", [](TModalWindow& W) { W.PressKey(TKey::Enter); }, kResultYes},
        {"Escape", [](TModalWindow& W) { W.PressKey(TKey::Escape); }, kResultNo},
        {"Tab then Enter",
         [](TModalWindow& W) {
             // Tab moves focus from Yes to No, and Enter then answers No instead of the default
             // button's Yes.
             W.PressKey(TKey::Tab);
             W.PressKey(TKey::Enter);
         },
         kResultNo},
        {"Alt+N", [](TModalWindow& W) { W.PressAccelerator('n'); }, kResultNo},
        {"Alt+Y", [](TModalWindow& W) { W.PressAccelerator('Y'); }, kResultYes},
    };
    for (const TCase& c : cases) {
        // Each case gets a new window, because a closed window keeps the result it closed with.
        TModalWindow window("Confirm", 200, 80);
        TButton& yes = window.AddButton({20, 40, 95, 65}, "Yes", kResultYes);
        // Enter answers with the Default button and Escape with the Cancel button.
        yes.Default = true;
        window.AddButton({105, 40, 180, 65}, "No", kResultNo).Cancel = true;
        int closedWith = -1;
        // OnClose receives the same result that ModalResult reports afterwards.
        window.OnClose = [&](int Result) { closedWith = Result; };
        c.Act(window);
        EXPECT_TRUE(window.IsClosed()) << c.Name;
        EXPECT_EQ(window.ModalResult(), c.Result) << c.Name;
        EXPECT_EQ(closedWith, c.Result) << c.Name;
    }
}

TEST(ModalWindowTest, AcceleratorsFollowTheAmpersandOfACaption) {
    TModalWindow window("Details", 200, 80);
    window.AddButton({20, 40, 95, 65}, "Copy", kResultYes);
    window.AddButton({105, 40, 180, 65}, "E&xit", kResultNo);
    // Once a caption has an ampersand, only the letter after it counts, so the 'e' of "E&xit"
    // matches nothing. The false return leaves the window open, and 'X' then matches the lowercase
    // 'x'.
    EXPECT_FALSE(window.PressAccelerator('e')); // not the letter after '&'
    EXPECT_FALSE(window.IsClosed());
    EXPECT_TRUE(window.PressAccelerator('X'));
    EXPECT_EQ(window.ModalResult(), kResultNo);
}

TEST(ModalWindowTest, PressInsideReleaseOutsideDoesNotClick) {
    TModalWindow window("W", 200, 80);
    int clicks = 0;
    // This button is added without a result, so a click only runs OnClick and leaves the window
    // open.
    TButton& button = window.AddButton({10, 10, 80, 35}, "OK");
    button.OnClick = [&] { ++clicks; };
    // A click needs both the press and the release on the button. A release at (150, 60), outside
    // {10, 10, 80, 35}, cancels the click, while (30, 30) is still inside.
    window.PointerDown(20, 20);
    window.PointerUp(150, 60);
    EXPECT_EQ(clicks, 0);
    window.PointerDown(20, 20);
    window.PointerUp(30, 30);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(window.IsClosed()); // no result: the window stays
}

TEST(ModalWindowTest, EscapeWithoutCancelButtonClosesWithTheCloseResult) {
    TModalWindow window("W", 100, 50);
    // With no Cancel button, Escape closes the window with CloseResult.
    window.CloseResult = kResultOK;
    window.PressKey(TKey::Escape);
    EXPECT_EQ(window.ModalResult(), kResultOK);
}

TEST(ModalWindowTest, TextFieldEditsAtTheCursorAndKeepsItsLimit) {
    TModalWindow window("Prompt", 200, 60);
    TTextField& field = window.Add<TTextField>({8, 8, 190, 29});
    field.MaxLength = 6;
    field.SetText("Hall");
    int changes = 0;
    field.OnChange = [&] { ++changes; };
    // Trace: Home then "B" gives "BHall", End and Backspace give "BHal", and "x" gives "BHalx",
    // five of the six allowed bytes.
    window.PressKey(TKey::Home);
    window.PressKey(TKey::Char, "B");
    window.PressKey(TKey::End);
    window.PressKey(TKey::Backspace);
    window.PressKey(TKey::Char, "x");
    EXPECT_EQ(field.Text, "BHalx");
    // Two more bytes would make seven, past the limit of six, so neither byte of "yz" is inserted.
    window.PressKey(TKey::Char, "yz"); // would pass the limit: refused whole
    EXPECT_EQ(field.Text, "BHalx");
    window.PressKey(TKey::Left);
    // Left puts the cursor before "x", and Delete removes the character after the cursor.
    window.PressKey(TKey::Delete);
    EXPECT_EQ(field.Text, "BHal");
    // Four edits changed the text: "B", Backspace, "x" and Delete. The refused "yz" is not
    // counted.
    EXPECT_EQ(changes, 4);
    // Two-byte characters are removed whole.
    field.SetText("a\xc3\xa9");
    window.PressKey(TKey::Backspace);
    EXPECT_EQ(field.Text, "a");
}

TEST(ModalWindowTest, ListBoxSelectsByKeysAndPointerAndScrollsTheSelectionIntoView) {
    TModalWindow window("List", 200, 120);
    TListBox& list = window.Add<TListBox>({8, 8, 190, 112});
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back("Line " + std::to_string(i));
    list.SetLines(lines);
    ASSERT_TRUE(list.ScrollBarShown());
    const int visible = list.VisibleLines();
    ASSERT_LT(visible, 40);
    int activated = -1;
    list.OnActivate = [&] { activated = list.Selected; };

    window.PressKey(TKey::Down); // nothing selected yet: the first line
    EXPECT_EQ(list.Selected, 0);
    window.PressKey(TKey::End);
    EXPECT_EQ(list.Selected, 39);
    EXPECT_EQ(list.TopLine, 40 - visible);
    window.PressKey(TKey::PageUp);
    // PageUp moves the selection up by one page of visible rows.
    EXPECT_EQ(list.Selected, 39 - visible);
    window.PressKey(TKey::Home);
    EXPECT_EQ(list.TopLine, 0);
    // A double click on the third visible line activates it.
    const int y = 8 + 2 + 2 * list.LineHeight() + 2;
    window.PointerDown(40, y);
    window.PointerUp(40, y);
    // The third argument marks this press as the second of a double click, which activates the
    // selected line.
    window.PointerDown(40, y, true);
    window.PointerUp(40, y);
    EXPECT_EQ(list.Selected, 2);
    EXPECT_EQ(activated, 2);
    // The wheel scrolls but never past the ends.
    window.WheelAt(40, 40, 1000);
    EXPECT_EQ(list.TopLine, 40 - visible);
    window.WheelAt(40, 40, -1000);
    EXPECT_EQ(list.TopLine, 0);
    // A press below the last line of a short list selects nothing.
    list.SetLines({"only"});
    list.Selected = -1;
    // y = 100 is below the list's single line, so the selection stays -1.
    window.PointerDown(40, 100);
    EXPECT_EQ(list.Selected, -1);
}

TEST(ModalWindowTest, ScrollBarThumbDragReachesTheEnd) {
    TModalWindow window("Memo", 200, 100);
    TMemo& memo = window.Add<TMemo>({0, 0, 200, 100});
    memo.SetLines(std::vector<std::string>(50, "text"));
    // The centre of the scroll bar column, which lies inside the 2-pixel border at the right edge.
    const int barX = 200 - 2 - TScrollLines::kScrollBarWidth / 2;
    // Press on the thumb at the top of the track and drag to the bottom of the window.
    const int thumbY = 2 + TScrollLines::kScrollBarWidth + 2;
    window.PointerDown(barX, thumbY);
    // Dragging far below the window clamps the top line at its end, 50 - VisibleLines().
    window.PointerMove(barX, 500);
    window.PointerUp(barX, 500);
    EXPECT_EQ(memo.TopLine, 50 - memo.VisibleLines());
    // The down arrow moves one line; at the end it stays.
    window.PointerDown(barX, 95);
    window.PointerUp(barX, 95);
    EXPECT_EQ(memo.TopLine, 50 - memo.VisibleLines());
    window.PointerDown(barX, 5);
    window.PointerUp(barX, 5);
    EXPECT_EQ(memo.TopLine, 50 - memo.VisibleLines() - 1);
}

TEST(ModalWindowTest, CheckBoxTogglesBySpaceAndPointer) {
    TModalWindow window("W", 200, 50);
    TCheckBox& box = window.Add<TCheckBox>({8, 8, 190, 26});
    box.Caption = "Integer";
    window.PointerDown(10, 12);
    window.PointerUp(10, 12);
    EXPECT_TRUE(box.Checked);
    // The space toggles the box back, which shows the checkbox holds the keyboard focus.
    window.PressKey(TKey::Char, " ");
    EXPECT_FALSE(box.Checked);
}

TEST(ModalWindowTest, AZoomedRenderIsThatMuchLargerWithTheSameLook) {
    TModalWindow window("Zoom", 120, 60);
    window.AddButton({20, 20, 100, 44}, "OK", kResultYes);
    // Render takes a zoom in percent, so 200 doubles 120 x 60 to 240 x 120.
    const TImage plain = window.Render(), doubled = window.Render(200);
    ASSERT_EQ(doubled.Width(), 240);
    ASSERT_EQ(doubled.Height(), 120);
    // Away from the text, each pixel is a 2 x 2 block of the zoomed picture.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{21, 21}, std::pair{98, 42}})
        EXPECT_EQ(doubled.PixelAt(2 * x + 1, 2 * y + 1), plain.PixelAt(x, y)) << x << "," << y;
}

TEST(ModalWindowTest, RenderShowsWidgetsOnTheWindowColour) {
    TModalWindow window("W", 120, 60);
    window.Add<TTextField>({10, 10, 110, 30});
    const TImage image = window.Render();
    ASSERT_EQ(image.Width(), 120);
    ASSERT_EQ(image.Height(), 60);
    // (2, 2) lies outside the field, (60, 20) inside it and (60, 45) below it.
    EXPECT_EQ(image.PixelAt(2, 2), kDialogPalette.Face);
    EXPECT_EQ(image.PixelAt(60, 20), kDialogPalette.Field); // the field's inside
    EXPECT_EQ(image.PixelAt(60, 45), kDialogPalette.Face);
}

TEST(ModalWindowTest, WrapTextBreaksAtBlanksAndKeepsLineBreaks) {
    const TFont font = DialogFont();
    // A 60-pixel line holds only a few of these words, so the first paragraph breaks into several
    // lines, and the "\n" puts "last" on a line of its own.
    const auto lines = WrapText("one two three four five six seven\nlast", font, 60);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "last");
    std::string joined;
    // Rejoining every line but the last with single blanks gives back the first paragraph, so each
    // break drops exactly the one blank it replaced.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        joined += (joined.empty() ? "" : " ") + lines[i];
    EXPECT_EQ(joined, "one two three four five six seven");
    // A word wider than the line stays whole on its own line.
    EXPECT_EQ(WrapText("Supercalifragilistic", font, 10).size(), 1u);
}

} // namespace
} // namespace brindle
