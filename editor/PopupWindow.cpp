/*
 * Implements a popup menu as a view class with no display (TPopupMenuView) plus the X11 code that
 * shows it. The view keeps Open, a stack of panels: the root sits at index 0, and each deeper
 * entry is the submenu of the item highlighted one level up. The pointer and key handlers only
 * change that stack and set Finished and Picked. RunPopupMenu builds the view, then after every
 * event mirrors each panel into its own override-redirect window and shows a hint window under the
 * deepest panel. It grabs input, runs the shell's modal loop through TMenuEvents until the view is
 * done, waits for the button to be released, and then destroys every window.
 */
#include "editor/PopupWindow.h"

#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>

// X headers last: they define names (Status, None) that other headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace brindle {

namespace {

// Menus and hints have the dialogs' look.
constexpr const TPalette& P = kDialogPalette;
// Pointer travel (pixels) after which a release counts as a choice.
constexpr int kArmDistance = 3;
// Unzoomed pixels from one hint line's top to the next; PaintHint also adds 2 pixels to the total
// height.
constexpr int kHintLineHeight = 16;
// Unzoomed padding left of the text and added on each side of the widest line.
constexpr int kHintMargin = 4;

} // namespace

// A zoom that is not one of the editor's steps falls back to 100. The root panel is never removed,
// because every shown CloseFrom call passes a level of at least 1, so Open.back() and Open[0]
// always exist.
TPopupMenuView::TPopupMenuView(TMenuItem& Root, int X, int Y, const TRect& ScreenArea,
                               int ZoomPercent)
    : Screen(ScreenArea), Zoom(IsEditorZoom(ZoomPercent) ? ZoomPercent : 100) {
    Open.push_back(Layout(Root, X, Y));
}

// Works in two passes: first it splits the items into columns and measures them, then it gives
// each item a rectangle in unzoomed menu pixels, and finally it zooms the whole panel and places
// it on the screen.
TMenuPanel TPopupMenuView::Layout(TMenuItem& Menu, int X, int Y) const {
    TMenuPanel panel;
    panel.Menu = &Menu;
    const TFont font = DialogFont();
    // Columns: each a run of items; its width is its widest caption plus the margins.
    struct TColumn {
        int First = 0, Count = 0, Width = 0, Height = 0;
    };
    std::vector<TColumn> columns(1);
    for (int i = 0; i < Menu.Count(); ++i) {
        const TMenuItem& item = *Menu.Items[std::size_t(i)];
        // A NewColumn flag on an item that would open an empty column is ignored, so a flag on the
        // first item adds no column.
        if (item.NewColumn && columns.back().Count > 0)
            columns.push_back({i, 0, 0, 0});
        TColumn& column = columns.back();
        ++column.Count;
        column.Height += item.IsSeparator() ? kSeparatorHeight : kItemHeight;
        if (!item.IsSeparator())
            column.Width = std::max(column.Width, TextWidth(font, item.Caption));
    }
    int x = kBorder, height = 0;
    panel.ItemRects.resize(std::size_t(Menu.Count()));
    for (const TColumn& column : columns) {
        // Example: captions 50 and 100 pixels wide give columns of max(60, 88) = 88 and max(60,
        // 138) = 138 pixels. Starting at x = 3, they span 3..91 and 92..230.
        const int width = std::max(60, column.Width + kCheckWidth + kArrowWidth);
        int y = kBorder;
        for (int i = column.First; i < column.First + column.Count; ++i) {
            const int h =
                Menu.Items[std::size_t(i)]->IsSeparator() ? kSeparatorHeight : kItemHeight;
            panel.ItemRects[std::size_t(i)] = {x, y, x + width, y + h};
            y += h;
        }
        height = std::max(height, column.Height);
        x += width + 1; // a line between columns
    }
    // Removes the one-pixel gap added after the last column and adds the right border. In the
    // example, 231 - 1 + 3 = 233.
    panel.Area = {0, 0, x - 1 + kBorder, height + 2 * kBorder};
    const int width = Zoomed(panel.Area.Width(), Zoom);
    height = Zoomed(panel.Area.Height(), Zoom);
    // Moved left and up until it fits the screen.
    int left = X, top = Y;
    // Shifts the panel so its right edge meets the screen's right edge, but never left of
    // Screen.Left, so a panel wider than the screen starts at Screen.Left.
    if (left + width > Screen.Right)
        left = std::max(Screen.Left, Screen.Right - width);
    if (top + height > Screen.Bottom)
        top = std::max(Screen.Top, Screen.Bottom - height);
    panel.Bounds = {left, top, left + width, top + height};
    return panel;
}

