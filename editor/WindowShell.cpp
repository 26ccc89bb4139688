/*
 * Opens one X11 window on a display connection of its own, either top-level or embedded in a
 * parent window, and shows images in it at a zoom. Open checks the parent, places the window, sets
 * its window-manager hints and makes a cairo surface at the zoomed size; Pump and RunModal read
 * the queued events, and Dispatch turns each into a TShellClient call with pointer positions in
 * unzoomed client pixels. The Destroyed flag, set when the server reports the window gone, makes
 * painting, resizing and raising do nothing and keeps the destructor from destroying the window
 * twice. KeyPressOf turns an X key event into the editor's TKeyPress.
 */
#include "editor/WindowShell.h"

#include "editor/LeakChecker.h"

#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>

#include <algorithm>
#include <cctype>

// X headers last: they define names (Status, None) that other headers use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace brindle {

namespace {

// Poll timeout in RunModal, so the idle call still runs about every 20 ms while no events arrive.
constexpr int kIdleMs = 20;
// Pixels between a window placed beside its owner and the owner.
constexpr int kBesideGap = 8;

// Keys with a meaning of their own, by X11 key symbol.
struct TSymKey {
    KeySym Sym;
    TKey Key;
};
// KeyPressOf scans this in order and takes the first match; keypad keys map to the same TKey as
// their main-block twins.
constexpr TSymKey kSymKeys[] = {
    {XK_Return, TKey::Enter},
    {XK_KP_Enter, TKey::Enter},
    {XK_Escape, TKey::Escape},
    {XK_Tab, TKey::Tab},
    {XK_ISO_Left_Tab, TKey::BackTab},
    {XK_BackSpace, TKey::Backspace},
    {XK_Delete, TKey::Delete},
    {XK_KP_Delete, TKey::Delete},
    {XK_Left, TKey::Left},
    {XK_KP_Left, TKey::Left},
    {XK_Right, TKey::Right},
    {XK_KP_Right, TKey::Right},
    {XK_Up, TKey::Up},
    {XK_KP_Up, TKey::Up},
    {XK_Down, TKey::Down},
    {XK_KP_Down, TKey::Down},
    {XK_Home, TKey::Home},
    {XK_KP_Home, TKey::Home},
    {XK_End, TKey::End},
    {XK_KP_End, TKey::End},
    {XK_Page_Up, TKey::PageUp},
    {XK_KP_Page_Up, TKey::PageUp},
    {XK_Page_Down, TKey::PageDown},
    {XK_KP_Page_Down, TKey::PageDown},
};

// Replaces the property with this single 32-bit atom, so any earlier value of it is gone.
void SetAtomProperty(Display* Dpy, ::Window Id, const char* Property, Atom Value) {
    XChangeProperty(Dpy, Id, XInternAtom(Dpy, Property, False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Value), 1);
}

// A window of Width x Height beside the owner window on the screen: right of it, else left of
// it, else below it, else above it; false when the owner is gone or none of these fits.
bool PlaceBeside(Display* Dpy, ::Window Owner, int Width, int Height, int& Left, int& Top) {
    // An owner of 0 means there is none to place beside.
    if (Owner == 0)
        return false;
    XWindowAttributes owner{};
    // The sync delivers earlier errors to the host's handler; only errors from the requests below
    // reach the ignoring one.
    XSync(Dpy, False);
    const auto hostHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int found = XGetWindowAttributes(Dpy, Owner, &owner);
    int x = 0, y = 0;
    ::Window child = 0;
    if (found)
        XTranslateCoordinates(Dpy, Owner, DefaultRootWindow(Dpy), 0, 0, &x, &y, &child);
    // This second sync makes any error from a vanished owner arrive while errors are still
    // ignored.
    XSync(Dpy, False);
    XSetErrorHandler(hostHandler);
    if (!found)
        return false;
    const int screen = DefaultScreen(Dpy);
    const TRect area{0, 0, DisplayWidth(Dpy, screen), DisplayHeight(Dpy, screen)};
    const TRect ownerRect{x, y, x + owner.width, y + owner.height};
    // Tried in this order: right, left, below, above, each lined up with the owner's top or left
    // edge.
    const TRect candidates[] = {
        {ownerRect.Right + kBesideGap, y, ownerRect.Right + kBesideGap + Width, y + Height},
        {x - kBesideGap - Width, y, x - kBesideGap, y + Height},
        {x, ownerRect.Bottom + kBesideGap, x + Width, ownerRect.Bottom + kBesideGap + Height},
        {x, y - kBesideGap - Height, x + Width, y - kBesideGap},
    };
    // Example on a 1920-wide screen with the owner at x 1500..1900 and a window 300 wide: the
    // right slot 1908..2208 slides to 1620..1920, overlaps the owner and is dropped; the left slot
    // 1192..1492 is taken.
    for (TRect r : candidates) {
        // Slid along the owner's edge to stay on the screen.
        if (r.Right > area.Right)
            r = r.Offset(area.Right - r.Right, 0);
        if (r.Bottom > area.Bottom)
            r = r.Offset(0, area.Bottom - r.Bottom);
        // A slot pushed onto the screen from the left or top may now stick out at the right or
        // bottom, so the bounds are tested again.
        r = r.Offset(std::max(0, -r.Left), std::max(0, -r.Top));
        if (r.Right <= area.Right && r.Bottom <= area.Bottom && !r.Intersects(ownerRect)) {
            Left = r.Left, Top = r.Top;
            return true;
        }
    }
    return false;
}

// Returning 0 drops the error; used while probing a window that may be gone.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// False when Parent is not a window of the display; the host's error handler stays in place.
bool WindowExists(Display* Dpy, ::Window Parent) {
    // Same sync pattern as PlaceBeside: earlier errors reach the host's handler, errors of this
    // probe are ignored.
    XSync(Dpy, False);
    const auto hostHandler = XSetErrorHandler(IgnoreXErrors);
    XWindowAttributes attributes{};
    const int found = XGetWindowAttributes(Dpy, Parent, &attributes);
    XSync(Dpy, False);
    XSetErrorHandler(hostHandler);
    return found != 0;
}

} // namespace

