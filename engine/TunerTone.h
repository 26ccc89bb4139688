#pragma once
// A steady reference tone mixed into the output for tuning instruments by ear: one of four
// waveforms at the frequency of a MIDI note, full scale on both channels.

#include <atomic>
#include <cstdint>

namespace brindle {

class TTunerTone {
public:
    enum Waveform : std::int32_t { Sine = 0, Saw = 1, Square = 2, Triangle = 3 };

    // Menu operations: each stores one value; the phase runs on. Any thread: the settings are
    // atomic, so the menu never waits for a running block and the block reads each once.
    void Toggle() { On.store(!On.load()); }
    void SetNote(std::int32_t note) { Note.store(note); }
    void SetWaveform(std::int32_t waveform) { Wave.store(waveform); }

    // Adds the tone to `frames` interleaved stereo frames at the given sample period (s).
    void AddTo(double* interleaved, int frames, double samplePeriod);

    // Frequency in Hz of the current note: 6.875 * 2^((note + 3) / 12).
    double Frequency() const;

    std::atomic<bool> On{false};
    std::atomic<std::int32_t> Note{72};
    std::atomic<std::int32_t> Wave{Sine}; // any value outside 0..3 plays the sine
    double Phase = 0.0;                   // cycles, 0 <= Phase < 1; audio thread
};

} // namespace brindle
