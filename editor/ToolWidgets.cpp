/*
 * Paints the tool widgets onto a TSurface. Each interactive widget appends a THitZone whose
 * lambdas capture by value what their action needs (callbacks, geometry, the top row shown), so a
 * zone still acts on what was painted even after the model changes. ClippedText uses whatever font
 * and colour the caller selected last. ListKeyTarget and TopRowShowing hold the list-navigation
 * arithmetic that TDropList uses for keys. TDropList paints as an overlay: first a zone over the
 * whole client area, then a zone for its own area, so a search from the last zone to the first
 * reaches the list before anything under it.
 */
#include "editor/ToolWidgets.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace {

// Both fonts carry the palette's Text colour, but each widget still sets its text colour
// explicitly after selecting a font.
const TFont kNormalFont{"Arial", 8, 0, kToolPalette.Text};
const TFont kBoldFont{"Arial", 8, kFontBold, kToolPalette.Text};

int MeasuredWidth(TSurface& Surface, std::string_view Text) {
    int width = 0, height = 0;
    Surface.MeasureText(Text, width, height);
    return width;
}

// Vertical centre offset of one line of text in a box of height H.
int TextTop(TSurface& Surface, int Top, int H) {
    int width = 0, height = 0;
    // Measuring "Ag" gives a height that covers ascenders and descenders whatever the text is.
    // Example: a box at top 10, 16 high, with a 12-pixel line gives 12.
    Surface.MeasureText("Ag", width, height);
    return Top + (H - height) / 2;
}

} // namespace

void TToolCanvas::Panel(const TRect& R, std::string_view Caption) {
    Surface.FillRect(R, Colors.Panel);
    Surface.BevelRing(R, Colors.PanelEdge, Colors.Shadow);
    if (!Caption.empty())
        Label(R.Left + 6, R.Top + 3, Caption, true);
}

void TToolCanvas::Label(int X, int Y, std::string_view Text, bool Bold, TColor Color) {
    Surface.SelectFont(Bold ? kBoldFont : kNormalFont);
    Surface.SetTextColor(Color);
    Surface.DrawText(X, Y, Text);
}

int TToolCanvas::TextWidth(std::string_view Text, bool Bold) {
    Surface.SelectFont(Bold ? kBoldFont : kNormalFont);
    return brindle::MeasuredWidth(Surface, Text);
}

void TToolCanvas::ClippedText(int X, int Y, int Width, std::string_view Text) {
    // Text that fits is drawn whole. Otherwise characters are dropped from the end one at a time
    // until the text plus "..." fits. If not even "..." fits, "..." alone is drawn and runs past
    // Width.
    if (MeasuredWidth(Surface, Text) <= Width) {
        Surface.DrawText(X, Y, Text);
        return;
    }
    std::string cut(Text);
    while (!cut.empty() && MeasuredWidth(Surface, cut + "...") > Width)
        cut.pop_back();
    Surface.DrawText(X, Y, cut + "...");
}

// Lines are 14 pixels apart. A line is counted even when it falls below R and is not drawn, so the
// count returned can be larger than the number of lines visible.
int TToolCanvas::WrappedText(const TRect& R, std::string_view Text, TColor Color) {
    Surface.SelectFont(kNormalFont);
    Surface.SetTextColor(Color);
    int lines = 0;
    std::string line;
    const auto flush = [&] {
        const int y = R.Top + lines * 14;
        // A line is drawn only when its 14 pixels end by R.Bottom + 1. Example: with Top 0 and
        // Bottom 27, the lines at 0 and 14 are drawn and the line at 28 is skipped.
        if (y + 14 <= R.Bottom + 1)
            Surface.DrawText(R.Left, y, line);
        ++lines;
        line.clear();
    };
    std::size_t start = 0;
    // The loop also runs with start equal to Text.size(), so the last word after the final
    // separator is handled. Empty text yields one empty word, flushes nothing and returns 0.
    while (start <= Text.size()) {
        const std::size_t end = std::min(Text.find_first_of(" \n", start), Text.size());
        const std::string_view word = Text.substr(start, end - start);
        const std::string candidate =
            line.empty() ? std::string(word) : line + " " + std::string(word);
        // A word moves to a new line only when the current line has something on it. A single word
        // wider than R stays on its own line and is not cut.
        if (!line.empty() && MeasuredWidth(Surface, candidate) > R.Width())
            flush(), line = std::string(word);
        else
            line = candidate;
        // The newline flushes after its word has joined the line. "\n\n" therefore also flushes an
        // empty line, which still counts.
        if (end < Text.size() && Text[end] == '\n')
            flush();
        start = end + 1;
    }
    if (!line.empty())
        flush();
    return lines;
}