// Sym is the symbol as shifted, BaseSym the key's unshifted symbol, which EditKeyOf uses so
// Ctrl+Shift+Z is known whatever Shift did to the symbol. Edit and Accelerator are set
// independently of Key, so one press can carry several of them.
TKeyPress KeyPressOf(unsigned long Sym, unsigned long BaseSym, unsigned State,
                     const std::string& Text) {
    TKeyPress press;
    press.Shift = State & ShiftMask;
    press.Edit = EditKeyOf(BaseSym, State & ControlMask, State & ShiftMask);
    // Alt with a single letter gives a lower-case accelerator, so Alt+O and Alt+Shift+O both give
    // 'o'.
    if ((State & Mod1Mask) && Text.size() == 1 && std::isalpha(static_cast<unsigned char>(Text[0])))
        press.Accelerator = char(std::tolower(static_cast<unsigned char>(Text[0])));
    for (const TSymKey& entry : kSymKeys)
        if (entry.Sym == Sym) {
            // Tab with Shift becomes BackTab even when the keyboard reports plain Tab rather than
            // ISO_Left_Tab.
            press.Key = entry.Key == TKey::Tab && press.Shift ? TKey::BackTab : entry.Key;
            return press;
        }
    // Control characters and DEL are not text; bytes of 128 and above (UTF-8) count as printable.
    const bool printable =
        !Text.empty() && static_cast<unsigned char>(Text[0]) >= 32 && Text[0] != 127;
    // With Ctrl held, no character is typed; the press is left to Edit or to nothing.
    if (printable && !(State & ControlMask)) {
        press.Key = TKey::Char;
        press.Text = Text;
    }
    return press;
}

