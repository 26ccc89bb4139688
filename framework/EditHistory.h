#pragma once
// The user's edit history of one instance, kept on the editor's side and in memory only: every
// step records what it changed before and after (parameter values of the current program, the
// program number, a whole saved state or controller-map block, the A/B compare states), so undo
// and redo put back exactly the recorded values whatever host automation or MIDI did in between.
// Bounded: the oldest steps go past kMaxSteps or kMaxBytes. User-interface thread.

#include "framework/CompareStates.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindle {

struct TParamChange {
    int Index = 0;
    float Before = 0.0f;
    float After = 0.0f;
};

enum class TEditKind : std::uint8_t {
    Parameter,     // a drag, click, wheel step, choice or typed value
    Program,       // another program selected
    SubPreset,     // a sub-preset applied or pasted
    PresetFile,    // a preset or bank loaded from the menu (a whole saved state)
    Defaults,      // "Set Parameter Defaults"
    ControllerMap, // an edit in the controllers window
    Compare,       // A/B switched or copied
};

struct TEditStep {
    TEditKind Kind = TEditKind::Parameter;
    std::string What; // named in the menu's "Undo <What>"
    // Values of the current program, told to the host as bracketed edits.
    std::vector<TParamChange> Changes;
    int ProgramBefore = -1, ProgramAfter = -1; // both valid for a program change
    // A whole saved state (PresetFile) or the controller-map block (ControllerMap).
    std::vector<std::uint8_t> StateBefore, StateAfter;
    std::optional<TCompareState> CompareBefore, CompareAfter;

    bool ChangesNothing() const;
    std::size_t Bytes() const;
};

// Where steps are undone and redone: the instance, in the order the members are declared.
class TEditTarget {
public:
    virtual ~TEditTarget() = default;
    virtual void RestoreState(TEditKind Kind, const std::vector<std::uint8_t>& State) = 0;
    virtual void SelectProgram(int Program) = 0;
    // Each value stored and told to the host between begin and end edit.
    virtual void WriteValues(std::span<const TParamChange> Changes, bool After) = 0;
    virtual void RestoreCompare(const TCompareState& State) = 0;
};

class TEditHistory {
public:
    static constexpr std::size_t kMaxSteps = 200;
    // Whole saved states weigh about 180 kB each; the history never holds more than this.
    static constexpr std::size_t kMaxBytes = std::size_t(48) << 20;

    // A new step: clears what could be redone; a step that changes nothing is dropped.
    void Record(TEditStep Step);
    bool Undo(TEditTarget& Target);
    bool Redo(TEditTarget& Target);
    bool CanUndo() const { return !Done.empty(); }
    bool CanRedo() const { return !Undone.empty(); }
    std::size_t UndoCount() const { return Done.size(); }
    std::size_t RedoCount() const { return Undone.size(); }
    // "Undo Reverb Time", or "Undo" when there is nothing to undo; likewise "Redo ...".
    std::string UndoCaption() const;
    std::string RedoCaption() const;
    const TEditStep* NextUndo() const { return Done.empty() ? nullptr : &Done.back(); }
    void Clear();

    // A bracketed edit of one parameter: begin with the value before, end with the value after;
    // the end answers the step (nothing when the value came back where it started).
    void BeginGesture(int Index, float Value);
    bool InGesture(int Index) const { return Open.count(Index) != 0; }
    std::optional<TEditStep> EndGesture(int Index, float Value, std::string What);

private:
    void Trim();

    std::deque<TEditStep> Done, Undone;
    std::size_t DoneBytes = 0;
    std::map<int, float> Open; // parameters between begin and end edit, with their first value
};

} // namespace brindle
