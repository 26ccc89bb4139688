// The tuner's submenu of the plug-in menu: on and off, the note in columns of octaves, the
// waveform, and what the tuner is for.

#include "engine/OrvaneGFXSynth.h"
#include "framework/UserInterface.h"

#include <mutex>

namespace brindle {

namespace {

// Two characters each, so the captions line up; indexed by note modulo 12, with C at 0.
constexpr const char* kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ",
                                        "F#", "G ", "G#", "A ", "A#", "B "};
// MIDI notes 0 through 127 make up the pitch submenu.
constexpr int kNoteCount = 128;

struct TShapeItem {
    const char* Caption;
    std::int32_t Wave;
};
// Caption and waveform value for each Shape item; the value is also the item's tag and decides
// which row is checked.
constexpr TShapeItem kShapes[] = {{"Sine", TTunerTone::Sine},
                                  {"Saw", TTunerTone::Saw},
                                  {"Square", TTunerTone::Square},
                                  {"Triangle", TTunerTone::Triangle}};

constexpr const char* kTunerHelp =
    "The tuner is like a \"Pitch fork\". It produces a tone you can use to tune instruments "
    "that have pitch which is not in tune. For example, some VWS, FM and Physical modelling "
    "sounds need to be tuned as their pitch or frequency is sometimes detuned by things like "
    "feedback and other side effects.";

} // namespace

std::string TOrvaneGFXSynth::TunerNoteCaption(int Note) {
    // The double modulo keeps the name index in 0..11 even for a negative note. The octave is Note
    // / 12, so note 69 reads "A 5" and note 0 reads "C 0".
    return kNoteNames[((Note % 12) + 12) % 12] + std::to_string(Note / 12);
}

void TOrvaneGFXSynth::BuildMenu(TMenuItem& Root, bool LeftButton) {
    // Base-class entries come first; the separator is added only if they added anything.
    TDSPPLuginX::BuildMenu(Root, LeftButton);
    if (!Root.Empty())
        Root.AddSeparator();
    TMenuItem& tuner = Root.Add("Tuner");
    // The check mark shows the tuner state read at build time; the action only toggles the atomic
    // flag.
    tuner
        .Add("Enabled",
             [this] { Tuner.Toggle(); })
        .Checked = Tuner.On;
    TMenuItem& pitch = tuner.Add("Pitch");
    for (int note = 0; note < kNoteCount; ++note) {
        TMenuItem& item = pitch.Add(
            TunerNoteCaption(note),
            [this, note] { Tuner.SetNote(note); },
            note);
        item.Checked = Tuner.Note == note;
        // Starts a new column at each C after the first, so each column holds one octave of 12
        // notes.
        item.NewColumn = note > 0 && note % 12 == 0;
    }
    TMenuItem& shape = tuner.Add("Shape");
    for (const TShapeItem& row : kShapes)
        shape
            .Add(
                row.Caption,
                [this, wave = row.Wave] { Tuner.SetWaveform(wave); },
                row.Wave)
            .Checked = Tuner.Wave == row.Wave;
    // The help text goes through the shared message box; the lambda captures nothing.
    tuner.Add("Whats This?", [] { UserInterface().ShowMessage(kTunerHelp); });
}

} // namespace brindle
