#pragma once
// The controllers window of an instance ("<plug-in name>:- Controller Map"): the controller
// grid of the chosen view with its commands on the left; the targets of the selected controller,
// the selected target's parameter or internal panel and its curve (track bars, type, graph) on
// the right. It also shows the target dialog (modal) and the MSB/LSB calculator. The three are
// windows of the toolkit (ModalWindow.h) in the tool look, their widgets brought up to date from
// the model (ControllersModel.h) before each painting and each input, so the same picture shows
// on the screen and in headless tests. User-interface thread.

#include "editor/ChoiceWidgets.h"
#include "editor/ControllersModel.h"
#include "editor/ModalWindow.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brindle {

// The target dialog's window. Tab and Shift+Tab move the focus (type, number, kind, destination
// grid, the buttons); the arrow keys, Page Up/Down, Home and End move the focused list's choice;
// Enter runs the focused button, else "Ok"; Escape is "Cancel"; Alt+O, Alt+C and Alt+H are
// "Ok", "Cancel" and "Help".
class TTargetDialogWindow : public TModalWindow {
public:
    explicit TTargetDialogWindow(TTargetDialog& Dialog);

    // The widget with the keyboard focus.
    enum class TFocus { Type, Number, Kind, Grid, Ok, Cancel, Help };
    TFocus Focused() const;

    // Set when the dialog closed with "Ok".
    bool Accepted = false;
    // Help requests go here ("Help").
    std::function<void()> OnHelp;

protected:
    void UpdateWidgets() override;

private:
    TTargetDialog& Dialog;
    // In the order of TFocus.
    TWidget* Parts[int(TFocus::Help) + 1] = {};
    TComboBox* NumberBox = nullptr;
    TComboBox* TypeBox = nullptr;
    TComboBox* KindBox = nullptr;
    TLabel* GridCaption = nullptr;
    TGrid* Grid = nullptr;
};

// The MSB/LSB calculator's window. Digits and minus edit the focused field; Enter in the encoded
// field is "De-Encode", in the MSB and LSB fields "Encode".
class TCalculatorWindow : public TModalWindow {
public:
    explicit TCalculatorWindow(TMsbLsbCalculator& Calculator);

protected:
    void UpdateWidgets() override;

private:
    // A field showing and editing the calculator's Value; Enter in it runs Enter.
    void AddField(const TRect& Bounds, std::string TMsbLsbCalculator::*Value,
                  std::function<void()> Enter);

    TMsbLsbCalculator& Calculator;
    std::vector<std::pair<TTextField*, std::string TMsbLsbCalculator::*>> Fields;
};

class TControllersWindow : public TModalWindow {
public:
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 470;

    explicit TControllersWindow(IControllerMapHost& Host);
    ~TControllersWindow() override;

    TControllersModel& Model() { return State; }
    // Shows the window on the screen at its stored position, staying above other windows, with
    // the target dialog and the calculator as windows of their own. False with Why set when
    // there is no display (the window then lives headless).
    bool ShowOnScreen(std::string& Why);
    bool OnScreen() const { return IsOpen(); }
    // Pumps the window and the calculator; repaints what changed.
    void Idle();
    void BringToFront() { Raise(); }
    // The user closed the window: the owner frees it.
    bool Closed() const { return ClosedByUser; }
    // The window on the screen, null while it is headless.
    TModalWindow* Window() { return IsOpen() ? this : nullptr; }

protected:
    void UpdateWidgets() override;

private:
    using TButtonRow = std::initializer_list<std::pair<const char*, std::function<void()>>>;
    TLabel& AddText(int X, int Y, std::string Text, bool Bold = false);
    void AddButtonRow(int From, int To, int Y, TButtonRow Buttons);
    void AddControllers();
    void AddTargets();
    void AddCurve();
    void UpdateControllers();
    void UpdateTargets();
    void UpdateCurve();
    void PaintGraph(TSurface& Surface, const TRect& Graph);

    TControllersModel State;
    TComboBox* ViewBox = nullptr;
    TGrid* ControllerGrid = nullptr;
    TGrid* TargetGrid = nullptr;
    TButton* DeleteTarget = nullptr;
    TPanel* TargetPanel = nullptr;
    std::vector<TLabel*> ParameterLines;
    TCheckBox* MapAsInteger = nullptr;
    TLabel* InternalLine = nullptr;
    std::vector<TWidget*> CurveWidgets;
    TTrackBar* CurveBars[4] = {};
    TLabel* CurveValues[4] = {};
    TComboBox* CurveType = nullptr;
    int ShownRow = -1;
    unsigned ShownRefresh = 0;
    bool ClosedByUser = false;
    std::unique_ptr<TCalculatorWindow> Calculator;
};

} // namespace brindle