bool TPopupMenuView::Selectable(const TMenuItem& Item) const {
    return !Item.IsSeparator() && Item.Enabled;
}

// Searches from the deepest panel upwards, so a newly opened submenu with nothing highlighted
// shows the hint of its parent's item. An item with an empty hint yields empty text, and the
// caller then hides the hint.
std::string TPopupMenuView::CurrentHint() const {
    for (auto it = Open.rbegin(); it != Open.rend(); ++it)
        if (it->Highlighted >= 0)
            return it->Menu->Items[std::size_t(it->Highlighted)]->Hint;
    return {};
}

// Tests the deepest panel first because a submenu can overlap its parent. It returns true with
// Index -1 when the point is on a panel's border or column gap.
bool TPopupMenuView::ItemAt(int X, int Y, int& Level, int& Index) const {
    for (int level = int(Open.size()) - 1; level >= 0; --level) {
        const TMenuPanel& panel = Open[std::size_t(level)];
        if (!panel.Bounds.Contains(X, Y))
            continue;
        Level = level;
        Index = -1;
        // Converts to menu pixels relative to the panel. At zoom 200, a point 10 screen pixels
        // right of the panel's left edge gives x = 5.
        const int x = Unzoomed(X - panel.Bounds.Left, Zoom),
                  y = Unzoomed(Y - panel.Bounds.Top, Zoom);
        for (std::size_t i = 0; i < panel.ItemRects.size(); ++i)
            if (panel.ItemRects[i].Contains(x, y))
                Index = int(i);
        return true;
    }
    return false;
}

// Keeps the first Level panels and removes those at Level and deeper. A Level past the end does
// nothing.
void TPopupMenuView::CloseFrom(int Level) {
    if (Level < int(Open.size()))
        Open.resize(std::size_t(std::max(Level, 0)));
}

void TPopupMenuView::Highlight(int Level, int Index) {
    // Any submenu opened for another item closes first, so the panels always form one path from
    // the root.
    CloseFrom(Level + 1);
    TMenuPanel& panel = Open[std::size_t(Level)];
    panel.Highlighted = Index;
    if (Index >= 0 && !panel.Menu->Items[std::size_t(Index)]->Items.empty() &&
        panel.Menu->Items[std::size_t(Index)]->Enabled)
        OpenSubmenu(Level, Index);
}

// Places the submenu at the parent item's right edge, raised by the zoomed border so its first
// item lines up with the parent item.
void TPopupMenuView::OpenSubmenu(int Level, int Index) {
    CloseFrom(Level + 1);
    const TMenuPanel& parent = Open[std::size_t(Level)];
    const TRect item = ZoomedRect(parent.ItemRects[std::size_t(Index)], Zoom)
                           .Offset(parent.Bounds.Left, parent.Bounds.Top);
    TMenuPanel sub = Layout(*parent.Menu->Items[std::size_t(Index)], item.Right,
                            item.Top - Zoomed(kBorder, Zoom));
    // No room on the right: it opens to the left of the parent.
    if (sub.Bounds.Left < item.Right) {
        const int width = sub.Bounds.Width();
        const int left = std::max(Screen.Left, parent.Bounds.Left - width);
        sub.Bounds = {left, sub.Bounds.Top, left + width, sub.Bounds.Bottom};
    }
    Open.push_back(std::move(sub));
}

// Disabled items and separators do nothing. An item with children opens them and keeps the menu
// open, and so does an item without an action. Only an enabled leaf with an action ends the menu
// with a choice.
void TPopupMenuView::Activate(int Level, int Index) {
    TMenuItem& item = *Open[std::size_t(Level)].Menu->Items[std::size_t(Index)];
    if (!Selectable(item))
        return;
    if (!item.Items.empty()) {
        Highlight(Level, Index);
        return;
    }
    if (!item.Action)
        return;
    Picked = &item;
    Finished = true;
}

