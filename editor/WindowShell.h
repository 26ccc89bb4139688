#pragma once
// The one X11 window shell under every window of the plug-in: the editor (a child of the host's
// window), its popup menus, the dialogs and the tool windows (controllers window, target dialog,
// calculator). A shell owns its display connection and its window and reads the events; it
// turns them into the toolkit's own input before any window sees them, so every window tells a
// double click, a wheel notch and a key the same way:
// - pointer positions in client pixels (the window's zoom taken out) and on the screen;
// - a double click: a second left press within TDoublePress's time and distance;
// - the wheel: one step per notch, Shift for fine steps, as the editor's knobs take it;
// - keys: one TKeyPress (the key, the text it typed, an edit-history key, an Alt accelerator).
// The shell also places a new top-level window (at a stored position, beside the editor, or
// centred), keeps it above other windows on request, gives it the focus when it shows, grabs
// the pointer and keyboard for popup menus, and shows pictures in the window.
// User-interface thread.

#include "editor/DoublePress.h"
#include "editor/EditKeys.h"
#include "editor/Surface.h"

#include <functional>
#include <memory>
#include <string>

typedef struct _XDisplay Display;
typedef struct _cairo_surface cairo_surface_t;

namespace brindle {

// Wheel steps per notch, in every window: one knob step, one list line or one grid row, as a
// musician expects from the knobs (three lines a notch made lists jump past the row aimed at).
inline constexpr int kWheelStepsPerNotch = 1;

// One key as every window takes it.
struct TKeyPress {
    TKey Key = TKey::Unknown;
    std::string Text;                // what the key typed, for TKey::Char
    TEditKey Edit = TEditKey::Other; // Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y
    char Accelerator = 0;            // Alt with a letter: the letter, lower case
    bool Shift = false;
};

// The key of an X11 key symbol: Sym as the key typed it (with the modifiers of State), BaseSym
// the key's unshifted symbol (the edit keys are the same on every layout's Z and Y), Text what
// it typed.
TKeyPress KeyPressOf(unsigned long Sym, unsigned long BaseSym, unsigned State,
                     const std::string& Text);

// A pointer event.
struct TShellPointer {
    int X = 0, Y = 0;             // client pixels
    int ScreenX = 0, ScreenY = 0; // screen pixels
    int Button = 0;               // 1 left, 2 middle, 3 right (presses and releases)
    bool Shift = false;
    bool Double = false; // the press completes a double click
};

// What a window does with its shell's events; every handler is optional.
class TShellClient {
public:
    virtual ~TShellClient() = default;
    // Window: the X11 window the event belongs to (a shell's display may hold popups too).
    virtual void Exposed(unsigned long /*Window*/) {}
    virtual void PointerPressed(const TShellPointer&) {}
    virtual void PointerMoved(const TShellPointer&) {}
    virtual void PointerReleased(const TShellPointer&) {}
    // Steps: positive towards the user (down), kWheelStepsPerNotch per notch.
    virtual void WheelTurned(const TShellPointer&, int /*Steps*/) {}
    virtual void KeyPressed(const TKeyPress&) {}
    virtual void PointerLeft() {}
    // The window's top-left corner moved on the screen.
    virtual void Moved(int /*Left*/, int /*Top*/) {}
    // The window manager's close box.
    virtual void CloseRequested() {}
    // The window is gone (its parent was destroyed).
    virtual void Destroyed() {}
};

struct TShellOptions {
    std::string Title;
    int Width = 0, Height = 0; // client pixels, before the zoom
    int Zoom = 100;
    // A child window of Parent (the editor in the host's window); 0: a top-level window.
    unsigned long Parent = 0;
    // Top-level windows: at (Left, Top) when Placed; else beside Owner when BesideOwner and it
    // fits, else centred on the screen. Above Owner for the window manager when Owner is set.
    bool Placed = false;
    int Left = 0, Top = 0;
    unsigned long Owner = 0;
    bool BesideOwner = false;
    bool KeepAbove = false;
    bool Utility = false; // a tool window, else a dialog
};

class TWindowShell {
public:
    // Opens the display and the window; null with Error set when there is no display (or the
    // parent is gone).
    static std::unique_ptr<TWindowShell> Open(const TShellOptions& Options, std::string& Error);
    ~TWindowShell();
    TWindowShell(const TWindowShell&) = delete;
    TWindowShell& operator=(const TWindowShell&) = delete;

    // Hands the pending events of the display to Client, one by one until Stop answers true.
    void Pump(TShellClient& Client, const std::function<bool()>& Stop = {});
    // Pumps into Client until Done answers true or the window is gone, calling Idle between
    // waits of at most 20 ms.
    void RunModal(TShellClient& Client, const std::function<bool()>& Done,
                  const std::function<void()>& Idle = {});

    // Shows Picture (window pixels, already at the zoom) with its top-left at the window's,
    // clipped to Area (client pixels) when given.
    void Show(const TImage& Picture);
    void Show(const TImage& Picture, const TRect& Area);
    // A new zoom: the window takes the zoomed client size.
    void SetZoom(int Percent);
    int Zoom() const { return ZoomPercent; }
    void Raise();
    void SetKeepAbove(bool KeepAbove);
    // The pointer and the keyboard go to this display wherever the pointer is (popup menus).
    void GrabInput();
    void UngrabInput();
    // The window's top-left corner on the screen, and the screen's size.
    void ScreenOrigin(int& X, int& Y) const;
    TRect ScreenRect() const;

    unsigned long WindowId() const { return Window; }
    Display* Connection() const { return Dpy; }
    int EventFd() const;
    bool Gone() const { return Destroyed; }

private:
    TWindowShell() = default;
    void Dispatch(const void* Event, TShellClient& Client);

    Display* Dpy = nullptr;
    cairo_surface_t* Surface = nullptr; // draws into the window
    unsigned long Window = 0;
    unsigned long DeleteAtom = 0, StateAtom = 0, AboveAtom = 0;
    int ZoomPercent = 100;
    int Width = 0, Height = 0; // client pixels
    bool TopLevel = false;
    bool Destroyed = false;
    int LastLeft = -100000, LastTop = -100000;
    TDoublePress Presses;
};

} // namespace brindle
