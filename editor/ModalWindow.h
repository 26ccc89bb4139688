#pragma once
// The toolkit of the plug-in's own windows (message boxes, prompts, the help and details
// windows, the controllers window, the target dialog and the calculator): a window of fixed
// client size holding widgets (labels, panels, buttons, check boxes, text fields, list boxes
// with a scroll bar, read-only multi-line text and free-drawn boxes here; grids, combo boxes and
// track bars in ChoiceWidgets.h), painted with the editor's drawing layer in the look of the
// window's palette. The same window paints into an image and takes injected pointer and key
// input without any X server (tests, screenshots); on X11 it shows as a top-level window of its
// own window shell (WindowShell.h), either modally (ShowModal runs the shell's loop) or pumped by
// its owner (Open, then Pump from an idle call). User-interface thread.

#include "editor/EditKeys.h"
#include "editor/Palette.h"
#include "editor/Surface.h"
#include "editor/WindowShell.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brindle {

class TModalWindow;

// Results a window closes with (the numbers the Windows dialogs use).
inline constexpr int kResultNone = 0, kResultOK = 1, kResultCancel = 2, kResultYes = 6,
                     kResultNo = 7;

// The face of every widget unless it sets its own: "Arial" 8 points, black.
TFont DialogFont(bool Bold = false);

// A control of a window. Coordinates are client pixels of the window.
class TWidget {
public:
    virtual ~TWidget() = default;

    TRect Bounds;
    bool Enabled = true;
    bool Visible = true;
    TModalWindow* Owner = nullptr;

    virtual void Paint(TSurface& Surface, bool Focused) = 0;
    virtual bool TakesFocus() const { return false; }
    // Pointer in client pixels; Double marks the second press of a double click.
    virtual void MouseDown(int /*X*/, int /*Y*/, bool /*Double*/) {}
    virtual void MouseDrag(int /*X*/, int /*Y*/) {}
    virtual void MouseUp(int /*X*/, int /*Y*/) {}
    // A wheel turn over the widget at (X, Y), in lines; positive: towards the end of the content.
    virtual void Wheel(int /*X*/, int /*Y*/, int /*Lines*/) {}
    // True when the widget used the key.
    virtual bool Key(TKey /*Key*/, const std::string& /*Text*/) { return false; }
    // Alt with a letter no button of the window has; true when the widget used it.
    virtual bool Accelerator(char /*Letter*/) { return false; }
    // Asks the window to paint again.
    void Invalidate();
    // The palette of the window the widget is in.
    const TPalette& Colors() const;
};

// Text in the palette's text colour. Wrapped lines follow each other LineHeight pixels apart (0:
// the font's height); a line that does not fit whole is left out.
class TLabel : public TWidget {
public:
    std::string Text;
    TFont Font = DialogFont();
    bool WordWrap = false;
    int LineHeight = 0;
    void Paint(TSurface& Surface, bool Focused) override;
};

// A flat group on the window's face with a darker rim, and a bold caption at its top left.
class TPanel : public TWidget {
public:
    std::string Caption;
    void Paint(TSurface& Surface, bool Focused) override;
};

class TButton : public TWidget {
public:
    std::string Caption;
    TFont Font = DialogFont();
    // Enter clicks the default button, Escape the cancel button.
    bool Default = false;
    bool Cancel = false;
    // Closes the window with this result when clicked (kResultNone: stays open).
    int Result = kResultNone;
    std::function<void()> OnClick;

    void Paint(TSurface& Surface, bool Focused) override;
    bool TakesFocus() const override { return true; }
    void MouseDown(int X, int Y, bool Double) override;
    void MouseUp(int X, int Y) override;
    bool Key(TKey Key, const std::string& Text) override;
    void Click();

private:
    void PaintDialogLook(TSurface& Surface, bool Focused);
    void PaintToolLook(TSurface& Surface, bool Focused);
    bool Down = false;
};

class TCheckBox : public TWidget {
public:
    std::string Caption;
    bool Checked = false;
    std::function<void()> OnChange;