void TPopupMenuView::PointerMove(int X, int Y) {
    // Example: with DownX = 100, moving to X = 104 arms and X = 103 does not. Either axis is
    // enough.
    if (!Armed && (std::abs(X - DownX) > kArmDistance || std::abs(Y - DownY) > kArmDistance))
        Armed = true;
    int level = 0, index = -1;
    if (!ItemAt(X, Y, level, index))
        return;
    // A separator or disabled item is handled like empty space in a panel.
    if (index >= 0 && !Selectable(*Open[std::size_t(level)].Menu->Items[std::size_t(index)]))
        index = -1;
    if (index < 0) {
        // Over a separator or a disabled item: nothing highlighted, open submenus stay.
        if (level == int(Open.size()) - 1)
            Open[std::size_t(level)].Highlighted = -1;
        return;
    }
    // Highlighting the same item again would close and reopen its submenu, which would lose the
    // submenu's own highlight and recreate its window.
    if (Open[std::size_t(level)].Highlighted != index)
        Highlight(level, index);
}

void TPopupMenuView::PointerDown(int X, int Y) {
    // A press arms at once, so the release of this press may choose. DownX and DownY become the
    // point that PointerMove measures from.
    Armed = true;
    DownX = X, DownY = Y;
    int level = 0, index = -1;
    if (!ItemAt(X, Y, level, index)) {
        Finished = true; // a press outside every panel dismisses the menu
        return;
    }
    // A press on an enabled leaf with an action chooses at once. A press on a submenu item opens
    // that submenu.
    if (index >= 0)
        Activate(level, index);
}

// A release over a submenu item does nothing, because hovering or the press has already opened it.
void TPopupMenuView::PointerUp(int X, int Y) {
    if (!Armed)
        return;
    int level = 0, index = -1;
    if (ItemAt(X, Y, level, index) && index >= 0) {
        const TMenuItem& item = *Open[std::size_t(level)].Menu->Items[std::size_t(index)];
        if (item.Items.empty())
            Activate(level, index);
    }
}

// Moves the highlight with wraparound and skips items that cannot be selected. With 5 items, index
// 4 and Direction +1 gives (4 + 1 + 5) % 5 = 0; index 0 and Direction -1 gives 4. With nothing
// highlighted, Down starts at the first item and Up at the last.
void TPopupMenuView::Step(int Level, int Direction) {
    TMenuPanel& panel = Open[std::size_t(Level)];
    const int n = panel.Menu->Count();
    int index = panel.Highlighted;
    // At most n tries, so a menu with nothing selectable leaves the highlight as it was.
    for (int tries = 0; tries < n; ++tries) {
        index = index < 0 ? (Direction > 0 ? 0 : n - 1) : (index + Direction + n) % n;
        if (Selectable(*panel.Menu->Items[std::size_t(index)])) {
            // Stepping closes any open submenu but does not open the submenu of the new item;
            // Right or Enter does that.
            CloseFrom(Level + 1);
            panel.Highlighted = index;
            return;
        }
    }
}

void TPopupMenuView::PressKey(TKey Key) {
    // Keys always act on the deepest open panel.
    const int level = int(Open.size()) - 1;
    TMenuPanel& panel = Open[std::size_t(level)];
    switch (Key) {
    case TKey::Down:
        Step(level, 1);
        break;
    case TKey::Up:
        Step(level, -1);
        break;
    case TKey::Right:
        if (panel.Highlighted >= 0 &&
            !panel.Menu->Items[std::size_t(panel.Highlighted)]->Items.empty()) {
            OpenSubmenu(level, panel.Highlighted);
            // Highlights the first selectable item of the newly opened submenu.
            Step(level + 1, 1);
        }
        break;
    case TKey::Left:
        if (level > 0)
            CloseFrom(level);
        break;
    case TKey::Escape:
        if (level > 0)
            CloseFrom(level);
        else
            Finished = true;
        break;
    case TKey::Enter:
        if (panel.Highlighted >= 0) {
            const bool submenu = !panel.Menu->Items[std::size_t(panel.Highlighted)]->Items.empty();
            Activate(level, panel.Highlighted);
            // Activate does not open the submenu of a disabled item, so the size check keeps Step
            // off a level that does not exist.
            if (submenu && int(Open.size()) > level + 1)
                Step(level + 1, 1);
        }
        break;
    default:
        break;
    }
}

