#include "editor/EditorWindow.h"

#include "editor/LeakChecker.h"
#include "editor/PopupWindow.h"
#include "editor/XlibSurface.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace brindle {

namespace {

int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TMouseButton ButtonOf(unsigned int Button) {
    return Button == Button3   ? TMouseButton::Right
           : Button == Button2 ? TMouseButton::Middle
                               : TMouseButton::Left;
}

} // namespace

struct TEditorWindow::TConnection : TXlibConnection {
    Cursor BlankCursor = 0;
};

std::unique_ptr<TEditorWindow> TEditorWindow::Open(TSPThemeGUIBody& Body, unsigned long Parent,
                                                   std::string& Error) {
    if (Parent == 0) {
        Error = "no parent window";
        return nullptr;
    }
    auto connection = std::make_unique<TConnection>();
    if (!connection->OpenDisplay(Error))
        return nullptr;
    Display* dpy = connection->Dpy;
    // The host's error handler stays; only this check may meet a window that is gone.
    XSync(dpy, False);
    const auto hostHandler = XSetErrorHandler(IgnoreXErrors);
    XWindowAttributes parentAttributes{};
    const Status parentFound = XGetWindowAttributes(dpy, Parent, &parentAttributes);
    XSync(dpy, False);
    XSetErrorHandler(hostHandler);
    if (!parentFound) {
        Error = "the parent window does not exist";
        return nullptr;
    }
    const int screen = DefaultScreen(dpy);
    const int width = Zoomed(Body.Width, Body.Zoom), height = Zoomed(Body.Height, Body.Zoom);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(dpy, screen);
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | StructureNotifyMask | KeyPressMask;
    const ::Window window = XCreateWindow(dpy, Parent, 0, 0, unsigned(width), unsigned(height), 0,
                                          CopyFromParent, InputOutput, CopyFromParent,
                                          CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    // XEmbed-friendly: embedders read the version and the mapped flag from this property.
    const Atom xembedInfo = XInternAtom(dpy, "_XEMBED_INFO", False);
    const long info[2] = {0, 1};
    XChangeProperty(dpy, window, xembedInfo, xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    connection->Surface =
        cairo_xlib_surface_create(dpy, window, DefaultVisual(dpy, screen), width, height);
    XColor black{};
    const char empty[1] = {0};
    const Pixmap blank = XCreateBitmapFromData(dpy, window, empty, 1, 1);
    connection->BlankCursor = XCreatePixmapCursor(dpy, blank, blank, &black, &black, 0, 0);
    XFreePixmap(dpy, blank);
    XMapWindow(dpy, window);
    XFlush(dpy);

    std::unique_ptr<TEditorWindow> editor(new TEditorWindow(Body, std::move(connection), window));
    return editor;
}

int TEditorWindow::EventFd() const {
    return ConnectionNumber(Connection->Dpy);
}

TEditorWindow::TEditorWindow(TSPThemeGUIBody& TreeBody, std::unique_ptr<TConnection> Link,
                             unsigned long Id)
    : Body(TreeBody), Connection(std::move(Link)), Window(Id),
      HintPopup(std::make_unique<THintPopup>(Connection->Dpy)), ShownZoom(TreeBody.Zoom) {
    std::lock_guard lock(GuiLock());
    Body.GetWindow = [this] { return static_cast<TGUIWindow*>(this); };
    Body.OnRepaint = [this] { Body.PaintWindow(); };
    Body.HintTarget = &Hint;
    Body.Attached = true;
    Body.BackgroundDirty = true;
}

TEditorWindow::~TEditorWindow() {
    {
        std::lock_guard lock(GuiLock());
        Body.Attached = false;
        Body.GetWindow = nullptr;
        Body.OnRepaint = nullptr;
        Body.HintTarget = nullptr;
        if (TSPThemeGUIControl::CapturedControl &&
            TSPThemeGUIControl::CapturedControl->Root == &Body)
            TSPThemeGUIControl::CapturedControl = nullptr;
    }
    Display* dpy = Connection->Dpy;
    HintPopup.reset();
    Connection->ReleaseSurface();
    if (!ClosedByServer) {
        XUnmapWindow(dpy, Window);
        XDestroyWindow(dpy, Window);
    }
    if (Connection->BlankCursor)
        XFreeCursor(dpy, Connection->BlankCursor);
    XSync(dpy, False);
}

void TEditorWindow::Idle() {
    // The dialogs this window's events open stay above it, and it keeps painting under them.
    const auto paintUnder = [this] { PumpExposures(); };
    TDialogOwnerScope owner(Window, paintUnder, ShownZoom);
    Display* dpy = Connection->Dpy;
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        HandleEvent(&event);
    }
    RunPopups();
    Body.Idle(NowMs());
    ShowHint();
    XFlush(dpy);
}

void TEditorWindow::RestHint() {
    Hint.Rest(NowMs());
    HintPopup->Hide();
}

void TEditorWindow::ShowHint() {
    if (!Hint.Visible() || ClosedByServer || ButtonHeld) {
        HintPopup->Hide();
        return;
    }
    if (HintPopup->Shown() && HintPopup->Text() == Hint.Text())
        return;
    // Below and right of the pointer's tip, clear of the pointer's shape; above it at the
    // screen's bottom.
    HintPopup->Show(Hint.Text(), PointerScreenX + Zoomed(4, ShownZoom),
                    PointerScreenY + Zoomed(20, ShownZoom), PointerScreenY - Zoomed(4, ShownZoom),
                    ShownZoom);
}

void TEditorWindow::FollowZoom() {
    if (ClosedByServer || Body.Zoom == ShownZoom)
        return;
    ShownZoom = Body.Zoom;
    const int width = Zoomed(Body.Width, ShownZoom), height = Zoomed(Body.Height, ShownZoom);
    Display* dpy = Connection->Dpy;
    XResizeWindow(dpy, Window, unsigned(width), unsigned(height));
    cairo_xlib_surface_set_size(Connection->Surface, width, height);
    Body.BackgroundDirty = true;
    Body.PaintWindow();
    XFlush(dpy);
}

void TEditorWindow::HandleEvent(const void* Raw) {
    const XEvent& event = *static_cast<const XEvent*>(Raw);
    bool handled = false;
    const auto editor = [this](int Pixel) { return Unzoomed(Pixel, ShownZoom); };
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0)
            Body.PaintWindow();
        break;
    case ButtonPress: {
        RestHint();
        PointerScreenX = event.xbutton.x_root;
        PointerScreenY = event.xbutton.y_root;
        const unsigned button = event.xbutton.button;
        const int x = editor(event.xbutton.x), y = editor(event.xbutton.y);
        const bool shift = event.xbutton.state & ShiftMask;
        if ((button == Button4 || button == Button5) && OnWheel) {
            OnWheel(x, y, button == Button4 ? -1 : 1, shift);
            // The hint under the pointer shows the new value once the pointer rests again.
            Body.MouseMove(shift, x, y, handled);
        }
        // The second press of a double click puts the control under it back to its default;
        // the press and its release are not a click of their own.
        const bool twice = button == Button1 &&
                           Presses.Press(event.xbutton.time, event.xbutton.x, event.xbutton.y);
        ButtonHeld = button <= Button3;
        if (twice && Body.DoubleClick(x, y))
            SwallowRelease = true;
        else if (button <= Button3)
            Body.MouseDown(ButtonOf(button), shift, x, y, handled);
        break;
    }
    case ButtonRelease: {
        const int x = editor(event.xbutton.x), y = editor(event.xbutton.y);
        const bool shift = event.xbutton.state & ShiftMask;
        if (event.xbutton.button == Button1 && SwallowRelease)
            SwallowRelease = false;
        else if (event.xbutton.button <= Button3)
            Body.MouseUp(ButtonOf(event.xbutton.button), shift, x, y, handled);
        if (event.xbutton.button <= Button3) {
            // The hint shows the value the click left once the pointer rests again.
            ButtonHeld = false;
            RestHint();
            Body.MouseMove(shift, x, y, handled);
        }
        break;
    }
    case MotionNotify:
        PointerScreenX = event.xmotion.x_root;
        PointerScreenY = event.xmotion.y_root;
        Presses.Motion(event.xmotion.x, event.xmotion.y);
        RestHint();
        Body.MouseMove(event.xmotion.state & ShiftMask, editor(event.xmotion.x),
                       editor(event.xmotion.y), handled);
        break;
    case LeaveNotify:
        Body.SetHintText({});
        RestHint();
        break;
    case KeyPress: {
        RestHint();
        XKeyEvent key = event.xkey;
        const KeySym symbol = XLookupKeysym(&key, 0);
        const TEditKey edit = EditKeyOf(symbol, key.state & ControlMask, key.state & ShiftMask);
        if (edit != TEditKey::Other && OnEditKey)
            OnEditKey(edit);
        break;
    }
    case DestroyNotify:
        if (event.xdestroywindow.window == Window) {
            ClosedByServer = true;
            Body.Attached = false;
        }
        break;
    default:
        break;
    }
}