    void Paint(TSurface& Surface, bool Focused) override;
    bool TakesFocus() const override { return true; }
    void MouseDown(int X, int Y, bool Double) override;
    bool Key(TKey Key, const std::string& Text) override;
    void Toggle();

private:
    void PaintDialogLook(TSurface& Surface, bool Focused);
    void PaintToolLook(TSurface& Surface);
};

// One line of editable text.
class TTextField : public TWidget {
public:
    std::string Text;
    std::size_t Cursor = 0; // byte position
    std::size_t MaxLength = 255;
    // The characters typing may add; empty: any.
    std::string Allowed;
    std::function<void()> OnChange;
    // Enter in the field, when set.
    std::function<void()> OnEnter;

    void SetText(std::string NewText);
    void Paint(TSurface& Surface, bool Focused) override;
    bool TakesFocus() const override { return true; }
    void MouseDown(int X, int Y, bool Double) override;
    bool Key(TKey Key, const std::string& Text) override;

private:
    // The left end of the text, in client pixels.
    int TextLeft() const;
    void PaintDialogLook(TSurface& Surface, bool Focused);
    void PaintToolLook(TSurface& Surface, bool Focused);
};

// Lines with a vertical scroll bar shown when they do not fit; the base of TListBox and TMemo.
class TScrollLines : public TWidget {
public:
    static constexpr int kScrollBarWidth = 16;

    std::vector<std::string> Lines;
    int TopLine = 0;
    TColor Color = kDialogPalette.Field;

    void SetLines(std::vector<std::string> NewLines);
    int LineHeight() const;
    int VisibleLines() const;
    bool ScrollBarShown() const { return int(Lines.size()) > VisibleLines(); }
    void ScrollTo(int Line);
    void Wheel(int X, int Y, int Lines) override;
    void MouseDown(int X, int Y, bool Double) override;
    void MouseDrag(int X, int Y) override;
    void MouseUp(int X, int Y) override;

protected:
    // The text area (without frame and scroll bar).
    TRect TextArea() const;
    void PaintFrameAndBar(TSurface& Surface);
    // A press in the text area at line Line (may be past the end).
    virtual void LinePressed(int /*Line*/, bool /*Double*/) {}

private:
    TRect BarArea() const;
    TRect ThumbRect() const;
    int DragOffset = -1; // pointer offset inside the thumb while it is dragged
};

// A list of lines, one selectable.
class TListBox : public TScrollLines {
public:
    int Selected = -1;
    std::function<void()> OnSelect;
    // Double click or Enter on the selected line.
    std::function<void()> OnActivate;

    void Select(int Index);
    void Paint(TSurface& Surface, bool Focused) override;
    bool TakesFocus() const override { return true; }
    bool Key(TKey Key, const std::string& Text) override;

protected:
    void LinePressed(int Line, bool Double) override;
};

// Read-only lines of text with a vertical scroll bar; lines wider than the text area wrap at
// blanks (SetLines wraps; Text keeps the lines as given).
class TMemo : public TScrollLines {
public:
    bool WordWrap = true;
    std::vector<std::string> Text;

    void SetLines(std::vector<std::string> NewLines);
    void Paint(TSurface& Surface, bool Focused) override;
    bool TakesFocus() const override { return true; }
    bool Key(TKey Key, const std::string& Text) override;
};

// A box its owner draws and handles.
class TPaintBox : public TWidget {
public:
    std::function<void(TSurface&, const TRect& Bounds)> OnPaint;
    std::function<void(int X, int Y, bool Double)> OnMouseDown;
    std::function<void(int X, int Y)> OnMouseDrag;
    std::function<void(int X, int Y)> OnMouseUp;

    void Paint(TSurface& Surface, bool Focused) override;
    void MouseDown(int X, int Y, bool Double) override;
    void MouseDrag(int X, int Y) override;
    void MouseUp(int X, int Y) override;
};

class TModalWindow : private TShellClient {
public:
    TModalWindow(std::string Caption, int ClientWidth, int ClientHeight);
    virtual ~TModalWindow();
    TModalWindow(const TModalWindow&) = delete;
    TModalWindow& operator=(const TModalWindow&) = delete;

