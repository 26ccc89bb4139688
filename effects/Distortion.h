#pragma once
// The distortion: per channel a drive stage, an optional input-level tracker (auto track) that
// keeps the drive independent of the input level, a hard clipper before or after the waveshaper,
// one of the waveshaping curves, two optional filters before or after the shaper, and a final
// stereo cross-mix (surround) ahead of the output stage. The clippers and the curve can run at 2
// or 4 times the sample rate (Oversample), which keeps the partials they put above half the rate
// from folding back as inharmonic tones; oversampled, the curves with jumps and corners take
// their mean over each step between samples, and a DC blocker follows them.

#include "dsp/DCBlocker.h"
#include "dsp/MultiFilter.h"
#include "dsp/Oversampler.h"
#include "effects/StereoEffect.h"

#include <string_view>

namespace brindle {

class TDSPXDistortion : public TDSPStereoEffect {
public:
    TDSPXDistortion();

    // Parameter path, between blocks.
    void SetSurround(double Value);
    void SetDriveL(double Value);
    void SetDriveR(double Value);
    void SetAutoTrack(double Value);
    void SetAutoTrackType(std::uint8_t Value) { AutoTrackType = Value; }
    void SetClipMode(std::uint8_t Value) { ClipMode = Value; }
    void SetChannelSwitch(std::uint8_t Value) { ChannelSwitch = Value; }
    void SetTypeL(std::uint8_t Value) { TypeL = Value == 0 ? 1 : Value; }
    void SetTypeR(std::uint8_t Value) { TypeR = Value == 0 ? 1 : Value; }
    void SetPreFilter(bool Value) { PreFilter = Value; }
    void SetFlip(bool Value) { Flip = Value; }
    void SetClipThreshold(double Value);
    void SetClipLevel(double Value);
    void SetFilterL1On(bool Value) { FilterL1On = Value; }
    void SetFilterL2On(bool Value) { FilterL2On = Value; }
    void SetFilterR1On(bool Value) { FilterR1On = Value; }
    void SetFilterR2On(bool Value) { FilterR2On = Value; }
    // 1 (the curves at the sample rate), 2 or 4; anything else is 1. Audio thread, between
    // blocks: the memory for every factor is prepared at the rate change.
    void SetOversample(int Factor) noexcept;
    int Oversample() const { return ShaperL.Over.Factor(); }

    // The four filters and the tracked levels back to silence.
    void ResetSignal() override;
    // Rate change: the filters follow the record and the tracked levels restart.
    void SetRateInfo(TDSPRateInfo* Info) override;
    // Audio path.
    void ProcessStereo(double* Left, double* Right) noexcept override;

    // Applies shaping curve Type with drive d (normally 0..1) to the n samples of x in place.
    // Types 1..16 are the named curves; any other type is the soft sigmoid.
    static void Shape(std::uint8_t Type, double* x, int n, double d);
    // The same curve averaged over each step from the previous input (Previous, updated) to the
    // next: the curves with jumps and corners take the mean of the curve along the step, from
    // their integral, and alias far less; the smooth curves are Shape itself. The oversampled
    // unit runs its curves this way.
    static void ShapeAveraged(std::uint8_t Type, double* x, int n, double d, double& Previous);
    // Display name of a curve; empty for the unnamed ones.
    static std::string_view CurveName(std::uint8_t Type);

    enum : std::uint8_t { TrackOff = 0, TrackSignal = 1, TrackDrive = 2, TrackSignalUndo = 3 };
    enum : std::uint8_t {
        ClipOff = 0,
        ClipOneSidedBefore = 1,
        ClipOneSidedAfter = 2,
        ClipTwoSidedBefore = 3,
        ClipTwoSidedAfter = 4
    };

    double Surround = 0.4;             // cross-mix of the shaped channels, 0..1 (1 swaps them)
    double DriveL = 0.0001223;         // 0..1
    double DriveR = 0.0600121;         // 0..1
    double ClipLevel = 0.5;            // value the clipper writes
    double ClipThreshold = 10.0;       // level above which the clipper acts
    double LevelL = 0.0, LevelR = 0.0; // tracked mean absolute input level
    double InvMsLength = 0.0;          // 1 / MsLength
    double AutoTrack = 0.0;            // amount of level tracking, 0..1
    std::uint8_t AutoTrackType = TrackOff;
    std::uint8_t ClipMode = ClipOff;
    std::uint8_t ChannelSwitch = 0; // stored only
    std::uint8_t TypeL = 1, TypeR = 1;
    bool PreFilter = false; // filters before (true) or after the shaper
    bool Flip = false;      // negates the drive gains
    bool FilterL1On = false, FilterL2On = false, FilterR1On = false, FilterR2On = false;
    TDSPMultiFilter FilterL1, FilterL2, FilterR1, FilterR2;

private:
    struct TChannelShaper {
        TOversampler Over;
        TDCBlocker Blocker;
        double Previous = 0.0; // the curve's last input, oversampled
    };
    // Clipper before, curve, clipper after, on n samples at whatever rate they are; with
    // previous, the curve averaged over each step (ShapeAveraged).
    void Nonlinear(double* x, int n, std::uint8_t type, double d, double* previous) const;
    // Nonlinear at the chosen factor, then (oversampled) the DC blocker. The curve's drive
    // follows the ramp (times scale): held, the whole block takes one drive; moving, it steps
    // every kSettingGlideStep samples of the block.
    void ShapeChannel(TChannelShaper& channel, double* x, std::uint8_t type, TBlockRamp drive,
                      double scale) noexcept;

    double TrackLevel(double& level, double sum) const;
    void Clip(double* x, int n, bool twoSided) const;
    void RunFilters(double* xL, double* xR);

    // The drive's gain, worked out again only when the drive changed.
    struct TDriveGain {
        double Drive = kNoRamp, Gain = 0.0;
        double Of(double drive) noexcept;
    };

    TChannelShaper ShaperL, ShaperR;
    TDriveGain GainL, GainR;
    // Settings at the end of the last block, for the ramps of the next (NaN: none yet).
    double LastPreL = kNoRamp, LastPreR = kNoRamp, LastDriveL = kNoRamp, LastDriveR = kNoRamp;
    double LastSurround = kNoRamp;
};

} // namespace brindle
