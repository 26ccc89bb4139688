#include "effects/Distortion.h"

#include "dsp/SettingGlide.h"
#include "effects/EffectMath.h"

#include <array>
#include <cmath>

namespace brindle {

namespace {

// Each curve computes its constants once for the block, then maps every sample in place.

void oldValves(double* x, int n, double d) {
    const double a = std::exp2(-8.0 * d * d);
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        x[i] = std::fabs(v) > a ? std::copysign(1.0, v) : (a > 0.0 ? v / a : 0.0);
    }
}

void tubeScream1(double* x, int n, double d) {
    const double a = 32.0 * d * d * d + 0.0001;
    const double b = a < 1.57 ? std::sin(a) : 1.0;
    for (int i = 0; i < n; ++i)
        x[i] = std::sin(a * x[i]) / b;
}

void synthValve(double* x, int n, double d) {
    const double a = 32.0 * d * d + 0.0001;
    const double b = a < 1.0 ? std::sin(a) + 0.1 : 1.1;
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        x[i] = std::sin(v * (a + 0.1 - a * v)) / b;
    }
}

void grunge(double* x, int n, double d) {
    const double a = d * d + 0.000001;
    for (int i = 0; i < n; ++i)
        x[i] = a * std::floor(x[i] / a + 0.5);
}

void fbkValve(double* x, int n, double d) {
    const double y = std::pow(10.0, 3.0 * d * d) - 1.0 + 0.001;
    const double norm = std::atan(y);
    for (int i = 0; i < n; ++i)
        x[i] = norm != 0.0 ? std::atan(y * x[i]) / norm : 0.0;
}

void tubeScream2(double* x, int n, double d) {
    const double a = 32.0 * d * d * d + 0.0001;
    const double b = a < 1.0 ? std::sin(a) : 1.0;
    for (int i = 0; i < n; ++i)
        x[i] = std::asin(std::sin(a * x[i])) / b;
}

void fbkScream(double* x, int n, double d) {
    const double b = std::pow(5.0, d * d) - 1.0 + 0.5;
    for (int i = 0; i < n; ++i) {
        const double u = b * x[i] * 0.9999;
        x[i] = (u - std::floor(u + 0.5)) * 1.6;
    }
}

void bass1(double* x, int n, double d) {
    const double a = -std::exp2(-8.0 * d * d);
    for (int i = 0; i < n; ++i)
        x[i] = x[i] < a ? a : 2.0 * x[i];
}

void rain(double* x, int n, double d) {
    const double a = std::exp2(-8.0 * d * d);
    for (int i = 0; i < n; ++i)
        x[i] = x[i] > a ? a : 2.0 * x[i];
}

void bass2(double* x, int n, double d) {
    const double b = 30.0 * d * d * d + 0.001;
    const double c = b < 0.3 ? b : 1.0;
    for (int i = 0; i < n; ++i) {
        const double t = b * x[i];
        x[i] = t > -2.0 && t < 1.0 ? t * (1.0 - t) * (t + 2.0) / c : 0.0;
    }
}

void bass3(double* x, int n, double d) {
    const double a = 32.0 * d * d * d + 0.0001;
    const double e = a < 1.0 ? a * (a + 1.0) * 0.5 : 1.0;
    for (int i = 0; i < n; ++i) {
        const double t = a * x[i];
        if (t > -1.0 && t < 1.618034)
            x[i] = t * (1.0 - t) / e;
        else
            x[i] = t > 0.0 ? -1.0 : -2.0;
    }
}

void rock(double* x, int n, double d) {
    const double c = (std::exp2(6.0 * d) - 1.0) / 64.0;
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        x[i] = std::fabs(v) > c ? (v >= 0.0 ? v - c : v + c) : 0.0;
    }
}

void synDist(double* x, int n, double d) {
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        x[i] = std::fabs(v) <= 1.0 - d ? d * d * v : 4.0 * d * v * v;
    }
}

void synDist2(double* x, int n, double d) {
    for (int i = 0; i < n; ++i) {
        const double c = 1.2 * x[i];
        const double t = d <= c ? 2.0 * d * c : -d * c;
        x[i] = t < -1.5 ? -2.0 : t;
    }
}

void synDist3(double* x, int n, double d) {
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        const double t = std::fabs(v) <= 1.0 - d ? v * v * v : v * d * std::fabs(v);
        x[i] = std::fabs(t) > 3.0 * d ? 0.1 * t : t;
    }
}

// Type 16: a cubic soft clip that falls silent beyond its knee, capped from above at 10.
void cubicFold(double* x, int n, double d) {
    const double a = 20.0 * d * d * d + 0.0001;
    const double scale = a < 1.0 ? 1.0 / a : 1.0;
    for (int i = 0; i < n; ++i) {
        const double t = a * x[i];
        const double v = std::fabs(t) >= 1.0 ? 0.0 : 3.0 * (t - t * t * t) * scale;
        x[i] = std::min(v, 10.0);
    }
}

