/*
 * Shows a tool content in its own Xlib window and feeds it input. Open connects to the display,
 * chooses a position (the one given, beside the owner editor window, or centred), and creates a
 * fixed-size utility window with a cairo surface. Idle drains pending events into HandleEvent,
 * which converts window pixels to client pixels, calls the content and sets Dirty; after that,
 * Show paints the content and puts the image on the window. RunModal repeats Idle until the
 * content is done or the window closes. ClosedByUser records that the X window is gone, which
 * stops event handling and makes the destructor skip destroying it.
 */
#include "editor/ToolWindow.h"

#include "editor/ModalWindow.h"
#include "editor/XlibSurface.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <poll.h>

namespace brindle {

// ---------------------------------------------------------------------------------------------
// Content.

const TImage& TToolContent::PaintAll() {
    const int width = Zoomed(ClientWidth(), Zoom), height = Zoomed(ClientHeight(), Zoom);
    if (Picture.Empty() || Picture.Width() != width || Picture.Height() != height)
        Picture = TImage(width, height);
    // The surface paints at Zoom, so the content draws in client pixels.
    TSurface surface(Picture, Zoom);
    TToolCanvas canvas(surface);
    Paint(canvas);
    Zones = std::move(canvas.Zones);
    return Picture;
}

void TToolContent::Press(int X, int Y, bool Double) {
    if (Zones.empty())
        PaintAll();
    PressedDrag = nullptr;
    for (auto zone = Zones.rbegin(); zone != Zones.rend(); ++zone)
        if (zone->Area.Contains(X, Y)) {
            // The zone's actions outlive the next painting, which replaces the zones.
            PressedDrag = zone->Drag;
            const auto press = zone->Press;
            if (press)
                press(X, Y, Double);
            break;
        }
    // Painting after every press rebuilds the zones from the changed model.
    PaintAll();
}

void TToolContent::Drag(int X, int Y) {
    if (!PressedDrag)
        return;
    const auto drag = PressedDrag;
    drag(X, Y);
    PaintAll();
}

void TToolContent::Release() {
    PressedDrag = nullptr;
}

void TToolContent::Wheel(int X, int Y, int Delta) {
    if (Zones.empty())
        PaintAll();
    for (auto zone = Zones.rbegin(); zone != Zones.rend(); ++zone)
        if (zone->Area.Contains(X, Y) && zone->Wheel) {
            const auto wheel = zone->Wheel;
            wheel(Delta);
            break;
        }
    // The painting is refreshed even when no zone took the turn.
    PaintAll();
}

// ---------------------------------------------------------------------------------------------
// The X11 window.

namespace {

// A window of Width x Height beside the owner window on the screen: right of it, else left of
// it, else below it, else above it; false when the owner is gone or none of these fits.
bool PlaceBeside(Display* Dpy, ::Window Owner, int Width, int Height, int& Left, int& Top) {
    if (Owner == 0)
        return false;
    XWindowAttributes owner{};
    // The owner may already be destroyed, so X errors are swallowed while it is queried. XSync
    // makes any such error arrive before the host's handler is restored.
    const auto hostHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Status found = XGetWindowAttributes(Dpy, Owner, &owner);
    int x = 0, y = 0;
    ::Window child = 0;
    if (found)
        XTranslateCoordinates(Dpy, Owner, DefaultRootWindow(Dpy), 0, 0, &x, &y, &child);
    XSync(Dpy, False);
    XSetErrorHandler(hostHandler);
    if (!found)
        return false;
    constexpr int kGap = 8;
    const int screen = DefaultScreen(Dpy);
    const TRect area{0, 0, DisplayWidth(Dpy, screen), DisplayHeight(Dpy, screen)};
    // The candidates are tried in order: right of the owner, left, below, above, each kGap pixels
    // away.
    const TRect candidates[] = {
        {x + owner.width + kGap, y, x + owner.width + kGap + Width, y + Height},
        {x - kGap - Width, y, x - kGap, y + Height},
        {x, y + owner.height + kGap, x + Width, y + owner.height + kGap + Height},
        {x, y - kGap - Height, x + Width, y - kGap},
    };
    for (TRect r : candidates) {
        // Slid along the owner's edge to stay on the screen.
        if (r.Right > area.Right)
            r = r.Offset(area.Right - r.Right, 0);
        if (r.Bottom > area.Bottom)
            r = r.Offset(0, area.Bottom - r.Bottom);
        r = r.Offset(std::max(0, -r.Left), std::max(0, -r.Top));
        const TRect ownerRect{x, y, x + owner.width, y + owner.height};
        if (r.Right <= area.Right && r.Bottom <= area.Bottom && !r.Intersects(ownerRect)) {
            Left = r.Left, Top = r.Top;
            return true;
        }
    }
    return false;
}

} // namespace

// The atoms are kept for the close protocol and for later keep-above requests.
struct TToolWindow::TConnection : TXlibConnection {
    Atom DeleteWindow = 0;
    Atom State = 0, StateAbove = 0;
};

std::unique_ptr<TToolWindow> TToolWindow::Open(TToolContent& Content, bool Placed, int Left,
                                               int Top, bool KeepAbove, std::string& Error) {
    auto connection = std::make_unique<TConnection>();
    if (!connection->OpenDisplay(Error))
        return nullptr;
    Display* dpy = connection->Dpy;
    const int screen = DefaultScreen(dpy);
    // The zoom must be set before the window's size is computed from it.
    Content.Zoom = IsEditorZoom(TModalWindow::OwnerZoom()) ? TModalWindow::OwnerZoom() : 100;
    const int width = Zoomed(Content.ClientWidth(), Content.Zoom);
    const int height = Zoomed(Content.ClientHeight(), Content.Zoom);
    if (!Placed && !PlaceBeside(dpy, TModalWindow::OwnerWindow(), width, height, Left, Top)) {
        Left = (DisplayWidth(dpy, screen) - width) / 2;
        Top = (DisplayHeight(dpy, screen) - height) / 2;
    }
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(dpy, screen);
    // Button1MotionMask reports motion only while button 1 is held, so Drag only ever sees
    // left-button drags.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask |
                            KeyPressMask | StructureNotifyMask;
    const ::Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), Left, Top, unsigned(width),
                                          unsigned(height), 0, CopyFromParent, InputOutput,
                                          CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    // A fixed-size tool window at the position asked for.
    XSizeHints hints{};
    // Static gravity: the position is the client area's, so a stored position restores exactly
    // whatever frame the window manager adds.
    hints.flags = PPosition | USPosition | PMinSize | PMaxSize | PWinGravity;
    hints.win_gravity = StaticGravity;
    hints.x = Left, hints.y = Top;
    // Equal minimum and maximum sizes keep the window at one size.
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(dpy, window, &hints);
    const std::string title = Content.Title();
    XStoreName(dpy, window, title.c_str());
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    // Sets both the legacy name and the UTF-8 _NET_WM_NAME, so window managers that follow EWMH
    // show a non-ASCII title correctly.
    XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.c_str()), int(title.size()));
    const Atom utility = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_UTILITY", False);
    XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&utility), 1);
    connection->DeleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    // With WM_DELETE_WINDOW, the close button arrives as a ClientMessage handled by HandleEvent,
    // instead of the window manager ending the connection.
    XSetWMProtocols(dpy, window, &connection->DeleteWindow, 1);
    connection->State = XInternAtom(dpy, "_NET_WM_STATE", False);
    connection->StateAbove = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
    // Before mapping, keep-above is set as a property; once the window is mapped, SetKeepAbove has
    // to use a client message.
    if (KeepAbove)
        XChangeProperty(dpy, window, connection->State, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&connection->StateAbove), 1);
    connection->Surface =
        cairo_xlib_surface_create(dpy, window, DefaultVisual(dpy, screen), width, height);
    XMapRaised(dpy, window);
    XMoveWindow(dpy, window, Left, Top);
    XFlush(dpy);
    std::unique_ptr<TToolWindow> tool(new TToolWindow(Content, std::move(connection), window));
    // The last position is seeded so that a first ConfigureNotify at the same place does not fire
    // OnMove.
    tool->LastLeft = Left, tool->LastTop = Top;
    return tool;
}