// The image has the zoomed screen size, while the TSurface zoom lets all drawing use unzoomed menu
// pixels from Area and ItemRects.
TImage TPopupMenuView::PaintPanel(int Level) const {
    const TMenuPanel& panel = Open[std::size_t(Level)];
    const int width = panel.Area.Width(), height = panel.Area.Height();
    TImage image(panel.Bounds.Width(), panel.Bounds.Height());
    TSurface surface(image, Zoom);
    surface.FillRect({0, 0, width, height}, P.Menu);
    // Two bevel rings make a two-pixel raised border.
    surface.BevelRing({0, 0, width, height}, P.Light, P.DarkShadow);
    surface.BevelRing({1, 1, width - 1, height - 1}, P.Menu, P.Shadow);
    TFont font = DialogFont();
    for (int i = 0; i < panel.Menu->Count(); ++i) {
        const TMenuItem& item = *panel.Menu->Items[std::size_t(i)];
        const TRect r = panel.ItemRects[std::size_t(i)];
        // A vertical line left of every column but the first.
        if (r.Left > kBorder && (i == 0 || panel.ItemRects[std::size_t(i - 1)].Left != r.Left))
            surface.FillRect({r.Left - 1, kBorder, r.Left, height - kBorder}, P.Shadow);
        if (item.IsSeparator()) {
            // With a separator height of 8, the shadow line sits 3 pixels below the top and the
            // light line sits 4 pixels below it.
            const int y = r.Top + kSeparatorHeight / 2 - 1;
            surface.FillRect({r.Left + 2, y, r.Right - 2, y + 1}, P.Shadow);
            surface.FillRect({r.Left + 2, y + 1, r.Right - 2, y + 2}, P.Light);
            continue;
        }
        TColor text = item.Enabled ? P.Text : P.GrayText;
        if (i == panel.Highlighted) {
            surface.FillRect(r, P.Selection);
            text = P.SelectionText;
        }
        if (item.Checked) {
            // Two strokes 2 pixels wide form a tick inside the check margin.
            const int cx = r.Left + 6, cy = r.Top + 9;
            surface.Line(cx, cy, cx + 3, cy + 3, text, 2);
            surface.Line(cx + 3, cy + 3, cx + 9, cy - 3, text, 2);
        }
        font.Color = text;
        surface.SelectFont(font);
        surface.SetTextColor(text);
        int textWidth = 0, textHeight = 0;
        surface.MeasureText(item.Caption, textWidth, textHeight);
        // Centres the text in the item's height: a text 14 pixels high starts (18 - 14) / 2 = 2
        // pixels below the item's top.
        surface.DrawText(r.Left + kCheckWidth, r.Top + (kItemHeight - textHeight) / 2,
                         item.Caption);
        if (!item.Items.empty()) {
            // A small right-pointing triangle.
            const int ax = r.Right - 10, ay = r.Top + kItemHeight / 2;
            // Four one-pixel columns, 7, 5, 3 and 1 pixels high, each centred on ay.
            for (int k = 0; k < 4; ++k)
                surface.FillRect({ax + k, ay - 3 + k, ax + k + 1, ay + 4 - k}, text);
        }
    }
    return image;
}

// ---- X11 ----

namespace {

// Frees the cairo surface before its window. The reset leaves Id at 0, which THintPopup::Shown
// reads as hidden.
void DestroyPanel(Display* Dpy, TPanelWindow& Panel) {
    if (Panel.Surface)
        cairo_surface_destroy(Panel.Surface);
    if (Panel.Id)
        XDestroyWindow(Dpy, Panel.Id);
    Panel = {};
}

void Blit(cairo_surface_t* Target, const TImage& Image) {
    cairo_t* cr = cairo_create(Target);
    // SOURCE replaces the window's pixels instead of blending onto them. The flush then sends the
    // drawing to the server.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, Image.Handle(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(Target);
}

// override_redirect keeps the window manager from moving or decorating the window. Only exposures
// are selected on the window, while pointer and keys reach the menu through the shell's grab.
// Sizes are kept at least 1 because X refuses windows of zero width or height.
TPanelWindow MakeWindow(Display* Dpy, const TRect& Bounds, const char* Name = "Brindle menu") {
    const int screen = DefaultScreen(Dpy);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.event_mask = ExposureMask;
    TPanelWindow panel;
    panel.Bounds = Bounds;
    panel.Id =
        XCreateWindow(Dpy, RootWindow(Dpy, screen), Bounds.Left, Bounds.Top,
                      unsigned(std::max(1, Bounds.Width())), unsigned(std::max(1, Bounds.Height())),
                      0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWSaveUnder | CWEventMask, &attributes);
    XStoreName(Dpy, panel.Id, Name);
    panel.Surface =
        cairo_xlib_surface_create(Dpy, panel.Id, DefaultVisual(Dpy, screen),
                                  std::max(1, Bounds.Width()), std::max(1, Bounds.Height()));
    XMapRaised(Dpy, panel.Id);
    return panel;
}

} // namespace