    std::string Title;
    int Width, Height;
    // The window's colours and look; its face is the background of the client area, shaded
    // from top to bottom by FaceShade (the change of brightness per pixel row; 0: flat).
    TPalette Colors = kDialogPalette;
    double FaceShade = 0.0;
    // Focus marks stay hidden until a key is pressed in the window, so a window used with the
    // pointer looks the same whichever widget a press focused.
    bool HideFocusUntilKey = false;
    // Screen position of the client area when Placed; else beside the editor whose events open
    // the window when BesideOwner and it fits there, else centred on the screen.
    bool Placed = false;
    int Left = 0, Top = 0;
    bool BesideOwner = false;
    bool AlwaysOnTop = false;
    bool ToolWindow = false;
    // Result of a close through the window manager or Escape without a cancel button.
    int CloseResult = kResultCancel;
    // Called when the window closes, with the result.
    std::function<void(int Result)> OnClose;
    // Told the client area's new top-left corner on the screen when the window moved.
    std::function<void(int Left, int Top)> OnMove;
    // The edit history's keys (Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y) go here when set.
    std::function<void(TEditKey)> OnEditKey;
    // Keys the focused widget did not use go here first when set (true: used).
    std::function<bool(TKey, const std::string&)> OnUnusedKey;

    // Adds a widget the window owns, made from Args, at Bounds, in tab order.
    template <class W, class... TArgs> W& Add(const TRect& Bounds, TArgs&&... Args) {
        auto widget = std::make_unique<W>(std::forward<TArgs>(Args)...);
        widget->Bounds = Bounds;
        W& added = *widget;
        AddWidget(std::move(widget));
        return added;
    }
    TLabel& AddLabel(const TRect& Bounds, std::string Text, bool Bold = false);
    TButton& AddButton(const TRect& Bounds, std::string Caption, int ButtonResult = kResultNone);
    const std::vector<std::unique_ptr<TWidget>>& Widgets() const { return List; }

    TWidget* Focus() const { return Focused; }
    void SetFocus(TWidget* Widget);
    // A widget shown over all others (a combo box's open list): until CloseOverlay it paints
    // last and takes every press, wheel turn and key. Not one of Widgets(); its owner keeps it.
    void ShowOverlay(TWidget& Widget);
    void CloseOverlay();
    TWidget* Overlay() const { return Over; }
    // Ends the window with Result (ShowModal answers it; Pump answers false from then on).
    void Close(int Result);
    bool IsClosed() const { return Closed; }
    int ModalResult() const { return Result; }

    // Headless: the client area as painted (at a zoom: that much larger, drawn at that size),
    // and injected input in client pixels.
    TImage Render(int ZoomPercent = 100);
    void PointerDown(int X, int Y, bool Double = false);
    void PointerMove(int X, int Y);
    void PointerUp(int X, int Y);
    void WheelAt(int X, int Y, int Lines);
    // True when a widget or the window used the key.
    bool PressKey(TKey Key, const std::string& Text = {});
    // Alt with a letter: clicks the button the letter stands for (the one after '&' in its
    // caption, else its first letter), else hands it to the widgets; false when none used it.
    bool PressAccelerator(char Letter);
    // A key as the shell translates it: an edit-history key, an accelerator or a key.
    void Press(const TKeyPress& Key);
    // Presses and releases the button with this caption; false when there is none.
    bool ClickButton(const std::string& Caption);

    // X11: shows the window and runs its events until it closes; answers the result, or
    // CloseResult when no display can be opened (Error says why).
    int ShowModal();
    // X11, not modal: shows the window; false with Error set when no display can be opened.
    bool Open();
    // Handles the window's pending events; false once it is closed.
    bool Pump();
    bool IsOpen() const { return Shell != nullptr; }
    unsigned long WindowId() const;
    // The zoom the window shows at (the owner editor's when it opened), 100 before it opens.
    int Zoom() const;
    void Raise();
    void SetKeepAbove(bool KeepAbove);
    std::string Error;