std::unique_ptr<TWindowShell> TWindowShell::Open(const TShellOptions& Options, std::string& Error) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        Error = "cannot open the X display";
        return nullptr;
    }
    // From here the shell holds the display, so each early return closes it through the
    // destructor.
    std::unique_ptr<TWindowShell> shell(new TWindowShell);
    shell->Dpy = dpy;
    if (Options.Parent != 0 && !WindowExists(dpy, Options.Parent)) {
        Error = "the parent window does not exist";
        return nullptr;
    }
    const int screen = DefaultScreen(dpy);
    // A zoom the editor does not offer falls back to 100; Width and Height keep the unzoomed
    // client size that SetZoom scales again.
    shell->ZoomPercent = IsEditorZoom(Options.Zoom) ? Options.Zoom : 100;
    shell->Width = Options.Width, shell->Height = Options.Height;
    shell->TopLevel = Options.Parent == 0;
    const int width = Zoomed(Options.Width, shell->ZoomPercent);
    const int height = Zoomed(Options.Height, shell->ZoomPercent);
    int left = Options.Left, top = Options.Top;
    // Position: the one asked for when Placed, else beside the owner when asked and it fits, else
    // centred (1920 wide, window 600: left 660), never negative.
    if (shell->TopLevel && !Options.Placed &&
        !(Options.BesideOwner && PlaceBeside(dpy, Options.Owner, width, height, left, top))) {
        left = std::max(0, (DisplayWidth(dpy, screen) - width) / 2);
        top = std::max(0, (DisplayHeight(dpy, screen) - height) / 2);
    }
    // An embedded window always sits at its parent's top-left corner.
    if (!shell->TopLevel)
        left = top = 0;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(dpy, screen);
    attributes.border_pixel = 0;
    // StructureNotify brings the map, configure and destroy notices that Dispatch relies on.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | KeyPressMask | StructureNotifyMask;
    const ::Window parent = shell->TopLevel ? RootWindow(dpy, screen) : Options.Parent;
    const ::Window window = XCreateWindow(dpy, parent, left, top, unsigned(width), unsigned(height),
                                          0, CopyFromParent, InputOutput, CopyFromParent,
                                          CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    shell->Window = window;
    if (shell->TopLevel) {
        // A fixed size at the position asked for; static gravity makes the position the client
        // area's, so a stored position restores exactly whatever frame the window manager adds.
        XSizeHints hints{};
        // Equal minimum and maximum sizes keep the window manager from resizing it.
        hints.flags = PPosition | USPosition | PMinSize | PMaxSize | PWinGravity;
        hints.win_gravity = StaticGravity;
        hints.x = left, hints.y = top;
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
        XSetWMNormalHints(dpy, window, &hints);
        XStoreName(dpy, window, Options.Title.c_str());
        XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False),
                        XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Options.Title.data()),
                        int(Options.Title.size()));
        XClassHint classHint{const_cast<char*>("brindle"), const_cast<char*>("Brindle")};
        XSetClassHint(dpy, window, &classHint);
        // Utility windows and dialogs are the two types asked of the window manager here.
        SetAtomProperty(dpy, window, "_NET_WM_WINDOW_TYPE",
                        XInternAtom(dpy,
                                    Options.Utility ? "_NET_WM_WINDOW_TYPE_UTILITY"
                                                    : "_NET_WM_WINDOW_TYPE_DIALOG",
                                    False));
        // Kept for SetKeepAbove, which must ask through a client message once the window is
        // mapped.
        shell->StateAtom = XInternAtom(dpy, "_NET_WM_STATE", False);
        shell->AboveAtom = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
        if (Options.KeepAbove)
            SetAtomProperty(dpy, window, "_NET_WM_STATE", shell->AboveAtom);
        // Marks the window as belonging to its owner, so the window manager can keep it with that
        // window.
        if (Options.Owner != 0)
            XSetTransientForHint(dpy, window, Options.Owner);
        // With this protocol the close box arrives as a ClientMessage, which Dispatch passes to
        // CloseRequested.
        Atom deleteAtom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        shell->DeleteAtom = deleteAtom;
        XSetWMProtocols(dpy, window, &deleteAtom, 1);
    } else {
        // XEmbed-friendly: embedders read the version and the mapped flag from this property.
        const Atom xembedInfo = XInternAtom(dpy, "_XEMBED_INFO", False);
        const long info[2] = {0, 1};
        XChangeProperty(dpy, window, xembedInfo, xembedInfo, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
    }
    // The surface matches the zoomed window size; SetZoom resizes both together.
    shell->Surface =
        cairo_xlib_surface_create(dpy, window, DefaultVisual(dpy, screen), width, height);
    if (shell->TopLevel) {
        // Moved again after mapping, and the position recorded, so a first configure notice at
        // this same position is not reported as a move.
        XMapRaised(dpy, window);
        XMoveWindow(dpy, window, left, top);
        shell->LastLeft = left, shell->LastTop = top;
    } else {
        XMapWindow(dpy, window);
    }
    XFlush(dpy);
    return shell;
}

// Order matters: the surface goes first, then cairo's device for this connection, and only then
// the display.
TWindowShell::~TWindowShell() {
    if (Surface) {
        // cairo keeps one device per display connection; finishing it lets nothing of it
        // outlive the display closed below.
        cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(Surface));
        cairo_surface_destroy(Surface);
        if (device) {
            cairo_device_finish(device);
            cairo_device_destroy(device);
        }
    }
    // A window the server already destroyed is not destroyed again.
    if (Window && !Destroyed) {
        XUnmapWindow(Dpy, Window);
        XDestroyWindow(Dpy, Window);
    }
    // The sync makes the unmap and destroy reach the server before the connection closes.
    XSync(Dpy, False);
    XCloseDisplay(Dpy);
}