// "a\nb" gives two lines, a trailing '\n' adds an empty last line, and empty text gives one empty
// line. Sizes are measured unzoomed and only the image is zoomed: two lines are 2 * 16 + 2 = 34
// pixels high, or 51 at 150 %.
TImage PaintHint(const std::string& Text, int Zoom) {
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = Text.find('\n', start);
        lines.push_back(Text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const TFont font = DialogFont();
    int width = 0;
    for (const std::string& line : lines)
        width = std::max(width, TextWidth(font, line));
    width += 2 * kHintMargin;
    const int height = int(lines.size()) * kHintLineHeight + 2;
    TImage image(Zoomed(width, Zoom), Zoomed(height, Zoom));
    TSurface surface(image, Zoom);
    surface.FillRect({0, 0, width, height}, P.Hint);
    surface.FrameRect({0, 0, width, height}, P.Text);
    surface.SelectFont(font);
    surface.SetTextColor(P.Text);
    for (std::size_t i = 0; i < lines.size(); ++i)
        surface.DrawText(kHintMargin, 2 + int(i) * kHintLineHeight, lines[i]);
    return image;
}

void THintPopup::Show(const std::string& Text, int X, int Y, int AboveY, int Zoom) {
    // Hides any earlier hint first, so at most one hint window exists. Empty text or no display
    // only hides.
    Hide();
    Display* dpy = static_cast<Display*>(Dpy);
    if (!dpy || Text.empty())
        return;
    const TImage image = PaintHint(Text, Zoom);
    const int screen = DefaultScreen(dpy);
    const int screenWidth = DisplayWidth(dpy, screen), screenHeight = DisplayHeight(dpy, screen);
    const int width = image.Width(), height = image.Height();
    const int left = std::clamp(X, 0, std::max(0, screenWidth - width));
    // Example: on a screen 1080 pixels high, a hint 34 pixels high asked for at Y = 1060 would
    // overflow, so its top becomes AboveY - 34, clamped at 0.
    const int top = Y + height > screenHeight ? std::max(0, AboveY - height) : Y;
    Popup = MakeWindow(dpy, {left, top, left + width, top + height}, "Brindle hint");
    Blit(Popup.Surface, image);
    ShownText = Text;
    XFlush(dpy);
}

void THintPopup::Hide() {
    if (!Shown())
        return;
    DestroyPanel(static_cast<Display*>(Dpy), Popup);
    ShownText.clear();
    XFlush(static_cast<Display*>(Dpy));
}

namespace {

// The menu's side of the shell's events while it runs: the pointer on the screen and the keys
// go to the view; exposures of other windows and their end go to the window that opened it.
class TMenuEvents : public TShellClient {
public:
    // Holds references only: the view, the opener, the window list and the hint must outlive the
    // object, and RunPopupMenu keeps them in its scope.
    TMenuEvents(TPopupMenuView& Shown, TShellClient& Opener, const std::vector<TPanelWindow>& Own,
                const THintPopup& ShownHint)
        : View(Shown), Other(Opener), Windows(Own), Hint(ShownHint) {}

    // A press reached the menu and its release has not.
    bool ButtonHeld = false;

    // Exposures of the menu's own panels and of the hint are dropped because sync repaints them.
    // Every other window's exposure goes to Other, so the editor under the menu stays painted.
    void Exposed(unsigned long Window) override {
        // The menu's own windows are painted anew after every event.
        for (const TPanelWindow& w : Windows)
            if (w.Id == Window)
                return;
        if (Window != Hint.Panel().Id)
            Other.Exposed(Window);
    }
    // Once the view is done, pointer and key events are still consumed but ignored. This is the
    // case during the second loop, which waits only for the release.
    void PointerMoved(const TShellPointer& Pointer) override {
        if (!View.Done())
            View.PointerMove(Pointer.ScreenX, Pointer.ScreenY);
    }
    void PointerPressed(const TShellPointer& Pointer) override {
        ButtonHeld = true;
        if (!View.Done())
            View.PointerDown(Pointer.ScreenX, Pointer.ScreenY);
    }
    // Clearing ButtonHeld here is what ends the wait after the menu closes.
    void PointerReleased(const TShellPointer& Pointer) override {
        ButtonHeld = false;
        if (!View.Done())
            View.PointerUp(Pointer.ScreenX, Pointer.ScreenY);
    }
    void KeyPressed(const TKeyPress& Key) override {
        // Space chooses like Enter; the other keys as in every window.
        if (!View.Done())
            View.PressKey(Key.Key == TKey::Char && Key.Text == " " ? TKey::Enter : Key.Key);
    }
    void Destroyed() override { Other.Destroyed(); }

private:
    TPopupMenuView& View;
    TShellClient& Other;
    const std::vector<TPanelWindow>& Windows;
    const THintPopup& Hint;
};

// Milliseconds a closed menu waits at most for the release of the press that closed it.
constexpr int kSwallowMs = 2000;

} // namespace

// An empty root returns null without showing anything or grabbing input.
TMenuItem* RunPopupMenu(TWindowShell& Shell, TMenuItem& Root, int X, int Y, TShellClient& Other,
                        int Zoom) {
    Display* dpy = Shell.Connection();
    if (Root.Empty())
        return nullptr;
    TPopupMenuView view(Root, X, Y, Shell.ScreenRect(), Zoom);
    std::vector<TPanelWindow> windows;
    THintPopup hint(dpy);
    // Every panel window matches the view's open panels, painted anew after each event.
    const auto sync = [&] {
        const auto& panels = view.Panels();
        while (windows.size() > panels.size()) {
            DestroyPanel(dpy, windows.back());
            windows.pop_back();
        }
        for (std::size_t i = 0; i < panels.size(); ++i) {
            if (i < windows.size() && windows[i].Bounds != panels[i].Bounds) {
                while (windows.size() > i) {
                    DestroyPanel(dpy, windows.back());
                    windows.pop_back();
                }
            }
            if (i >= windows.size())
                windows.push_back(MakeWindow(dpy, panels[i].Bounds));
            Blit(windows[i].Surface, view.PaintPanel(int(i)));
        }
        const std::string text = view.CurrentHint();
        // The hint is touched only when its text changes, and it goes below the deepest panel, or
        // above it when there is no room.
        if (text != hint.Text()) {
            const TRect& last = panels.back().Bounds;
            if (text.empty())
                hint.Hide();
            else
                hint.Show(text, last.Left, last.Bottom + 2, last.Top - 2, Zoom);
        }
        XFlush(dpy);
    };
    // Paints the menu once before the grab and the first event.
    sync();
    // The grab sends every press, release, motion and key to the menu, wherever the pointer is.
    Shell.GrabInput();
    TMenuEvents events(view, Other, windows, hint);
    Shell.RunModal(
        events, [&view] { return view.Done(); }, sync);
    // A menu that closed on a press keeps its grab until that button is released, so the
    // release does not reach the window under the pointer as a release without its press (an
    // editor control would take it as the end of a click and, with MIDI learn just armed,
    // disarm it). Bounded: a release that never comes (a server that lost it) lets the menu go.
    int waited = 0;
    // The counter grows by 20 on each call of the loop's third callback, so without a release the
    // loop ends after 100 calls. A menu closed by a key or a release leaves ButtonHeld false, and
    // the loop ends at once.
    Shell.RunModal(
        events, [&] { return !events.ButtonHeld || waited >= kSwallowMs; }, [&] { waited += 20; });
    Shell.UngrabInput();
    for (TPanelWindow& w : windows)
        DestroyPanel(dpy, w);
    hint.Hide();
    // Waits until the server has processed the ungrab and the window destruction before the caller
    // goes on.
    XSync(dpy, False);
    return view.Chosen();
}

} // namespace brindle
