/*
 * Builds the three tool windows from widgets: the controllers window, the target dialog and the
 * MSB/LSB calculator. Each widget's click or change is forwarded to a model object
 * (TControllersModel, TTargetDialog or TMsbLsbCalculator), and each window's UpdateWidgets copies
 * that model's state back into its widgets. The controllers window lays out its controller grid,
 * target panels and curve panel in its constructor. ShowOnScreen installs the model's KeepOnTop
 * and RunTargetDialog hooks once the window is open. Idle must then be called over and over: it
 * pumps events, repaints after model refreshes, and opens or drops the calculator window as
 * CalculatorShown changes.
 */
#include "editor/ControllersWindow.h"

#include <algorithm>
#include <iterator>

namespace brindle {

namespace {

// Copies a fixed array of C strings into a list of combo items, with N taken from the array's
// type; kControllersViews, for example, gives four items.
template <std::size_t N> std::vector<std::string> Strings(const char* const (&Items)[N]) {
    return {std::begin(Items), std::end(Items)};
}

// Rows of the combo lists.
constexpr int kDropRows = 12;
// Wrapped text lines, pixels apart.
constexpr int kWrappedLineHeight = 14;

// The tool windows' look and manners: dark faces shaded by Shade per pixel row, beside the
// editor whose events open them, staying above other windows.
void UseToolLook(TModalWindow& Window, double Shade) {
    Window.Colors = kToolPalette;
    Window.FaceShade = Shade;
    Window.BesideOwner = true;
    Window.AlwaysOnTop = true;
    Window.ToolWindow = true;
}

// A label at (X, Y) as large as its text.
TLabel& AddTextTo(TModalWindow& Window, int X, int Y, std::string Text, bool Bold) {
    const TFont font = DialogFont(Bold);
    const TRect bounds{X, Y, X + TextWidth(font, Text), Y + TextHeight(font)};
    return Window.AddLabel(bounds, std::move(Text), Bold);
}

// Text wrapped into Bounds (the last line may reach one pixel below it).
TLabel& AddWrapped(TModalWindow& Window, TRect Bounds, std::string Text) {
    // Bounds is a copy, so widening it by one pixel leaves the caller's rectangle unchanged.
    Bounds.Bottom += 1;
    TLabel& label = Window.AddLabel(Bounds, std::move(Text));
    label.WordWrap = true;
    label.LineHeight = kWrappedLineHeight;
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The controllers window.

TControllersWindow::TControllersWindow(IControllerMapHost& Host)
    : TModalWindow("", kWidth, kHeight), State(Host) {
    // The model starts in the Standard view, which matches ViewBox item 0.
    State.SetView(TControllersView::Standard);
    Title = State.Title();
    UseToolLook(*this, -0.0006);
    // Opened from the menu with the pointer: focus marks show once the keyboard is used.
    HideFocusUntilKey = true;
    AddControllers();
    AddTargets();
    AddCurve();
    SetFocus(ControllerGrid);
    // The grid's keys work wherever the focus is, unless the focused widget uses them.
    OnUnusedKey = [this](TKey Key, const std::string& Text) {
        return ControllerGrid->Key(Key, Text);
    };
    // Every move is stored at once, so RestorePosition in ShowOnScreen finds the last place the
    // window was.
    OnMove = [this](int X, int Y) { State.StorePosition(X, Y); };
    // Closing only sets ClosedByUser; the window object stays alive for its owner to read the
    // flag.
    OnClose = [this](int) { ClosedByUser = true; };
}

TControllersWindow::~TControllersWindow() {
    // Cleared first so that no close notice reaches the lambda, which captures this, during the
    // rest of destruction.
    OnClose = nullptr;
}

TLabel& TControllersWindow::AddText(int X, int Y, std::string Text, bool Bold) {
    return AddTextTo(*this, X, Y, std::move(Text), Bold);
}

// Buttons laid side by side across [From, To), 4 pixels apart: each as wide as its caption
// plus an equal share of the room left.
void TControllersWindow::AddButtonRow(int From, int To, int Y, TButtonRow Buttons) {
    constexpr int kGap = 4, kButtonHeight = 22, kPadding = 8;
    std::vector<int> widths;
    int used = kGap * (int(Buttons.size()) - 1);
    for (const auto& button : Buttons) {
        widths.push_back(TextWidth(DialogFont(), button.first) + 2 * kPadding);
        used += widths.back();
    }
    // The room left over is shared evenly, and any remainder of the division stays unused at the
    // right. For example, five buttons across 8..308 (300 px) whose padded captions total 200 px
    // use 16 + 200 = 216, so extra = 84 / 5 = 16 and 4 px stay blank. Captions wider than the room
    // give extra 0, and the row then runs past To.
    const int extra = std::max(To - From - used, 0) / int(Buttons.size());
    int x = From, i = 0;
    for (const auto& [caption, click] : Buttons) {
        const int width = widths[std::size_t(i++)] + extra;
        AddButton({x, Y, x + width, Y + kButtonHeight}, caption).OnClick = click;
        x += width + kGap;
    }
}

void TControllersWindow::AddControllers() {
    AddText(10, 12, "View:", true);
    ViewBox = &Add<TComboBox>(TRect{50, 8, 200, 28});
    ViewBox->Items = Strings(kControllersViews);
    ViewBox->DropRows = kDropRows;
    // The scroll position is reset because rows of the old view do not line up with the new one.
    ViewBox->OnChange = [this](int Item) {
        State.SetView(TControllersView(Item));
        ControllerGrid->Top = 0;
    };
    ControllerGrid = &Add<TGrid>(TRect{8, 34, 308, 354});
    ControllerGrid->Columns = {{"", 70}, {"Controller", 0}};
    // ShownRow is updated to the clicked row so that UpdateControllers treats this selection as
    // already shown and does not recentre the grid. A double click edits the model's selected
    // target, read after SelectRow has updated it.
    ControllerGrid->OnSelect = [this](int Row, bool Double) {
        State.SelectRow(Row);
        ShownRow = Row;
        if (Double)
            State.EditTarget(State.SelectedRow(), State.SelectedTarget());
    };
    // The button lambdas hold a reference to the model member, which lives as long as the widgets
    // that call them.
    TControllersModel& m = State;
    AddButtonRow(8, 308, 362,
                 {{"Defaults", [&m] { m.Defaults(); }},
                  {"Load", [&m] { m.Load(); }},
                  {"Save", [&m] { m.Save(); }},
                  {"Clear", [&m] { m.Clear(); }},
                  {"Auto Map", [&m] { m.AutoMap(); }}});
    AddButtonRow(8, 308, 388,
                 {{"Delete", [&m] { m.Delete(); }},
                  {"New", [&m] { m.NewTarget(); }},
                  {"Note!", [&m] { m.ShowNote(); }},
                  {"MSB/LSB", [&m] { m.ShowCalculator(); }}});
    AddButtonRow(8, 308, 414,
                 {{"Edit Controller Label", [&m] { m.EditControllerLabel(); }},
                  {"Help", [&m] { m.ShowHelp(); }},
                  {"CC's", [&m] { m.ShowControllerHelp(); }}});
}

void TControllersWindow::AddTargets() {
    TargetGrid = &Add<TGrid>(TRect{318, 8, 712, 108});
    TargetGrid->Columns = {{"", 20}, {"Target", 250}, {"Type", 0}};
    TargetGrid->OnSelect = [this](int Row, bool Double) {
        State.SelectTarget(Row);
        if (Double)
            State.EditTarget(State.SelectedRow(), State.SelectedTarget());
    };
    TControllersModel& m = State;
    AddButton({318, 114, 448, 136}, "Create New Target").OnClick = [&m] { m.NewTarget(); };
    DeleteTarget = &AddButton({452, 114, 552, 136}, "Delete Target");
    DeleteTarget->OnClick = [&m] { m.DeleteTarget(); };
    AddButton({582, 114, 712, 136}, "What is a target?").OnClick = [&m] { m.ShowWhatIsATarget(); };

    // The parameter panel: five lines (the first bold), the wrapped description and "Map As
    // Integer"; the internal panel: one bold line.
    TargetPanel = &Add<TPanel>(TRect{318, 142, 712, 262});
    // Five single-line labels sit 16 px apart from y 148. The sixth entry is the wrapped
    // description, running from y 228 to 258, so the list matches the model's six lines.
    for (int i = 0; i < 5; ++i)
        ParameterLines.push_back(&AddLabel({326, 148 + i * 16, 704, 162 + i * 16}, "", i == 0));
    TLabel& about = AddWrapped(*this, {326, 148 + 5 * 16, 704, 258}, "");
    ParameterLines.push_back(&about);
    const int checkWidth = 20 + TextWidth(DialogFont(), "Map As Integer");
    MapAsInteger = &Add<TCheckBox>(TRect{590, 148, 590 + checkWidth, 163});
    MapAsInteger->Caption = "Map As Integer";
    MapAsInteger->OnChange = [this] { State.SetMapAsInteger(MapAsInteger->Checked); };
    // The internal line takes the same bounds as the first parameter line; UpdateTargets makes
    // only one of the two panels' widgets visible at a time.
    InternalLine = &AddLabel({326, 148, 704, 162}, "", true);
}

void TControllersWindow::AddCurve() {
    // Every widget added from here on is recorded below, so UpdateCurve can show or hide the whole
    // curve panel together; this relies on Widgets() growing in the order of Add.
    const std::size_t first = Widgets().size();
    Add<TPanel>(TRect{318, 268, 712, 462}).Caption = "Curve";
    const std::pair<const char*, TCurveField> bars[] = {{"Min", TCurveField::Min},
                                                        {"Max", TCurveField::Max},
                                                        {"Amt", TCurveField::Amt},
                                                        {"Spd", TCurveField::Spd}};
    int y = 290;
    for (int i = 0; i < 4; ++i) {
        const auto [caption, field] = bars[i];
        AddText(326, y + 3, caption);
        CurveBars[i] = &Add<TTrackBar>(TRect{356, y, 500, y + 20});
        CurveBars[i]->Range = kCurveUnit;
        // The init-capture copies field, because a structured binding cannot be named in a lambda
        // capture before C++20.
        CurveBars[i]->OnChange = [this, field = field](int Position) {
            State.SetCurveField(field, Position);
        };
        CurveValues[i] = &AddLabel({506, y + 3, 546, y + 17}, "");
        // The bars land at y 290, 316, 342 and 368, and the Type row follows at 394.
        y += 26;
    }
    AddText(326, y + 7, "Type");
    CurveType = &Add<TComboBox>(TRect{356, y + 4, 500, y + 24});
    CurveType->Items = Strings(kCurveNames);
    CurveType->DropRows = kDropRows;
    CurveType->OnChange = [this](int Item) { State.SetCurveType(Item); };
    TControllersModel& m = State;
    AddButton({356, 424, 440, 446}, "Reset Curve").OnClick = [&m] { m.ResetCurve(); };
    AddButton({446, 424, 470, 446}, "?").OnClick = [&m] { m.ShowCurveHelp(); };
    Add<TPaintBox>(TRect{548, 290, 704, 446}).OnPaint =
        [this](TSurface& Surface, const TRect& Graph) { PaintGraph(Surface, Graph); };
    for (std::size_t i = first; i < Widgets().size(); ++i)
        CurveWidgets.push_back(Widgets()[i].get());
}

bool TControllersWindow::ShowOnScreen(std::string& Why) {
    // An open window keeps its place; only a first showing restores the stored position.
    if (IsOpen())
        return true;
    // Placed records whether a stored position was found; when it was, Open uses the Left and Top
    // filled in here.
    Placed = State.RestorePosition(Left, Top);
    if (!Open()) {
        Why = Error;
        return false;
    }
    // The hooks are installed only after Open succeeds, so until then RunTargetDialog stays empty
    // and the model treats every dialog as cancelled.
    State.KeepOnTop = [this](bool Above) { SetKeepAbove(Above); };
    State.RunTargetDialog = [this](TTargetDialog& Dialog) {
        // The dialog runs modally. Its Help button reaches the model's ShowHelp, and the result
        // tells the model whether Ok was accepted.
        TTargetDialogWindow window(Dialog);
        window.OnHelp = [this] { State.ShowHelp(); };
        window.ShowModal();
        return window.Accepted;
    };
    return true;
}

void TControllersWindow::Idle() {
    // The target dialog and the calculator open beside this window, at its zoom.
    TDialogOwnerScope owner(IsOpen() ? WindowId() : TModalWindow::OwnerWindow(),
                            TModalWindow::ModalIdle(), Zoom());
    // Edits made from elsewhere (a mapping picked in the editor) show at once.
    if (IsOpen() && State.RefreshCount() != ShownRefresh) {
        // Painting is requested only when the model's refresh count has moved on since the last
        // paint.
        ShownRefresh = State.RefreshCount();
        RequestPaint();
    }
    // Pump returning false means the window has closed.
    if (IsOpen() && !Pump())
        ClosedByUser = true;
    // The calculator window is opened when CalculatorShown is first seen set. If Open fails the
    // pointer is dropped while the flag stays set, so the next Idle tries again.
    if (State.CalculatorShown && IsOpen() && !Calculator) {
        Calculator = std::make_unique<TCalculatorWindow>(State.Calculator);
        if (!Calculator->Open())
            Calculator.reset();
    }
    if (Calculator && !Calculator->Pump()) {
        // Clearing the flag when the calculator closes lets the MSB/LSB button open it again.
        Calculator.reset();
        State.CalculatorShown = false;
    }
}

void TControllersWindow::UpdateWidgets() {
    UpdateControllers();
    UpdateTargets();
    UpdateCurve();
}

void TControllersWindow::UpdateControllers() {
    ViewBox->Selected = int(State.View());
    TGrid& grid = *ControllerGrid;
    grid.Rows.clear();
    grid.Rows.reserve(State.Rows().size());
    for (const TControllerRow& row : State.Rows())
        grid.Rows.push_back({row.NumberText, row.Label});
    // A row selected from elsewhere comes into the middle of the grid.
    const int visible = grid.VisibleRows();
    const int row = State.SelectedRow();
    // The grid recentres only for a new selection that lies off screen. For example, with 20
    // visible rows, Top 0 and row 45, Top becomes 35.
    if (row != ShownRow && row >= 0 && (row < grid.Top || row >= grid.Top + visible))
        grid.Top = std::max(0, row - visible / 2);
    ShownRow = row;
    // This keeps Top within 0..rows - visible: at most 10 for 30 rows with 20 visible, and 0 when
    // every row fits.
    grid.Top = std::clamp(grid.Top, 0, std::max(int(grid.Rows.size()) - visible, 0));
    grid.Selected = row;
}

void TControllersWindow::UpdateTargets() {
    TGrid& grid = *TargetGrid;
    grid.Rows.clear();
    for (const TTargetRow& row : State.Targets())
        grid.Rows.push_back({"", row.Target, row.Type});
    grid.Top = std::clamp(grid.Top, 0, std::max(int(grid.Rows.size()) - grid.VisibleRows(), 0));
    grid.Selected = State.SelectedTarget();
    DeleteTarget->Visible = State.DeleteTargetVisible();

    const bool parameter = State.Panel() == TTargetPanel::Parameter;
    TargetPanel->Visible = State.Panel() != TTargetPanel::None;
    const auto& lines = State.ParameterLines();
    for (std::size_t i = 0; i < ParameterLines.size(); ++i) {
        // Labels beyond the model's line count are hidden and blanked.
        ParameterLines[i]->Visible = parameter && i < lines.size();
        ParameterLines[i]->Text = i < lines.size() ? lines[i] : std::string();
    }
    MapAsInteger->Visible = parameter;
    // The check mark is copied even while the box is hidden, so it is already right when the
    // parameter panel appears.
    MapAsInteger->Checked = State.MapAsInteger();
    InternalLine->Visible = State.Panel() == TTargetPanel::Internal;
    InternalLine->Text = State.InternalLine();
}

void TControllersWindow::UpdateCurve() {
    for (TWidget* widget : CurveWidgets)
        widget->Visible = State.CurvePanelVisible();
    const TCurveControls& curve = State.Curve();
    for (int i = 0; i < 4; ++i) {
        const TCurveField field = TCurveField(i);
        CurveBars[i]->Position = curve.Value(field);
        CurveValues[i]->Text = curve.Label(field);
    }
    CurveType->Selected = curve.TypeItem;
}

// The graph: black, with the curve as a green line one pixel wide.
void TControllersWindow::PaintGraph(TSurface& Surface, const TRect& Graph) {
    Surface.FillRect(Graph, {0, 0, 0});
    const std::vector<int> heights = State.CurveHeights(Graph.Width(), Graph.Height());
    const TColor green{0, 255, 0};
    const auto yOf = [&](int h) {
        // Heights count up from the bottom edge. A height of 0 maps to the bottom pixel row, and
        // any height is clamped inside the graph.
        return std::clamp(Graph.Bottom - h, Graph.Top, Graph.Bottom - 1);
    };
    for (int i = 0; i < Graph.Width(); ++i) {
        const int x = Graph.Left + i;
        const int from = yOf(heights[std::size_t(i)]);
        // The last column has no right neighbour and uses its own height. For example,
        // neighbouring rows 100 and 90 fill rows 90..99, and equal rows still fill one pixel
        // through the max in the next step.
        const int to = i + 1 < Graph.Width() ? yOf(heights[std::size_t(i + 1)]) : from;
        // Steep parts are joined by a vertical run so the line stays unbroken.
        const int top = std::min(from, to), bottom = std::max(from, to);
        Surface.FillRect({x, top, x + 1, std::max(bottom, top + 1)}, green);
    }
}

// ---------------------------------------------------------------------------------------------
// The target dialog.

TTargetDialogWindow::TTargetDialogWindow(TTargetDialog& Shown)
    : TModalWindow(kTargetDialogTitle, 420, 470), Dialog(Shown) {
    UseToolLook(*this, -0.0006);
    // The position comes from the dialog model, and every move is written back there for the next
    // opening.
    Placed = Dialog.HasPosition;
    Left = Dialog.Left, Top = Dialog.Top;
    OnMove = [this](int NewLeft, int NewTop) { Dialog.StorePosition(NewLeft, NewTop); };

    std::vector<std::string> types;
    for (const TSourceChoice& choice : kSourceChoices)
        types.push_back(choice.Caption);
    AddTextTo(*this, 10, 8, "CONTROLLER TYPE:", true);
    TypeBox = &Add<TComboBox>(TRect{10, 24, 200, 44});
    TypeBox->Items = std::move(types);
    TypeBox->OnChange = [this](int Item) { Dialog.SelectType(Item); };
    AddTextTo(*this, 214, 8, "CONTROLLER NUMBER:", true);
    NumberBox = &Add<TComboBox>(TRect{214, 24, 410, 44});
    NumberBox->OnChange = [this](int Item) { Dialog.SelectNumber(Item); };
    AddTextTo(*this, 10, 52, "MAP CONTROLLER TO:", true);
    KindBox = &Add<TComboBox>(TRect{10, 68, 200, 88});
    KindBox->Items = Strings(kDestinationKinds);
    KindBox->OnChange = [this](int Item) { Dialog.SelectKind(std::uint8_t(Item)); };
    GridCaption = &AddTextTo(*this, 10, 96, "PARAMETERS", true);
    Grid = &Add<TGrid>(TRect{10, 112, 410, 374});
    Grid->Columns = {{"Num", 50}, {"", 260}, {"Available", 0}};
    Grid->OnSelect = [this](int Row, bool) { Dialog.SelectRow(Row); };
    // The scroll position is kept in the dialog model, because UpdateWidgets sets Grid->Top from
    // TopRow on every update.
    Grid->OnScroll = [this](int NewTop) { Dialog.TopRow = NewTop; };
    for (TComboBox* box : {TypeBox, NumberBox, KindBox})
        box->DropRows = kDropRows;
    AddWrapped(*this, {10, 382, 410, 424}, kTargetDialogExplanation);

    TButton& ok = AddButton({10, 436, 130, 460}, "Ok");
    ok.Default = true;
    ok.OnClick = [this] {
        // Accept may refuse, and the window then stays open with Accepted unchanged.
        if (Dialog.Accept()) {
            Accepted = true;
            Close(kResultOK);
        }
    };
    // Cancel closes with kResultCancel and does not touch Accepted.
    TButton& cancel = AddButton({150, 436, 270, 460}, "Cancel", kResultCancel);
    cancel.Cancel = true;
    TButton& help = AddButton({290, 436, 410, 460}, "Help");
    help.OnClick = [this] {
        if (OnHelp)
            OnHelp();
    };
    // The order of Parts defines the TFocus values. Focused returns a part's index, or the index
    // one past the last part when the focus is on none of them.
    TWidget* const parts[] = {TypeBox, NumberBox, KindBox, Grid, &ok, &cancel, &help};
    std::copy(std::begin(parts), std::end(parts), std::begin(Parts));
}

TTargetDialogWindow::TFocus TTargetDialogWindow::Focused() const {
    const auto* part = std::find(std::begin(Parts), std::end(Parts), Focus());
    return TFocus(part - std::begin(Parts));
}

void TTargetDialogWindow::UpdateWidgets() {
    TypeBox->Selected = Dialog.TypeItem();
    // Number items, labelled 0..count-1, are rebuilt only when the count changes.
    if (int(NumberBox->Items.size()) != Dialog.NumberCount()) {
        NumberBox->Items.clear();
        for (int n = 0; n < Dialog.NumberCount(); ++n)
            NumberBox->Items.push_back(std::to_string(n));
    }
    NumberBox->Selected = Dialog.Number();
    KindBox->Selected = Dialog.Kind();
    GridCaption->Visible = Grid->Visible = Dialog.GridVisible();
    Grid->Columns[1].Heading = Dialog.KindHeading();
    Grid->Rows.clear();
    Grid->Rows.reserve(Dialog.Rows().size());
    for (const TDestinationRow& row : Dialog.Rows())
        Grid->Rows.push_back({row.Num, row.Name, "Yes"});
    Grid->Selected = Dialog.Row();
    Grid->Top = Dialog.TopRow;
}

// ---------------------------------------------------------------------------------------------
// The calculator.

TCalculatorWindow::TCalculatorWindow(TMsbLsbCalculator& Shown)
    : TModalWindow(kCalculatorTitle, 360, 190), Calculator(Shown) {
    UseToolLook(*this, -0.001);
    // De-encoding is run by Enter in the encoded field and by its button. Encoding is run by Enter
    // in either the MSB or LSB field and by the Encode button.
    const auto deEncode = [this] { Calculator.DeEncode(); };
    const auto encode = [this] { Calculator.Encode(); };
    AddWrapped(*this, {10, 8, 350, 64}, kCalculatorNote);
    AddTextTo(*this, 10, 72, "Encoded Coarse/Fine Value (0..16383)", true);
    AddField({10, 88, 150, 108}, &TMsbLsbCalculator::Encoded, deEncode);
    AddButton({160, 88, 250, 108}, "De-Encode").OnClick = deEncode;
    AddTextTo(*this, 10, 122, "Coarse/MSB", true);
    AddField({10, 138, 90, 158}, &TMsbLsbCalculator::Msb, encode);
    AddTextTo(*this, 100, 122, "Fine/LSB", true);
    AddField({100, 138, 180, 158}, &TMsbLsbCalculator::Lsb, encode);
    AddButton({190, 138, 280, 158}, "Encode").OnClick = encode;
}

void TCalculatorWindow::AddField(const TRect& Bounds, std::string TMsbLsbCalculator::*Value,
                                 std::function<void()> Enter) {
    TTextField& field = Add<TTextField>(Bounds);
    // Only digits and a minus sign are accepted, up to 12 characters; the calculator itself reads
    // the text.
    field.Allowed = "0123456789-";
    field.MaxLength = 12;
    // Every change copies the field's text into the calculator member it is bound to, so the
    // calculator always holds what is typed.
    field.OnChange = [this, &field, Value] { Calculator.*Value = field.Text; };
    field.OnEnter = std::move(Enter);
    Fields.emplace_back(&field, Value);
}

void TCalculatorWindow::UpdateWidgets() {
    // The buttons rewrite the fields they compute.
    for (const auto& [field, value] : Fields)
        if (field->Text != Calculator.*value)
            field->SetText(Calculator.*value);
}

} // namespace brindle