// The connection's socket, for callers that wait on it beside other descriptors.
int TWindowShell::EventFd() const {
    return ConnectionNumber(Dpy);
}

// Handles only events already queued or readable now, without blocking; Stop is asked before each
// one, so events after it answers true stay queued.
void TWindowShell::Pump(TShellClient& Client, const std::function<bool()>& Stop) {
    while (!(Stop && Stop()) && XPending(Dpy) > 0) {
        XEvent event;
        XNextEvent(Dpy, &event);
        Dispatch(&event, Client);
    }
}

// Done must be set (it is called directly); Idle may be empty. Each turn handles events, runs
// Idle, then waits up to kIdleMs for input.
void TWindowShell::RunModal(TShellClient& Client, const std::function<bool()>& Done,
                            const std::function<void()>& Idle) {
    while (!Destroyed && !Done()) {
        Pump(Client, Done);
        if (Destroyed || Done())
            break;
        if (Idle)
            Idle();
        pollfd descriptor{ConnectionNumber(Dpy), POLLIN, 0};
        ::poll(&descriptor, 1, kIdleMs);
    }
}

void TWindowShell::Dispatch(const void* Raw, TShellClient& Client) {
    const XEvent& event = *static_cast<const XEvent*>(Raw);
    const auto client = [this](int Pixel) { return Unzoomed(Pixel, ZoomPercent); };
    TShellPointer pointer;
    switch (event.type) {
    case Expose:
        // Only the last notice of a series (count 0) repaints, once per series.
        if (event.xexpose.count == 0)
            Client.Exposed(event.xexpose.window);
        break;
    case MapNotify:
        // A top-level window takes the keys as it shows (the editor waits for its host's).
        if (TopLevel && event.xmap.window == Window)
            XSetInputFocus(Dpy, Window, RevertToParent, CurrentTime);
        break;
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent& b = event.xbutton;
        // Client coordinates unzoomed, screen coordinates as X gives them; Double is decided
        // below.
        pointer = {client(b.x), client(b.y),   b.x_root,
                   b.y_root,    int(b.button), (b.state & ShiftMask) != 0,
                   false};
        // Buttons 4 and 5 are wheel notches, taken on the press only; Button4 (away from the user)
        // gives a negative delta.
        if (event.type == ButtonPress && (b.button == Button4 || b.button == Button5)) {
            Client.WheelTurned(pointer,
                               b.button == Button4 ? -kWheelStepsPerNotch : kWheelStepsPerNotch);
            break;
        }
        // The wheel buttons' releases and any further buttons end here.
        if (b.button > Button3)
            break;
        if (event.type == ButtonRelease) {
            Client.PointerReleased(pointer);
            break;
        }
        // Distance in window pixels: a double click is as near on the screen at every zoom.
        pointer.Double = b.button == Button1 && Presses.Press(b.time, b.x, b.y);
        Client.PointerPressed(pointer);
        break;
    }
    case MotionNotify: {
        const XMotionEvent& m = event.xmotion;
        Presses.Motion(m.x, m.y);
        pointer = {client(m.x), client(m.y), m.x_root, m.y_root, 0, (m.state & ShiftMask) != 0,
                   false};
        Client.PointerMoved(pointer);
        break;
    }
    case LeaveNotify:
        Client.PointerLeft();
        break;
    case KeyPress: {
        // Copied because XLookupString takes a non-const event.
        XKeyEvent key = event.xkey;
        char text[16] = {};
        KeySym symbol = 0;
        // One byte is left over so the buffer stays terminated; a negative length is read as no
        // text.
        const int length = XLookupString(&key, text, int(sizeof text) - 1, &symbol, nullptr);
        Client.KeyPressed(KeyPressOf(symbol, XLookupKeysym(&key, 0), key.state,
                                     std::string(text, std::size_t(std::max(length, 0)))));
        break;
    }
    case ConfigureNotify: {
        if (!TopLevel || event.xconfigure.window != Window)
            break;
        // Synthetic notices from the window manager carry the position on the screen.
        int left = event.xconfigure.x, top = event.xconfigure.y;
        // A real notice gives the position within the window manager's frame, so the screen
        // position is asked for instead; a move is reported only when it changed.
        if (!event.xconfigure.send_event)
            ScreenOrigin(left, top);
        if (left != LastLeft || top != LastTop) {
            LastLeft = left, LastTop = top;
            Client.Moved(left, top);
        }
        break;
    }
    case ClientMessage:
        // Only the delete protocol is handled; other client messages are ignored.
        if (TopLevel && Atom(event.xclient.data.l[0]) == DeleteAtom)
            Client.CloseRequested();
        break;
    case DestroyNotify:
        // After this the shell issues no more requests for the window, and RunModal stops.
        if (event.xdestroywindow.window == Window) {
            Destroyed = true;
            Client.Destroyed();
        }
        break;
    default:
        break;
    }
}

