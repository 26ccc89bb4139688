/*
 * Implements a small widget toolkit painted in software onto a TSurface: labels, panels, buttons,
 * check boxes, text fields, scrolling lists, memos and paint boxes. Each widget draws in a tool or
 * a dialog look, chosen by its owning window's palette. TModalWindow owns the widgets in its List
 * and routes pointer, wheel and key events to the overlay, the pressed widget, the focused widget
 * or the widget under the pointer. It renders everything into a TImage and hands that to a
 * TWindowShell, which runs the event loop. Widgets request repaints through Invalidate, which sets
 * the owner's PaintPending, and Present redraws only while that flag is set.
 */
#include "editor/ModalWindow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace brindle {

namespace {

// The gap between a dialog-look field's frame and its text, used both for painting and for
// TextLeft.
constexpr int kTextPadding = 3;

// A sunken frame: dark top and left, light bottom and right.
void SunkenFrame(const TPalette& P, TSurface& Surface, const TRect& R) {
    Surface.BevelRing(R, P.Shadow, P.Light);
    // The inner ring, one pixel in, deepens the top and left edges with DarkShadow, giving a
    // two-pixel bevel.
    Surface.BevelRing(R.Inflated(-1), P.DarkShadow, P.Face);
}

void RaisedFrame(const TPalette& P, TSurface& Surface, const TRect& R, bool Down) {
    // A pressed frame is flat, two plain rings, rather than the raised bevel reversed.
    if (Down) {
        Surface.FrameRect(R, P.DarkShadow);
        Surface.FrameRect(R.Inflated(-1), P.Shadow);
        return;
    }
    Surface.BevelRing(R, P.Light, P.DarkShadow);
    Surface.BevelRing(R.Inflated(-1), P.Face, P.Shadow);
}

void DrawTextIn(TSurface& Surface, const TFont& Font, TColor Color, int X, int Y,
                std::string_view Text) {
    // Works on a copy, so the caller's font keeps its colour, and the colour is set on both the
    // font and the surface.
    TFont font = Font;
    font.Color = Color;
    Surface.SelectFont(font);
    Surface.SetTextColor(Color);
    Surface.DrawText(X, Y, Text);
}

void FocusMark(const TPalette& P, TSurface& Surface, const TRect& R) {
    // Lights every other pixel along each edge for a dotted outline. With Left 0 and Right 10,
    // pixels go at x = 0, 2, 4, 6 and 8 on the top and bottom rows.
    for (int x = R.Left; x < R.Right; x += 2) {
        Surface.FillRect({x, R.Top, x + 1, R.Top + 1}, P.Text);
        Surface.FillRect({x, R.Bottom - 1, x + 1, R.Bottom}, P.Text);
    }
    for (int y = R.Top; y < R.Bottom; y += 2) {
        Surface.FillRect({R.Left, y, R.Left + 1, y + 1}, P.Text);
        Surface.FillRect({R.Right - 1, y, R.Right, y + 1}, P.Text);
    }
}

// Previous and next UTF-8 character boundaries.
std::size_t PreviousChar(const std::string& Text, std::size_t Pos) {
    if (Pos == 0)
        return 0;
    --Pos;
    // Continuation bytes have the top bits 10. Stepping back over them lands on the lead byte: for
    // "aé" (bytes 61 C3 A9), Pos 3 goes to 2, a continuation byte, then to 1, which is returned.
    while (Pos > 0 && (static_cast<unsigned char>(Text[Pos]) & 0xC0) == 0x80)
        --Pos;
    return Pos;
}

std::size_t NextChar(const std::string& Text, std::size_t Pos) {
    // At or past the end it returns the size, so moving right at the end keeps the cursor in
    // place.
    if (Pos >= Text.size())
        return Text.size();
    ++Pos;
    while (Pos < Text.size() && (static_cast<unsigned char>(Text[Pos]) & 0xC0) == 0x80)
        ++Pos;
    return Pos;
}

} // namespace

// Measured on a scratch surface: text size depends only on the font. One per thread, since a
// host thread may show a message while the user-interface thread paints.
static void Measure(const TFont& Font, std::string_view Text, int& Width, int& Height) {
    // Measuring needs a surface but no pixels, so a 1x1 image is kept per thread and reused by
    // every call on that thread.
    thread_local TImage scratch(1, 1);
    TSurface surface(scratch);
    surface.SelectFont(Font);
    surface.MeasureText(Text, Width, Height);
}

int TextWidth(const TFont& Font, std::string_view Text) {
    int width = 0, height = 0;
    Measure(Font, Text, width, height);
    return width;
}

int TextHeight(const TFont& Font) {
    int width = 0, height = 0;
    // "Ag" reaches both ascender and descender, so the height of a line does not depend on the
    // text drawn in it.
    Measure(Font, "Ag", width, height);
    return height;
}

TFont DialogFont(bool Bold) {
    TFont font;
    font.Name = "Arial";
    font.Size = 8;
    font.Style = Bold ? kFontBold : 0;
    // The colour is only a default, since DrawTextIn replaces it with the colour passed in.
    font.Color = kDialogPalette.Text;
    return font;
}

void DrawClippedText(TSurface& Surface, const TFont& Font, TColor Color, int X, int Y, int Width,
                     std::string_view Text) {
    // Text that already fits is drawn whole.
    if (TextWidth(Font, Text) <= Width) {
        DrawTextIn(Surface, Font, Color, X, Y, Text);
        return;
    }
    std::string cut(Text);
    // Drops one byte at a time and measures again until the text plus "..." fits. When even "..."
    // is too wide, only "..." is drawn.
    while (!cut.empty() && TextWidth(Font, cut + "...") > Width)
        cut.pop_back();
    DrawTextIn(Surface, Font, Color, X, Y, cut + "...");
}