void TEditorWindow::RunPopups() {
    Display* dpy = Connection->Dpy;
    const auto other = [this](const void* Raw) {
        const XEvent& event = *static_cast<const XEvent*>(Raw);
        if (event.type == Expose && event.xexpose.window == Window && event.xexpose.count == 0)
            Body.PaintWindow();
    };
    TPopupMenu& menu = Body.PopupMenu;
    if (menu.Shown) {
        int x = menu.ScreenX, y = menu.ScreenY;
        ZoomedScreenPoint(x, y);
        TMenuItem* chosen = RunPopupMenu(dpy, menu.Root, x, y, other, ShownZoom);
        menu.Shown = false;
        if (chosen)
            menu.Choose(*chosen);
    }
    TListPicker& picker = Body.ListPicker;
    if (picker.Shown) {
        TMenuItem list;
        for (std::size_t i = 0; i < picker.Entries.size(); ++i) {
            TMenuItem& item = list.Add(picker.Entries[i], [&picker, i] { picker.Confirm(int(i)); });
            item.Checked = int(i) == picker.Selected;
            item.NewColumn = i > 0 && i % 27 == 0; // as the choice menus
        }
        int x = picker.Bounds.Left, y = picker.Bounds.Top;
        ZoomedScreenPoint(x, y);
        TMenuItem* chosen = RunPopupMenu(dpy, list, x, y, other, ShownZoom);
        picker.Shown = false;
        if (chosen)
            chosen->Choose();
    }
}

