#pragma once
// Widgets that choose among items, in the window toolkit (ModalWindow.h): a grid of rows under a
// heading row, a combo box with its drop-down list and a horizontal track bar. Drawn with the
// colours of their window's palette; the tool windows (controllers window, target dialog) are
// made of them. User-interface thread.

#include "editor/ModalWindow.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace brindle {

// Rows of grids and drop-down lists, pixels.
inline constexpr int kChoiceRowHeight = 16;

// A column of a grid: its heading and width in pixels (the last column takes the rest).
struct TGridColumn {
    std::string Heading;
    int Width;
};

// Rows of texts under a heading row, one row selectable, with a scroll bar when the rows do not
// fit. The arrow keys, Page Up/Down, Home and End move the selection and keep it in view; the
// wheel scrolls; a press or drag on the scroll bar puts the thumb's centre under the pointer.
class TGrid : public TWidget {
public:
    std::vector<TGridColumn> Columns;
    std::vector<std::vector<std::string>> Rows;
    int Selected = -1;
    int Top = 0; // the first row shown
    // A row pressed (Double: the second press of a double press) or reached with a key.
    std::function<void(int Row, bool Double)> OnSelect;
    std::function<void(int Top)> OnScroll;

    // Rows a grid of height Height shows below its heading.
    static int VisibleRows(int Height) {
        return (Height - kChoiceRowHeight - 2) / kChoiceRowHeight;
    }
    int VisibleRows() const { return VisibleRows(Bounds.Height()); }
    void ScrollTo(int Row);

    void Paint(TSurface& Surface, bool Focused) override;
    bool TakesFocus() const override { return true; }
    void MouseDown(int X, int Y, bool Double) override;
    void MouseDrag(int X, int Y) override;
    void MouseUp(int X, int Y) override;
    void Wheel(int X, int Y, int Lines) override;
    bool Key(TKey Key, const std::string& Text) override;

private:
    bool ScrollBarShown() const { return int(Rows.size()) > VisibleRows(); }
    // The right edge of the cells (the scroll bar's left edge when it is shown).
    int CellsRight() const;
    TRect Heading() const;
    TRect Track() const;
    int ThumbHeight() const;
    int MaxTop() const { return std::max(int(Rows.size()) - VisibleRows(), 0); }
    void PaintHeading(TSurface& Surface);
    void PaintScrollBar(TSurface& Surface);
    void Select(int Row, bool Double);
    void DragThumb(int Y);

    bool DraggingThumb = false;
};

// The open list of a combo box, shown over the window's widgets (TModalWindow::ShowOverlay): the
// arrow keys, Page Up/Down, Home and End move the highlight, Enter (or Space) or a press picks an
// item, Escape or a press outside closes it without a choice.
class TDropList : public TWidget {
public:
    std::vector<std::string> Items;
    int Selected = 0;
    int Top = 0;

    // Opens under the box Below (moved up when it would leave the window), MaxRows high at most.
    void Open(TModalWindow& Window, const TRect& Below, std::vector<std::string> Entries,
              int Current, int MaxRows, std::function<void(int Item)> Pick);

    void Paint(TSurface& Surface, bool Focused) override;
    void MouseDown(int X, int Y, bool Double) override;
    void Wheel(int X, int Y, int Lines) override;
    bool Key(TKey Key, const std::string& Text) override;

private:
    int ShownRows() const { return (Bounds.Height() - 2) / kChoiceRowHeight; }
    void Close(int Picked);

    std::function<void(int)> OnPick;
};

// A box showing the chosen item of a list; a press opens the list, and the arrow keys, Page
// Up/Down, Home and End choose another item while it is closed.
class TComboBox : public TWidget {
public:
    std::vector<std::string> Items;
    int Selected = -1;
    int DropRows = 12; // rows of the open list, and of a Page Up/Down
    std::function<void(int Item)> OnChange;

    void Select(int Item);

    void Paint(TSurface& Surface, bool Focused) override;
    bool TakesFocus() const override { return true; }
    void MouseDown(int X, int Y, bool Double) override;
    bool Key(TKey Key, const std::string& Text) override;

private:
    TDropList List;
};

// A horizontal track bar over 0..Range with its thumb at Position; a press or drag moves it.
class TTrackBar : public TWidget {
public:
    int Position = 0;
    int Range = 100;
    std::function<void(int Position)> OnChange;

    void Paint(TSurface& Surface, bool Focused) override;
    void MouseDown(int X, int Y, bool Double) override;
    void MouseDrag(int X, int Y) override;

private:
    TRect Groove() const;
    void MoveTo(int X);
};

} // namespace brindle
