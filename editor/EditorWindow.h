#pragma once
// The editor's platform window on X11: a borderless child of the window the host hands to the
// editor-open call, on a window shell of its own (WindowShell.h; opened only then, so a plug-in
// scan needs no X server). It shows the control tree's composite image through cairo and feeds it
// the pointer events; the host's idle call pumps the connection and delivers the postback
// channel. At a zoom other than 100 % the window is that much larger: it shows the body's
// zoomed images as they are and hands the tree pointer positions in editor pixels, so a drag
// moves a control by the same editor distance at every zoom. User-interface thread.

#include "editor/EditKeys.h"
#include "editor/PopupWindow.h"
#include "editor/ThemeGUI.h"
#include "editor/WindowShell.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brindle {

class TEditorWindow : public TGUIWindow, private TShellClient {
public:
    // Opens the window in Parent (an X11 window id) for Body; nullptr with Error set when the
    // display or the parent cannot be reached.
    static std::unique_ptr<TEditorWindow> Open(TSPThemeGUIBody& Body, unsigned long Parent,
                                               std::string& Error);
    ~TEditorWindow() override;
    TEditorWindow(const TEditorWindow&) = delete;
    TEditorWindow& operator=(const TEditorWindow&) = delete;

    // Handles the pending X events, then delivers the postback channel and updates the hint.
    void Idle();
    // Follows a change of the body's zoom: resizes the window and shows the tree again.
    void FollowZoom();
    int Zoom() const { return ShownZoom; }
    unsigned long WindowId() const { return Shell->WindowId(); }
    // The file descriptor of the window's own display connection: readable when X events wait
    // for Idle.
    int EventFd() const;
    bool Closed() const { return ClosedByServer; }

    void ShowImage(const TImage& Source, const TRect& Area) override;
    void ScreenOrigin(int& X, int& Y) const override;
    TRect ScreenRect() const override;
    void SetPointerPos(int ScreenX, int ScreenY) override;
    void ShowPointer(bool Visible) override;

    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y pressed over the editor.
    std::function<void(TEditKey)> OnEditKey;
    // A wheel turn (> 0 towards the user) at an editor pixel; Fine with Shift held.
    std::function<void(int X, int Y, int Delta, bool Fine)> OnWheel;

private:
    TEditorWindow(TSPThemeGUIBody& Body, std::unique_ptr<TWindowShell> Shell);

    void Exposed(unsigned long Window) override;
    void PointerPressed(const TShellPointer& Pointer) override;
    void PointerMoved(const TShellPointer& Pointer) override;
    void PointerReleased(const TShellPointer& Pointer) override;
    void WheelTurned(const TShellPointer& Pointer, int Steps) override;
    void KeyPressed(const TKeyPress& Key) override;
    void PointerLeft() override;
    void Destroyed() override;

    // Shows the body's popup menu or list picker until a choice or dismissal.
    void RunPopups();
    // The tree's screen points count editor pixels from the window's origin: the screen point
    // they stand for at the window's zoom.
    void ZoomedScreenPoint(int& X, int& Y) const;
    // Repaints on the window's expose events only (while a modal window runs).
    void PumpExposures();
    // Shows the hint beside the pointer while the hint window says it shows, hides it else.
    void ShowHint();
    // The pointer moved, or a button or key was pressed: the hint goes until the pointer rests.
    void RestHint();

    TSPThemeGUIBody& Body;
    std::unique_ptr<TWindowShell> Shell;
    unsigned long BlankCursor = 0;
    THintWindow Hint;
    std::unique_ptr<THintPopup> HintPopup;
    int PointerScreenX = 0, PointerScreenY = 0; // where the pointer last moved
    bool SwallowRelease = false;                // the release of a double click's second press
    bool ButtonHeld = false;                    // no hint while a button is down
    int ShownZoom = 100;
    bool ClosedByServer = false;
    bool PointerHidden = false;
};

} // namespace brindle