void TToolCanvas::Button(const TRect& R, std::string_view Caption, std::function<void()> Click,
                         bool Down) {
    // A pressed button starts darker, at 0.8. When raised, the step is -0.012 at 16 pixels high
    // and shrinks as the height grows. max(..., 1) keeps an empty rectangle from dividing by zero.
    Surface.FillVerticalGradient(R, Colors.Button, Down ? 0.8 : 1.0,
                                 Down ? 0.004 : -0.012 * 16.0 / std::max(R.Height(), 1));
    // Swapping the light and shadow edges makes a pressed button look sunken.
    Surface.BevelRing(R, Down ? Colors.Shadow : Colors.Light, Down ? Colors.Light : Colors.Shadow);
    Surface.SelectFont(kNormalFont);
    Surface.SetTextColor(Colors.FieldText);
    const int width = MeasuredWidth(Surface, Caption);
    Surface.DrawText(R.Left + (R.Width() - width) / 2, TextTop(Surface, R.Top, R.Height()),
                     Caption);
    Zones.push_back({R, [Click](int, int, bool) { Click(); }, {}, {}});
}

void TToolCanvas::CheckBox(int X, int Y, std::string_view Caption, bool Checked,
                           std::function<void()> Toggle) {
    // The 13x13 box starts one pixel below Y so that it lines up with the label drawn at Y.
    const TRect box{X, Y + 1, X + 13, Y + 14};
    Surface.FillRect(box, Colors.Field);
    Surface.BevelRing(box, Colors.Shadow, Colors.Light);
    if (Checked) {
        Surface.Line(X + 3, Y + 7, X + 6, Y + 10, Colors.FieldText, 2);
        Surface.Line(X + 6, Y + 10, X + 11, Y + 4, Colors.FieldText, 2);
    }
    Label(X + 18, Y, Caption);
    const int width = MeasuredWidth(Surface, Caption);
    // The zone spans the box, the 18-pixel gap and the caption, so a press on the caption toggles
    // as well.
    Zones.push_back(
        {{X, Y, X + 20 + width, Y + 15}, [Toggle](int, int, bool) { Toggle(); }, {}, {}});
}

void TToolCanvas::Combo(const TRect& R, const std::vector<std::string>& Items, int Selected,
                        std::function<void()> Open) {
    Surface.FillRect(R, Colors.Field);
    Surface.BevelRing(R, Colors.Shadow, Colors.Light);
    const TRect arrow{R.Right - 16, R.Top + 2, R.Right - 2, R.Bottom - 2};
    Surface.FillVerticalGradient(arrow, Colors.Button, 1.0, -0.01);
    const int cx = (arrow.Left + arrow.Right) / 2, cy = (arrow.Top + arrow.Bottom) / 2;
    // Four lines, each one pixel lower and shorter at both ends (7, 5, 3 and 1 pixels long), form
    // a downward triangle.
    for (int i = 0; i < 4; ++i)
        Surface.Line(cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 2 + i, Colors.FieldText);
    Surface.SelectFont(kNormalFont);
    Surface.SetTextColor(Colors.FieldText);
    // A Selected outside Items (such as -1) leaves the box empty. The 24 pixels kept back are for
    // the arrow and the margins.
    if (Selected >= 0 && Selected < int(Items.size()))
        ClippedText(R.Left + 4, TextTop(Surface, R.Top, R.Height()), R.Width() - 24,
                    Items[std::size_t(Selected)]);
    Zones.push_back({R, [Open](int, int, bool) { Open(); }, {}, {}});
}

