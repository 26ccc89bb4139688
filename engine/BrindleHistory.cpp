// TBrindle's edit history, A/B compare and program selection: what the editor's top bar and the
// plug-in menu ask of the instance. Everything here runs on the user-interface thread and
// reaches the engine only through the parameter model, as the host's own writes do.

#include "editor/EditKeys.h"
#include "editor/EditorLayout.h"
#include "engine/Brindle.h"
#include "engine/ControllerMapHost.h"

#include <algorithm>
#include <cstdio>

namespace brindle {

namespace {

// FillProgramMenu starts a new column at every multiple of this count after the first item, so
// index 16 (program 017) heads the second column and a bank of 40 programs lays out as 16, 16 and
// 8.
constexpr int kProgramsPerColumn = 16;

// Only trailing dots go, so "Load Bank..." names its history step "Load Bank"; a caption made only
// of dots becomes empty.
std::string WithoutDots(std::string Caption) {
    while (!Caption.empty() && Caption.back() == '.')
        Caption.pop_back();
    return Caption;
}

// rfind from position 0 can only match at the start, so "Save Bank" is true and "Autosave" is
// false.
bool StartsWith(const std::string& Text, std::string_view Start) {
    return Text.rfind(Start, 0) == 0;
}

// Indexed by compare state, 0 for A and 1 for B, as the menu's commands pass them to ShowCompare
// and CopyCompare.
const char* const kStateNames[2] = {"A", "B"};

} // namespace

// Undo and redo put values back as the editor writes them: each between begin and end edit,
// with the recorded value sent to the host.
class TBrindle::THistoryTarget : public TEditTarget {
public:
    // Built on the stack for a single undo, redo or value write; it keeps only a reference to the
    // instance.
    explicit THistoryTarget(TBrindle& Owner) : Plugin(Owner) {}

