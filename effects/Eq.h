#pragma once
// The three-band equaliser: per channel one second-order section whose gain is set separately
// at 0 Hz (low), at a centre frequency (mid) and at the Nyquist frequency (high).

#include "effects/StereoEffect.h"

namespace brindle {

// One second-order section: the bilinear transform, prewarped at the centre frequency, of
//   H(s) = (gHigh s^2 + gMid s / Power + gLow) / (s^2 + s / Power + 1).
// Coefficients stay 0 (silence) until the first setter runs.
class TDSP3BandEQ : public TDSPControl {
public:
    void SetFrequency(double Value);
    void SetHighGain(double Value);
    void SetLowGain(double Value);
    void SetMidGain(double Value);
    void SetPower(double Value);

    void UpdateCoefficients() override;
    void Process() override;
    // Settings changed since the last block (automation, the modulation matrix) glide across
    // the block, new coefficients every kSettingGlideStep samples (the frequency geometrically, gains in
    // dB and the width linearly), ending on exactly the new settings; held settings run exactly
    // the coefficients they always did. The first block, and the first after a clear or a rate
    // change, takes the settings at once.
    void ProcessBlock(double* Buffer) noexcept override;
    // Two sections over their own buffers at once, each with exactly the results of its own
    // ProcessBlock: where neither glides, the two run side by side in the lanes of one vector.
    // Audio path.
    static void ProcessPair(TDSP3BandEQ& Left, TDSP3BandEQ& Right, double* BufferL,
                            double* BufferR) noexcept;
    // Also zeroes the section's memory, so a rate change starts from silence.
    void Clear() override;
    void SetRateInfo(TDSPRateInfo* Info) override;

    double A1 = 0.0, A2 = 0.0, B0 = 0.0, B1 = 0.0, B2 = 0.0;
    double X0 = 0.0, X1 = 0.0, X2 = 0.0;
    double Y1 = 0.0, Y2 = 0.0;
    double HighGain = 1.0;   // dB, -15..15
    double LowGain = 3.0;    // dB, -15..15
    double MidGain = 2.0;    // dB, -15..15
    double Frequency = 1000; // Hz at 44100 Hz (scales with the rate), 1..32767
    double Power = 0.01;     // width of the centre band, 0.01..0.99; smaller is wider

private:
    struct TSettings {
        double Frequency, LowGain, MidGain, HighGain, Power;
        bool operator==(const TSettings&) const = default;
    };
    TSettings Settings() const { return {Frequency, LowGain, MidGain, HighGain, Power}; }
    void Apply(const TSettings& s);
    // The block in glide steps (dsp/SettingGlide.h), the settings moving from Held to the present.
    void GlideBlock(double* Buffer, int n) noexcept;
    // True when this block runs the held coefficients (no glide); they count as held from now.
    bool TakeHeld() noexcept;
    // The block's last state, held to the filters' bound, becomes the section's memory.
    void EndBlock(double x1, double x2, double y1, double y2) noexcept;

    // The settings the last block ran with; Ran false when there is none to glide from.
    TSettings Held{};
    bool Ran = false;
};

// The EQ unit: one section per channel, EqL and EqR, set directly by the engine.
class TDSPXEq : public TDSPStereoEffect {
public:
    TDSPXEq();

    // Parameter path or rate change, never during a block.
    void SetRateInfo(TDSPRateInfo* Info) override;
    // Both sections' memories (enabling the unit keeps them).
    void ResetSignal() override;
    // Audio path.
    void ProcessStereo(double* Left, double* Right) noexcept override;

    TDSP3BandEQ EqL, EqR;
};

} // namespace brindle