void TToolCanvas::TextField(const TRect& R, std::string_view Text, bool Focused,
                            std::function<void()> Focus) {
    Surface.FillRect(R, Colors.EditField);
    Surface.BevelRing(R, Colors.Shadow, Colors.Light);
    Surface.SelectFont(kNormalFont);
    Surface.SetTextColor(Colors.FieldText);
    const int top = TextTop(Surface, R.Top, R.Height());
    Surface.DrawText(R.Left + 4, top, Text);
    if (Focused) {
        // The caret is always drawn just after the whole text; there is no caret position inside
        // it.
        const int x = R.Left + 5 + MeasuredWidth(Surface, Text);
        Surface.Line(x, R.Top + 3, x, R.Bottom - 3, Colors.FieldText);
    }
    Zones.push_back({R, [Focus](int, int, bool) { Focus(); }, {}, {}});
}

void TToolCanvas::TrackBar(const TRect& R, int Position, int Range,
                           std::function<void(int)> Change) {
    const int cy = (R.Top + R.Bottom) / 2;
    const TRect groove{R.Left + 5, cy - 2, R.Right - 5, cy + 2};
    Surface.FillRect(groove, Colors.PanelEdge);
    Surface.BevelRing(groove, Colors.Shadow, Colors.Light);
    const int span = groove.Width();
    // Thumb centre = groove.Left + span * clamped Position / Range. Example: R from 0 to 110 gives
    // a groove from 5 to 105 and span 100; Range 10 and Position 3 give x = 35. max(Range, 1)
    // guards Range 0.
    const int x =
        groove.Left +
        int(std::lround(double(span) * std::clamp(Position, 0, Range) / std::max(Range, 1)));
    const TRect thumb{x - 5, R.Top + 1, x + 6, R.Bottom - 1};
    Surface.FillVerticalGradient(thumb, Colors.Button, 1.0, -0.01);
    Surface.BevelRing(thumb, Colors.Light, Colors.Shadow);
    // This inverts the thumb mapping and clamps to the groove: X = 55 gives 50 * 10 / 100 = 5, and
    // any X left of the groove gives 0.
    const auto at = [groove, span, Range](int X) {
        return int(
            std::lround(std::clamp(X - groove.Left, 0, span) * double(Range) / std::max(span, 1)));
    };
    // The same mapping serves press and drag, so dragging past either end pins the value at 0 or
    // at Range.
    Zones.push_back({R,
                     [Change, at](int X, int, bool) { Change(at(X)); },
                     [Change, at](int X, int) { Change(at(X)); },
                     {}});
}

