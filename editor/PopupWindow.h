#pragma once
// The popup menu as the user sees it: one panel per open level (the root, then each open
// submenu to the right of its item), items in columns (an item with the new-column flag starts
// the next one), check marks, separators, greyed disabled items, the hint of the highlighted
// item under its panel, pointer and keyboard navigation (arrows, Enter, Escape) and closing on a
// press outside. TPopupMenuView is the whole behaviour on screen coordinates without a display;
// RunPopupMenu shows it in override-redirect X11 windows on the editor's window shell, with the
// pointer and keyboard grabbed until an item is chosen or the menu is dismissed.
// User-interface thread.

#include "editor/ModalWindow.h"
#include "framework/MenuItem.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace brindle {

// One open level of a popup menu.
struct TMenuPanel {
    TMenuItem* Menu = nullptr; // the item whose children the panel shows
    TRect Bounds;              // on the screen (the zoomed size)
    // In menu pixels (screen pixels at 100 %, before the zoom): the panel's own size, and the
    // children's rectangles relative to its top-left corner.
    TRect Area;
    std::vector<TRect> ItemRects;
    int Highlighted = -1;
};

class TPopupMenuView {
public:
    static constexpr int kItemHeight = 18;
    static constexpr int kSeparatorHeight = 8;
    static constexpr int kCheckWidth = 20; // left margin holding the check mark
    static constexpr int kArrowWidth = 18; // right margin holding a submenu's arrow
    static constexpr int kBorder = 3;

    // Opens the root level with its top-left corner at (X, Y), moved to fit Screen; at a zoom
    // every panel is that much larger on the screen.
    TPopupMenuView(TMenuItem& Root, int X, int Y, const TRect& Screen, int Zoom = 100);

    const std::vector<TMenuPanel>& Panels() const { return Open; }
    bool Done() const { return Finished; }
    // The item chosen (with an action, enabled); null when dismissed.
    TMenuItem* Chosen() const { return Picked; }
    // The hint of the highlighted item of the deepest level, or empty.
    std::string CurrentHint() const;

    // Pointer in screen pixels. A release chooses only after the pointer has moved or been
    // pressed inside the menu (the release of the press that opened it does nothing).
    void PointerMove(int X, int Y);
    void PointerDown(int X, int Y);
    void PointerUp(int X, int Y);
    void PressKey(TKey Key);
    // Panel Level as painted.
    TImage PaintPanel(int Level) const;
    // The panel and item under a screen point; false when none.
    bool ItemAt(int X, int Y, int& Level, int& Index) const;

private:
    TMenuPanel Layout(TMenuItem& Menu, int X, int Y) const;
    void Highlight(int Level, int Index);
    void OpenSubmenu(int Level, int Index);
    void CloseFrom(int Level);
    void Activate(int Level, int Index);
    bool Selectable(const TMenuItem& Item) const;
    void Step(int Level, int Direction);

    TRect Screen;
    int Zoom = 100;
    std::vector<TMenuPanel> Open;
    bool Finished = false;
    bool Armed = false; // a release may choose
    int DownX = 0, DownY = 0;
    TMenuItem* Picked = nullptr;
};

// The picture of a hint: one line per '\n' of Text on the hint colour, framed, at a zoom.
TImage PaintHint(const std::string& Text, int Zoom = 100);

// An X11 window of a popup (a menu panel or a hint): override-redirect, on the root window.
struct TPanelWindow {
    unsigned long Id = 0;
    cairo_surface_t* Surface = nullptr;
    TRect Bounds;
};

// A hint shown in a small override-redirect window of its own on a display (an Xlib Display*)
// until hidden or replaced. Its window belongs to the display's connection, which must outlive it.
class THintPopup {
public:
    explicit THintPopup(void* Connection) : Dpy(Connection) {}
    ~THintPopup() { Hide(); }
    THintPopup(const THintPopup&) = delete;
    THintPopup& operator=(const THintPopup&) = delete;

    // Shows Text at a zoom with its top-left corner at the screen point (X, Y); where the hint
    // would leave the screen at the bottom, it ends at AboveY instead; kept inside the screen
    // from the left and the right.
    void Show(const std::string& Text, int X, int Y, int AboveY, int Zoom = 100);
    void Hide();
    bool Shown() const { return Popup.Id != 0; }
    const std::string& Text() const { return ShownText; }
    const TPanelWindow& Panel() const { return Popup; }

private:
    void* Dpy = nullptr;
    TPanelWindow Popup;
    std::string ShownText;
};

// Shows Root at the screen point (X, Y) on the display of Shell (the editor's), at a zoom, with
// the pointer and keyboard grabbed until a choice or dismissal, and answers the chosen item
// (null when dismissed). Exposures of the display's other windows go to Other (the editor keeps
// painting).
TMenuItem* RunPopupMenu(TWindowShell& Shell, TMenuItem& Root, int X, int Y, TShellClient& Other,
                        int Zoom = 100);

} // namespace brindle
