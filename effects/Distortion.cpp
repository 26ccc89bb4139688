#include "effects/Distortion.h"

#include "dsp/CpuClones.h"
#include "dsp/SettingGlide.h"
#include "dsp/VectorMath.h"
#include "dsp/VectorTypes.h"
#include "effects/EffectMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace brindle {

namespace {

// Each curve computes its constants once for the block, then maps every sample in place.

// Four lanes of a vector (two vectors where the processor has no wider ones).
using TDoubleQuad = double __attribute__((vector_size(32)));
using TInt64Quad = std::int64_t __attribute__((vector_size(32)));

// Within +-a the input over a, beyond it +-1. Four samples at a time in the lanes of a vector:
// the division and the selection are lane by lane what the scalar expression does, so the
// results are the same to the last bit.
BRINDLE_CLONES("avx2", "default") void oldValves(double* x, int n, double d) {
    const double a = std::exp2(-8.0 * d * d);
    const auto value = [a](double v) {
        return std::fabs(v) > a ? std::copysign(1.0, v) : (a > 0.0 ? v / a : 0.0);
    };
    int i = 0;
    if (a > 0.0) {
        const std::int64_t s = std::numeric_limits<std::int64_t>::min();
        const TInt64Quad sign = {s, s, s, s};
        const TDoubleQuad one = {1.0, 1.0, 1.0, 1.0}, limit = {a, a, a, a};
        for (; i + 4 <= n; i += 4) {
            TDoubleQuad v;
            std::memcpy(&v, x + i, sizeof v);
            const TInt64Quad bits = reinterpret_cast<TInt64Quad>(v);
            const TDoubleQuad magnitude = reinterpret_cast<TDoubleQuad>(bits & ~sign);
            const TInt64Quad beyond = magnitude > limit;
            const TInt64Quad unit = (bits & sign) | reinterpret_cast<TInt64Quad>(one);
            const TInt64Quad inside = reinterpret_cast<TInt64Quad>(v / limit);
            v = reinterpret_cast<TDoubleQuad>((unit & beyond) | (inside & ~beyond));
            std::memcpy(x + i, &v, sizeof v);
        }
    }
    for (; i < n; ++i)
        x[i] = value(x[i]);
}

void tubeScream1(double* x, int n, double d) {
    const double a = 32.0 * d * d * d + 0.0001;
    const double b = a < 1.57 ? vecmath::Sine(a) : 1.0;
    for (int i = 0; i < n; ++i)
        x[i] *= a;
    vecmath::Sines(x, n);
    for (int i = 0; i < n; ++i)
        x[i] /= b;
}

void synthValve(double* x, int n, double d) {
    const double a = 32.0 * d * d + 0.0001;
    const double b = a < 1.0 ? vecmath::Sine(a) + 0.1 : 1.1;
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        x[i] = v * (a + 0.1 - a * v);
    }
    vecmath::Sines(x, n);
    for (int i = 0; i < n; ++i)
        x[i] /= b;
}

// Rounds to steps of a. Integral: with k the step of u = x / a, a^2 (k u - k^2 / 2).
struct TGrunge {
    double a;
    explicit TGrunge(double d) : a(d * d + 0.000001) {}
    double Value(double v) const { return a * std::floor(v / a + 0.5); }
    double Integral(double v) const {
        const double k = std::floor(v / a + 0.5);
        return a * k * (v - 0.5 * a * k);
    }
    bool HasIntegral() const { return true; }
};

// 10^(3 d^2) as an exponential: the one call costs a fraction of pow's.
constexpr double kLn10 = std::numbers::ln10;

void fbkValve(double* x, int n, double d) {
    const double y = std::exp(kLn10 * 3.0 * d * d) - 1.0 + 0.001;
    const double norm = vecmath::ArcTangent(y);
    if (norm == 0.0) {
        std::fill_n(x, n, 0.0);
        return;
    }
    for (int i = 0; i < n; ++i)
        x[i] *= y;
    vecmath::ArcTangents(x, n);
    for (int i = 0; i < n; ++i)
        x[i] /= norm;
}