int CentredTextTop(const TFont& Font, int Top, int Height) {
    // Integer halving: Top 10, Height 26 and a 14-pixel font give 10 + 6 = 16.
    return Top + (Height - TextHeight(Font)) / 2;
}

void PaintFocusFrame(const TPalette& Palette, TSurface& Surface, const TRect& Bounds) {
    // Drawn two pixels outside the bounds, so it stays clear of the widget's own bevel.
    Surface.FrameRect(Bounds.Inflated(2), Palette.Selection);
}

int ListKeyTarget(TKey Key, int Current, int Count, int Page) {
    // -1 means an empty list or a key this does not handle, which lets the caller try the key
    // elsewhere.
    if (Count <= 0)
        return -1;
    // Where each key moves from: the current item (by Step pages of Page, or by Step items), the
    // first or the last.
    enum class TFrom { Here, First, Last };
    struct TMove {
        TKey Key;
        TFrom From;
        int Step;
        bool Pages;
    };
    static constexpr TMove kMoves[] = {
        {TKey::Up, TFrom::Here, -1, false},    {TKey::Down, TFrom::Here, 1, false},
        {TKey::PageUp, TFrom::Here, -1, true}, {TKey::PageDown, TFrom::Here, 1, true},
        {TKey::Home, TFrom::First, 0, false},  {TKey::End, TFrom::Last, 0, false},
    };
    for (const TMove& move : kMoves) {
        if (move.Key != Key)
            continue;
        const int from = move.From == TFrom::Here    ? Current
                         : move.From == TFrom::First ? 0
                                                     : Count - 1;
        // Page is taken as at least 1, and the result is clamped into range. With Count 20 and
        // Page 8, PageDown from 5 gives 13, from 18 gives 19, and Up from -1 (nothing selected)
        // gives 0.
        return std::clamp(from + move.Step * (move.Pages ? std::max(Page, 1) : 1), 0, Count - 1);
    }
    return -1;
}

// Returns the top row that shows Row after the smallest scroll: Row 12 with Top 0 and Visible 10
// gives 3, and Row 2 with Top 5 gives 2.
int TopRowShowing(int Row, int Top, int Visible) {
    if (Row < Top)
        return Row;
    if (Row >= Top + Visible)
        return Row - Visible + 1;
    return Top;
}

