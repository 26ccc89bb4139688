#pragma once
// A steady reference tone mixed into the output for tuning instruments by ear: one of four
// waveforms at the frequency of a MIDI note, full scale on both channels.

#include <cstdint>

namespace brindle {

class TTunerTone {
public:
    enum Waveform : std::int32_t { Sine = 0, Saw = 1, Square = 2, Triangle = 3 };

    // Menu operations: each stores one value; the phase runs on.
    void Toggle() { On = !On; }
    void SetNote(std::int32_t note) { Note = note; }
    void SetWaveform(std::int32_t waveform) { Wave = waveform; }

    // Adds the tone to `frames` interleaved stereo frames at the given sample period (s).
    void AddTo(double* interleaved, int frames, double samplePeriod);

    // Frequency in Hz of the current note: 6.875 * 2^((note + 3) / 12).
    double Frequency() const;

    bool On = false;
    std::int32_t Note = 72;
    std::int32_t Wave = Sine; // any value outside 0..3 plays the sine
    double Phase = 0.0;       // cycles, 0 <= Phase < 1
};

} // namespace brindle