// A triangle wave of a x (peaks +-pi/2 at odd multiples of pi/2). Its integral is periodic: with
// s the distance of a x from the nearest multiple of 2 pi, s^2 / 2 up to pi/2, then
// pi s - s^2 / 2 - pi^2 / 4.
struct TTubeScream2 {
    double a, b;
    explicit TTubeScream2(double d)
        : a(32.0 * d * d * d + 0.0001), b(a < 1.0 ? std::sin(a) : 1.0) {}
    double Value(double v) const { return std::asin(std::sin(a * v)) / b; }
    double Integral(double v) const {
        constexpr double pi = std::numbers::pi, twoPi = 2.0 * pi;
        const double y = a * v;
        const double s = std::fabs(y - twoPi * std::floor(y / twoPi + 0.5));
        const double h = s <= 0.5 * pi ? 0.5 * s * s : pi * s - 0.5 * s * s - 0.25 * pi * pi;
        return h / (a * b);
    }
    bool HasIntegral() const { return true; }
};

// A sawtooth of u = c x, c = 0.9999 b: its integral 0.8 r^2 / c, r = u - round(u), is periodic.
struct TFbkScream {
    double b;
    explicit TFbkScream(double d) : b(std::pow(5.0, d * d) - 1.0 + 0.5) {}
    double Value(double v) const {
        const double u = b * v * 0.9999;
        return (u - std::floor(u + 0.5)) * 1.6;
    }
    double Integral(double v) const {
        const double u = b * v * 0.9999;
        const double r = u - std::floor(u + 0.5);
        return 0.8 * r * r / (b * 0.9999);
    }
    bool HasIntegral() const { return true; }
};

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

// t (1 - t) (t + 2) / c for t = b x within (-2, 1), silent outside: the integral of the
// polynomial, t^2 - t^3 / 3 - t^4 / 4, is constant outside.
struct TBass2 {
    double b, c;
    explicit TBass2(double d) : b(30.0 * d * d * d + 0.001), c(b < 0.3 ? b : 1.0) {}
    double Value(double v) const {
        const double t = b * v;
        return t > -2.0 && t < 1.0 ? t * (1.0 - t) * (t + 2.0) / c : 0.0;
    }
    double Integral(double v) const {
        const double t = std::clamp(b * v, -2.0, 1.0), t2 = t * t;
        return (t2 - t2 * t / 3.0 - 0.25 * t2 * t2) / (b * c);
    }
    bool HasIntegral() const { return true; }
};

// t (1 - t) / e for t = a x within (-1, phi), -2 below, -1 above.
struct TBass3 {
    static constexpr double kTop = 1.618034;
    double a, e;
    explicit TBass3(double d)
        : a(32.0 * d * d * d + 0.0001), e(a < 1.0 ? a * (a + 1.0) * 0.5 : 1.0) {}
    double Value(double v) const {
        const double t = a * v;
        if (t > -1.0 && t < kTop)
            return t * (1.0 - t) / e;
        return t > 0.0 ? -1.0 : -2.0;
    }
    double Integral(double v) const {
        const double t = a * v;
        double g;
        if (t <= -1.0)
            g = inner(-1.0) - 2.0 * (t + 1.0);
        else if (t >= kTop)
            g = inner(kTop) - (t - kTop);
        else
            g = inner(t);
        return g / a;
    }
    bool HasIntegral() const { return true; }

private:
    double inner(double t) const { return t * t * (0.5 - t / 3.0) / e; }
};

void rock(double* x, int n, double d) {
    const double c = (std::exp2(6.0 * d) - 1.0) / 64.0;
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        x[i] = std::fabs(v) > c ? (v >= 0.0 ? v - c : v + c) : 0.0;
    }
}

// d^2 v within +-(1 - d), 4 d v^2 outside.
struct TSynDist {
    double d, c;
    explicit TSynDist(double drive) : d(drive), c(1.0 - drive) {}
    double Value(double v) const { return std::fabs(v) <= c ? d * d * v : 4.0 * d * v * v; }
    double Integral(double v) const {
        const double outer = 4.0 * d * v * v * v / 3.0;
        if (c <= 0.0)
            return outer;
        const double edge = 0.5 * d * d * c * c, cube = 4.0 * d * c * c * c / 3.0;
        if (v > c)
            return edge + outer - cube;
        if (v < -c)
            return edge + outer + cube;
        return 0.5 * d * d * v * v;
    }
    bool HasIntegral() const { return true; }
};