    // Controller map steps hold the controller map block; any other kind holds a whole chunk, read
    // back with IsPreset false.
    void RestoreState(TEditKind Kind, const std::vector<std::uint8_t>& State) override {
        if (Kind == TEditKind::ControllerMap)
            Plugin.RestoreControllerMapBlock(State);
        else
            Plugin.ReadChunk(State, false);
    }
    // The history calls this to move between programs, so it does not go through ChooseProgram and
    // records no new step.
    void SelectProgram(int Program) override {
        Plugin.SetProgram(Program);
        Plugin.TellHostProgramChanged();
    }
    // After picks the redo side of each change. Undoing a move from 0.2 to 0.7 writes 0.2,
    // bracketed by begin and end edit, so the host records it as it would a user's gesture.
    void WriteValues(std::span<const TParamChange> Changes, bool After) override {
        for (const TParamChange& change : Changes) {
            const float value = After ? change.After : change.Before;
            Plugin.CallHost(vst::audioMasterBeginEdit, change.Index, 0, nullptr, 0.0f);
            Plugin.SetParamNormalized(change.Index, value);
            Plugin.CallHost(vst::audioMasterAutomate, change.Index, 0, nullptr, value);
            Plugin.CallHost(vst::audioMasterEndEdit, change.Index, 0, nullptr, 0.0f);
        }
    }
    // Host threads save and load the compare state inside chunks, so it is replaced only under the
    // mutex.
    void RestoreCompare(const TCompareState& State) override {
        std::lock_guard lock(Plugin.CompareMutex);
        Plugin.Compare = State;
    }

private:
    TBrindle& Plugin;
};

// Only the flag is set here, on the host's thread; the history belongs to the user-interface
// thread and is cleared there by ForgetHistoryAfterHostLoad.
std::int32_t TBrindle::setChunk(void* Data, std::int32_t ByteSize, bool IsPreset) {
    HostLoadedState.store(true);
    return TOrvaneSynthBase::setChunk(Data, ByteSize, IsPreset);
}

// exchange both tests and clears the flag, so one host load clears the history exactly once,
// whichever of undo, redo or the menu gets there first.
void TBrindle::ForgetHistoryAfterHostLoad() {
    if (!HostLoadedState.exchange(false))
        return;
    Edits.Clear();
    HistoryChanged();
}

// A pending host load empties the history first, so this undo finds nothing and cannot bring back
// values from before the load; the top bar is refreshed even when nothing was undone.
bool TBrindle::UndoEdit() {
    ForgetHistoryAfterHostLoad();
    THistoryTarget target(*this);
    const bool undone = Edits.Undo(target);
    HistoryChanged();
    return undone;
}

bool TBrindle::RedoEdit() {
    ForgetHistoryAfterHostLoad();
    THistoryTarget target(*this);
    const bool redone = Edits.Redo(target);
    HistoryChanged();
    return redone;
}

// Keys other than undo and redo are ignored here.
void TBrindle::HandleEditKey(TEditKey Key) {
    if (Key == TEditKey::Undo)
        UndoEdit();
    else if (Key == TEditKey::Redo)
        RedoEdit();
}

// No editor tree has been built before the first editor call, and then there is no top bar to
// refresh.
void TBrindle::HistoryChanged() {
    if (TEditorLayout* tree = Tree.load())
        tree->RefreshTopBar();
}

// The value at the press becomes the step's Before value, read before the host hears of the edit.
void TBrindle::BeginUserEdit(int Index) {
    Edits.BeginGesture(Index, GetParamNormalized(Index));
    CallHost(vst::audioMasterBeginEdit, Index, 0, nullptr, 0.0f);
}

// Inside a press each move is stored, but the host hears it only when Automated; the step keeps
// just the begin and end values. The host is sent the value read back from the model, not Value
// itself.
void TBrindle::SetUserValue(int Index, float Value, bool Automated) {
    if (Edits.InGesture(Index)) {
        SetParamNormalized(Index, Value);
        if (Automated)
            CallHost(vst::audioMasterAutomate, Index, 0, nullptr, GetParamNormalized(Index));
        return;
    }
    // A change outside a press (a choice from a menu, a step by the wheel) is a bracketed edit
    // and a step of its own.
    BeginUserEdit(Index);
    SetParamNormalized(Index, Value);
    CallHost(vst::audioMasterAutomate, Index, 0, nullptr, GetParamNormalized(Index));
    EndUserEdit(Index);
}

// End edit reaches the host before the final value is read. A step is recorded only when
// EndGesture returns one; it is named after the parameter, or left unnamed when Index has no info.
void TBrindle::EndUserEdit(int Index) {
    CallHost(vst::audioMasterEndEdit, Index, 0, nullptr, 0.0f);
    const TParamInfo* info = GetParamInfo(Index);
    std::optional<TEditStep> step = Edits.EndGesture(
        Index, GetParamNormalized(Index), info ? std::string(info->Name.View()) : std::string());
    if (step) {
        Edits.Record(std::move(*step));
        HistoryChanged();
    }
}

// A negative NumParams gives an empty vector rather than a huge size.
std::vector<float> TBrindle::CurrentValues() const {
    std::vector<float> values(std::size_t(std::max(NumParams, 0)));
    for (int i = 0; i < NumParams; ++i)
        values[std::size_t(i)] = GetParamNormalized(i);
    return values;
}

// A/B compare skips parameters with no info and those flagged NotInProgram.
bool TBrindle::Compared(int Index) const {
    const TParamInfo* info = GetParamInfo(Index);
    return info && !info->NotInProgram;
}

// With parameter 3 at 0.5 and Shown holding 0.8, the change {3, 0.5, 0.8} is written as 0.8 with
// begin and end edit; the returned changes let undo write 0.5 back.
std::vector<TParamChange> TBrindle::ShowValues(const std::vector<float>& Shown) {
    std::vector<TParamChange> changes;
    for (int i = 0; i < int(Shown.size()) && i < NumParams; ++i) {
        const float now = GetParamNormalized(i);
        if (Compared(i) && Shown[std::size_t(i)] != now)
            changes.push_back({i, now, Shown[std::size_t(i)]});
    }
    THistoryTarget(*this).WriteValues(changes, true);
    return changes;
}

// UpdateDisplay asks the host to read the program again; the editor, when built, redraws
// everything.
void TBrindle::TellHostProgramChanged() {
    CallHost(vst::audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
    if (TEditorLayout* tree = Tree.load())
        tree->RefreshAll();
}

// ---- Programs ----

std::string TBrindle::ProgramLabel(int Index) const {
    // "%03d " turns index 0 into "001 " and index 122 into "123 "; 16 bytes hold any int in this
    // form.
    char number[16];
    std::snprintf(number, sizeof number, "%03d ", Index + 1);
    return number + GetProgramName(Index);
}

std::string TBrindle::ProgramText() const {
    return ProgramLabel(GetCurrentProgram());
}

// An index out of range, or the program already selected, changes nothing and records no step. The
// step's name uses ProgramText after SetProgram, so it names the new program.
void TBrindle::ChooseProgram(int Index) {
    const int before = GetCurrentProgram();
    if (!IsProgramIndex(Index) || Index == before)
        return;
    SetProgram(Index);
    TellHostProgramChanged();
    TEditStep step;
    step.Kind = TEditKind::Program;
    step.What = "Program " + ProgramText();
    step.ProgramBefore = before;
    step.ProgramAfter = Index;
    Edits.Record(std::move(step));
    HistoryChanged();
}

// The clamp keeps the choice in the bank: at program 0 a Delta of -1 gives 0, the current program,
// so nothing happens.
void TBrindle::StepProgram(int Delta) {
    ChooseProgram(std::clamp(GetCurrentProgram() + Delta, 0, ProgramCount() - 1));
}

void TBrindle::FillProgramMenu(TMenuItem& Menu) {
    const int current = GetCurrentProgram();
    for (int i = 0; i < ProgramCount(); ++i) {
        TMenuItem& item = Menu.Add(
            ProgramLabel(i), [this, i] { ChooseProgram(i); }, i);
        item.Checked = i == current;
        item.NewColumn = i > 0 && i % kProgramsPerColumn == 0;
    }
}

// ---- A/B compare ----

int TBrindle::CompareShown() const {
    std::lock_guard lock(CompareMutex);
    return Compare.Active;
}

// Returns a copy taken under the lock, so callers work on a snapshot that host threads cannot
// change.
TCompareState TBrindle::CompareState() const {
    std::lock_guard lock(CompareMutex);
    return Compare;
}

namespace {

// The compare command's step: the states before and after, the values it showed.
TEditStep CompareStep(std::string What, TCompareState Before, TCompareState After) {
    TEditStep step;
    step.Kind = TEditKind::Compare;
    step.What = std::move(What);
    step.CompareBefore = std::move(Before);
    step.CompareAfter = std::move(After);
    return step;
}

} // namespace

// SwitchCompare works on snapshots of the live values and the state. An unchanged state, such as a
// switch to the side already shown, records nothing. Otherwise the step holds both compare states
// and the value changes ShowValues made.
void TBrindle::ShowCompare(int State) {
    const std::vector<float> live = CurrentValues();
    const TCompareState before = CompareState();
    TCompareResult result = brindle::SwitchCompare(before, State, live);
    if (result.State == before)
        return;
    {
        std::lock_guard lock(CompareMutex);
        Compare = result.State;
    }
    TEditStep step =
        CompareStep(std::string("Compare ") + kStateNames[State], before, std::move(result.State));
    step.Changes = ShowValues(result.Shown);
    Edits.Record(std::move(step));
    HistoryChanged();
}

// A copy that changes neither the stored states nor the values to show leaves no step; when Shown
// is empty no value is written, and the step holds only the two states.
void TBrindle::CopyCompare(int From, int To) {
    const std::vector<float> live = CurrentValues();
    const TCompareState before = CompareState();
    TCompareResult result = brindle::CopyCompare(before, From, To, live);
    if (result.State == before && result.Shown.empty())
        return;
    {
        std::lock_guard lock(CompareMutex);
        Compare = result.State;
    }
    TEditStep step =
        CompareStep(std::string("Copy ") + kStateNames[From] + " to " + kStateNames[To], before,
                    std::move(result.State));
    if (!result.Shown.empty())
        step.Changes = ShowValues(result.Shown);
    Edits.Record(std::move(step));
    HistoryChanged();
}

// ---- Commands as steps ----

void TBrindle::RecordCommand(TEditKind Kind, std::string What,
                             const std::function<void()>& Command) {
    // Only preset file commands keep whole chunks before and after; defaults keep just the values.
    // Values are compared exactly, index by index, so any difference becomes a change.
    const bool whole = Kind == TEditKind::PresetFile;
    TEditStep step;
    step.Kind = Kind;
    step.What = std::move(What);
    const std::vector<float> before = CurrentValues();
    if (whole)
        WriteChunk(step.StateBefore, false);
    Command();
    const std::vector<float> after = CurrentValues();
    if (whole)
        WriteChunk(step.StateAfter, false);
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            step.Changes.push_back({int(i), before[i], after[i]});
    Edits.Record(std::move(step));
    HistoryChanged();
}

// Serialises the controller map into a byte vector for the ControllerMap steps.
std::vector<std::uint8_t> TBrindle::ControllerMapBlock() const {
    std::vector<std::uint8_t> block;
    TByteWriter out(block);
    WriteControllerMapBlock(out);
    return block;
}

// ReadControllerMapBlock answers a function that applies the block; when that function is empty,
// nothing is applied.
void TBrindle::RestoreControllerMapBlock(const std::vector<std::uint8_t>& Block) {
    TByteReader in(Block);
    if (const std::function<void()> apply = ReadControllerMapBlock(in))
        apply();
}

// Every action except those whose caption starts with "Save" is moved into a wrapper that runs it
// as a step named after the chosen item's caption without its dots. Without Recursive only Item's
// own action is wrapped.
void TBrindle::RecordMenuCommands(TMenuItem& Item, TEditKind Kind, bool Recursive) {
    if (Item.Action && !StartsWith(Item.Caption, "Save")) {
        auto run = std::move(Item.Action);
        Item.Action = [this, Kind, run = std::move(run)](TMenuItem& Chosen) {
            RecordCommand(Kind, WithoutDots(Chosen.Caption), [&] { run(Chosen); });
        };
    }
    if (Recursive)
        for (auto& child : Item.Items)
            RecordMenuCommands(*child, Kind, true);
}

// A pending host load is handled first, so the undo and redo captions already reflect it. The base
// menu is added after these items; its "Preset Files" and "Set Parameter Defaults" entries are
// then found by caption and wrapped, and when an entry is missing nothing is wrapped.
void TBrindle::BuildMenu(TMenuItem& Root, bool LeftButton) {
    ForgetHistoryAfterHostLoad();
    Root.Add(Edits.UndoCaption(), [this] { UndoEdit(); }).Enabled = Edits.CanUndo();
    Root.Add(Edits.RedoCaption(), [this] { RedoEdit(); }).Enabled = Edits.CanRedo();
    // 1 - CompareShown() toggles the side: 0 gives 1, 1 gives 0.
    TMenuItem& compare = Root.Add("Compare A/B", [this] { ShowCompare(1 - CompareShown()); });
    compare.Checked = CompareShown() == 1;
    compare.Hint = "Switches between two versions of the program's settings (B while checked).";
    Root.Add("Copy A to B", [this] { CopyCompare(0, 1); });
    Root.Add("Copy B to A", [this] { CopyCompare(1, 0); });
    TOrvaneSynthBase::BuildMenu(Root, LeftButton);
    if (TMenuItem* files = Root.Child("Preset Files"))
        RecordMenuCommands(*files, TEditKind::PresetFile, true);
    if (TMenuItem* defaults = Root.Child("Set Parameter Defaults"))
        RecordMenuCommands(*defaults, TEditKind::Defaults, false);
}

} // namespace brindle