void TWindowShell::Show(const TImage& Picture) {
    Show(Picture, {0, 0, Width, Height});
}

// Area is in client pixels and is zoomed to window pixels; the picture is drawn from the window's
// top-left, and the SOURCE operator replaces the pixels inside the clip rather than blending.
void TWindowShell::Show(const TImage& Picture, const TRect& Area) {
    if (Destroyed || !Surface || Picture.Empty())
        return;
    const TRect pixels = ZoomedRect(Area, ZoomPercent);
    // cairo's Xlib backend keeps a small record of its shared-memory set-up from a display's
    // first paint past the display's closing (one or two per process, not per window).
    [[maybe_unused]] TLeakCheckerPause ownedByCairo;
    cairo_t* cr = cairo_create(Surface);
    cairo_rectangle(cr, pixels.Left, pixels.Top, pixels.Width(), pixels.Height());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, Picture.Handle(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushing both cairo and Xlib sends the drawing now rather than at the next event read.
    cairo_surface_flush(Surface);
    XFlush(Dpy);
}

// Only the window and surface change size; nothing is painted here.
void TWindowShell::SetZoom(int Percent) {
    if (!IsEditorZoom(Percent) || Percent == ZoomPercent || Destroyed)
        return;
    ZoomPercent = Percent;
    const int width = Zoomed(Width, Percent), height = Zoomed(Height, Percent);
    XResizeWindow(Dpy, Window, unsigned(width), unsigned(height));
    cairo_xlib_surface_set_size(Surface, width, height);
    XFlush(Dpy);
}

void TWindowShell::Raise() {
    if (Destroyed)
        return;
    XRaiseWindow(Dpy, Window);
    XFlush(Dpy);
}

// Per the window-manager state protocol, 1 adds the Above state and 0 removes it.
void TWindowShell::SetKeepAbove(bool KeepAbove) {
    if (!TopLevel || Destroyed)
        return;
    // Asked of the window manager (the root window's client message), as a mapped window must.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window;
    event.xclient.message_type = StateAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = KeepAbove ? 1 : 0;
    event.xclient.data.l[1] = long(AboveAtom);
    XSendEvent(Dpy, DefaultRootWindow(Dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(Dpy);
}

// While grabbed, pointer presses, releases and motion anywhere on the screen come to this
// connection. The pointer grab is tried up to 50 times, 10 ms apart (about half a second).
void TWindowShell::GrabInput() {
    const ::Window root = DefaultRootWindow(Dpy);
    XSync(Dpy, False);
    // Another client may hold the pointer for a moment (the press that opened a menu).
    int grabbed = GrabNotViewable;
    for (int attempt = 0; attempt < 50 && grabbed != GrabSuccess; ++attempt) {
        grabbed =
            XGrabPointer(Dpy, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (grabbed != GrabSuccess)
            ::poll(nullptr, 0, 10);
    }
    XGrabKeyboard(Dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
}

// The sync makes the ungrab take effect before this returns.
void TWindowShell::UngrabInput() {
    XUngrabKeyboard(Dpy, CurrentTime);
    XUngrabPointer(Dpy, CurrentTime);
    XSync(Dpy, False);
}

// Gives 0, 0 once the window is destroyed.
void TWindowShell::ScreenOrigin(int& X, int& Y) const {
    ::Window child = 0;
    X = Y = 0;
    if (!Destroyed)
        XTranslateCoordinates(Dpy, Window, DefaultRootWindow(Dpy), 0, 0, &X, &Y, &child);
}

// The whole default screen, as used for centring and for PlaceBeside.
TRect TWindowShell::ScreenRect() const {
    const int screen = DefaultScreen(Dpy);
    return {0, 0, DisplayWidth(Dpy, screen), DisplayHeight(Dpy, screen)};
}

} // namespace brindle