std::vector<std::string> WrapText(const std::string& Text, const TFont& Font, int Width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= runs one more pass after a trailing newline, so "a\n" gives "a" and an empty line,
    // and empty text gives one empty line.
    while (start <= Text.size()) {
        std::size_t end = Text.find('\n', start);
        if (end == std::string::npos)
            end = Text.size();
        const std::string paragraph = Text.substr(start, end - start);
        std::string line;
        std::size_t pos = 0;
        while (pos < paragraph.size()) {
            std::size_t wordEnd = paragraph.find(' ', pos);
            if (wordEnd == std::string::npos)
                wordEnd = paragraph.size();
            const std::string word = paragraph.substr(pos, wordEnd - pos);
            const std::string candidate = line.empty() ? word : line + " " + word;
            // Breaks only at spaces. A word wider than Width on its own is kept whole on its own
            // line, because an empty line always takes the word.
            if (!line.empty() && TextWidth(Font, candidate) > Width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            // Skips the space; at the end of the paragraph, pos becomes size + 1 and the loop
            // stops.
            pos = wordEnd + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// ---- TWidget ----

const TPalette& TWidget::Colors() const {
    // A widget not yet added to a window uses the dialog palette.
    return Owner ? Owner->Colors : kDialogPalette;
}

void TWidget::Invalidate() {
    if (Owner)
        Owner->RequestPaint();
}

void TLabel::Paint(TSurface& Surface, bool) {
    const TPalette& P = Colors();
    const TColor color = Enabled ? P.Text : P.GrayText;
    if (!WordWrap) {
        DrawTextIn(Surface, Font, color, Bounds.Left, Bounds.Top, Text);
        return;
    }
    // A LineHeight of zero or less means the font's own height.
    const int height = LineHeight > 0 ? LineHeight : TextHeight(Font);
    int y = Bounds.Top;
    Surface.PushClip(Bounds);
    for (const std::string& line : WrapText(Text, Font, Bounds.Width())) {
        // Stops before a line that would cross the bottom, so no half line is drawn.
        if (y + height > Bounds.Bottom)
            break;
        DrawTextIn(Surface, Font, color, Bounds.Left, y, line);
        y += height;
    }
    Surface.PopClip();
}

void TPanel::Paint(TSurface& Surface, bool) {
    const TPalette& P = Colors();
    Surface.FillRect(Bounds, P.Panel);
    Surface.BevelRing(Bounds, P.PanelEdge, P.Shadow);
    if (!Caption.empty())
        DrawTextIn(Surface, DialogFont(true), P.Text, Bounds.Left + 6, Bounds.Top + 3, Caption);
}

// ---- TButton ----

void TButton::Paint(TSurface& Surface, bool Focused) {
    if (Colors().Look == TWidgetLook::Tool)
        PaintToolLook(Surface, Focused);
    else
        PaintDialogLook(Surface, Focused);
}

void TButton::PaintToolLook(TSurface& Surface, bool Focused) {
    const TPalette& P = Colors();
    // Shaded from light at the top; a pressed button darker and shaded the other way.
    const double shade = Down ? 0.004 : -0.012 * 16.0 / std::max(Bounds.Height(), 1);
    Surface.FillVerticalGradient(Bounds, P.Button, Down ? 0.8 : 1.0, shade);
    Surface.BevelRing(Bounds, Down ? P.Shadow : P.Light, Down ? P.Light : P.Shadow);
    const int width = TextWidth(Font, Caption);
    DrawTextIn(Surface, Font, Enabled ? P.FieldText : P.GrayText,
               Bounds.Left + (Bounds.Width() - width) / 2,
               CentredTextTop(Font, Bounds.Top, Bounds.Height()), Caption);
    if (Focused)
        PaintFocusFrame(P, Surface, Bounds);
}

void TButton::PaintDialogLook(TSurface& Surface, bool Focused) {
    const TPalette& P = Colors();
    Surface.FillRect(Bounds, P.Face);
    TRect frame = Bounds;
    // A default or focused button gets an extra dark outline, and the bevel moves one pixel in to
    // make room.
    if (Default || Focused) {
        Surface.FrameRect(frame, P.Text);
        frame = frame.Inflated(-1);
    }
    RaisedFrame(P, Surface, frame, Down);
    const int width = TextWidth(Font, Caption);
    const int height = TextHeight(Font);
    // A pressed caption moves one pixel right and down.
    const int shift = Down ? 1 : 0;
    DrawTextIn(Surface, Font, Enabled ? Font.Color : P.GrayText,
               Bounds.Left + (Bounds.Width() - width) / 2 + shift,
               Bounds.Top + (Bounds.Height() - height) / 2 + shift, Caption);
    if (Focused)
        FocusMark(P, Surface, Bounds.Inflated(-4));
}

void TButton::MouseDown(int, int, bool) {
    Down = true;
    Invalidate();
}

void TButton::MouseUp(int X, int Y) {
    // Containment is tested at release, so dragging off the button and letting go clears Down
    // without clicking.
    const bool inside = Bounds.Contains(X, Y);
    Down = false;
    Invalidate();
    if (inside)
        Click();
}

bool TButton::Key(TKey Pressed, const std::string& Text) {
    if (Pressed == TKey::Enter || (Pressed == TKey::Char && Text == " ")) {
        Click();
        return true;
    }
    return false;
}

void TButton::Click() {
    // A disabled button does nothing. OnClick runs before Close, and because Close acts only once,
    // a handler that closes the window itself decides the result.
    if (!Enabled)
        return;
    if (OnClick)
        OnClick();
    if (Result != kResultNone && Owner)
        Owner->Close(Result);
}

// ---- TCheckBox ----

void TCheckBox::Paint(TSurface& Surface, bool Focused) {
    if (Colors().Look == TWidgetLook::Dialog) {
        PaintDialogLook(Surface, Focused);
        return;
    }
    PaintToolLook(Surface);
    if (Focused)
        PaintFocusFrame(Colors(), Surface, Bounds);
}

void TCheckBox::PaintToolLook(TSurface& Surface) {
    const TPalette& P = Colors();
    const int x = Bounds.Left, y = Bounds.Top;
    // The tool-look box is 13 pixels square, one pixel below the top, with the caption 18 pixels
    // to the right.
    const TRect square{x, y + 1, x + 13, y + 14};
    Surface.FillRect(square, P.Field);
    Surface.BevelRing(square, P.Shadow, P.Light);
    if (Checked) {
        Surface.Line(x + 3, y + 7, x + 6, y + 10, P.FieldText, 2);
        Surface.Line(x + 6, y + 10, x + 11, y + 4, P.FieldText, 2);
    }
    DrawTextIn(Surface, DialogFont(), Enabled ? P.Text : P.GrayText, x + 18, y, Caption);
}

void TCheckBox::PaintDialogLook(TSurface& Surface, bool Focused) {
    const TPalette& P = Colors();
    const int box = 13;
    // The dialog-look box and the caption are each centred vertically in Bounds.
    const int top = Bounds.Top + (Bounds.Height() - box) / 2;
    const TRect square{Bounds.Left, top, Bounds.Left + box, top + box};
    Surface.FillRect(square, Enabled ? P.Field : P.Face);
    SunkenFrame(P, Surface, square);
    if (Checked) {
        Surface.Line(square.Left + 3, square.Top + 6, square.Left + 5, square.Top + 8, P.Text, 2);
        Surface.Line(square.Left + 5, square.Top + 8, square.Left + 10, square.Top + 3, P.Text, 2);
    }
    const TFont font = DialogFont();
    const int height = TextHeight(font);
    const int x = square.Right + 5;
    const int y = Bounds.Top + (Bounds.Height() - height) / 2;
    DrawTextIn(Surface, font, Enabled ? P.Text : P.GrayText, x, y, Caption);
    if (Focused)
        FocusMark(P, Surface, {x - 2, y - 1, x + TextWidth(font, Caption) + 2, y + height + 1});
}

void TCheckBox::MouseDown(int, int, bool) {
    // Toggles on press rather than on release, unlike TButton.
    Toggle();
}

bool TCheckBox::Key(TKey Pressed, const std::string& Text) {
    if (Pressed == TKey::Char && Text == " ") {
        Toggle();
        return true;
    }
    return false;
}

void TCheckBox::Toggle() {
    if (!Enabled)
        return;
    Checked = !Checked;
    Invalidate();
    if (OnChange)
        OnChange();
}

// ---- TTextField ----

void TTextField::SetText(std::string NewText) {
    Text = std::move(NewText);
    // Cut to MaxLength bytes, with the cursor at the end.
    if (Text.size() > MaxLength)
        Text.resize(MaxLength);
    Cursor = Text.size();
    Invalidate();
}

int TTextField::TextLeft() const {
    // Tool look indents 4 pixels; dialog look indents 2 for the frame plus kTextPadding, 5 in all.
    // MouseDown maps clicks through this same value.
    return Bounds.Left + (Colors().Look == TWidgetLook::Tool ? 4 : 2 + kTextPadding);
}

void TTextField::Paint(TSurface& Surface, bool Focused) {
    if (Colors().Look == TWidgetLook::Tool)
        PaintToolLook(Surface, Focused);
    else
        PaintDialogLook(Surface, Focused);
}

void TTextField::PaintToolLook(TSurface& Surface, bool Focused) {
    const TPalette& P = Colors();
    Surface.FillRect(Bounds, Enabled ? P.EditField : P.Face);
    Surface.BevelRing(Bounds, P.Shadow, P.Light);
    const TFont font = DialogFont();
    DrawTextIn(Surface, font, Enabled ? P.FieldText : P.GrayText, TextLeft(),
               CentredTextTop(font, Bounds.Top, Bounds.Height()), Text);
    if (Focused) {
        // The cursor's x is the width of the text before it, plus one pixel.
        const int x = TextLeft() + 1 + TextWidth(font, std::string_view(Text).substr(0, Cursor));
        Surface.Line(x, Bounds.Top + 3, x, Bounds.Bottom - 3, P.FieldText);
    }
}

void TTextField::PaintDialogLook(TSurface& Surface, bool Focused) {
    const TPalette& P = Colors();
    Surface.FillRect(Bounds, Enabled ? P.Field : P.Face);
    SunkenFrame(P, Surface, Bounds);
    const TFont font = DialogFont();
    const TRect inner = Bounds.Inflated(-2);
    const int height = TextHeight(font);
    const int y = Bounds.Top + (Bounds.Height() - height) / 2;
    // Scrolls left so the cursor stays visible.
    const int cursorX = TextWidth(font, std::string_view(Text).substr(0, Cursor));
    const int room = inner.Width() - 2 * kTextPadding;
    // When the cursor passes the room, the text shifts left by the excess: room 100 and cursorX
    // 130 shift it 30 pixels, putting the cursor at the right edge.
    const int offset = std::max(0, cursorX - room);
    Surface.PushClip(inner);
    DrawTextIn(Surface, font, Enabled ? P.Text : P.GrayText, inner.Left + kTextPadding - offset, y,
               Text);
    if (Focused) {
        const int x = inner.Left + kTextPadding - offset + cursorX;
        Surface.FillRect({x, y, x + 1, y + height}, P.Text);
    }
    Surface.PopClip();
}

void TTextField::MouseDown(int X, int, bool) {
    // The cursor goes to the character boundary nearest the pointer.
    const TFont font = DialogFont();
    const int target = X - TextLeft();
    std::size_t best = 0;
    int bestDistance = 1 << 30;
    // Tries every character boundary from 0 through the end and keeps the nearest. Because the
    // test is strict, a tie keeps the earlier boundary.
    for (std::size_t pos = 0;; pos = NextChar(Text, pos)) {
        const int distance =
            std::abs(TextWidth(font, std::string_view(Text).substr(0, pos)) - target);
        if (distance < bestDistance)
            best = pos, bestDistance = distance;
        if (pos >= Text.size())
            break;
    }
    Cursor = best;
    Invalidate();
}

bool TTextField::Key(TKey Pressed, const std::string& Typed) {
    const std::size_t before = Text.size();
    switch (Pressed) {
    case TKey::Char:
        // A non-empty Allowed rejects input holding any byte outside it, and false lets the window
        // try the key elsewhere.
        if (!Allowed.empty() && Typed.find_first_not_of(Allowed) != std::string::npos)
            return false;
        // Input that would pass MaxLength is swallowed whole: nothing is inserted, but the key
        // counts as handled.
        if (Text.size() + Typed.size() > MaxLength)
            return true;
        Text.insert(Cursor, Typed);
        Cursor += Typed.size();
        break;
    case TKey::Backspace:
        if (Cursor > 0) {
            const std::size_t start = PreviousChar(Text, Cursor);
            Text.erase(start, Cursor - start);
            Cursor = start;
        }
        break;
    case TKey::Delete:
        if (Cursor < Text.size())
            Text.erase(Cursor, NextChar(Text, Cursor) - Cursor);
        break;
    case TKey::Left:
        Cursor = PreviousChar(Text, Cursor);
        break;
    case TKey::Right:
        Cursor = NextChar(Text, Cursor);
        break;
    case TKey::Home:
        Cursor = 0;
        break;
    case TKey::End:
        Cursor = Text.size();
        break;
    case TKey::Enter:
        // Enter with no OnEnter is left for the window, which can then click the default button.
        if (!OnEnter)
            return false;
        OnEnter();
        break;
    default:
        return false;
    }
    Invalidate();
    // Fires only when the length changed, so cursor moves and Enter do not call OnChange.
    if (Text.size() != before && OnChange)
        OnChange();
    return true;
}

// ---- TScrollLines ----

void TScrollLines::SetLines(std::vector<std::string> NewLines) {
    Lines = std::move(NewLines);
    // Re-clamps the current top against the new line count: 50 lines scrolled to 40, then replaced
    // by 10 lines with 8 visible, leave the top at 2.
    ScrollTo(TopLine);
    Invalidate();
}

int TScrollLines::LineHeight() const {
    return TextHeight(DialogFont()) + 1;
}

int TScrollLines::VisibleLines() const {
    // Takes 4 pixels off for the frame, two on each side, and always reports at least one line.
    return std::max(1, (Bounds.Height() - 4) / LineHeight());
}

void TScrollLines::ScrollTo(int Line) {
    // The last top puts the final line at the bottom, and it is 0 when every line fits.
    const int last = std::max(0, int(Lines.size()) - VisibleLines());
    const int top = std::clamp(Line, 0, last);
    if (top != TopLine) {
        TopLine = top;
        Invalidate();
    }
}

void TScrollLines::Wheel(int, int, int Count) {
    ScrollTo(TopLine + Count);
}

TRect TScrollLines::TextArea() const {
    TRect area = Bounds.Inflated(-2);
    if (ScrollBarShown())
        area.Right -= kScrollBarWidth;
    return area;
}

TRect TScrollLines::BarArea() const {
    const TRect inner = Bounds.Inflated(-2);
    return {inner.Right - kScrollBarWidth, inner.Top, inner.Right, inner.Bottom};
}

TRect TScrollLines::ThumbRect() const {
    const TRect bar = BarArea();
    const int track = bar.Height() - 2 * kScrollBarWidth;
    const int total = std::max(1, int(Lines.size()));
    const int visible = VisibleLines();
    // The thumb length is proportional to the visible share, with a minimum of 8. Track 100 with
    // 10 of 40 lines visible gives 25; with last 30 and TopLine 15, the top sits 75 * 15 / 30 = 37
    // pixels into the track.
    const int length = std::max(8, track * visible / total);
    // At least 1, so nothing divides by zero when every line fits.
    const int last = std::max(1, total - visible);
    const int top = bar.Top + kScrollBarWidth + (track - length) * TopLine / last;
    return {bar.Left, top, bar.Right, top + length};
}

void TScrollLines::PaintFrameAndBar(TSurface& Surface) {
    const TPalette& P = Colors();
    Surface.FillRect(Bounds, Enabled ? Color : P.Face);
    SunkenFrame(P, Surface, Bounds);
    if (!ScrollBarShown())
        return;
    const TRect bar = BarArea();
    Surface.FillRect(bar, P.ScrollTrack);
    const TRect up{bar.Left, bar.Top, bar.Right, bar.Top + kScrollBarWidth};
    const TRect down{bar.Left, bar.Bottom - kScrollBarWidth, bar.Right, bar.Bottom};
    for (const TRect& arrow : {up, down}) {
        Surface.FillRect(arrow, P.Face);
        RaisedFrame(P, Surface, arrow, false);
    }
    // Arrow heads: small triangles of lines.
    const int cx = bar.Left + kScrollBarWidth / 2;
    for (int i = 0; i < 4; ++i) {
        // Row i is 2i + 1 pixels wide, so the up arrow widens downward and the down arrow widens
        // upward.
        Surface.FillRect({cx - i, up.Top + 6 + i, cx + i + 1, up.Top + 7 + i}, P.Text);
        Surface.FillRect({cx - i, down.Bottom - 7 - i, cx + i + 1, down.Bottom - 6 - i}, P.Text);
    }
    const TRect thumb = ThumbRect();
    Surface.FillRect(thumb, P.Face);
    RaisedFrame(P, Surface, thumb, false);
}

void TScrollLines::MouseDown(int X, int Y, bool Double) {
    if (ScrollBarShown() && BarArea().Contains(X, Y)) {
        const TRect bar = BarArea();
        const TRect thumb = ThumbRect();
        // The arrows step one line, the thumb starts a drag, and the track above or below it pages
        // by the visible line count.
        if (Y < bar.Top + kScrollBarWidth)
            ScrollTo(TopLine - 1);
        else if (Y >= bar.Bottom - kScrollBarWidth)
            ScrollTo(TopLine + 1);
        else if (thumb.Contains(X, Y))
            DragOffset = Y - thumb.Top;
        else
            ScrollTo(TopLine + (Y < thumb.Top ? -VisibleLines() : VisibleLines()));
        return;
    }
    const TRect area = TextArea();
    if (area.Contains(X, Y))
        LinePressed(TopLine + (Y - area.Top) / LineHeight(), Double);
}

void TScrollLines::MouseDrag(int, int Y) {
    // A negative DragOffset means no thumb drag is under way.
    if (DragOffset < 0)
        return;
    const TRect bar = BarArea();
    const int track = bar.Height() - 2 * kScrollBarWidth;
    const int length = ThumbRect().Height();
    const int last = std::max(0, int(Lines.size()) - VisibleLines());
    const int travel = std::max(1, track - length);
    const int position = Y - DragOffset - (bar.Top + kScrollBarWidth);
    // The inverse of ThumbRect: with travel 75 and last 30, a position of 37 gives lround(14.8) =
    // 15.
    ScrollTo(int(std::lround(double(position) * last / travel)));
}

void TScrollLines::MouseUp(int, int) {
    // Ends any thumb drag.
    DragOffset = -1;
}

// ---- TListBox ----

void TListBox::Select(int Index) {
    // Clamps into range, and an empty list gives -1. Reselecting the same index neither repaints
    // nor calls OnSelect.
    const int selected = Lines.empty() ? -1 : std::clamp(Index, 0, int(Lines.size()) - 1);
    if (selected == Selected)
        return;
    Selected = selected;
    // Scrolls only as far as needed to bring the selection into view.
    if (Selected >= 0) {
        if (Selected < TopLine)
            ScrollTo(Selected);
        else if (Selected >= TopLine + VisibleLines())
            ScrollTo(Selected - VisibleLines() + 1);
    }
    Invalidate();
    if (OnSelect)
        OnSelect();
}

void TListBox::Paint(TSurface& Surface, bool Focused) {
    const TPalette& P = Colors();
    PaintFrameAndBar(Surface);
    const TRect area = TextArea();
    const TFont font = DialogFont();
    const int height = LineHeight();
    Surface.PushClip(area);
    for (int i = TopLine; i < int(Lines.size()); ++i) {
        // Rows start at the text area's top and stop at its bottom.
        const int y = area.Top + (i - TopLine) * height;
        if (y >= area.Bottom)
            break;
        TColor text = Enabled ? P.Text : P.GrayText;
        if (i == Selected) {
            Surface.FillRect({area.Left, y, area.Right, y + height}, P.Selection);
            text = P.SelectionText;
            if (Focused)
                FocusMark(P, Surface, {area.Left, y, area.Right, y + height});
        }
        DrawTextIn(Surface, font, text, area.Left + 2, y, Lines[std::size_t(i)]);
    }
    Surface.PopClip();
}

bool TListBox::Key(TKey Pressed, const std::string&) {
    if (const int target = ListKeyTarget(Pressed, Selected, int(Lines.size()), VisibleLines());
        target >= 0) {
        Select(target);
        return true;
    }
    // Enter activates only when something is selected.
    if (Pressed == TKey::Enter && Selected >= 0 && OnActivate) {
        OnActivate();
        return true;
    }
    return false;
}

void TListBox::LinePressed(int Line, bool Double) {
    // A click below the last line leaves the selection as it was.
    if (Line >= int(Lines.size()))
        return;
    Select(Line);
    if (Double && OnActivate)
        OnActivate();
}

// ---- TMemo ----

void TMemo::SetLines(std::vector<std::string> NewLines) {
    // Text keeps the entries as given, while Lines holds the wrapped display lines.
    Text = std::move(NewLines);
    if (!WordWrap) {
        TScrollLines::SetLines(Text);
        return;
    }
    // Wrapped to the room left beside a scroll bar, so the bar never changes the wrapping.
    const int width = Bounds.Width() - 4 - kScrollBarWidth - 4;
    std::vector<std::string> shown;
    for (const std::string& line : Text)
        for (std::string& part : WrapText(line, DialogFont(), width))
            shown.push_back(std::move(part));
    TScrollLines::SetLines(std::move(shown));
}

void TMemo::Paint(TSurface& Surface, bool) {
    const TPalette& P = Colors();
    PaintFrameAndBar(Surface);
    const TRect area = TextArea();
    const TFont font = DialogFont();
    const int height = LineHeight();
    Surface.PushClip(area);
    for (int i = TopLine; i < int(Lines.size()); ++i) {
        // Memo text sits one pixel lower than list-box text.
        const int y = area.Top + 1 + (i - TopLine) * height;
        if (y >= area.Bottom)
            break;
        DrawTextIn(Surface, font, P.Text, area.Left + 2, y, Lines[std::size_t(i)]);
    }
    Surface.PopClip();
}

bool TMemo::Key(TKey Pressed, const std::string&) {
    // A memo has no selection, so keys only scroll it; other keys go back to the window.
    switch (Pressed) {
    case TKey::Up:
        ScrollTo(TopLine - 1);
        return true;
    case TKey::Down:
        ScrollTo(TopLine + 1);
        return true;
    case TKey::PageUp:
        ScrollTo(TopLine - VisibleLines());
        return true;
    case TKey::PageDown:
        ScrollTo(TopLine + VisibleLines());
        return true;
    default:
        return false;
    }
}

// ---- TPaintBox ----

void TPaintBox::Paint(TSurface& Surface, bool) {
    if (OnPaint) {
        // Limits the callback's drawing to the box.
        Surface.PushClip(Bounds);
        OnPaint(Surface, Bounds);
        Surface.PopClip();
    }
}

void TPaintBox::MouseDown(int X, int Y, bool Double) {
    if (OnMouseDown)
        OnMouseDown(X, Y, Double);
}

void TPaintBox::MouseDrag(int X, int Y) {
    if (OnMouseDrag)
        OnMouseDrag(X, Y);
}

void TPaintBox::MouseUp(int X, int Y) {
    if (OnMouseUp)
        OnMouseUp(X, Y);
}

// ---- TModalWindow ----

TModalWindow::TModalWindow(std::string Caption, int ClientWidth, int ClientHeight)
    : Title(std::move(Caption)), Width(ClientWidth), Height(ClientHeight) {}

TModalWindow::~TModalWindow() = default;

std::function<void()>& TModalWindow::ModalIdle() {
    // This, OwnerWindow and OwnerZoom are per-thread settings shared by every window shown on that
    // thread. Open reads the owner and zoom, and ShowModal calls the idle hook on each pass of its
    // loop.
    thread_local std::function<void()> idle;
    return idle;
}

unsigned long& TModalWindow::OwnerWindow() {
    thread_local unsigned long owner = 0;
    return owner;
}

int& TModalWindow::OwnerZoom() {
    thread_local int zoom = 100;
    return zoom;
}

void TModalWindow::AddWidget(std::unique_ptr<TWidget> Widget) {
    Widget->Owner = this;
    // The first focusable widget added gets the focus.
    if (!Focused && Widget->TakesFocus())
        Focused = Widget.get();
    List.push_back(std::move(Widget));
    PaintPending = true;
}

TLabel& TModalWindow::AddLabel(const TRect& Bounds, std::string Text, bool Bold) {
    TLabel& label = Add<TLabel>(Bounds);
    label.Text = std::move(Text);
    label.Font = DialogFont(Bold);
    return label;
}

TButton& TModalWindow::AddButton(const TRect& Bounds, std::string Caption, int ButtonResult) {
    TButton& button = Add<TButton>(Bounds);
    button.Caption = std::move(Caption);
    button.Result = ButtonResult;
    return button;
}

void TModalWindow::SetFocus(TWidget* Widget) {
    // Refuses widgets that cannot take focus or are disabled or hidden, while null clears the
    // focus.
    if (Widget && (!Widget->TakesFocus() || !Widget->Enabled || !Widget->Visible))
        return;
    if (Widget != Focused) {
        Focused = Widget;
        PaintPending = true;
    }
}

void TModalWindow::ShowOverlay(TWidget& Widget) {
    Widget.Owner = this;
    // The overlay is not put in List, so whoever shows it keeps it alive until CloseOverlay.
    Over = &Widget;
    PaintPending = true;
}

void TModalWindow::CloseOverlay() {
    Over = nullptr;
    PaintPending = true;
}

void TModalWindow::Close(int CloseWith) {
    // Closing happens once: the first result wins and OnClose runs only that time.
    if (Closed)
        return;
    Closed = true;
    Result = CloseWith;
    if (OnClose)
        OnClose(CloseWith);
}

TImage TModalWindow::Render(int ZoomPercent) {
    UpdateWidgets();
    TImage image(Zoomed(Width, ZoomPercent), Zoomed(Height, ZoomPercent));
    // The image is sized for the zoom while the surface is given the zoom, so widgets paint in
    // unzoomed client coordinates.
    TSurface surface(image, ZoomPercent);
    if (FaceShade != 0.0)
        surface.FillVerticalGradient({0, 0, Width, Height}, Colors.Face, 1.0, FaceShade);
    else
        surface.FillRect({0, 0, Width, Height}, Colors.Face);
    // With HideFocusUntilKey set, focus marks stay hidden until the first key.
    const bool marks = !HideFocusUntilKey || KeyUsed;
    for (const auto& widget : List)
        if (widget->Visible)
            widget->Paint(surface, marks && widget.get() == Focused);
    // The overlay paints last, on top of everything.
    if (Over)
        Over->Paint(surface, false);
    PaintPending = false;
    return image;
}

TWidget* TModalWindow::WidgetAt(int X, int Y) const {
    // Searches from the last added widget, which paints on top. Hidden and disabled widgets never
    // receive the pointer.
    for (auto it = List.rbegin(); it != List.rend(); ++it)
        if ((*it)->Visible && (*it)->Enabled && (*it)->Bounds.Contains(X, Y))
            return it->get();
    return nullptr;
}

void TModalWindow::PointerDown(int X, int Y, bool Double) {
    UpdateWidgets();
    PaintPending = true;
    // An open overlay takes every press, wherever it lands.
    if (Over) {
        Pressed = Over;
        Over->MouseDown(X, Y, Double);
        return;
    }
    Pressed = WidgetAt(X, Y);
    if (!Pressed)
        return;
    // The focus moves before MouseDown, so the widget already has focus while it handles the
    // press.
    SetFocus(Pressed);
    Pressed->MouseDown(X, Y, Double);
}

void TModalWindow::PointerMove(int X, int Y) {
    if (!Pressed)
        return;
    PaintPending = true;
    Pressed->MouseDrag(X, Y);
}

void TModalWindow::PointerUp(int X, int Y) {
    // The widget that took the press gets the release even outside its bounds; TButton uses this
    // to cancel.
    TWidget* widget = Pressed;
    Pressed = nullptr;
    if (widget)
        widget->MouseUp(X, Y);
}

void TModalWindow::WheelAt(int X, int Y, int Lines) {
    UpdateWidgets();
    PaintPending = true;
    if (TWidget* widget = Over ? Over : WidgetAt(X, Y))
        widget->Wheel(X, Y, Lines);
}

void TModalWindow::FocusNext(bool Backward) {
    std::vector<TWidget*> order;
    for (const auto& widget : List)
        if (widget->TakesFocus() && widget->Enabled && widget->Visible)
            order.push_back(widget.get());
    if (order.empty())
        return;
    auto it = std::find(order.begin(), order.end(), Focused);
    int index = it == order.end() ? -1 : int(it - order.begin());
    const int n = int(order.size());
    // Wraps at both ends. With the focused widget absent from the order (index -1), forward picks
    // the first and backward the last.
    index = Backward ? (index <= 0 ? n - 1 : index - 1) : (index + 1) % n;
    SetFocus(order[std::size_t(index)]);
}

bool TModalWindow::PressKey(TKey Key, const std::string& Text) {
    UpdateWidgets();
    // Any key turns the focus marks on.
    KeyUsed = PaintPending = true;
    // An open overlay keeps every key from the widgets under it.
    if (Over) {
        Over->Key(Key, Text);
        return true;
    }
    // The focused widget first: a widget with parts of its own moves among them with Tab.
    if (Focused && Focused->Visible && Focused->Enabled && Focused->Key(Key, Text))
        return true;
    if (OnUnusedKey && OnUnusedKey(Key, Text))
        return true;
    // Tab moves the focus only after the focused widget and OnUnusedKey have both passed on the
    // key.
    if (Key == TKey::Tab || Key == TKey::BackTab) {
        FocusNext(Key == TKey::BackTab);
        return true;
    }
    if (Key != TKey::Enter && Key != TKey::Escape)
        return false;
    // Enter clicks the first enabled, visible default button and Escape the first cancel button.
    // Escape then falls back to closing with CloseResult.
    for (const auto& widget : List) {
        auto* button = dynamic_cast<TButton*>(widget.get());
        if (button && button->Enabled && button->Visible &&
            (Key == TKey::Enter ? button->Default : button->Cancel)) {
            button->Click();
            return true;
        }
    }
    if (Key != TKey::Escape)
        return false;
    Close(CloseResult);
    return true;
}

bool TModalWindow::PressAccelerator(char Letter) {
    UpdateWidgets();
    KeyUsed = PaintPending = true;
    const auto lower = [](char C) { return char(std::tolower(static_cast<unsigned char>(C))); };
    // The letter after '&', otherwise the caption's first letter: "&Save" gives 's' and "Cancel"
    // gives 'c'. Buttons are searched before any widget's own Accelerator.
    const auto letterOf = [&](const std::string& Caption) {
        const std::size_t amp = Caption.find('&');
        if (amp != std::string::npos && amp + 1 < Caption.size())
            return lower(Caption[amp + 1]);
        return Caption.empty() ? '\0' : lower(Caption[0]);
    };
    for (const auto& widget : List) {
        auto* button = dynamic_cast<TButton*>(widget.get());
        if (button && button->Enabled && button->Visible &&
            letterOf(button->Caption) == lower(Letter)) {
            button->Click();
            return true;
        }
    }
    for (const auto& widget : List)
        if (widget->Enabled && widget->Visible && widget->Accelerator(lower(Letter)))
            return true;
    return false;
}

void TModalWindow::Press(const TKeyPress& Key) {
    // Edit keys go to OnEditKey when it is set, and otherwise an accelerator wins over a plain
    // key.
    if (Key.Edit != TEditKey::Other && OnEditKey)
        OnEditKey(Key.Edit);
    else if (Key.Accelerator)
        PressAccelerator(Key.Accelerator);
    else if (Key.Key != TKey::Unknown)
        PressKey(Key.Key, Key.Text);
}

bool TModalWindow::ClickButton(const std::string& Caption) {
    for (const auto& widget : List) {
        auto* button = dynamic_cast<TButton*>(widget.get());
        if (button && button->Caption == Caption && button->Visible) {
            const int x = button->Bounds.Left + button->Bounds.Width() / 2;
            const int y = button->Bounds.Top + button->Bounds.Height() / 2;
            // Goes through the same press-and-release path as the pointer, so focus, the pressed
            // look and the inside check all apply.
            PointerDown(x, y);
            PointerUp(x, y);
            return true;
        }
    }
    return false;
}

// ---- On the screen ----

unsigned long TModalWindow::WindowId() const {
    return Shell ? Shell->WindowId() : 0;
}

int TModalWindow::Zoom() const {
    return Shell ? Shell->Zoom() : 100;
}

void TModalWindow::Raise() {
    if (Shell)
        Shell->Raise();
}

void TModalWindow::SetKeepAbove(bool KeepAbove) {
    if (Shell)
        Shell->SetKeepAbove(KeepAbove);
}

bool TModalWindow::Open() {
    // A window already open just reports success.
    if (Shell)
        return true;
    TShellOptions options;
    options.Title = Title;
    options.Width = Width, options.Height = Height;
    options.Zoom = OwnerZoom();
    options.Placed = Placed;
    options.Left = Left, options.Top = Top;
    options.Owner = OwnerWindow();
    options.BesideOwner = BesideOwner;
    options.KeepAbove = AlwaysOnTop;
    options.Utility = ToolWindow;
    Shell = TWindowShell::Open(options, Error);
    PaintPending = true;
    return Shell != nullptr;
}

void TModalWindow::Present() {
    // Repaints only while shown, still open and marked pending.
    if (Shell && PaintPending && !Closed)
        Shell->Show(Render(Shell->Zoom()));
}

bool TModalWindow::Pump() {
    // Without a shell, this just reports whether the window is still open.
    if (!Shell)
        return !Closed;
    Shell->Pump(*this);
    Present();
    if (Closed) {
        // The shell is released once the window is closed, and Pump then returns false.
        Shell.reset();
        return false;
    }
    return true;
}

int TModalWindow::ShowModal() {
    // When the shell cannot open, the window closes with CloseResult and returns that result;
    // TWindowShell::Open is given Error.
    if (!Open()) {
        Close(CloseResult);
        return Result;
    }
    // The loop runs until Closed. Each idle pass repaints if needed, then runs the thread's idle
    // hook.
    Shell->RunModal(
        *this, [this] { return Closed; },
        [this] {
            Present();
            if (ModalIdle())
                ModalIdle()();
        });
    Shell.reset();
    return Result;
}

void TModalWindow::Exposed(unsigned long) {
    PaintPending = true;
}

void TModalWindow::PointerPressed(const TShellPointer& Pointer) {
    // Only button 1 presses and releases reach the widgets.
    if (Pointer.Button == 1)
        PointerDown(Pointer.X, Pointer.Y, Pointer.Double);
}

void TModalWindow::PointerMoved(const TShellPointer& Pointer) {
    PointerMove(Pointer.X, Pointer.Y);
}

void TModalWindow::PointerReleased(const TShellPointer& Pointer) {
    if (Pointer.Button == 1)
        PointerUp(Pointer.X, Pointer.Y);
}

void TModalWindow::WheelTurned(const TShellPointer& Pointer, int Steps) {
    WheelAt(Pointer.X, Pointer.Y, Steps);
}

void TModalWindow::KeyPressed(const TKeyPress& Key) {
    Press(Key);
}

void TModalWindow::Moved(int NewLeft, int NewTop) {
    if (OnMove)
        OnMove(NewLeft, NewTop);
}

void TModalWindow::CloseRequested() {
    Close(CloseResult);
}

void TModalWindow::Destroyed() {
    // Closing from here is ignored when the window was already closed, so any earlier result
    // stays.
    Close(CloseResult);
}

} // namespace brindle
