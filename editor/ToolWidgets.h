#pragma once
// Drawing and hit-testing for the small tool windows (controllers window, target dialog,
// calculator), in the editor's look: dark grey panels, light value fields, bevelled buttons
// (the colours of the canvas's palette, kToolPalette unless given).
// The windows are drawn anew from their model at every paint; each widget drawn leaves a hit
// zone with its action, so a press finds what the last paint showed. Nothing here needs a
// display. User-interface thread.

#include "editor/EditKeys.h"
#include "editor/Palette.h"
#include "editor/Surface.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// What a press on a widget does. X and Y are client pixels.
struct THitZone {
    TRect Area;
    std::function<void(int X, int Y, bool Double)> Press;
    std::function<void(int X, int Y)> Drag; // moves while the press lasts
    std::function<void(int Delta)> Wheel;   // wheel steps, negative up
};

// A column of a grid: its heading and width in pixels (the last column takes the rest).
struct TGridColumn {
    std::string Heading;
    int Width;
};

class TToolCanvas {
public:
    static constexpr int kRowHeight = 16; // grid and list rows, pixels

    explicit TToolCanvas(TSurface& Target, const TPalette& Palette = kToolPalette)
        : Surface(Target), Colors(Palette) {}

    TSurface& Surface;
    const TPalette& Colors;
    std::vector<THitZone> Zones;

    // A flat panel with a darker edge, and a caption in bold above its contents.
    void Panel(const TRect& R, std::string_view Caption = {});
    void Label(int X, int Y, std::string_view Text, bool Bold = false,
               TColor Color = kToolPalette.Text);
    // Width in pixels of Text in the widgets' font.
    int TextWidth(std::string_view Text, bool Bold = false);
    // Text cut with "..." to Width pixels.
    void ClippedText(int X, int Y, int Width, std::string_view Text);
    // Text wrapped at blanks into lines of Width pixels; answers the lines drawn.
    int WrappedText(const TRect& R, std::string_view Text, TColor Color = kToolPalette.Text);
    void Button(const TRect& R, std::string_view Caption, std::function<void()> Click,
                bool Down = false);
    void CheckBox(int X, int Y, std::string_view Caption, bool Checked,
                  std::function<void()> Toggle);
    // A combo box showing Items[Selected]; a press opens its list (Open).
    void Combo(const TRect& R, const std::vector<std::string>& Items, int Selected,
               std::function<void()> Open);
    // A text field; Focused draws the caret.
    void TextField(const TRect& R, std::string_view Text, bool Focused,
                   std::function<void()> Focus);
    // A horizontal track bar over 0..Range with the thumb at Position; pressing or dragging
    // sets the position.
    void TrackBar(const TRect& R, int Position, int Range, std::function<void(int)> Change);
    // A grid of rows (each a text per column) under a heading row, starting at row Top, with
    // the row Selected highlighted and a scroll bar when the rows do not fit. Select gets the
    // row pressed and whether it was a double press; Scroll the new top row.
    void Grid(const TRect& R, const std::vector<TGridColumn>& Columns,
              const std::vector<std::vector<std::string>>& Rows, int Selected, int Top,
              std::function<void(int Row, bool Double)> Select,
              std::function<void(int Top)> Scroll);
    // Rows a grid of height H shows below its heading.
    static int VisibleRows(int H) { return (H - kRowHeight - 2) / kRowHeight; }

    // The zone under a point, the last drawn first (overlays win), or null.
    THitZone* ZoneAt(int X, int Y);
};

// The item a navigation key moves a list's selection to: Up and Down one, Page Up and Page Down
// a page, Home and End the ends, kept inside the list; -1 when the key does not move a
// selection or the list is empty.
int ListKeyTarget(TKey Key, int Current, int Count, int Page);

// The top row that keeps row Row in view of a list showing Visible rows from Top.
int TopRowShowing(int Row, int Top, int Visible);

// An open drop-down list of a combo box: drawn over everything, it takes the next press.
struct TDropList {
    bool Open = false;
    TRect Area;
    std::vector<std::string> Items;
    int Selected = 0;
    int Top = 0;
    std::function<void(int Item)> Pick;

    void Show(const TRect& Combo, std::vector<std::string> Entries, int Current, int MaxRows,
              std::function<void(int)> OnPick);
    // While open: the arrow keys, Page Up/Down, Home and End move the highlight, Enter (or
    // Space) picks it, Escape closes the list. True when the list took the key.
    bool Key(TKey Pressed, const std::string& Text);
    // Draws the list and its zones (a press anywhere else closes it).
    void Paint(TToolCanvas& Canvas, int ClientWidth, int ClientHeight);
};

} // namespace brindle