void TToolCanvas::Grid(const TRect& R, const std::vector<TGridColumn>& Columns,
                       const std::vector<std::vector<std::string>>& Rows, int Selected, int Top,
                       std::function<void(int, bool)> Select, std::function<void(int)> Scroll) {
    Surface.FillRect(R, Colors.Field);
    Surface.BevelRing(R, Colors.Shadow, Colors.Light);
    const int visible = VisibleRows(R.Height());
    const bool scrolls = int(Rows.size()) > visible;
    // The 12-pixel scroll bar column is kept back only when the rows overflow; otherwise the
    // columns run to the inner edge.
    const int right = scrolls ? R.Right - 13 : R.Right - 1;
    // Heading row.
    const TRect heading{R.Left + 1, R.Top + 1, right, R.Top + 1 + kRowHeight};
    Surface.FillVerticalGradient(heading, Colors.Heading, 1.0, -0.01);
    Surface.SelectFont(kBoldFont);
    Surface.SetTextColor(Colors.FieldText);
    std::vector<int> lefts;
    int x = R.Left + 1;
    for (std::size_t c = 0; c < Columns.size(); ++c) {
        lefts.push_back(x);
        // The last column takes whatever width remains up to right, whatever its own Width says.
        const int w = c + 1 == Columns.size() ? right - x : Columns[c].Width;
        ClippedText(x + 3, TextTop(Surface, heading.Top, kRowHeight), w - 6, Columns[c].Heading);
        if (c + 1 < Columns.size())
            Surface.Line(x + w - 1, heading.Top, x + w - 1, R.Bottom - 1, Colors.Heading);
        x += w;
    }
    Surface.SelectFont(kNormalFont);
    for (int i = 0; i < visible && Top + i < int(Rows.size()); ++i) {
        const int row = Top + i;
        const int y = heading.Bottom + i * kRowHeight;
        if (row == Selected)
            Surface.FillRect({R.Left + 1, y, right, y + kRowHeight}, Colors.Selection);
        Surface.SetTextColor(row == Selected ? Colors.SelectionText : Colors.FieldText);
        const auto& cells = Rows[std::size_t(row)];
        for (std::size_t c = 0; c < Columns.size() && c < cells.size(); ++c) {
            const int w = c + 1 == Columns.size() ? right - lefts[c] : Columns[c].Width;
            ClippedText(lefts[c] + 3, TextTop(Surface, y, kRowHeight), w - 6, cells[c]);
        }
    }
    // maxTop is the highest top row that still fills the view. Example: 20 rows with 8 visible
    // give 12.
    const int maxTop = std::max(int(Rows.size()) - visible, 0);
    // Top is captured from this painting. A wheel step adds Delta to it and clamps the result to
    // 0..maxTop.
    const auto wheel = [Scroll, Top, maxTop](int Delta) {
        Scroll(std::clamp(Top + Delta, 0, maxTop));
    };
    const TRect body{R.Left + 1, heading.Bottom, right, R.Bottom - 1};
    Zones.push_back({body,
                     [Select, Top, body, count = int(Rows.size())](int, int Y, bool Double) {
                         // The row is worked out from Y. A press below the last row gives no
                         // Select call.
                         const int row = Top + (Y - body.Top) / kRowHeight;
                         if (row < count)
                             Select(row, Double);
                     },
                     {},
                     wheel});
    if (!scrolls)
        return;
    // The scroll bar: a press or drag puts the thumb's centre under the pointer.
    const TRect track{right, R.Top + 1, R.Right - 1, R.Bottom - 1};
    Surface.FillRect(track, Colors.ScrollTrack);
    // The thumb height is proportional to the share of rows visible, at least 12. Example: a
    // 130-pixel track, 8 visible of 20 rows, gives 52, travel 78, and Top 6 gives thumbTop =
    // track.Top + 39.
    const int thumbHeight = std::max(12, track.Height() * visible / int(Rows.size()));
    const int travel = track.Height() - thumbHeight;
    const int thumbTop = track.Top + (maxTop ? travel * Top / maxTop : 0);
    const TRect thumb{track.Left + 1, thumbTop, track.Right - 1, thumbTop + thumbHeight};
    Surface.FillVerticalGradient(thumb, Colors.Button, 1.0, -0.002);
    Surface.BevelRing(thumb, Colors.Light, Colors.Shadow);
    const auto to = [Scroll, track, thumbHeight, travel, maxTop](int, int Y) {
        // The thumb's centre is placed under the pointer and the offset scaled to maxTop. With the
        // figures above, Y = track.Top + 65 gives offset 39 and top row 6.
        const int offset = std::clamp(Y - track.Top - thumbHeight / 2, 0, std::max(travel, 0));
        Scroll(travel > 0 ? int(std::lround(double(offset) * maxTop / travel)) : 0);
    };
    // The same function serves both press and drag, and the track also takes wheel turns.
    Zones.push_back({track, [to](int X, int Y, bool) { to(X, Y); }, to, wheel});
}

THitZone* TToolCanvas::ZoneAt(int X, int Y) {
    for (auto zone = Zones.rbegin(); zone != Zones.rend(); ++zone)
        if (zone->Area.Contains(X, Y))
            return &*zone;
    return nullptr;
}

int ListKeyTarget(TKey Key, int Current, int Count, int Page) {
    // An empty list answers -1 for every key, even a key that moves.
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
        {TKey::Home, TFrom::First, 0, false},     {TKey::End, TFrom::Last, 0, false},
    };
    for (const TMove& move : kMoves) {
        if (move.Key != Key)
            continue;
        const int from = move.From == TFrom::Here ? Current
                         : move.From == TFrom::First ? 0
                                                     : Count - 1;
        // Example: Current 5, Count 20, Page 8: Page Down gives 13, and Page Down from 15 clamps
        // to 19. A Page below 1 counts as 1, and Down from -1 gives 0.
        return std::clamp(from + move.Step * (move.Pages ? std::max(Page, 1) : 1), 0, Count - 1);
    }
    return -1;
}