void TEditorWindow::ZoomedScreenPoint(int& X, int& Y) const {
    if (ShownZoom == 100)
        return;
    int originX = 0, originY = 0;
    ScreenOrigin(originX, originY);
    X = originX + Zoomed(X - originX, ShownZoom);
    Y = originY + Zoomed(Y - originY, ShownZoom);
}

void TEditorWindow::PumpExposures() {
    Display* dpy = Connection->Dpy;
    XEvent event;
    bool expose = false;
    while (XCheckTypedWindowEvent(dpy, Window, Expose, &event))
        expose = true;
    if (expose && !ClosedByServer)
        Body.PaintWindow();
}

void TEditorWindow::ShowImage(const TImage& Source, const TRect& Area) {
    if (ClosedByServer || !Connection->Surface || Source.Empty())
        return;
    const TRect pixels = ZoomedRect(Area, ShownZoom);
    // cairo's Xlib backend keeps a small record of its shared-memory set-up from a display's
    // first paint past the display's closing (one or two per process, not per window).
    [[maybe_unused]] TLeakCheckerPause ownedByCairo;
    cairo_t* cr = cairo_create(Connection->Surface);
    cairo_rectangle(cr, pixels.Left, pixels.Top, pixels.Width(), pixels.Height());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, Source.Handle(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(Connection->Surface);
    XFlush(Connection->Dpy);
}

void TEditorWindow::ScreenOrigin(int& X, int& Y) const {
    ::Window child = 0;
    X = Y = 0;
    Display* dpy = Connection->Dpy;
    XTranslateCoordinates(dpy, Window, DefaultRootWindow(dpy), 0, 0, &X, &Y, &child);
}

TRect TEditorWindow::ScreenRect() const {
    Display* dpy = Connection->Dpy;
    const int screen = DefaultScreen(dpy);
    return {0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)};
}

void TEditorWindow::SetPointerPos(int ScreenX, int ScreenY) {
    Display* dpy = Connection->Dpy;
    ZoomedScreenPoint(ScreenX, ScreenY);
    XWarpPointer(dpy, 0, DefaultRootWindow(dpy), 0, 0, 0, 0, ScreenX, ScreenY);
    // The warp's own motion event would count as travel: drop pending motion.
    XSync(dpy, False);
    XEvent skipped;
    while (XCheckTypedWindowEvent(dpy, Window, MotionNotify, &skipped)) {
    }
}

void TEditorWindow::ShowPointer(bool Visible) {
    if (Visible == !PointerHidden)
        return;
    PointerHidden = !Visible;
    Display* dpy = Connection->Dpy;
    if (Visible)
        XUndefineCursor(dpy, Window);
    else
        XDefineCursor(dpy, Window, Connection->BlankCursor);
}

} // namespace brindle