TToolWindow::TToolWindow(TToolContent& Shown, std::unique_ptr<TConnection> Link, unsigned long Id)
    : Content(Shown), Connection(std::move(Link)), Window(Id) {}

TToolWindow::~TToolWindow() {
    Display* dpy = Connection->Dpy;
    // The cairo surface is released before the window goes. A window closed by the user is already
    // destroyed, so it is not destroyed again.
    Connection->ReleaseSurface();
    if (!ClosedByUser) {
        XUnmapWindow(dpy, Window);
        XDestroyWindow(dpy, Window);
    }
    XSync(dpy, False);
}

void TToolWindow::Show() {
    // The content is painted even after closing, so its zones stay current; only the display step
    // is skipped.
    const TImage& image = Content.PaintAll();
    Dirty = false;
    if (!ClosedByUser)
        Connection->ShowPicture(image.Handle());
}

void TToolWindow::Idle() {
    if (ClosedByUser)
        return;
    Display* dpy = Connection->Dpy;
    // ClosedByUser is checked before each event, so nothing is handled for a window that is
    // already gone.
    while (!ClosedByUser && XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        HandleEvent(&event);
    }
    // A batch of events leads to a single repaint.
    if (Dirty && !ClosedByUser)
        Show();
}

void TToolWindow::RunModal() {
    Display* dpy = Connection->Dpy;
    while (!ClosedByUser && !Content.Done()) {
        Idle();
        if (ClosedByUser || Content.Done())
            break;
        // Each wait lasts at most 50 ms, so the loop rechecks Done and ClosedByUser even when no X
        // events arrive.
        pollfd wait{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&wait, 1, 50);
    }
}

