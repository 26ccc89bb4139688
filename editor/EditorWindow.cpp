/*
 * Implements the X11 editor window. Open rejects a zero parent and opens a window shell sized and
 * zoomed like the body. The constructor then hooks the body's window, repaint and hint callbacks
 * under GuiLock, and the destructor clears them under the same lock before the shell closes. Each
 * Idle pumps the shell, which calls back the pointer, key, expose and destroy handlers; it then
 * runs any popup menu or list picker the body raised, lets the body idle and shows or hides the
 * hint. ZoomedScreenPoint turns the tree's screen points into real ones at the shown zoom.
 */
#include "editor/EditorWindow.h"

#include "editor/PopupWindow.h"

#include <chrono>
#include <mutex>

// X headers last: they define names (Status, None) that other headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace brindle {

namespace {

// Milliseconds on the steady clock, which never goes back when the wall clock is set.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Button 3 maps to Right, button 2 to Middle, and any other button number to Left.
TMouseButton ButtonOf(int Button) {
    return Button == Button3   ? TMouseButton::Right
           : Button == Button2 ? TMouseButton::Middle
                               : TMouseButton::Left;
}

} // namespace

std::unique_ptr<TEditorWindow> TEditorWindow::Open(TSPThemeGUIBody& Body, unsigned long Parent,
                                                   std::string& Error) {
    // A zero window id cannot be a parent, so this fails before any shell is opened.
    if (Parent == 0) {
        Error = "no parent window";
        return nullptr;
    }
    TShellOptions options;
    options.Parent = Parent;
    options.Width = Body.Width, options.Height = Body.Height;
    options.Zoom = Body.Zoom;
    // On a null shell the result is null, with Error as the shell's Open left it.
    auto shell = TWindowShell::Open(options, Error);
    if (!shell)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it; new is wrapped in the unique_ptr
    // instead.
    return std::unique_ptr<TEditorWindow>(new TEditorWindow(Body, std::move(shell)));
}

int TEditorWindow::EventFd() const {
    return Shell->EventFd();
}

TEditorWindow::TEditorWindow(TSPThemeGUIBody& TreeBody, std::unique_ptr<TWindowShell> Own)
    : Body(TreeBody), Shell(std::move(Own)),
      HintPopup(std::make_unique<THintPopup>(Shell->Connection())), ShownZoom(Shell->Zoom()) {
    Display* dpy = Shell->Connection();
    // A 1×1 bitmap whose one bit is zero serves as both source and mask, so the cursor draws
    // nothing; ShowPointer(false) uses it, and the pixmap can go once the cursor is made.
    XColor black{};
    const char empty[1] = {0};
    const Pixmap blank = XCreateBitmapFromData(dpy, Shell->WindowId(), empty, 1, 1);
    BlankCursor = XCreatePixmapCursor(dpy, blank, blank, &black, &black, 0, 0);
    XFreePixmap(dpy, blank);
    // The body's hooks are set under GuiLock, the same lock the destructor takes to clear them;
    // BackgroundDirty makes the first paint rebuild the background.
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
        // Pointer capture held by a control of this body is dropped, so no later event goes to a
        // control whose window is gone.
        if (TSPThemeGUIControl::CapturedControl &&
            TSPThemeGUIControl::CapturedControl->Root == &Body)
            TSPThemeGUIControl::CapturedControl = nullptr;
    }
    // The hint popup and the cursor use the shell's display connection, so they are released
    // before the shell.
    HintPopup.reset();
    if (BlankCursor)
        XFreeCursor(Shell->Connection(), BlankCursor);
    Shell.reset();
}

void TEditorWindow::Idle() {
    // The dialogs this window's events open stay above it, and it keeps painting under them.
    const auto paintUnder = [this] { PumpExposures(); };
    // The scope spans the whole Idle, so a dialog opened by an event handled in Pump or RunPopups
    // is owned by this window, and PumpExposures repaints the window under it.
    TDialogOwnerScope owner(WindowId(), paintUnder, ShownZoom);
    Shell->Pump(*this);
    RunPopups();
    Body.Idle(NowMs());
    ShowHint();
    XFlush(Shell->Connection());
}

void TEditorWindow::RestHint() {
    Hint.Rest(NowMs());
    HintPopup->Hide();
}

void TEditorWindow::ShowHint() {
    // The hint stays hidden while a button is down or after the server destroyed the window.
    if (!Hint.Visible() || ClosedByServer || ButtonHeld) {
        HintPopup->Hide();
        return;
    }
    // When this text is already showing, it stays where it is instead of being shown again on
    // every Idle.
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
    Shell->SetZoom(Body.Zoom);
    // ShownZoom is read back from the shell rather than copied from Body.Zoom.
    ShownZoom = Shell->Zoom();
    Body.BackgroundDirty = true;
    Body.PaintWindow();
}

void TEditorWindow::Exposed(unsigned long Window) {
    // Exposures of other windows are ignored here.
    if (Window == WindowId())
        Body.PaintWindow();
}

void TEditorWindow::PointerPressed(const TShellPointer& P) {
    RestHint();
    PointerScreenX = P.ScreenX, PointerScreenY = P.ScreenY;
    bool handled = false;
    ButtonHeld = true;
    // The second press of a double click puts the control under it back to its default; the
    // press and its release are not a click of their own.
    if (P.Double && Body.DoubleClick(P.X, P.Y))
        SwallowRelease = true;
    else
        Body.MouseDown(ButtonOf(P.Button), P.Shift, P.X, P.Y, handled);
}