// Every other type: a logistic sigmoid, normalised so that large inputs reach +-1.
void softSigmoid(double* x, int n, double d) {
    const double d2 = d * d;
    const double b = 80.0 * d2 * d2 * d + 0.0001;
    const double norm = b > 10.0 ? 0.5 : 0.5 - 1.0 / (std::exp(b) + 1.0);
    for (int i = 0; i < n; ++i) {
        const double t = clampSetting(b * x[i], -10.0, 10.0);
        x[i] = (0.5 - 1.0 / (std::exp(t) + 1.0)) / norm;
    }
}

struct TShapeCurve {
    std::string_view Name;
    void (*Apply)(double* x, int n, double d);
};

// Indexed by type; entry 0 is the curve of every type without a row of its own.
constexpr std::array<TShapeCurve, 17> kCurves = {{
    {"", softSigmoid},
    {"OldValves", oldValves},
    {"TubeScream1", tubeScream1},
    {"SynthValve", synthValve},
    {"Grunge", grunge},
    {"FbkValve", fbkValve},
    {"TubeScream2", tubeScream2},
    {"FbkScream", fbkScream},
    {"Bass1", bass1},
    {"Rain", rain},
    {"Bass2", bass2},
    {"Bass3", bass3},
    {"Rock", rock},
    {"SynDist", synDist},
    {"SynDist2", synDist2},
    {"SynDist3", synDist3},
    {"", cubicFold},
}};

const TShapeCurve& curveOf(std::uint8_t type) {
    return type < kCurves.size() ? kCurves[type] : kCurves[0];
}

// 5^((127 d - 32) / 127): 1 at d = 32/127, 0.667 at 0, 3.33 at 1.
double driveGain(double drive) {
    return std::pow(5.0, (127.0 * drive - 32.0) / 127.0);
}

void scale(double* x, int n, double factor) {
    for (int i = 0; i < n; ++i)
        x[i] *= factor;
}

} // namespace

TDSPXDistortion::TDSPXDistortion() {
    InvMsLength = RateInfo->MsLength > 0 ? 1.0 / RateInfo->MsLength : 0.0;
}

void TDSPXDistortion::SetSurround(double Value) {
    Surround = clampSetting(Value, 0.0, 1.0);
}

void TDSPXDistortion::SetDriveL(double Value) {
    DriveL = clampSetting(Value, 0.0, 1.0);
}

void TDSPXDistortion::SetDriveR(double Value) {
    DriveR = clampSetting(Value, 0.0, 1.0);
}

void TDSPXDistortion::SetAutoTrack(double Value) {
    AutoTrack = clampSetting(Value, 0.0, 1.0);
}

void TDSPXDistortion::SetClipThreshold(double Value) {
    if (!std::isnan(Value))
        ClipThreshold = Value;
}

void TDSPXDistortion::SetClipLevel(double Value) {
    if (std::isfinite(Value))
        ClipLevel = Value;
}

void TDSPXDistortion::SetRateInfo(TDSPRateInfo* Info) {
    TDSPStereoEffect::SetRateInfo(Info);
    InvMsLength = RateInfo->MsLength > 0 ? 1.0 / RateInfo->MsLength : 0.0;
    LevelL = LevelR = 0.0;
    for (TDSPMultiFilter* filter : {&FilterL1, &FilterL2, &FilterR1, &FilterR2})
        filter->SetRateInfo(RateInfo);
    for (TChannelShaper* channel : {&ShaperL, &ShaperR}) {
        channel->Over.Prepare(RateInfo->MsLength);
        channel->Blocker.SetRate(RateInfo->SampleRate);
    }
}

void TDSPXDistortion::SetOversample(int Factor) noexcept {
    for (TChannelShaper* channel : {&ShaperL, &ShaperR}) {
        const int before = channel->Over.Factor();
        channel->Over.SetFactor(Factor);
        if (channel->Over.Factor() != before)
            channel->Blocker.Clear(); // it last ran at another factor, or never
    }
}

void TDSPXDistortion::ResetSignal() {
    ClearState();
    LevelL = LevelR = 0.0;
    for (TDSPMultiFilter* filter : {&FilterL1, &FilterL2, &FilterR1, &FilterR2})
        filter->Clear();
    for (TChannelShaper* channel : {&ShaperL, &ShaperR}) {
        channel->Over.Clear();
        channel->Blocker.Clear();
    }
}

void TDSPXDistortion::Shape(std::uint8_t Type, double* x, int n, double d) {
    curveOf(Type).Apply(x, n, d);
    // Drives far beyond 1 (auto track on the drive) can push a curve's constants to infinity;
    // whatever comes out undefined is silence.
    for (int i = 0; i < n; ++i)
        if (std::isnan(x[i]))
            x[i] = 0.0;
}

std::string_view TDSPXDistortion::CurveName(std::uint8_t Type) {
    return Type < kCurves.size() ? kCurves[Type].Name : std::string_view();
}

// Folds one block's mean absolute level into the running level; returns the tracking factor
// (1 - AutoTrack) + AutoTrack / level, with 1 / level taken as 0 for levels up to 0.001.
double TDSPXDistortion::TrackLevel(double& level, double sum) const {
    level = (sum * InvMsLength + level) * 0.5;
    const double inverse = level > 0.001 ? 1.0 / level : 0.0;
    return (1.0 - AutoTrack) + AutoTrack * inverse;
}

