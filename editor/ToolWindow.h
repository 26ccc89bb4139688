#pragma once
// A top-level X11 window for one of the small tool windows: it shows the image its content
// paints and hands the content the pointer, wheel and key events in client pixels. Each window
// has a display connection of its own, pumped by Idle (the editor's idle call) or, for a modal
// window, by RunModal until the content is done. The content itself needs no display, so it is
// painted and driven headless by tests. User-interface thread.

#include "editor/DoublePress.h"
#include "editor/EditKeys.h"
#include "editor/ThemeGUI.h"
#include "editor/ToolWidgets.h"

#include <functional>
#include <memory>
#include <string>

namespace brindle {

// What a tool window shows: a fixed client size, a title, a painting, and reactions to input.
class TToolContent {
public:
    virtual ~TToolContent() = default;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual std::string Title() const = 0;
    // Paints the whole client area; the canvas collects the hit zones of what was drawn.
    virtual void Paint(TToolCanvas& Canvas) = 0;
    // A key pressed, as the dialogs take keys (TKey::Char with its Text for printable keys).
    // True when the content used it; Escape that no content used closes the window.
    virtual bool Key(TKey /*Key*/, const std::string& /*Text*/) { return false; }
    // Alt with a letter: the button whose caption underlines it (as in "&Ok").
    virtual void Accelerator(char /*Letter*/) {}
    // The modal loop ends when this answers true.
    virtual bool Done() const { return false; }
    // The user closed the window.
    virtual void CloseRequested() {}

    // Paints into a fresh image of the client size (Zoom percent of it) and keeps the zones for
    // the next press.
    const TImage& PaintAll();
    // The zoom the window shows the content at; input stays in client pixels.
    int Zoom = 100;
    // Input in client pixels, routed to the zones of the last painting.
    void Press(int X, int Y, bool Double);
    void Drag(int X, int Y);
    void Release();
    void Wheel(int X, int Y, int Delta);
    const TImage& Image() const { return Picture; }

private:
    TImage Picture;
    std::vector<THitZone> Zones;
    std::function<void(int, int)> PressedDrag;
};

class TToolWindow {
public:
    // Opens the window for Content at (Left, Top) on the screen when Placed, else beside the
    // editor whose events open it (TModalWindow::OwnerWindow), else centred; at that editor's
    // zoom; with KeepAbove it stays above other windows. Null with Error set when there is no
    // display.
    static std::unique_ptr<TToolWindow> Open(TToolContent& Content, bool Placed, int Left, int Top,
                                             bool KeepAbove, std::string& Error);
    ~TToolWindow();
    TToolWindow(const TToolWindow&) = delete;
    TToolWindow& operator=(const TToolWindow&) = delete;

    // Handles the pending events and repaints the window.
    void Idle();
    // Pumps the window's events until the content is done or the window is closed.
    void RunModal();
    void Raise();
    // The content changed: paint it again at the next Idle.
    void Invalidate() { Dirty = true; }
    void SetKeepAbove(bool KeepAbove);
    // The window's top-left corner on the screen.
    void Position(int& Left, int& Top) const;
    unsigned long WindowId() const { return Window; }
    bool Closed() const { return ClosedByUser; }
    // Told when the window moved, with its new top-left corner.
    std::function<void(int Left, int Top)> OnMove;
    // The edit history's keys (Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y) go here instead of the content.
    std::function<void(TEditKey)> OnEditKey;

private:
    struct TConnection;
    TToolWindow(TToolContent& Content, std::unique_ptr<TConnection> Connection,
                unsigned long Window);
    void HandleEvent(const void* Event);
    void Show();
    // The user closed the window (its close box, or Escape): the content hears it, it goes.
    void CloseByUser();

    TToolContent& Content;
    std::unique_ptr<TConnection> Connection;
    unsigned long Window = 0;
    bool ClosedByUser = false;
    bool Dirty = true;
    TDoublePress Presses;
    bool Dragging = false;
    int LastLeft = -100000, LastTop = -100000;
};

} // namespace brindle
