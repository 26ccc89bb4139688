#pragma once
// The editor's control tree: lightweight controls (panels, labels, buttons, knobs, sliders,
// value boxes, switches, meters) inside one platform window, painted into two off-screen images
// (Background: everything static; Composite: Background plus the value controls) and driven by
// mouse events in editor pixels. Controls keep no values: they read them from their owner
// through callbacks each time they paint and report user changes through another. Repaint and
// hint requests travel through the postback channel, so they run after the event that asked.
// All of it runs on the user-interface thread.

#include "editor/PopupMenu.h"
#include "editor/Surface.h"
#include "editor/Theme.h"
#include "editor/ThemePaint.h"
#include "framework/PostBack.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

class TSPThemeGUIPanel;
class TSPThemeGUIBody;

enum class TMouseButton : std::uint8_t { Left, Right, Middle };

// Message numbers a control posts to itself.
inline constexpr std::int32_t kMessageRepaint = 1000; // value 1: full repaint
inline constexpr std::int32_t kMessageHideHint = 1001;

// What the control tree needs of the platform window that shows a body.
class TGUIWindow {
public:
    virtual ~TGUIWindow() = default;
    // Shows the rectangle Area (editor pixels) of the body's image (zoomed) in the window.
    virtual void ShowImage(const TImage& Source, const TRect& Area) = 0;
    // Screen position of the editor's pixel (0, 0), and the screen's rectangle.
    virtual void ScreenOrigin(int& X, int& Y) const = 0;
    virtual TRect ScreenRect() const = 0;
    // Pointer: put it at a screen position, hide or show it, default shape.
    virtual void SetPointerPos(int ScreenX, int ScreenY) = 0;
    virtual void ShowPointer(bool Visible) = 0;
    virtual void ResetPointerShape() {}
};

// The hint window of an editor: its text and whether it shows. A new text shows after the
// hover delay; a shown hint hides after the display time.
class THintWindow {
public:
    static constexpr std::int64_t kShowDelayMs = 500;
    static constexpr std::int64_t kHideDelayMs = 5000;

    const std::string& Text() const { return HintText; }
    bool Visible() const { return Shown; }
    // A new text: the hint waits for the hover delay again.
    void SetText(const std::string& Text, std::int64_t NowMs);
    void Hide() { Shown = false; }
    // The pointer moved or a button or key was pressed: a shown hint hides and the text waits
    // for the hover delay again (the pointer has to rest before it comes back).
    void Rest(std::int64_t NowMs) {
        Shown = false;
        TextSinceMs = NowMs;
    }
    // Called from the editor's idle: shows or hides the hint by its delays.
    void Update(std::int64_t NowMs);

private:
    std::string HintText;
    bool Shown = false;
    std::int64_t TextSinceMs = 0;
    std::int64_t ShownSinceMs = 0;
};

// The lock over the off-screen images of every editor in the process; taken before ThemeLock.
std::recursive_mutex& GuiLock();

class TSPThemeGUIControl {
public:
    explicit TSPThemeGUIControl(TSPThemeGUIPanel* Parent);
    virtual ~TSPThemeGUIControl();
    TSPThemeGUIControl(const TSPThemeGUIControl&) = delete;
    TSPThemeGUIControl& operator=(const TSPThemeGUIControl&) = delete;

    // Owner callbacks (all optional).
    std::function<float(TSPThemeGUIControl&)> GetValue;
    std::function<void(TSPThemeGUIControl&, float&)> OnValueChange;
    std::function<void(TSPThemeGUIControl&, std::string&, float)> GetValueText;
    std::function<void(TSPThemeGUIControl&, std::string&)> GetCaption;
    std::function<void(TSPThemeGUIControl&, std::string&)> GetHint;
    std::function<void(TSPThemeGUIControl&, std::vector<std::string>&)> GetChoices;
    std::function<void(TSPThemeGUIControl&)> OnLearnClick;
    // The value a double click sets (none: a double click is two clicks).
    std::function<float(TSPThemeGUIControl&)> GetDefault;

    TSPThemeGUIPanel* Parent = nullptr;
    TSPThemeGUIBody* Root = nullptr;
    std::int16_t Left = 0, Top = 0;
    std::int16_t AbsLeft = 0, AbsTop = 0;
    std::int16_t Width = 8, Height = 8;
    std::int16_t Layer = 0; // -1 panel, 1 static, 2 dynamic
    std::int16_t ThemeIndex = 0;
    std::int16_t StyleIndex = 1;
    const TSPThemeControl* ThemeControl = nullptr;
    TRect PaintedRect{};
    TRect HitRect{};
    float Min = 0.0f, Max = 1.0f, Step = 0.1f;
    std::string Caption;
    std::int16_t ParamIndex = -1;
    std::int16_t Tag = 0;
    std::int16_t PageGroup = 0, Page = 0, CurrentPage = 0;
    std::uint8_t CaptionHAlign = 3, CaptionVAlign = 3; // 3: the style's own
    bool ValueBoxLook = false;
    bool Slider = false;
    bool Horizontal = false;
    bool ShowCaption = false, ShowValue = false;
    bool FrameOnly = false;
    bool ClickMenu = false;
    bool QuickList = false;
    bool HideCursor = false;
    bool Pressed = false, Moved = false;
    std::int16_t GestureDepth = 0;
    bool UserChange = false;
    bool RepaintAllowed = true;
    std::int16_t PressX = 0, PressY = 0;
    std::int32_t PressScreenX = -1, PressScreenY = -1;
    std::int16_t LastY = 0;