void TDSPXDistortion::Clip(double* x, int n, bool twoSided) const {
    const double threshold = ClipThreshold, level = ClipLevel;
    for (int i = 0; i < n; ++i) {
        if (twoSided) {
            if (x[i] > threshold)
                x[i] = level;
            else if (x[i] < -threshold)
                x[i] = -level;
        } else if (std::fabs(x[i]) > threshold) {
            x[i] = level; // one-sided: negative peaks flip to the positive level too
        }
    }
}

void TDSPXDistortion::RunFilters(double* xL, double* xR) {
    if (FilterL1On)
        FilterL1.ProcessBlock(xL);
    if (FilterL2On)
        FilterL2.ProcessBlock(xL);
    if (FilterR1On)
        FilterR1.ProcessBlock(xR);
    if (FilterR2On)
        FilterR2.ProcessBlock(xR);
}

void TDSPXDistortion::Nonlinear(double* x, int n, std::uint8_t type, double d) const {
    if (ClipMode == ClipOneSidedBefore || ClipMode == ClipTwoSidedBefore)
        Clip(x, n, ClipMode == ClipTwoSidedBefore);
    Shape(type, x, n, d);
    if (ClipMode == ClipOneSidedAfter || ClipMode == ClipTwoSidedAfter)
        Clip(x, n, ClipMode == ClipTwoSidedAfter);
}

void TDSPXDistortion::ShapeChannel(TChannelShaper& channel, double* x, std::uint8_t type,
                                   TBlockRamp drive, double scale) noexcept {
    const int n = RateInfo->MsLength;
    double* fast = channel.Over.Up(x, n);
    const int factor = fast ? channel.Over.Factor() : 1;
    double* at = fast ? fast : x; // at the sample rate: exactly as the curves were first run
    if (drive.Step == 0.0) {
        Nonlinear(at, n * factor, type, drive.From * scale);
    } else {
        for (int i = 0; i < n; i += kSettingGlideStep) {
            const int count = std::min(kSettingGlideStep, n - i);
            Nonlinear(at + i * factor, count * factor, type, drive.At(i + count - 1) * scale);
        }
    }
    if (!fast)
        return;
    channel.Over.Down(x, n);
    channel.Blocker.Process(x, n);
}

void TDSPXDistortion::ProcessStereo(double* Left, double* Right) noexcept {
    double* xL = WorkLeft;
    double* xR = WorkRight;
    if (!xL || !xR)
        return; // no rate set yet
    const int n = RateInfo->MsLength;

    // Pre gains, drives and the surround move across the block they change in while the rack
    // plays; held, each is its setting throughout.
    const double gL = driveGain(DriveL), gR = driveGain(DriveR);
    const TBlockRamp pL = BlockRamp(LastPreL, InputVolume * (Flip ? -gL : gL));
    const TBlockRamp pR = BlockRamp(LastPreR, InputVolume * (Flip ? -gR : gR));
    double sumL = 0.0, sumR = 0.0;
    for (int i = 0; i < n; ++i) {
        const double aL = Left[i] + DenormalNoise[i];
        const double aR = Right[i] + DenormalNoise[i];
        xL[i] = aL * pL.At(i);
        xR[i] = aR * pR.At(i);
        sumL += std::fabs(aL);
        sumR += std::fabs(aR);
    }

    double tL = 0.0, tR = 0.0;
    if (AutoTrackType >= TrackSignal && AutoTrackType <= TrackSignalUndo) {
        tL = TrackLevel(LevelL, sumL);
        tR = TrackLevel(LevelR, sumR);
    }
    double scaleL = 1.0, scaleR = 1.0; // of the drives
    if (AutoTrackType == TrackSignal || AutoTrackType == TrackSignalUndo) {
        scale(xL, n, tL);
        scale(xR, n, tR);
    } else if (AutoTrackType == TrackDrive) {
        scaleL = tL;
        scaleR = tR;
    }

    if (PreFilter)
        RunFilters(xL, xR);
    ShapeChannel(ShaperL, xL, TypeL, BlockRamp(LastDriveL, DriveL), scaleL);
    ShapeChannel(ShaperR, xR, TypeR, BlockRamp(LastDriveR, DriveR), scaleR);
    if (!PreFilter)
        RunFilters(xL, xR);
    if (AutoTrackType == TrackSignalUndo) {
        scale(xL, n, tL != 0.0 ? 1.0 / tL : 0.0);
        scale(xR, n, tR != 0.0 ? 1.0 / tR : 0.0);
    }

    const TBlockRamp surround = BlockRamp(LastSurround, Surround);
    const TBlockGains gains = BlockGains();
    for (int i = 0; i < n; ++i) {
        const double l = xL[i], r = xR[i], mix = surround.At(i);
        Left[i] = (l + (r - l) * mix) * gains.WetL(i) + Left[i] * gains.DryL(i);
        Right[i] = (r + (l - r) * mix) * gains.WetR(i) + Right[i] * gains.DryR(i);
    }
}

} // namespace brindle