void synDist2(double* x, int n, double d) {
    for (int i = 0; i < n; ++i) {
        const double c = 1.2 * x[i];
        const double t = d <= c ? 2.0 * d * c : -d * c;
        x[i] = t < -1.5 ? -2.0 : t;
    }
}

// v^3 within +-(1 - d), d v |v| outside; whatever exceeds 3 d in magnitude a tenth as loud.
// The curve is odd, so its integral is even: built from the pieces of the positive half.
struct TSynDist3 {
    double d, c, limit, innerKnee, outerKnee;
    explicit TSynDist3(double drive)
        : d(drive), c(std::max(1.0 - drive, 0.0)), limit(3.0 * drive),
          innerKnee(std::cbrt(3.0 * drive)), outerKnee(std::max(std::sqrt(3.0), c)) {}
    double Value(double v) const {
        const double t = std::fabs(v) <= 1.0 - d ? v * v * v : v * d * std::fabs(v);
        return std::fabs(t) > limit ? 0.1 * t : t;
    }
    double Integral(double v) const {
        const double s = std::fabs(v);
        // v^3 up to min(s, c), a tenth beyond the inner knee.
        const double m = std::min(s, c), k = std::min(m, innerKnee);
        double sum = 0.25 * k * k * k * k + 0.025 * (m * m * m * m - k * k * k * k);
        if (s > c) { // d t^2 from c, a tenth beyond the outer knee
            const double q = std::min(s, outerKnee), cubeC = c * c * c, cubeQ = q * q * q;
            sum += d * (cubeQ - cubeC) / 3.0 + 0.1 * d * (s * s * s - cubeQ) / 3.0;
        }
        return sum;
    }
    bool HasIntegral() const { return true; }
};

// Type 16: a cubic soft clip that falls silent beyond its knee, capped from above at 10. Its
// integral leaves the cap out, so it holds only while the curve stays below it (its peak is
// 2 / sqrt(3) of the scale).
struct TCubicFold {
    double a, scale;
    explicit TCubicFold(double d) : a(20.0 * d * d * d + 0.0001), scale(a < 1.0 ? 1.0 / a : 1.0) {}
    double Value(double v) const {
        const double t = a * v;
        const double y = std::fabs(t) >= 1.0 ? 0.0 : 3.0 * (t - t * t * t) * scale;
        return std::min(y, 10.0);
    }
    double Integral(double v) const {
        const double t = std::clamp(a * v, -1.0, 1.0), t2 = t * t;
        return 3.0 * scale * (0.5 * t2 - 0.25 * t2 * t2) / a;
    }
    bool HasIntegral() const { return scale * 1.1547005383792517 <= 10.0; }
};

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

// A curve written as a class (constants from the drive, Value, Integral) mapped sample by sample.
template <class TCurve> void mapCurve(double* x, int n, double d) {
    const TCurve curve(d);
    for (int i = 0; i < n; ++i)
        x[i] = curve.Value(x[i]);
}

// Differences of an input step smaller than this take the curve at the step's middle: their
// integral difference would be mostly rounding.
constexpr double kSmallestAveragedStep = 1e-7;

// The curve's mean over the straight line from the previous input to each new one,
// (F(x1) - F(x0)) / (x1 - x0) with F its integral: a jump then enters the output as a ramp
// across one sample and a corner as a curve, so far less of them folds back below the rate.
// previous carries the last input from block to block.
template <class TCurve> void averageCurve(double* x, int n, double d, double& previous) {
    const TCurve curve(d);
    if (!curve.HasIntegral()) {
        if (n > 0)
            previous = x[n - 1];
        for (int i = 0; i < n; ++i)
            x[i] = curve.Value(x[i]);
        return;
    }
    double x0 = previous, f0 = curve.Integral(x0);
    for (int i = 0; i < n; ++i) {
        const double x1 = x[i], f1 = curve.Integral(x1), step = x1 - x0;
        x[i] = std::fabs(step) > kSmallestAveragedStep ? (f1 - f0) / step
                                                       : curve.Value(0.5 * (x0 + x1));
        x0 = x1;
        f0 = f1;
    }
    previous = std::isfinite(x0) ? x0 : 0.0;
}