    TRect Rect() const { return {AbsLeft, AbsTop, AbsLeft + Width, AbsTop + Height}; }
    float Value();
    void SetValue(float V);
    void SetStep(float S) {
        if (S != Step)
            Step = S;
    }
    float Percent();
    std::string CaptionText();
    // Asks for a repaint through the postback channel; one request pending per control.
    void RequestRepaint(bool Full);
    void Repaint(bool Full);

    virtual bool IsPanel() const { return false; }
    virtual bool IsController() const { return false; }
    // The list of the theme the control takes its look from.
    virtual TThemeList ThemeListKind() const = 0;
    virtual void Paint(TSurface& Surface);
    virtual void Resolve();
    virtual void Click(TMouseButton Button);
    virtual void MouseDown(TMouseButton Button, bool Shift, int X, int Y, bool& Handled);
    virtual void MouseMove(bool Shift, int X, int Y, bool& Handled);
    virtual void MouseUp(TMouseButton Button, bool Shift, int X, int Y, bool& Handled);
    virtual bool IsVisible() const;
    virtual void SetStyleIndex(int N) { StyleIndex = std::int16_t(N); }
    virtual void LearnClick() {
        if (OnLearnClick)
            OnLearnClick(*this);
    }
    // Whole subtree: pending repaint requests forgotten; theme number set and resolved.
    virtual void ClearPending() { RepaintAllowed = true; }
    virtual void SetTheme(int N);

    static void HandlePostBack(void* Object, const TPostBackRecord& Record);

    // Process-wide: the control owning the current press, the fine-drag counter and whether a
    // controller claimed the current pointer move.
    static TSPThemeGUIControl* CapturedControl;
    static std::int32_t FineCounter;
    static bool HintClaimed;

protected:
    void Capture(bool& Handled);
    // Keeps what a paint reported: the size the look gave the control and its rectangles.
    void StorePaint(const TRect& R, const TPaintResult& Result);
    // Looks up ThemeControl in the current theme and list.
    void LookUpThemeControl();
    TGUIWindow* Window() const;
};

class TSPThemeGUIPanel : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUIPanel(TSPThemeGUIPanel* Parent, std::string PanelCaption = {});
    ~TSPThemeGUIPanel() override;

    // Owned, in painting and routing order.
    std::vector<TSPThemeGUIControl*> Children;

    void AddChild(TSPThemeGUIControl* Child);
    void RemoveChild(TSPThemeGUIControl* Child);
    bool IsPanel() const override { return true; }
    TThemeList ThemeListKind() const override { return TThemeList::Surfaces; }
    void Resolve() override;
    bool IsVisible() const override;
    void MouseDown(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) override;
    void MouseMove(bool Shift, int X, int Y, bool& Handled) override;
    void MouseUp(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) override;
    void ClearPending() override;
    void SetTheme(int N) override;
    // Own style and that of every sub-panel.
    void SetStyleTree(int N);
    // CurrentPage = Page on every child of this panel in notebook group Group.
    void SelectPage(int Group, int PageNumber);

    // The visible value control under editor pixel (X, Y), innermost panel first; none when
    // there is none.
    TSPThemeGUIControl* ControllerAt(int X, int Y);

    // The painting passes (Background, then Composite).
    void StaticPass(TSurface& Surface, const std::optional<TRect>& Region);
    void DynamicPass(TSurface& Surface);
};

class TSPThemeGUIBody : public TSPThemeGUIPanel {
public:
    TSPThemeGUIBody();
    ~TSPThemeGUIBody() override;

    // Both images are Zoom percent of the body's size; controls paint in editor pixels.
    TImage Background, Composite;
    int Zoom = 100;
    bool BackgroundDirty = true;
    std::function<TGUIWindow*()> GetWindow;
    std::function<void()> OnRepaint;
    // Run first at every idle: the owner turns what changed on other threads into repaints.
    std::function<void()> OnIdle;
    THintWindow* HintTarget = nullptr;
    bool Attached = false;
    bool LearnArmed = false, LearnActive = false;
    std::optional<TRect> ClipRect;
    struct TNamedRegion {
        std::int32_t Key;
        TRect Region;
    };
    std::vector<TNamedRegion> NamedRegions;
    TPopupMenu PopupMenu;
    TListPicker ListPicker;