void TEditorWindow::WheelTurned(const TShellPointer& P, int Steps) {
    RestHint();
    PointerScreenX = P.ScreenX, PointerScreenY = P.ScreenY;
    // Without a wheel handler the turn is dropped; the hint has already been rested.
    if (!OnWheel)
        return;
    OnWheel(P.X, P.Y, Steps, P.Shift);
    // The hint under the pointer shows the new value once the pointer rests again.
    bool handled = false;
    Body.MouseMove(P.Shift, P.X, P.Y, handled);
}

void TEditorWindow::PointerReleased(const TShellPointer& P) {
    bool handled = false;
    // Only a button-1 release clears SwallowRelease; releases of other buttons still reach
    // MouseUp.
    if (P.Button == Button1 && SwallowRelease)
        SwallowRelease = false;
    else
        Body.MouseUp(ButtonOf(P.Button), P.Shift, P.X, P.Y, handled);
    // The hint shows the value the click left once the pointer rests again.
    ButtonHeld = false;
    RestHint();
    Body.MouseMove(P.Shift, P.X, P.Y, handled);
}

void TEditorWindow::PointerMoved(const TShellPointer& P) {
    PointerScreenX = P.ScreenX, PointerScreenY = P.ScreenY;
    RestHint();
    bool handled = false;
    Body.MouseMove(P.Shift, P.X, P.Y, handled);
}

void TEditorWindow::PointerLeft() {
    // The hint text is cleared, so no hint pops up once the pointer has left.
    Body.SetHintText({});
    RestHint();
}

void TEditorWindow::KeyPressed(const TKeyPress& Key) {
    RestHint();
    // Only edit keys reach OnEditKey; any other key only rests the hint.
    if (Key.Edit != TEditKey::Other && OnEditKey)
        OnEditKey(Key.Edit);
}

void TEditorWindow::Destroyed() {
    // From here on, painting, zoom changes and the hint are skipped, and the body is detached.
    ClosedByServer = true;
    Body.Attached = false;
}

void TEditorWindow::RunPopups() {
    TPopupMenu& menu = Body.PopupMenu;
    if (menu.Shown) {
        int x = menu.ScreenX, y = menu.ScreenY;
        ZoomedScreenPoint(x, y);
        TMenuItem* chosen = RunPopupMenu(*Shell, menu.Root, x, y, *this, ShownZoom);
        // Shown is cleared before Choose, so a choice that raises the menu again leaves Shown set
        // for the next Idle.
        menu.Shown = false;
        if (chosen)
            menu.Choose(*chosen);
    }
    TListPicker& picker = Body.ListPicker;
    if (picker.Shown) {
        TMenuItem list;
        for (std::size_t i = 0; i < picker.Entries.size(); ++i) {
            // Each entry's action captures the picker and its index and calls Confirm(i) when
            // chosen; the list is local and lives until after chosen->Choose().
            TMenuItem& item = list.Add(picker.Entries[i], [&picker, i] { picker.Confirm(int(i)); });
            item.Checked = int(i) == picker.Selected;
            // A column starts at every 27th entry (27, 54, …), so 60 entries make columns of 27,
            // 27 and 6.
            item.NewColumn = i > 0 && i % 27 == 0; // as the choice menus
        }
        int x = picker.Bounds.Left, y = picker.Bounds.Top;
        ZoomedScreenPoint(x, y);
        TMenuItem* chosen = RunPopupMenu(*Shell, list, x, y, *this, ShownZoom);
        picker.Shown = false;
        if (chosen)
            chosen->Choose();
    }
}

void TEditorWindow::ZoomedScreenPoint(int& X, int& Y) const {
    // At 100 % tree points and screen points agree.
    if (ShownZoom == 100)
        return;
    int originX = 0, originY = 0;
    ScreenOrigin(originX, originY);
    // Only the offset from the window's origin is scaled; the origin itself stays put.
    X = originX + Zoomed(X - originX, ShownZoom);
    Y = originY + Zoomed(Y - originY, ShownZoom);
}

void TEditorWindow::PumpExposures() {
    XEvent event;
    bool expose = false;
    // All pending exposures of this window are drained and painted once, however many arrived;
    // other event types stay queued.
    while (XCheckTypedWindowEvent(Shell->Connection(), WindowId(), Expose, &event))
        expose = true;
    if (expose && !ClosedByServer)
        Body.PaintWindow();
}

void TEditorWindow::ShowImage(const TImage& Source, const TRect& Area) {
    if (!ClosedByServer)
        Shell->Show(Source, Area);
}

void TEditorWindow::ScreenOrigin(int& X, int& Y) const {
    Shell->ScreenOrigin(X, Y);
}

TRect TEditorWindow::ScreenRect() const {
    return Shell->ScreenRect();
}

void TEditorWindow::SetPointerPos(int ScreenX, int ScreenY) {
    Display* dpy = Shell->Connection();
    ZoomedScreenPoint(ScreenX, ScreenY);
    XWarpPointer(dpy, 0, DefaultRootWindow(dpy), 0, 0, 0, 0, ScreenX, ScreenY);
    // The warp's own motion event would count as travel: drop pending motion.
    XSync(dpy, False);
    XEvent skipped;
    while (XCheckTypedWindowEvent(dpy, WindowId(), MotionNotify, &skipped)) {
    }
}

void TEditorWindow::ShowPointer(bool Visible) {
    // Already in the requested state: no X call is made.
    if (Visible == !PointerHidden)
        return;
    PointerHidden = !Visible;
    Display* dpy = Shell->Connection();
    if (Visible)
        XUndefineCursor(dpy, WindowId());
    else
        XDefineCursor(dpy, WindowId(), BlankCursor);
}

} // namespace brindle