// Changes Top only when Row is outside the view. Example: Row 10, Top 0, Visible 8 gives 3, so row
// 10 becomes the last row shown.
int TopRowShowing(int Row, int Top, int Visible) {
    if (Row < Top)
        return Row;
    if (Row >= Top + Visible)
        return Row - Visible + 1;
    return Top;
}

bool TDropList::Key(TKey Pressed, const std::string& Text) {
    // A closed list answers false, so the window under it gets the key.
    if (!Open)
        return false;
    // Rows are worked out from the area's height minus its 2 border pixels, with at least one.
    const int rows = std::max((Area.Height() - 2) / TToolCanvas::kRowHeight, 1);
    if (const int target = ListKeyTarget(Pressed, Selected, int(Items.size()), rows); target >= 0) {
        Selected = target;
        Top = TopRowShowing(Selected, Top, rows);
    } else if (Pressed == TKey::Enter || (Pressed == TKey::Char && Text == " ")) {
        // The list is closed before Pick runs, and Pick runs only for a selection inside Items.
        Open = false;
        if (Pick && Selected >= 0 && Selected < int(Items.size()))
            Pick(Selected);
    } else if (Pressed == TKey::Escape) {
        Open = false;
    }
    return true; // an open list keeps every key from the window under it
}

void TDropList::Show(const TRect& Combo, std::vector<std::string> Entries, int Current, int MaxRows,
                     std::function<void(int)> OnPick) {
    Items = std::move(Entries);
    Selected = Current;
    // At most MaxRows rows, placed directly under the combo box, plus 2 pixels of border.
    const int rows = std::min(int(Items.size()), MaxRows);
    Area = {Combo.Left, Combo.Bottom, Combo.Right,
            Combo.Bottom + rows * TToolCanvas::kRowHeight + 2};
    // Centres the current item where possible. Example: Current 15, 8 rows, 30 items gives Top 11,
    // within the largest top of 22. Current -1 gives 0.
    Top = std::clamp(Current - rows / 2, 0, std::max(int(Items.size()) - rows, 0));
    Pick = std::move(OnPick);
    Open = true;
}

void TDropList::Paint(TToolCanvas& Canvas, int ClientWidth, int ClientHeight) {
    if (!Open)
        return;
    // A press outside the list closes it without a choice.
    Canvas.Zones.push_back(
        {{0, 0, ClientWidth, ClientHeight}, [this](int, int, bool) { Open = false; }, {}, {}});
    if (Area.Bottom > ClientHeight)
        Area = Area.Offset(0, ClientHeight - Area.Bottom);
    TSurface& s = Canvas.Surface;
    s.FillRect(Area, Canvas.Colors.EditField);
    s.FrameRect(Area, Canvas.Colors.FieldText);
    const int rows = (Area.Height() - 2) / TToolCanvas::kRowHeight;
    s.SelectFont(kNormalFont);
    for (int i = 0; i < rows && Top + i < int(Items.size()); ++i) {
        const int y = Area.Top + 1 + i * TToolCanvas::kRowHeight;
        const bool current = Top + i == Selected;
        if (current)
            s.FillRect({Area.Left + 1, y, Area.Right - 1, y + TToolCanvas::kRowHeight},
                       Canvas.Colors.Selection);
        s.SetTextColor(current ? Canvas.Colors.SelectionText : Canvas.Colors.FieldText);
        Canvas.ClippedText(Area.Left + 4, TextTop(s, y, TToolCanvas::kRowHeight), Area.Width() - 8,
                           Items[std::size_t(Top + i)]);
    }
    const int count = int(Items.size());
    Canvas.Zones.push_back({Area,
                            [this](int, int Y, bool) {
                                // The 1 subtracted is the top border. Any press inside the list
                                // closes it, but only a press on a real item picks.
                                const int item = Top + (Y - Area.Top - 1) / TToolCanvas::kRowHeight;
                                Open = false;
                                if (item >= 0 && item < int(Items.size()) && Pick)
                                    Pick(item);
                            },
                            {},
                            [this, rows, count](int Delta) {
                                Top = std::clamp(Top + Delta, 0, std::max(count - rows, 0));
                            }});
}

} // namespace brindle
