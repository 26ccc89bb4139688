#include "editor/ControllersWindow.h"

#include "editor/ModalWindow.h"

#include <algorithm>
#include <iterator>

namespace brindle {

namespace {

// Buttons laid side by side across [Left, Right), Gap pixels apart: each as wide as its caption
// plus an equal share of the room left.
void ButtonRow(TToolCanvas& Canvas, int Left, int Right, int Top,
               std::initializer_list<std::pair<const char*, std::function<void()>>> Buttons) {
    constexpr int kGap = 4, kHeight = 22, kPadding = 8;
    std::vector<int> widths;
    int used = kGap * (int(Buttons.size()) - 1);
    for (const auto& button : Buttons) {
        widths.push_back(Canvas.TextWidth(button.first) + 2 * kPadding);
        used += widths.back();
    }
    const int extra = std::max(Right - Left - used, 0) / int(Buttons.size());
    int x = Left, i = 0;
    for (const auto& [caption, click] : Buttons) {
        const int width = widths[std::size_t(i++)] + extra;
        Canvas.Button({x, Top, x + width, Top + kHeight}, caption, click);
        x += width + kGap;
    }
}

template <std::size_t N> std::vector<std::string> Strings(const char* const (&Items)[N]) {
    return {std::begin(Items), std::end(Items)};
}

// Rows of the combo lists.
constexpr int kDropRows = 12;

} // namespace

// ---------------------------------------------------------------------------------------------
// The controllers window.

TControllersWindow::TControllersWindow(IControllerMapHost& Host)
    : State(Host), Calculator(State.Calculator) {
    State.SetView(TControllersView::Standard);
}

TControllersWindow::~TControllersWindow() = default;

bool TControllersWindow::ShowOnScreen(std::string& Error) {
    if (Shell)
        return true;
    int left = 0, top = 0;
    const bool placed = State.RestorePosition(left, top);
    Shell = MakeToolWindow(*this, placed, left, top);
    if (!Shell->Open()) {
        Error = Shell->Error;
        Shell.reset();
        return false;
    }
    Shell->OnMove = [this](int Left, int Top) { State.StorePosition(Left, Top); };
    State.KeepOnTop = [this](bool Above) {
        if (Shell)
            Shell->SetKeepAbove(Above);
    };
    State.RunTargetDialog = [this](TTargetDialog& Dialog) {
        TTargetDialogWindow content(Dialog);
        content.OnHelp = [this] { State.ShowHelp(); };
        auto window = MakeToolWindow(content, Dialog.HasPosition, Dialog.Left, Dialog.Top);
        window->OnMove = [&Dialog](int Left, int Top) { Dialog.StorePosition(Left, Top); };
        window->ShowModal();
        return content.Accepted;
    };
    return true;
}

void TControllersWindow::Idle() {
    // The target dialog and the calculator open beside this window, at its zoom.
    TDialogOwnerScope owner(Shell ? Shell->WindowId() : TModalWindow::OwnerWindow(),
                            TModalWindow::ModalIdle(), Zoom);
    // Edits made from elsewhere (a mapping picked in the editor) show at once.
    if (Shell && State.RefreshCount() != ShownRefresh) {
        ShownRefresh = State.RefreshCount();
        Shell->RequestPaint();
    }
    if (Shell && !Shell->Pump())
        ClosedByUser = true;
    if (State.CalculatorShown && Shell && !CalculatorShell) {
        CalculatorShell = MakeToolWindow(Calculator);
        if (!CalculatorShell->Open())
            CalculatorShell.reset();
    }
    if (CalculatorShell && !CalculatorShell->Pump()) {
        CalculatorShell.reset();
        State.CalculatorShown = false;
    }
}

bool TControllersWindow::Key(TKey Pressed, const std::string& Text) {
    if (Drop.Key(Pressed, Text))
        return true;
    const int target = ListKeyTarget(Pressed, State.SelectedRow(), int(State.Rows().size()),
                                     TToolCanvas::VisibleRows(354 - 34));
    if (target < 0)
        return false;
    State.SelectRow(target);
    return true;
}

void TControllersWindow::BringToFront() {
    if (Shell)
        Shell->Raise();
}

void TControllersWindow::ScrollToSelection() {
    const int visible = TToolCanvas::VisibleRows(320);
    const int row = State.SelectedRow();
    if (row != ShownRow && row >= 0 && (row < RowTop || row >= RowTop + visible))
        RowTop = std::max(0, row - visible / 2);
    ShownRow = row;
    RowTop = std::clamp(RowTop, 0, std::max(int(State.Rows().size()) - visible, 0));
}

void TControllersWindow::Paint(TToolCanvas& Canvas) {
    Canvas.Surface.FillVerticalGradient({0, 0, kWidth, kHeight}, Canvas.Colors.Face, 1.0, -0.0006);
    PaintControllers(Canvas);
    PaintTargets(Canvas);
    PaintCurve(Canvas);
    Drop.Paint(Canvas, kWidth, kHeight);
}

void TControllersWindow::PaintControllers(TToolCanvas& Canvas) {
    Canvas.Label(10, 12, "View:", true);
    const TRect combo{50, 8, 200, 28};
    Canvas.Combo(combo, Strings(kControllersViews), int(State.View()), [this, combo] {
        Drop.Show(combo, Strings(kControllersViews), int(State.View()), kDropRows,
                  [this](int Item) {
                      State.SetView(TControllersView(Item));
                      RowTop = 0;
                  });
    });
    ScrollToSelection();
    std::vector<std::vector<std::string>> rows;
    rows.reserve(State.Rows().size());
    for (const TControllerRow& row : State.Rows())
        rows.push_back({row.NumberText, row.Label});
    Canvas.Grid(
        {8, 34, 308, 354}, {{"", 70}, {"Controller", 0}}, rows, State.SelectedRow(), RowTop,
        [this](int Row, bool Double) {
            State.SelectRow(Row);
            ShownRow = Row;
            if (Double)
                State.EditTarget(State.SelectedRow(), State.SelectedTarget());
        },
        [this](int Top) { RowTop = Top; });
    TControllersModel& m = State;
    ButtonRow(Canvas, 8, 308, 362,
              {{"Defaults", [&m] { m.Defaults(); }},
               {"Load", [&m] { m.Load(); }},
               {"Save", [&m] { m.Save(); }},
               {"Clear", [&m] { m.Clear(); }},
               {"Auto Map", [&m] { m.AutoMap(); }}});
    ButtonRow(Canvas, 8, 308, 388,
              {{"Delete", [&m] { m.Delete(); }},
               {"New", [&m] { m.NewTarget(); }},
               {"Note!", [&m] { m.ShowNote(); }},
               {"MSB/LSB", [&m] { m.ShowCalculator(); }}});
    ButtonRow(Canvas, 8, 308, 414,
              {{"Edit Controller Label", [&m] { m.EditControllerLabel(); }},
               {"Help", [&m] { m.ShowHelp(); }},
               {"CC's", [&m] { m.ShowControllerHelp(); }}});
}

void TControllersWindow::PaintTargets(TToolCanvas& Canvas) {
    std::vector<std::vector<std::string>> rows;
    for (const TTargetRow& row : State.Targets())
        rows.push_back({"", row.Target, row.Type});
    const int visible = TToolCanvas::VisibleRows(100);
    TargetTop = std::clamp(TargetTop, 0, std::max(int(rows.size()) - visible, 0));
    Canvas.Grid(
        {318, 8, 712, 108}, {{"", 20}, {"Target", 250}, {"Type", 0}}, rows, State.SelectedTarget(),
        TargetTop,
        [this](int Row, bool Double) {
            State.SelectTarget(Row);
            if (Double)
                State.EditTarget(State.SelectedRow(), State.SelectedTarget());
        },
        [this](int Top) { TargetTop = Top; });
    TControllersModel& m = State;
    Canvas.Button({318, 114, 448, 136}, "Create New Target", [&m] { m.NewTarget(); });
    if (State.DeleteTargetVisible())
        Canvas.Button({452, 114, 552, 136}, "Delete Target", [&m] { m.DeleteTarget(); });
    Canvas.Button({582, 114, 712, 136}, "What is a target?", [&m] { m.ShowWhatIsATarget(); });

    const TRect panel{318, 142, 712, 262};
    if (State.Panel() == TTargetPanel::Parameter) {
        Canvas.Panel(panel);
        const auto& lines = State.ParameterLines();
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            Canvas.Label(326, 148 + int(i) * 16, lines[i], i == 0);
        if (!lines.empty())
            Canvas.WrappedText({326, 148 + int(lines.size() - 1) * 16, 704, 258}, lines.back());
        Canvas.CheckBox(590, 148, "Map As Integer", State.MapAsInteger(),
                        [&m] { m.SetMapAsInteger(!m.MapAsInteger()); });
    } else if (State.Panel() == TTargetPanel::Internal) {
        Canvas.Panel(panel);
        Canvas.Label(326, 148, State.InternalLine(), true);
    }
}

void TControllersWindow::PaintCurve(TToolCanvas& Canvas) {
    if (!State.CurvePanelVisible())
        return;
    Canvas.Panel({318, 268, 712, 462}, "Curve");
    const TCurveControls& curve = State.Curve();
    const std::pair<const char*, TCurveField> bars[] = {{"Min", TCurveField::Min},
                                                        {"Max", TCurveField::Max},
                                                        {"Amt", TCurveField::Amt},
                                                        {"Spd", TCurveField::Spd}};
    int y = 290;
    for (const auto& [caption, field] : bars) {
        Canvas.Label(326, y + 3, caption);
        Canvas.TrackBar(
            {356, y, 500, y + 20}, curve.Value(field), kCurveUnit,
            [this, field = field](int Position) { State.SetCurveField(field, Position); });
        Canvas.Label(506, y + 3, curve.Label(field));
        y += 26;
    }
    Canvas.Label(326, y + 7, "Type");
    const TRect combo{356, y + 4, 500, y + 24};
    Canvas.Combo(combo, Strings(kCurveNames), curve.TypeItem, [this, combo] {
        Drop.Show(combo, Strings(kCurveNames), State.Curve().TypeItem, kDropRows,
                  [this](int Item) { State.SetCurveType(Item); });
    });
    TControllersModel& m = State;
    Canvas.Button({356, 424, 440, 446}, "Reset Curve", [&m] { m.ResetCurve(); });
    Canvas.Button({446, 424, 470, 446}, "?", [&m] { m.ShowCurveHelp(); });

    // The graph: black, with the curve as a green line one pixel wide.
    const TRect graph{548, 290, 704, 446};
    Canvas.Surface.FillRect(graph, {0, 0, 0});
    const std::vector<int> heights = State.CurveHeights(graph.Width(), graph.Height());
    const TColor green{0, 255, 0};
    const auto yOf = [&](int h) {
        return std::clamp(graph.Bottom - h, graph.Top, graph.Bottom - 1);
    };
    for (int i = 0; i < graph.Width(); ++i) {
        const int x = graph.Left + i;
        const int from = yOf(heights[std::size_t(i)]);
        const int to = i + 1 < graph.Width() ? yOf(heights[std::size_t(i + 1)]) : from;
        // Steep parts are joined by a vertical run so the line stays unbroken.
        const int top = std::min(from, to), bottom = std::max(from, to);
        Canvas.Surface.FillRect({x, top, x + 1, std::max(bottom, top + 1)}, green);
    }
}

// ---------------------------------------------------------------------------------------------
// The target dialog.

void TTargetDialogWindow::Paint(TToolCanvas& Canvas) {
    constexpr int kW = 420, kH = 470;
    Canvas.Surface.FillVerticalGradient({0, 0, kW, kH}, Canvas.Colors.Face, 1.0, -0.0006);
    std::vector<std::string> types;
    for (const TSourceChoice& choice : kSourceChoices)
        types.push_back(choice.Caption);
    Canvas.Label(10, 8, "CONTROLLER TYPE:", true);
    const TRect typeCombo{10, 24, 200, 44};
    Canvas.Combo(typeCombo, types, Dialog.TypeItem(), [this, typeCombo, types] {
        Drop.Show(typeCombo, types, Dialog.TypeItem(), kDropRows,
                  [this](int Item) { Dialog.SelectType(Item); });
    });
    Canvas.Label(214, 8, "CONTROLLER NUMBER:", true);
    const TRect numberCombo{214, 24, 410, 44};
    std::vector<std::string> numbers;
    numbers.reserve(std::size_t(Dialog.NumberCount()));
    for (int n = 0; n < Dialog.NumberCount(); ++n)
        numbers.push_back(std::to_string(n));
    Canvas.Combo(numberCombo, numbers, Dialog.Number(), [this, numberCombo, numbers] {
        Drop.Show(numberCombo, numbers, std::max(Dialog.Number(), 0), kDropRows,
                  [this](int Item) { Dialog.SelectNumber(Item); });
    });
    Canvas.Label(10, 52, "MAP CONTROLLER TO:", true);
    const TRect kindCombo{10, 68, 200, 88};
    Canvas.Combo(kindCombo, Strings(kDestinationKinds), Dialog.Kind(), [this, kindCombo] {
        Drop.Show(kindCombo, Strings(kDestinationKinds), Dialog.Kind(), kDropRows,
                  [this](int Item) { Dialog.SelectKind(std::uint8_t(Item)); });
    });
    if (Dialog.GridVisible()) {
        Canvas.Label(10, 96, "PARAMETERS", true);
        std::vector<std::vector<std::string>> rows;
        rows.reserve(Dialog.Rows().size());
        for (const TDestinationRow& row : Dialog.Rows())
            rows.push_back({row.Num, row.Name, "Yes"});
        Canvas.Grid(
            {10, 112, 410, 374}, {{"Num", 50}, {Dialog.KindHeading(), 260}, {"Available", 0}}, rows,
            Dialog.Row(), Dialog.TopRow, [this](int Row, bool) { Dialog.SelectRow(Row); },
            [this](int Top) { Dialog.TopRow = Top; });
    }
    Canvas.WrappedText({10, 382, 410, 424}, kTargetDialogExplanation);
    Canvas.Button({10, 436, 130, 460}, "Ok", [this] { PressOk(); });
    Canvas.Button({150, 436, 270, 460}, "Cancel", [this] { Finished = true; });
    Canvas.Button({290, 436, 410, 460}, "Help", [this] { PressHelp(); });
    // The keyboard focus: a frame around the focused widget.
    const TRect focusRects[] = {typeCombo,           numberCombo,         kindCombo,
                                {10, 112, 410, 374}, {10, 436, 130, 460}, {150, 436, 270, 460},
                                {290, 436, 410, 460}};
    Canvas.Surface.FrameRect(focusRects[int(Focus)].Inflated(2), Canvas.Colors.Selection);
    Drop.Paint(Canvas, kW, kH);
}

void TTargetDialogWindow::PressOk() {
    if (Dialog.Accept())
        Accepted = Finished = true;
}

void TTargetDialogWindow::PressHelp() {
    if (OnHelp)
        OnHelp();
}

bool TTargetDialogWindow::MoveChoice(TKey Pressed) {
    const auto move = [Pressed](int Current, int Count, int Page) {
        return ListKeyTarget(Pressed, Current, Count, Page);
    };
    int target = -1;
    switch (Focus) {
    case TFocus::Type:
        if ((target = move(Dialog.TypeItem(), int(std::size(kSourceChoices)), kDropRows)) >= 0)
            Dialog.SelectType(target);
        break;
    case TFocus::Number:
        if ((target = move(std::max(Dialog.Number(), 0), Dialog.NumberCount(), kDropRows)) >= 0)
            Dialog.SelectNumber(target);
        break;
    case TFocus::Kind:
        if ((target = move(Dialog.Kind(), int(std::size(kDestinationKinds)), kDropRows)) >= 0)
            Dialog.SelectKind(std::uint8_t(target));
        break;
    case TFocus::Grid: {
        const int visible = TToolCanvas::VisibleRows(374 - 112);
        if ((target = move(Dialog.Row(), int(Dialog.Rows().size()), visible)) >= 0) {
            Dialog.SelectRow(target);
            Dialog.TopRow = TopRowShowing(target, Dialog.TopRow, visible);
        }
        break;
    }
    default:
        break;
    }
    return target >= 0;
}

bool TTargetDialogWindow::Key(TKey Pressed, const std::string& Text) {
    if (Drop.Key(Pressed, Text))
        return true;
    constexpr int kFocusCount = int(TFocus::Help) + 1;
    if (Pressed == TKey::Tab || Pressed == TKey::BackTab) {
        const int step = Pressed == TKey::Tab ? 1 : kFocusCount - 1;
        do
            Focus = TFocus((int(Focus) + step) % kFocusCount);
        while (Focus == TFocus::Grid && !Dialog.GridVisible());
        return true;
    }
    if (Pressed == TKey::Escape) {
        Finished = true;
        return true;
    }
    const bool space = Pressed == TKey::Char && Text == " ";
    if (Pressed == TKey::Enter || space) {
        if (Focus == TFocus::Cancel)
            Finished = true;
        else if (Focus == TFocus::Help)
            PressHelp();
        else if (!space || Focus == TFocus::Ok)
            PressOk();
        return true;
    }
    return MoveChoice(Pressed);
}

void TTargetDialogWindow::Accelerator(char Letter) {
    if (Letter == 'o')
        PressOk();
    else if (Letter == 'c')
        Finished = true;
    else if (Letter == 'h')
        PressHelp();
}

// ---------------------------------------------------------------------------------------------
// The calculator.

std::string* TCalculatorWindow::FocusedField() {
    std::string* fields[] = {&Calculator.Encoded, &Calculator.Msb, &Calculator.Lsb};
    return fields[Focus];
}

bool TCalculatorWindow::Key(TKey Pressed, const std::string& Text) {
    std::string& field = *FocusedField();
    if (Pressed == TKey::Backspace) {
        if (!field.empty())
            field.pop_back();
    } else if (Pressed == TKey::Tab || Pressed == TKey::BackTab) {
        Focus = (Focus + (Pressed == TKey::Tab ? 1 : 2)) % 3;
    } else if (Pressed == TKey::Enter) {
        Focus == 0 ? Calculator.DeEncode() : Calculator.Encode();
    } else if (Pressed == TKey::Char && Text.size() == 1 &&
               ((Text[0] >= '0' && Text[0] <= '9') || Text[0] == '-')) {
        if (field.size() < 12)
            field += Text;
    } else {
        return false;
    }
    return true;
}

void TCalculatorWindow::Paint(TToolCanvas& Canvas) {
    Canvas.Surface.FillVerticalGradient({0, 0, 360, 190}, Canvas.Colors.Face, 1.0, -0.001);
    Canvas.WrappedText({10, 8, 350, 64}, kCalculatorNote);
    Canvas.Label(10, 72, "Encoded Coarse/Fine Value (0..16383)", true);
    Canvas.TextField({10, 88, 150, 108}, Calculator.Encoded, Focus == 0, [this] { Focus = 0; });
    Canvas.Button({160, 88, 250, 108}, "De-Encode", [this] { Calculator.DeEncode(); });
    Canvas.Label(10, 122, "Coarse/MSB", true);
    Canvas.TextField({10, 138, 90, 158}, Calculator.Msb, Focus == 1, [this] { Focus = 1; });
    Canvas.Label(100, 122, "Fine/LSB", true);
    Canvas.TextField({100, 138, 180, 158}, Calculator.Lsb, Focus == 2, [this] { Focus = 2; });
    Canvas.Button({190, 138, 280, 158}, "Encode", [this] { Calculator.Encode(); });
}

} // namespace brindle
