/*
 * Keeps done and undone steps in two deques, with a running byte estimate of the done side that
 * Record, Undo, Redo and Trim keep in step. Undo and Redo move one step between the deques and
 * replay its before or after side on a TEditTarget through Apply. A fresh Record empties the redo
 * side. Gesture tracking pairs BeginGesture and EndGesture per parameter index in the Open map,
 * and EndGesture builds a one-change Parameter step without recording it.
 */
#include "framework/EditHistory.h"

#include <utility>

namespace brindle {

bool TEditStep::ChangesNothing() const {
    const bool program = ProgramBefore != ProgramAfter;
    const bool state = StateBefore != StateAfter;
    // The compare states count only when a before state was recorded; a step without one leaves
    // the compare states alone.
    const bool compare = CompareBefore.has_value() && !(CompareBefore == CompareAfter);
    return Changes.empty() && !program && !state && !compare;
}

std::size_t TEditStep::Bytes() const {
    // This is an estimate, not exact heap use: each stored float counts as 4 bytes, and the
    // container overheads are left out.
    std::size_t bytes = sizeof(TEditStep) + What.size() + Changes.size() * sizeof(TParamChange) +
                        StateBefore.size() + StateAfter.size();
    for (const auto* compare : {&CompareBefore, &CompareAfter})
        if (*compare)
            bytes += (*compare)->Stored[0].size() * 4 + (*compare)->Stored[1].size() * 4;
    return bytes;
}

void TEditHistory::Record(TEditStep Step) {
    if (Step.ChangesNothing())
        return;
    // Any new edit makes the redo side meaningless, so it is emptied.
    Undone.clear();
    DoneBytes += Step.Bytes();
    Done.push_back(std::move(Step));
    Trim();
}

void TEditHistory::Trim() {
    // At least one step is always kept, even if that step alone exceeds kMaxBytes. With 201 steps,
    // the oldest is dropped.
    while (Done.size() > kMaxSteps || (Done.size() > 1 && DoneBytes > kMaxBytes)) {
        DoneBytes -= Done.front().Bytes();
        Done.pop_front();
    }
}

namespace {

// Puts one side of a step back: the state first (it may select the program), then the program,
// the values and the compare states.
void Apply(const TEditStep& Step, bool After, TEditTarget& Target) {
    const std::vector<std::uint8_t>& state = After ? Step.StateAfter : Step.StateBefore;
    if (!state.empty())
        Target.RestoreState(Step.Kind, state);
    const int program = After ? Step.ProgramAfter : Step.ProgramBefore;
    // The program is selected only when the step changed it, and a side of -1 is skipped.
    if (Step.ProgramBefore != Step.ProgramAfter && program >= 0)
        Target.SelectProgram(program);
    if (!Step.Changes.empty())
        Target.WriteValues(Step.Changes, After);
    const std::optional<TCompareState>& compare = After ? Step.CompareAfter : Step.CompareBefore;
    if (compare)
        Target.RestoreCompare(*compare);
}

} // namespace

bool TEditHistory::Undo(TEditTarget& Target) {
    if (Done.empty())
        return false;
    TEditStep step = std::move(Done.back());
    Done.pop_back();
    // DoneBytes covers only the Done deque, so the step's share moves out with it.
    DoneBytes -= step.Bytes();
    Apply(step, false, Target);
    Undone.push_back(std::move(step));
    return true;
}

bool TEditHistory::Redo(TEditTarget& Target) {
    if (Undone.empty())
        return false;
    TEditStep step = std::move(Undone.back());
    Undone.pop_back();
    Apply(step, true, Target);
    DoneBytes += step.Bytes();
    Done.push_back(std::move(step));
    // A redo can push the oldest done step out once the limits are reached.
    Trim();
    return true;
}

std::string TEditHistory::UndoCaption() const {
    return Done.empty() ? "Undo" : "Undo " + Done.back().What;
}

std::string TEditHistory::RedoCaption() const {
    return Undone.empty() ? "Redo" : "Redo " + Undone.back().What;
}

void TEditHistory::Clear() {
    Done.clear();
    Undone.clear();
    Open.clear();
    DoneBytes = 0;
}

void TEditHistory::BeginGesture(int Index, float Value) {
    // emplace does not overwrite: begin at 0.2, begin again at 0.4, and the end still compares
    // against 0.2.
    Open.emplace(Index, Value); // a nested begin keeps the first value
}

// An end without a matching begin yields nothing. Recording the returned step is left to the
// caller.
std::optional<TEditStep> TEditHistory::EndGesture(int Index, float Value, std::string What) {
    const auto open = Open.find(Index);
    if (open == Open.end())
        return std::nullopt;
    const float before = open->second;
    Open.erase(open);
    // The comparison is exact, so a drag that returns precisely to its start yields no step; the
    // Open entry is removed either way.
    if (before == Value)
        return std::nullopt;
    TEditStep step;
    step.Kind = TEditKind::Parameter;
    step.What = std::move(What);
    step.Changes.push_back({Index, before, Value});
    return step;
}

} // namespace brindle