    bool IsVisible() const override { return Attached; }
    void MouseMove(bool Shift, int X, int Y, bool& Handled) override;
    void MouseUp(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) override;

    // Repaints the images when BackgroundDirty (limited to Region when given).
    void Rebuild(const std::optional<TRect>& Region = std::nullopt);
    void RebuildRegion(const TRect& Region);
    // Shows Composite in the window, rebuilding first when dirty.
    void PaintWindow();
    void AddNamedRegion(std::int32_t Key, int L, int T, int R, int B);
    TRect RegionOf(std::int32_t Key) const;
    // A wheel turn of Notches (> 0 towards the user) over editor pixel (X, Y): the value control
    // there moves by a wheel step each notch (Fine: by its smallest step), as one edit. False
    // when no control there takes it (or a press is in progress).
    bool Wheel(int X, int Y, int Notches, bool Fine);
    // A double click at editor pixel (X, Y): the value control there that has a default goes
    // back to it, as one edit. False when there is none.
    bool DoubleClick(int X, int Y);
    // Sets the hint text; a change posts the message that hides the old hint.
    void SetHintText(const std::string& Text);
    // Runs OnIdle, delivers pending postback records and updates the hint by its delays (editor
    // idle).
    void Idle(std::int64_t NowMs);
    std::int64_t NowMs = 0; // time of the last idle call, for the hint delays
};

// Value controls: drag, click steps, choice menus and the learn click.
class TSPThemeGUIController : public TSPThemeGUIControl {
public:
    using TSPThemeGUIControl::TSPThemeGUIControl;
    bool IsController() const override { return true; }
    void MouseDown(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) override;
    void MouseMove(bool Shift, int X, int Y, bool& Handled) override;
    void MouseUp(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) override;

    void BeginGesture();
    void EndGesture();
    // The value after a move to screen y during a drag (before SetValue).
    float DragValue(int ScreenY, bool Shift);
    // A wheel notch moves the value by this much: one step, or, where the range holds more than
    // kWheelNotches steps, the whole steps nearest a kWheelNotches-th of it; Fine: one step.
    static constexpr int kWheelNotches = 100;
    float WheelStep(bool Fine) const;
    // Each an edit of its own, as a choice from a menu is.
    void Wheel(int Notches, bool Fine);
    bool ResetToDefault();

protected:
    virtual bool TogglesOnRelease() const { return false; }
    void OpenChoiceMenu();
    void ChooseValue(float V);
};

class TSPThemeGUIFader : public TSPThemeGUIController {
public:
    explicit TSPThemeGUIFader(TSPThemeGUIPanel* Parent);
    TThemeList ThemeListKind() const override;
    void Resolve() override;
    void Paint(TSurface& Surface) override;
};

class TSPThemeGUISwitch : public TSPThemeGUIController {
public:
    explicit TSPThemeGUISwitch(TSPThemeGUIPanel* Parent);
    TThemeList ThemeListKind() const override;
    void Resolve() override;
    void Paint(TSurface& Surface) override;

protected:
    bool TogglesOnRelease() const override { return true; }
};

// Meters and LEDs take a look but paint nothing.
class TSPThemeGUIVUMeter : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUIVUMeter(TSPThemeGUIPanel* Parent);
    TThemeList ThemeListKind() const override;
    void Paint(TSurface&) override {}
};

class TSPThemeGUILabel : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUILabel(TSPThemeGUIPanel* Parent);
    TThemeList ThemeListKind() const override { return TThemeList::Labels; }
    void Paint(TSurface& Surface) override;
};

class TSPThemeGUIButton : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUIButton(TSPThemeGUIPanel* Parent);
    TThemeList ThemeListKind() const override { return TThemeList::Buttons; }
    void Paint(TSurface& Surface) override;
    void Click(TMouseButton Button) override;

    std::function<void(TSPThemeGUIButton&, TMouseButton)> OnClick;

protected:
    virtual bool DownLook() const { return false; }
};

class TSPThemeGUINoteBookButton : public TSPThemeGUIButton {
public:
    using TSPThemeGUIButton::TSPThemeGUIButton;
    void Click(TMouseButton Button) override;

    int LevelsUp = 0;
    std::int32_t ExtraRegionKey = -1;

protected:
    bool DownLook() const override { return Page == CurrentPage; }
};

// Buttons that open the body's popup menu, filled by their callback.
class TSPThemeGUIPopupButton : public TSPThemeGUIButton {
public:
    using TSPThemeGUIButton::TSPThemeGUIButton;
    void Click(TMouseButton Button) override;

    std::function<void(TSPThemeGUIButton&, TMenuItem&, bool LeftButton)> OnFillMenu;

protected:
    bool DownLook() const override { return true; }
};

class TSPThemeGUISubPresetsButton : public TSPThemeGUIPopupButton {
public:
    using TSPThemeGUIPopupButton::TSPThemeGUIPopupButton;

protected:
    bool DownLook() const override { return false; }
};

} // namespace brindle
