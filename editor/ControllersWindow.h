#pragma once
// The controllers window of an instance ("<plug-in name>:- Controller Map"): the controller
// grid of the chosen view with its commands on the left; the targets of the selected controller,
// the selected target's parameter or internal panel and its curve (track bars, type, graph) on
// the right. It also shows the target dialog (modal) and the MSB/LSB calculator. Everything is
// drawn from the model (ControllersModel.h) into an image, so the same picture shows on the
// screen and in headless tests. User-interface thread.

#include "editor/ControllersModel.h"
#include "editor/ToolContent.h"

#include <memory>
#include <string>

namespace brindle {

// The target dialog as a window's content.
class TTargetDialogWindow : public TToolContent {
public:
    explicit TTargetDialogWindow(TTargetDialog& Target) : Dialog(Target) {}
    int ClientWidth() const override { return 420; }
    int ClientHeight() const override { return 470; }
    std::string Title() const override { return kTargetDialogTitle; }
    void Paint(TToolCanvas& Canvas) override;
    bool Done() const override { return Finished; }
    void CloseRequested() override { Finished = true; }
    // Tab and Shift+Tab move the focus (type, number, kind, destination grid, the buttons); the
    // arrow keys, Page Up/Down, Home and End move the focused list's choice; Enter runs the
    // focused button, else "&Ok"; Escape is "&Cancel".
    bool Key(TKey Pressed, const std::string& Text) override;
    // Alt+O, Alt+C, Alt+H: "&Ok", "&Cancel", "&Help".
    void Accelerator(char Letter) override;

    // The widget with the keyboard focus.
    enum class TFocus { Type, Number, Kind, Grid, Ok, Cancel, Help };
    TFocus Focused() const { return Focus; }

    // Set when the dialog closed with "&Ok".
    bool Accepted = false;
    // Help requests go here ("&Help").
    std::function<void()> OnHelp;

private:
    void PressOk();
    void PressHelp();
    // The focused list's choice moved by a navigation key; false when the key moves nothing.
    bool MoveChoice(TKey Pressed);

    TTargetDialog& Dialog;
    TDropList Drop;
    TFocus Focus = TFocus::Type;
    int NumberTop = 0;
    bool Finished = false;
};

// The MSB/LSB calculator as a window's content.
class TCalculatorWindow : public TToolContent {
public:
    explicit TCalculatorWindow(TMsbLsbCalculator& Model) : Calculator(Model) {}
    int ClientWidth() const override { return 360; }
    int ClientHeight() const override { return 190; }
    std::string Title() const override { return kCalculatorTitle; }
    void Paint(TToolCanvas& Canvas) override;
    // Digits, minus and backspace edit the focused field; Tab and Shift+Tab move the focus;
    // Return runs the focused field's button.
    bool Key(TKey Pressed, const std::string& Text) override;

private:
    std::string* FocusedField();
    TMsbLsbCalculator& Calculator;
    int Focus = 0; // 0 encoded, 1 MSB, 2 LSB
};

class TControllersWindow : public TToolContent {
public:
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 470;

    explicit TControllersWindow(IControllerMapHost& Host);
    ~TControllersWindow() override;

    TControllersModel& Model() { return State; }
    // Shows the window on the screen at its stored position, staying above other windows, with
    // the target dialog and the calculator as windows of their own. False with Error set when
    // there is no display (the window then lives headless).
    bool ShowOnScreen(std::string& Error);
    bool OnScreen() const { return Shell != nullptr; }
    // Pumps the window and the calculator; repaints what changed.
    void Idle();
    void BringToFront();
    // The user closed the window: the owner frees it.
    bool Closed() const { return ClosedByUser; }
    TModalWindow* Window() const { return Shell.get(); }
    TCalculatorWindow& CalculatorContent() { return Calculator; }

    int ClientWidth() const override { return kWidth; }
    int ClientHeight() const override { return kHeight; }
    std::string Title() const override { return State.Title(); }
    void Paint(TToolCanvas& Canvas) override;
    void CloseRequested() override { ClosedByUser = true; }
    // The arrow keys, Page Up/Down, Home and End move the controller grid's selection (or an
    // open list's highlight).
    bool Key(TKey Pressed, const std::string& Text) override;

private:
    void PaintControllers(TToolCanvas& Canvas);
    void PaintTargets(TToolCanvas& Canvas);
    void PaintCurve(TToolCanvas& Canvas);
    // Keeps the selected controller row inside the visible part of the grid.
    void ScrollToSelection();

    TControllersModel State;
    TDropList Drop;
    int RowTop = 0;
    int TargetTop = 0;
    int ShownRow = -1;
    unsigned ShownRefresh = 0;
    bool ClosedByUser = false;
    std::unique_ptr<TModalWindow> Shell;
    TCalculatorWindow Calculator;
    std::unique_ptr<TModalWindow> CalculatorShell;
};

} // namespace brindle