struct TShapeCurve {
    std::string_view Name;
    void (*Apply)(double* x, int n, double d);
    // The averaged form, for the curves with jumps or corners that fold back even at 4x.
    void (*Average)(double* x, int n, double d, double& previous) = nullptr;
};

template <class TCurve> constexpr TShapeCurve averagedCurve(std::string_view name) {
    return {name, mapCurve<TCurve>, averageCurve<TCurve>};
}

// Indexed by type; entry 0 is the curve of every type without a row of its own.
constexpr std::array<TShapeCurve, 17> kCurves = {{
    {"", softSigmoid},
    {"OldValves", oldValves},
    {"TubeScream1", tubeScream1},
    {"SynthValve", synthValve},
    averagedCurve<TGrunge>("Grunge"),
    {"FbkValve", fbkValve},
    averagedCurve<TTubeScream2>("TubeScream2"),
    averagedCurve<TFbkScream>("FbkScream"),
    {"Bass1", bass1},
    {"Rain", rain},
    averagedCurve<TBass2>("Bass2"),
    averagedCurve<TBass3>("Bass3"),
    {"Rock", rock},
    averagedCurve<TSynDist>("SynDist"),
    {"SynDist2", synDist2},
    averagedCurve<TSynDist3>("SynDist3"),
    averagedCurve<TCubicFold>(""),
}};

const TShapeCurve& curveOf(std::uint8_t type) {
    return type < kCurves.size() ? kCurves[type] : kCurves[0];
}

// 5^((127 d - 32) / 127): 1 at d = 32/127, 0.667 at 0, 3.33 at 1.
double driveGain(double drive) {
    return std::pow(5.0, (127.0 * drive - 32.0) / 127.0);
}

} // namespace

double TDSPXDistortion::TDriveGain::Of(double drive) noexcept {
    if (drive != Drive) {
        Drive = drive;
        Gain = driveGain(drive);
    }
    return Gain;
}

namespace {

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
        if (channel->Over.Factor() != before) { // they last ran at another factor, or never
            channel->Blocker.Clear();
            channel->Previous = 0.0;
        }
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
        channel->Previous = 0.0;
    }
}

namespace {
// Drives far beyond 1 (auto track on the drive) can push a curve's constants to infinity;
// whatever comes out undefined is silence.
BRINDLE_CLONES("avx2", "default") void silenceUndefined(double* x, int n) {
    for (int i = 0; i < n; ++i)
        x[i] = std::isnan(x[i]) ? 0.0 : x[i]; // a select, not a branch: runs in vectors
}
} // namespace

void TDSPXDistortion::Shape(std::uint8_t Type, double* x, int n, double d) {
    curveOf(Type).Apply(x, n, d);
    silenceUndefined(x, n);
}