void TToolWindow::Raise() {
    XRaiseWindow(Connection->Dpy, Window);
    XFlush(Connection->Dpy);
}

void TToolWindow::SetKeepAbove(bool KeepAbove) {
    Display* dpy = Connection->Dpy;
    // Ask the window manager (the root window's client message), as a mapped window must.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window;
    event.xclient.message_type = Connection->State;
    event.xclient.format = 32;
    // In _NET_WM_STATE messages, 1 adds the state and 0 removes it.
    event.xclient.data.l[0] = KeepAbove ? 1 : 0;
    event.xclient.data.l[1] = long(Connection->StateAbove);
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
}

void TToolWindow::Position(int& Left, int& Top) const {
    // This is the last position reported by ConfigureNotify, or the opening position if none has
    // come.
    Left = LastLeft, Top = LastTop;
}

void TToolWindow::CloseByUser() {
    // The content hears of the close before the window is destroyed. The flag then keeps Idle,
    // Show and the destructor away from the window.
    Content.CloseRequested();
    XDestroyWindow(Connection->Dpy, Window);
    XSync(Connection->Dpy, False);
    ClosedByUser = true;
}

void TToolWindow::HandleEvent(const void* Raw) {
    const XEvent& event = *static_cast<const XEvent*>(Raw);
    // Window pixels to client pixels.
    const auto client = [this](int Pixel) { return Unzoomed(Pixel, Content.Zoom); };
    switch (event.type) {
    case Expose:
        // Only the last Expose of a series (count 0) marks the window for repainting.
        if (event.xexpose.count == 0)
            Dirty = true;
        break;
    case ButtonPress: {
        const int x = client(event.xbutton.x), y = client(event.xbutton.y);
        // Buttons 4 and 5 are the wheel; up becomes -1, matching the zones' negative-up steps.
        if (event.xbutton.button == Button4 || event.xbutton.button == Button5) {
            Content.Wheel(x, y, event.xbutton.button == Button4 ? -1 : 1);
        } else if (event.xbutton.button == Button1) {
            // Presses decides from the time and the position whether this press makes a double
            // press.
            Content.Press(x, y, Presses.Press(event.xbutton.time, x, y));
        }
        Dirty = true;
        break;
    }
    case MotionNotify:
        Content.Drag(client(event.xmotion.x), client(event.xmotion.y));
        Dirty = true;
        break;
    case ButtonRelease:
        // A release only ends the drag and changes nothing on screen, so no repaint is asked for.
        Content.Release();
        break;
    case KeyPress: {
        char text[16] = {};
        KeySym symbol = 0;
        XKeyEvent key = event.xkey;
        // The buffer keeps one byte back. XLookupString gives the typed text and the keysym after
        // modifiers, while EditKeyOf looks at the unshifted keysym.
        const int length = XLookupString(&key, text, sizeof text - 1, &symbol, nullptr);
        const TEditKey edit =
            EditKeyOf(XLookupKeysym(&key, 0), key.state & ControlMask, key.state & ShiftMask);
        const std::string typed(text, std::size_t(std::max(length, 0)));
        // The order of handling is: edit keys go to OnEditKey when it is set, then Alt with a
        // letter becomes a lowercase accelerator, then the content gets the key. An Escape the
        // content does not use closes the window.
        if (edit != TEditKey::Other && OnEditKey)
            OnEditKey(edit);
        else if ((key.state & Mod1Mask) && typed.size() == 1 && std::isalpha(typed[0]))
            Content.Accelerator(char(std::tolower(typed[0])));
        else if (const TKey pressed = TypedKey(symbol, key.state, typed);
                 !Content.Key(pressed, typed) && pressed == TKey::Escape)
            CloseByUser();
        Dirty = true;
        break;
    }
    case ConfigureNotify: {
        // Synthetic notices from the window manager carry the position on the screen.
        int left = event.xconfigure.x, top = event.xconfigure.y;
        // Real ConfigureNotify coordinates are relative to the parent, which may be a frame of the
        // window manager, so the window's origin is translated to root coordinates.
        if (!event.xconfigure.send_event) {
            ::Window child = 0;
            XTranslateCoordinates(Connection->Dpy, Window, DefaultRootWindow(Connection->Dpy), 0, 0,
                                  &left, &top, &child);
        }
        // OnMove fires only when the position really changes.
        if (left != LastLeft || top != LastTop) {
            LastLeft = left, LastTop = top;
            if (OnMove)
                OnMove(left, top);
        }
        break;
    }
    case ClientMessage:
        if (Atom(event.xclient.data.l[0]) == Connection->DeleteWindow)
            CloseByUser();
        break;
    case DestroyNotify:
        // The window was destroyed elsewhere; marking it closed keeps later calls from touching
        // it.
        if (event.xdestroywindow.window == Window)
            ClosedByUser = true;
        break;
    default:
        break;
    }
}

} // namespace brindle
