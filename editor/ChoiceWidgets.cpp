/*
 * Implements drawing and pointer and key handling for a grid, a drop-down list, a combo box and a
 * track bar. Each call recomputes the grid's layout (heading, cells, scroll track and thumb) from
 * Bounds and the row count, so Paint, MouseDown and DragThumb always agree. ScrollTo and Select
 * are the grid's only paths that change Top and Selected and report the change. A combo box opens
 * its TDropList as an overlay on its owner window, and the list's pick goes back through
 * TComboBox::Select to OnChange. The track bar maps between a pointer x inside its groove and
 * Position.
 */
#include "editor/ChoiceWidgets.h"

#include <cmath>

namespace brindle {

// ---- TGrid ----

int TGrid::CellsRight() const {
    // The scroll track is 12 pixels wide inside the 1-pixel border. For example, with Bounds.Right
    // 200 the cells end at 187 and the track runs from 187 to 199.
    return ScrollBarShown() ? Bounds.Right - 13 : Bounds.Right - 1;
}

TRect TGrid::Heading() const {
    // The heading is one row high, inside the top border, and spans only the cells, not the scroll
    // track.
    return {Bounds.Left + 1, Bounds.Top + 1, CellsRight(), Bounds.Top + 1 + kChoiceRowHeight};
}

TRect TGrid::Track() const {
    // The track runs the whole inner height, beside the heading as well as the rows.
    return {CellsRight(), Bounds.Top + 1, Bounds.Right - 1, Bounds.Bottom - 1};
}

int TGrid::ThumbHeight() const {
    // The thumb is as tall as the visible share of the rows, with a floor of 12 pixels. The
    // divisor is at least 1 when there are no rows. For example, a 200-pixel track showing 10 of
    // 40 rows gets a 50-pixel thumb.
    return std::max(12, Track().Height() * VisibleRows() / std::max(int(Rows.size()), 1));
}

void TGrid::ScrollTo(int Row) {
    // Clamping to MaxTop keeps the last page full. An unchanged Top returns without a repaint or
    // OnScroll.
    const int top = std::clamp(Row, 0, MaxTop());
    if (top == Top)
        return;
    Top = top;
    Invalidate();
    if (OnScroll)
        OnScroll(Top);
}

void TGrid::Paint(TSurface& Surface, bool Focused) {
    const TPalette& P = Colors();
    Surface.FillRect(Bounds, P.Field);
    Surface.BevelRing(Bounds, P.Shadow, P.Light);
    PaintHeading(Surface);
    const TFont font = DialogFont();
    const int right = CellsRight();
    const int bottom = Heading().Bottom;
    // Stops at whichever ends first: the rows that fit or the rows there are.
    for (int i = 0; i < VisibleRows() && Top + i < int(Rows.size()); ++i) {
        const int row = Top + i;
        const int y = bottom + i * kChoiceRowHeight;
        if (row == Selected)
            Surface.FillRect({Bounds.Left + 1, y, right, y + kChoiceRowHeight}, P.Selection);
        const TColor color = row == Selected ? P.SelectionText : P.FieldText;
        const auto& cells = Rows[std::size_t(row)];
        int x = Bounds.Left + 1;
        for (std::size_t c = 0; c < Columns.size(); ++c) {
            // The last column ignores its Width and stretches to the cells' right edge. Text is
            // inset 3 pixels on each side, hence width - 6.
            const int width = c + 1 == Columns.size() ? right - x : Columns[c].Width;
            // A row with fewer cells than there are columns leaves the later columns blank.
            if (c < cells.size())
                DrawClippedText(Surface, font, color, x + 3,
                                CentredTextTop(font, y, kChoiceRowHeight), width - 6, cells[c]);
            x += width;
        }
    }
    if (ScrollBarShown())
        PaintScrollBar(Surface);
    if (Focused)
        PaintFocusFrame(P, Surface, Bounds);
}

void TGrid::PaintHeading(TSurface& Surface) {
    const TPalette& P = Colors();
    const TRect heading = Heading();
    Surface.FillVerticalGradient(heading, P.Heading, 1.0, -0.01);
    const TFont bold = DialogFont(true);
    int x = Bounds.Left + 1;
    for (std::size_t c = 0; c < Columns.size(); ++c) {
        const bool last = c + 1 == Columns.size();
        const int width = last ? heading.Right - x : Columns[c].Width;
        DrawClippedText(Surface, bold, P.FieldText, x + 3,
                        CentredTextTop(bold, heading.Top, kChoiceRowHeight), width - 6,
                        Columns[c].Heading);
        // Column rules run down to the bottom; the selected row covers them.
        if (!last)
            Surface.Line(x + width - 1, heading.Top, x + width - 1, Bounds.Bottom - 1, P.Heading);
        x += width;
    }
}

void TGrid::PaintScrollBar(TSurface& Surface) {
    const TPalette& P = Colors();
    const TRect track = Track();
    Surface.FillRect(track, P.ScrollTrack);
    const int height = ThumbHeight();
    const int travel = track.Height() - height;
    // The thumb moves in proportion to Top over MaxTop, and the check on MaxTop avoids dividing by
    // zero. For example, with travel 150, Top 15 and MaxTop 30, the thumb sits 75 pixels below the
    // track's top.
    const int top = track.Top + (MaxTop() ? travel * Top / MaxTop() : 0);
    const TRect thumb{track.Left + 1, top, track.Right - 1, top + height};
    Surface.FillVerticalGradient(thumb, P.Button, 1.0, -0.002);
    Surface.BevelRing(thumb, P.Light, P.Shadow);
}

void TGrid::Select(int Row, bool Double) {
    Selected = Row;
    Invalidate();
    if (OnSelect)
        OnSelect(Row, Double);
}

void TGrid::DragThumb(int Y) {
    const TRect track = Track();
    const int height = ThumbHeight();
    const int travel = track.Height() - height;
    // Subtracting half the thumb puts the thumb's centre under the pointer. The std::max keeps the
    // clamp's upper bound at least 0 when the thumb is taller than the track and travel is
    // negative.
    const int offset = std::clamp(Y - track.Top - height / 2, 0, std::max(travel, 0));
    // Maps the offset back to a row, rounding to the nearest. For example, offset 75, travel 150
    // and MaxTop 30 give row 15. With no travel the grid goes to the top.
    ScrollTo(travel > 0 ? int(std::lround(double(offset) * MaxTop() / travel)) : 0);
}

void TGrid::MouseDown(int X, int Y, bool Double) {
    // Set on each press, so later MouseDrag calls move the thumb only if the press was on the
    // track. MouseUp clears it.
    DraggingThumb = ScrollBarShown() && Track().Contains(X, Y);
    if (DraggingThumb) {
        DragThumb(Y);
        return;
    }
    const TRect body{Bounds.Left + 1, Heading().Bottom, CellsRight(), Bounds.Bottom - 1};
    if (!body.Contains(X, Y))
        return;
    // A press in the empty space below the last row gives a row past the end, which the next check
    // ignores.
    const int row = Top + (Y - body.Top) / kChoiceRowHeight;
    if (row < int(Rows.size()))
        Select(row, Double);
}

void TGrid::MouseDrag(int, int Y) {
    if (DraggingThumb)
        DragThumb(Y);
}

void TGrid::MouseUp(int, int) {
    DraggingThumb = false;
}

void TGrid::Wheel(int, int, int Lines) {
    ScrollTo(Top + Lines);
}

bool TGrid::Key(TKey Pressed, const std::string&) {
    // A negative target means the key is not a list key, and returning false reports it unhandled.
    const int target = ListKeyTarget(Pressed, Selected, int(Rows.size()), VisibleRows());
    if (target < 0)
        return false;
    // Scrolls first, so OnScroll fires before OnSelect and the target row is already in view when
    // OnSelect runs.
    ScrollTo(TopRowShowing(target, Top, VisibleRows()));
    Select(target, false);
    return true;
}

// ---- TDropList ----

void TDropList::Open(TModalWindow& Window, const TRect& Below, std::vector<std::string> Entries,
                     int Current, int MaxRows, std::function<void(int)> Pick) {
    Items = std::move(Entries);
    Selected = Current;
    const int rows = std::min(int(Items.size()), MaxRows);
    // The height is the shown rows plus 2 pixels of frame.
    Bounds = {Below.Left, Below.Bottom, Below.Right, Below.Bottom + rows * kChoiceRowHeight + 2};
    // When the list would pass the window's bottom, it is shifted up by the overflow so its bottom
    // meets the window's bottom.
    if (Bounds.Bottom > Window.Height)
        Bounds = Bounds.Offset(0, Window.Height - Bounds.Bottom);
    // Puts the current item near the middle of the shown rows. For example, 30 items, 12 rows and
    // Current 20 give Top 14, within the limit of 18.
    Top = std::clamp(Current - rows / 2, 0, std::max(int(Items.size()) - rows, 0));
    OnPick = std::move(Pick);
    Window.ShowOverlay(*this);
}

void TDropList::Paint(TSurface& Surface, bool) {
    const TPalette& P = Colors();
    Surface.FillRect(Bounds, P.EditField);
    Surface.FrameRect(Bounds, P.FieldText);
    const TFont font = DialogFont();
    for (int i = 0; i < ShownRows() && Top + i < int(Items.size()); ++i) {
        const int y = Bounds.Top + 1 + i * kChoiceRowHeight;
        const bool current = Top + i == Selected;
        if (current)
            Surface.FillRect({Bounds.Left + 1, y, Bounds.Right - 1, y + kChoiceRowHeight},
                             P.Selection);
        DrawClippedText(Surface, font, current ? P.SelectionText : P.FieldText, Bounds.Left + 4,
                        CentredTextTop(font, y, kChoiceRowHeight), Bounds.Width() - 8,
                        Items[std::size_t(Top + i)]);
    }
}

void TDropList::Close(int Picked) {
    // The overlay is closed before OnPick runs. A Picked outside Items, such as -1, closes without
    // a choice.
    if (Owner)
        Owner->CloseOverlay();
    if (Picked >= 0 && Picked < int(Items.size()) && OnPick)
        OnPick(Picked);
}

void TDropList::MouseDown(int X, int Y, bool) {
    // A press outside passes -1. A press on the bottom frame can give a row past Items, which
    // Close's range check drops.
    Close(Bounds.Contains(X, Y) ? Top + (Y - Bounds.Top - 1) / kChoiceRowHeight : -1);
}

void TDropList::Wheel(int X, int Y, int Lines) {
    if (!Bounds.Contains(X, Y))
        return;
    // Only scrolls when the pointer is over the list; Top stays within 0..Items.size() -
    // ShownRows().
    Top = std::clamp(Top + Lines, 0, std::max(int(Items.size()) - ShownRows(), 0));
    Invalidate();
}

bool TDropList::Key(TKey Pressed, const std::string& Text) {
    // At least 1, so paging moves by at least one row even when the list shows none.
    const int rows = std::max(ShownRows(), 1);
    if (const int target = ListKeyTarget(Pressed, Selected, int(Items.size()), rows); target >= 0) {
        Selected = target;
        Top = TopRowShowing(Selected, Top, rows);
        Invalidate();
    } else if (Pressed == TKey::Enter || (Pressed == TKey::Char && Text == " ")) {
        Close(Selected);
    } else if (Pressed == TKey::Escape) {
        Close(-1);
    }
    // Returns true for every key, so no key counts as unhandled while the list is open.
    return true;
}

// ---- TComboBox ----

void TComboBox::Select(int Item) {
    Selected = Item;
    Invalidate();
    if (OnChange)
        OnChange(Item);
}

void TComboBox::Paint(TSurface& Surface, bool Focused) {
    const TPalette& P = Colors();
    Surface.FillRect(Bounds, P.Field);
    Surface.BevelRing(Bounds, P.Shadow, P.Light);
    // The arrow button is a 14-pixel strip at the right, inside the bevel.
    const TRect arrow{Bounds.Right - 16, Bounds.Top + 2, Bounds.Right - 2, Bounds.Bottom - 2};
    Surface.FillVerticalGradient(arrow, P.Button, 1.0, -0.01);
    const int cx = (arrow.Left + arrow.Right) / 2, cy = (arrow.Top + arrow.Bottom) / 2;
    // Four lines, each one pixel shorter at both ends than the one above, draw a downward
    // triangle.
    for (int i = 0; i < 4; ++i)
        Surface.Line(cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 2 + i, P.FieldText);
    const TFont font = DialogFont();
    // With Selected at -1 or out of range, the box is left empty. The width leaves 24 pixels for
    // the inset and the arrow.
    if (Selected >= 0 && Selected < int(Items.size()))
        DrawClippedText(Surface, font, P.FieldText, Bounds.Left + 4,
                        CentredTextTop(font, Bounds.Top, Bounds.Height()), Bounds.Width() - 24,
                        Items[std::size_t(Selected)]);
    if (Focused)
        PaintFocusFrame(P, Surface, Bounds);
}

void TComboBox::MouseDown(int, int, bool) {
    // Without an owner window a press does nothing. The list gets its own copy of Items, and with
    // nothing chosen it highlights item 0. The lambda captures this, so a pick reaches this box's
    // Select and OnChange.
    if (Owner)
        List.Open(*Owner, Bounds, Items, std::max(Selected, 0), DropRows,
                  [this](int Item) { Select(Item); });
}

bool TComboBox::Key(TKey Pressed, const std::string&) {
    // With nothing chosen, the keys move from item 0. DropRows sets the Page Up/Down step.
    const int target = ListKeyTarget(Pressed, std::max(Selected, 0), int(Items.size()), DropRows);
    if (target < 0)
        return false;
    Select(target);
    return true;
}

// ---- TTrackBar ----

TRect TTrackBar::Groove() const {
    const int cy = (Bounds.Top + Bounds.Bottom) / 2;
    // The groove is 4 pixels high and inset 5 pixels, so the 11-pixel thumb centred on either end
    // stays inside Bounds.
    return {Bounds.Left + 5, cy - 2, Bounds.Right - 5, cy + 2};
}

void TTrackBar::Paint(TSurface& Surface, bool Focused) {
    const TPalette& P = Colors();
    const TRect groove = Groove();
    Surface.FillRect(groove, P.PanelEdge);
    Surface.BevelRing(groove, P.Shadow, P.Light);
    // Position is clamped to 0..Range and scaled to the groove width, with a divisor of at least
    // 1. For example, width 100, Position 25 and Range 100 put the thumb 25 pixels along.
    const int x =
        groove.Left + int(std::lround(double(groove.Width()) * std::clamp(Position, 0, Range) /
                                      std::max(Range, 1)));
    const TRect thumb{x - 5, Bounds.Top + 1, x + 6, Bounds.Bottom - 1};
    Surface.FillVerticalGradient(thumb, P.Button, 1.0, -0.01);
    Surface.BevelRing(thumb, P.Light, P.Shadow);
    if (Focused)
        PaintFocusFrame(P, Surface, Bounds);
}

void TTrackBar::MoveTo(int X) {
    const TRect groove = Groove();
    const int span = groove.Width();
    // Inverse of the painting map, with the pointer clamped to the groove. For example, groove
    // left 10, width 200, Range 100 and X 110 give Position 50. OnChange fires even when Position
    // has not changed.
    Position =
        int(std::lround(std::clamp(X - groove.Left, 0, span) * double(Range) / std::max(span, 1)));
    Invalidate();
    if (OnChange)
        OnChange(Position);
}

void TTrackBar::MouseDown(int X, int, bool) {
    MoveTo(X);
}

void TTrackBar::MouseDrag(int X, int) {
    MoveTo(X);
}

} // namespace brindle