void TDSPXDistortion::ShapeAveraged(std::uint8_t Type, double* x, int n, double d,
                                    double& Previous) {
    const TShapeCurve& curve = curveOf(Type);
    if (curve.Average) {
        curve.Average(x, n, d, Previous);
    } else {
        if (n > 0)
            Previous = x[n - 1];
        curve.Apply(x, n, d);
    }
    silenceUndefined(x, n);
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

void TDSPXDistortion::Nonlinear(double* x, int n, std::uint8_t type, double d,
                                double* previous) const {
    if (ClipMode == ClipOneSidedBefore || ClipMode == ClipTwoSidedBefore)
        Clip(x, n, ClipMode == ClipTwoSidedBefore);
    if (previous)
        ShapeAveraged(type, x, n, d, *previous);
    else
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
    double* previous = fast ? &channel.Previous : nullptr;
    if (drive.Step == 0.0) {
        Nonlinear(at, n * factor, type, drive.From * scale, previous);
    } else {
        for (int i = 0; i < n; i += kSettingGlideStep) {
            const int count = std::min(kSettingGlideStep, n - i);
            Nonlinear(at + i * factor, count * factor, type, drive.At(i + count - 1) * scale,
                      previous);
        }
    }
    if (!fast)
        return;
    channel.Over.Down(x, n);
    channel.Blocker.Process(x, n);
}

namespace {

// The block's kernels: restrict-qualified plain loops over the unit's own buffers, so that they
// run in vectors (wider ones where the processor has them; never fused, so every lane gives the
// plain operations' result).

// Pre gain of one channel: x = (input + noise) * gain, the gain along its ramp.
template <bool Moving>
[[gnu::always_inline]] inline void preGainLoop(const double* __restrict input,
                                               const double* __restrict noise, double* __restrict x,
                                               int n, double from, double step) {
    for (int i = 0; i < n; ++i)
        x[i] = (input[i] + noise[i]) * TDSPStereoEffect::RampAt<Moving>(from, step, i);
}

BRINDLE_CLONES("avx2", "default")
void preGain(const double* __restrict input, const double* __restrict noise, double* __restrict x,
             int n, double from, double step) {
    if (step != 0.0)
        preGainLoop<true>(input, noise, x, n, from, step);
    else
        preGainLoop<false>(input, noise, x, n, from, step);
}

// The sum of the input magnitudes the level tracker follows, in sample order.
double inputLevelSum(const double* input, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += std::fabs(input[i] + DenormalNoise[i]);
    return sum;
}

// The shaped channels cross-mixed by the surround ramp, then wet plus dry into the outputs. While
// nothing moves, every ramp is From + 0.0 throughout (what At gives with a zero step), worked out
// once instead of per sample.
template <bool Moving>
[[gnu::always_inline]] inline void
mixSurroundLoop(double* __restrict left, double* __restrict right, const double* __restrict xL,
                const double* __restrict xR, int n, const TDSPStereoEffect::TBlockRamp& surround,
                const TDSPStereoEffect::TBlockGains& g) {
    constexpr auto at = TDSPStereoEffect::RampAt<Moving>;
    for (int i = 0; i < n; ++i) {
        const double l = xL[i], r = xR[i], mix = at(surround.From, surround.Step, i);
        left[i] = (l + (r - l) * mix) * at(g.WetLeft, g.StepWetLeft, i) +
                  left[i] * at(g.DryLeft, g.StepDryLeft, i);
        right[i] = (r + (l - r) * mix) * at(g.WetRight, g.StepWetRight, i) +
                   right[i] * at(g.DryRight, g.StepDryRight, i);
    }
}

BRINDLE_CLONES("avx2", "default")
void mixSurround(double* __restrict left, double* __restrict right, const double* __restrict xL,
                 const double* __restrict xR, int n, TDSPStereoEffect::TBlockRamp surround,
                 TDSPStereoEffect::TBlockGains g) {
    if (surround.Step != 0.0 || g.Moving())
        mixSurroundLoop<true>(left, right, xL, xR, n, surround, g);
    else
        mixSurroundLoop<false>(left, right, xL, xR, n, surround, g);
}

} // namespace

void TDSPXDistortion::ProcessStereo(double* Left, double* Right) noexcept {
    double* xL = WorkLeft;
    double* xR = WorkRight;
    if (!xL || !xR)
        return; // no rate set yet
    const int n = RateInfo->MsLength;

    // Pre gains, drives and the surround move across the block they change in while the rack
    // plays; held, each is its setting throughout.
    const double gL = GainL.Of(DriveL), gR = GainR.Of(DriveR);
    const TBlockRamp pL = BlockRamp(LastPreL, InputVolume * (Flip ? -gL : gL));
    const TBlockRamp pR = BlockRamp(LastPreR, InputVolume * (Flip ? -gR : gR));
    preGain(Left, DenormalNoise, xL, n, pL.From, pL.Step);
    preGain(Right, DenormalNoise, xR, n, pR.From, pR.Step);

    double tL = 0.0, tR = 0.0;
    if (AutoTrackType >= TrackSignal && AutoTrackType <= TrackSignalUndo) {
        tL = TrackLevel(LevelL, inputLevelSum(Left, n));
        tR = TrackLevel(LevelR, inputLevelSum(Right, n));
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

    mixSurround(Left, Right, xL, xR, n, BlockRamp(LastSurround, Surround), BlockGains());
}

} // namespace brindle