    // Called about every 20 ms while a modal window runs (an editor keeps painting with it).
    // Per thread: set by the editor whose events are being handled (TDialogOwnerScope).
    static std::function<void()>& ModalIdle();
    // The X11 window modal windows stay above (the editor whose events are being handled on
    // this thread), or 0. Per thread, so each instance's dialogs stay above its own editor.
    static unsigned long& OwnerWindow();
    // The zoom (percent) of that editor: the windows opened while it handles events are that
    // much larger on the screen. Per thread; 100 outside an editor.
    static int& OwnerZoom();

    void RequestPaint() { PaintPending = true; }

protected:
    void AddWidget(std::unique_ptr<TWidget> Widget);
    // Brings the widgets up to date with what they show, before each painting and each input.
    virtual void UpdateWidgets() {}

private:
    TWidget* WidgetAt(int X, int Y) const;
    void FocusNext(bool Backward);
    void Present();

    void Exposed(unsigned long Window) override;
    void PointerPressed(const TShellPointer& Pointer) override;
    void PointerMoved(const TShellPointer& Pointer) override;
    void PointerReleased(const TShellPointer& Pointer) override;
    void WheelTurned(const TShellPointer& Pointer, int Steps) override;
    void KeyPressed(const TKeyPress& Key) override;
    void Moved(int Left, int Top) override;
    void CloseRequested() override;
    void Destroyed() override;

    std::vector<std::unique_ptr<TWidget>> List;
    TWidget* Focused = nullptr;
    TWidget* Pressed = nullptr;
    TWidget* Over = nullptr;
    bool KeyUsed = false;
    bool Closed = false;
    int Result = kResultNone;
    bool PaintPending = true;
    std::unique_ptr<TWindowShell> Shell;
};

// Width of Text and height of a line in Font, in pixels.
int TextWidth(const TFont& Font, std::string_view Text);
int TextHeight(const TFont& Font);

// Text in Font and Color at (X, Y), cut with "..." to Width pixels when it is wider.
void DrawClippedText(TSurface& Surface, const TFont& Font, TColor Color, int X, int Y, int Width,
                     std::string_view Text);
// The top of one line of Font centred in a box Height pixels high from Top.
int CentredTextTop(const TFont& Font, int Top, int Height);
// The tool look's focus mark: a frame in the selection colour two pixels around Bounds.
void PaintFocusFrame(const TPalette& Palette, TSurface& Surface, const TRect& Bounds);

// The item a navigation key moves a list's selection to: Up and Down one, Page Up and Page Down
// a page, Home and End the ends, kept inside the list; -1 when the key does not move a
// selection or the list is empty.
int ListKeyTarget(TKey Key, int Current, int Count, int Page);
// The top row that keeps row Row in view of a list showing Visible rows from Top.
int TopRowShowing(int Row, int Top, int Visible);

// Wraps Text into lines no wider than Width pixels in Font (words kept whole when they fit).
std::vector<std::string> WrapText(const std::string& Text, const TFont& Font, int Width);

// While an editor handles its events (and the commands, menus and dialogs they start), the
// dialogs opened on this thread belong to that editor: they stay above its window and keep it
// painted. Restores what was set before on the way out, so nested editors of other instances
// never inherit or clear each other's owner.
class TDialogOwnerScope {
public:
    TDialogOwnerScope(unsigned long Window, std::function<void()> Idle, int Zoom = 100)
        : PreviousWindow(TModalWindow::OwnerWindow()),
          PreviousIdle(std::move(TModalWindow::ModalIdle())),
          PreviousZoom(TModalWindow::OwnerZoom()) {
        TModalWindow::OwnerWindow() = Window;
        TModalWindow::ModalIdle() = std::move(Idle);
        TModalWindow::OwnerZoom() = Zoom;
    }
    ~TDialogOwnerScope() {
        TModalWindow::OwnerWindow() = PreviousWindow;
        TModalWindow::ModalIdle() = std::move(PreviousIdle);
        TModalWindow::OwnerZoom() = PreviousZoom;
    }
    TDialogOwnerScope(const TDialogOwnerScope&) = delete;
    TDialogOwnerScope& operator=(const TDialogOwnerScope&) = delete;

private:
    unsigned long PreviousWindow;
    std::function<void()> PreviousIdle;
    int PreviousZoom;
};

} // namespace brindle
