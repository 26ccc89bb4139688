#include "dsp/WaveShapes.h"

#include "dsp/DSPControl.h"
#include "dsp/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

namespace brindle {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Every formula below is written for a cycle position x = i / n in 0 .. 1 (or for the entry
// index i of n); factors that scale a whole table are left out where it is normalised anyway.

double wrap1(double y) {
    return y > 1.0 ? y - 1.0 : y;
}
double frac(double y) {
    return y - std::trunc(y);
}
double tri2(double y) {
    return y >= 0.5 ? 2.0 * (1.0 - y) : 2.0 * y;
}
double nearest(double y) {
    return std::nearbyint(y);
}

template <double (*Entry)(double)> void ofPhase(double* table, int n) {
    for (int i = 0; i < n; ++i)
        table[i] = Entry(double(i) / n);
}

template <double (*Entry)(int, int)> void ofIndex(double* table, int n) {
    for (int i = 0; i < n; ++i)
        table[i] = Entry(i, n);
}

// ---- Basic shapes -------------------------------------------------------------------------

// A triangle folded from a position z in 0 .. 1: rises from -1 to 1, then falls back.
double triFold(double z) {
    return z >= 0.5 ? 3.0 - 4.0 * z : 4.0 * z - 1.0;
}

double saw(double x) {
    return 2.0 * wrap1(x + 0.5) - 1.0;
}
double softSaw(double x) {
    return x < 0.1 || x > 0.9 ? 1.0 - 2.0 * x : std::cos(kTwoPi * x);
}
double xSaw(double x) {
    return x >= 0.5 ? 1.0 - 2.0 * x : 2.0 * x;
}
double triangle(double x) {
    return triFold(wrap1(x + 0.25));
}
double triangle2(double x) {
    return std::fabs(wrap1(x + 0.75) - 0.5) - 0.25;
}
double square(double x) {
    return x >= 0.5 ? -1.0 : 1.0;
}
double sine(double x) {
    return std::sin(kTwoPi * x);
}
double cosine(double x) {
    return std::cos(kTwoPi * x);
}
double rampUp(double x) {
    return 2.0 * x - 1.0;
}

// Piecewise-linear shapes: value = Offset + Slope * c with c = Scale * x, taken from the first
// segment whose bound c lies below.
struct TSegment {
    double Below, Offset, Slope;
};
constexpr double kEnd = 1e9;

template <auto& Segments, int Scale> double piecewise(double x) {
    const double c = Scale * x;
    for (const TSegment& s : Segments)
        if (c < s.Below)
            return s.Offset + s.Slope * c;
    return 0.0;
}

constexpr std::array<TSegment, 5> kSmooth{{{0.125, 0.0, 8.0},
                                           {0.375, 1.0, 0.0},
                                           {0.625, 4.0, -8.0},
                                           {0.875, -1.0, 0.0},
                                           {kEnd, -8.0, 8.0}}};
constexpr std::array<TSegment, 7> kMixed{{{1, 0.0, 0.1},
                                          {2, 0.2, -0.1},
                                          {3, -0.1, 0.05},
                                          {5, 0.2, -0.05},
                                          {6, 0.0, 0.3},
                                          {7, 0.6, -0.1},
                                          {kEnd, -0.8, 0.1}}};
constexpr std::array<TSegment, 7> kMixed2{{{1, 0.0, 1.0},
                                           {2, 2.0, -1.0},
                                           {3, -2.0, 1.0},
                                           {5, 4.0, -1.0},
                                           {6, -6.0, 1.0},
                                           {7, 6.0, -1.0},
                                           {kEnd, -8.0, 1.0}}};

// Glass shapes: g = cos(Harmonic * 2 pi x), (1 - g) / 2 in the first half, (g - 1) / 2 after.
template <int Harmonic> double glass(double x) {
    const double g = std::cos(kTwoPi * Harmonic * x);
    return x >= 0.5 ? (g - 1.0) / 2.0 : (1.0 - g) / 2.0;
}

// Shapes built from six half-cosine segments: c = 6x, k = cos(pi c), segment s = trunc(c)
// gives Offset + Slope * k.
struct TCosSegment {
    double Offset, Slope;
};
using TSixths = std::array<TCosSegment, 6>;

template <const TSixths& Segments> double sixths(double x) {
    const double c = 6.0 * x;
    const double k = std::cos(kPi * c);
    const TCosSegment& s = Segments[std::min(int(c), 5)];
    return s.Offset + s.Slope * k;
}

constexpr TSixths kGlass3{
    {{0.25, -0.25}, {0.75, 0.25}, {0.5, 0.5}, {-0.25, -0.25}, {-0.75, 0.25}, {-0.5, 0.5}}};
constexpr TSixths kGlass4{
    {{0.25, -0.25}, {0.75, 0.25}, {0.5, 0.5}, {-0.5, -0.5}, {-0.75, -0.25}, {-0.25, 0.25}}};
constexpr TSixths kSquareGlass{
    {{0.5, -0.5}, {1.0, 0.0}, {0.5, 0.5}, {-0.5, -0.5}, {-1.0, 0.0}, {-0.5, 0.5}}};

// Shapes that pick a function of b = 4x by the fraction of b: the first branch whose threshold
// the fraction lies above.
struct TBranch {
    double Above;
    double (*Of)(double b);
};

double sinOf(double b) {
    return std::sin(b);
}
double cosOf(double b) {
    return std::cos(b);
}
double tanOf(double b) {
    return std::tan(b);
}
double sqrtOf(double b) {
    return std::sqrt(b);
}

template <auto& Branches> double byFraction(double x) {
    const double b = 4.0 * x;
    const double f = frac(b);
    for (const TBranch& branch : Branches)
        if (f > branch.Above)
            return branch.Of(b);
    return 0.0;
}

constexpr std::array<TBranch, 9> kXMix{{{0.9, cosOf},
                                        {0.8, sinOf},
                                        {0.7, cosOf},
                                        {0.5, sinOf},
                                        {0.4, cosOf},
                                        {0.3, sinOf},
                                        {0.2, tanOf},
                                        {0.1, sinOf},
                                        {-1.0, tanOf}}};
constexpr std::array<TBranch, 3> kSinCosSqrt{{{0.75, sinOf}, {0.25, cosOf}, {-1.0, sqrtOf}}};
constexpr std::array<TBranch, 3> kCosSqrtTan{{{0.75, cosOf}, {0.25, sqrtOf}, {-1.0, tanOf}}};

double sinExp(double x) {
    return std::sin(std::exp(1.5 * x) + 0.1);
}
double sinCos(double x) {
    return x > 0.5 ? std::sin(kPi * x) - std::cos(kPi * x) : std::sin(kPi * x);
}
double sinCosTanOf(double b) {
    return frac(std::tan(std::sin(b))) > 0.5 ? std::sin(0.0548861511 * b) : std::cos(kPi * b);
}
double sinCosTan(double x) {
    return sinCosTanOf(4.0 * x);
}
double sinCosTan2(double x) {
    return sinCosTanOf(kTwoPi * x);
}
double cosExp(double x) {
    return std::cos(std::exp(kTwoPi * x) - 9.0);
}
double sqrtExp(double x) {
    return std::sqrt(std::exp(4.0 * x)) - 4.0;
}
double sqrtTan(double x) {
    return frac(std::tan(x)) > 0.5 ? std::sqrt(kPi * x) : std::tan(kPi * x);
}
double expShape(double x) {
    return std::exp(kTwoPi * x) - 9.0;
}
double tanExp(double x) {
    return std::clamp(0.5 * std::tan(std::exp(x) - 0.26), -2.0, 2.0);
}
double cotanExp(double x) {
    return 1.0 / std::tan(std::exp(x) + 0.26);
}

// ---- Noise, impulses and mixtures ---------------------------------------------------------

// The random shapes use their own generator with a fixed seed, so every table is the same on
// every run whatever order the tables are asked for in.
void noise(double* table, int n) {
    TUniformRandom random(28);
    for (int i = 0; i < n; ++i)
        table[i] = 2.0 * random.Next() - 1.0;
}

void gaussian(double* table, int n) {
    TUniformRandom random(29);
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int draw = 0; draw < 8; ++draw)
            sum += random.Next();
        table[i] = sum / 8.0 * 2.0 - 1.0;
    }
}

// Stepped noise: a new level after every entry i with i mod 8 = 3.
void steppedNoise(double* table, int n) {
    TUniformRandom random(31);
    double level = 2.0 * random.Next() - 1.0;
    for (int i = 0; i < n; ++i) {
        table[i] = level;
        if (i % 8 == 3)
            level = 2.0 * random.Next() - 1.0;
    }
}

// A sine of a randomly wandering phase.
void noiseWalk(double* table, int n) {
    TUniformRandom random(43);
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double u = random.Next();
        const double u2 = random.Next();
        s += (2.0 * u - 1.0) * (u2 - 0.5) * 0.2;
        table[i] = std::sin(kTwoPi * s);
    }
}

void skewedNoise(double* table, int n) {
    TUniformRandom random(44);
    for (int i = 0; i < n; ++i) {
        const double u = random.Next();
        table[i] = u * (2.0 - u);
    }
}

template <int Offset> double noiseTableAt(int i, int) {
    return NoiseTable[i + Offset];
}

double sawSin(double x) {
    const double f = frac(x / kTwoPi);
    return f > 0.5 ? -std::sin(x) : 2.0 * f - 1.0;
}

template <int Harmonics> double impulse(int i, int n) {
    double sum = 0.0;
    for (int j = 1; j <= Harmonics; ++j)
        sum += std::cos(kTwoPi * i * j / n);
    return sum;
}

double halfSin(int i, int n) {
    return i < n / 2 ? std::sin(kTwoPi * i / n) : 0.0;
}

// Two positive half-waves of sin(4 pi x) in the first half, silence in the second.
double halfWave(int i, int n) {
    const int quarter = n / 4;
    if (i < quarter)
        return std::sin(2.0 * kTwoPi * i / n);
    if (i < n / 2)
        return std::sin(2.0 * kTwoPi * (i - quarter) / n);
    return 0.0;
}

// Saw of period p entries at entry i.
double sawOfPeriod(int i, double p) {
    return 2.0 * frac(i / p) - 1.0;
}

constexpr double kWordRatio = 32767.0 / 16383.0;

double mix(int i, int n) {
    const double x = double(i) / n;
    const double h1 = i < n / 2 ? 1.0 : -1.0;
    const double h2 = (i / (n / 4)) % 2 == 0 ? 1.0 : -1.0;
    const double h3 = (i / (n / 8)) % 2 == 0 ? 2.0 : -2.0;
    return std::sin(kTwoPi * x) * kWordRatio + 9.0 * std::sin(2.0 * kTwoPi * x) +
           6.0 * std::sin(8.0 * kPi * i / (n + 0.01)) + h1 + h2 + h3 +
           2.0 * sawOfPeriod(i, n - 0.5) + sawOfPeriod(i, n / 2) + 0.75 * sawOfPeriod(i, n / 4);
}

// Four saws an octave apart (the organ shapes smooth it further).
double sawStack(int i, int n) {
    return sawOfPeriod(i, n) + 1.1 * sawOfPeriod(i, n / 2) + 1.2 * sawOfPeriod(i, n / 4) +
           1.4 * sawOfPeriod(i, n / 8);
}

double mix3(int i, int n) {
    const double x = double(i) / n;
    return std::sin(kTwoPi * x) * kWordRatio + 1.35 * std::sin(2.0 * kTwoPi * x) +
           2.0 * std::sin(8.0 * kPi * i / (n + 0.01));
}

double paraSine(double x) {
    const double y = 4.0 * x - 2.0;
    return y * (2.0 - std::fabs(y));
}

double xCurve(double x) {
    // Degrees and back again with single-precision constants.
    const double a = std::sin(10.0 * kPi * x) * double(57.2957802f) * double(0.0174532924f);
    const double c = std::cos(a);
    const double d = std::cos(std::sin(a) * c);
    const double e = std::sin(a) + 2.0;
    return 1.0 / (c * c + e * e + 1.0) + d - 1.03;
}

// ---- Smoothed harmonic shapes -------------------------------------------------------------

// Shaping functions of y in 0 .. 1.
double q1(double y) {
    return y + 0.07 * std::sin(50.0 * y);
}
double q2(double y) {
    return y + 0.17 * std::sin(50.0 * y) * tri2(y);
}
double q3(double y) {
    return y + 0.4 * std::sin(50.0 * y) * tri2(y);
}
double q4(double y) {
    return y + 0.2 * tri2(y) * (std::sin(30.0 * y) + 0.35 * std::cos(60.0 * y));
}
double q5(double y) {
    return y + 0.2 * tri2(y) *
                   (std::sin(70.0 * y) + 0.25 * std::cos(50.0 * y) - std::exp(y * y) * tri2(y));
}
double q6(double y) {
    const double t = tri2(y);
    return y * y *
           (y +
            0.2 * t * (std::sin(40.0 * y) - 0.25 * std::cos(10.0 * y) + 0.9 * t * t * std::exp(y)));
}
double q7(double y) {
    return 1.0 - q6(1.0 - y);
}
// (A plain parameter rather than a floating-point template argument, which clang 14 lacks.)
double qWobble(double y, double k) {
    const double a = 0.955 * y;
    return a + 0.06 * std::sin(kTwoPi * (1.0 - a)) + k * std::sin(20.0 * a);
}
double q8(double y) {
    return qWobble(y, 0.102);
}
double q9(double y) {
    return qWobble(y, 0.075);
}
double q10(double y) {
    return qWobble(y, 0.045);
}
double q11(double y) {
    return std::sin(kPi * y / 2.0);
}
double q12(double y) {
    return 0.83 * (y / 4.0) * std::exp(kPi * y / 2.0);
}
double q13(double y) {
    return 1.0 - (1.0 - y) * (1.0 - y) * (1.0 - y);
}
double cube(double y) {
    return y * y * y;
}
double fifth(double y) {
    return y * y * y * y * y;
}
double sixth(double y) {
    return cube(y) * cube(y);
}

// Mirror curve: a = 2x + Offset (wrapped below 2) rises through Rise(a) on 0 .. 1 and falls
// through Fall(a - 1) on 1 .. 2. Offset is given in units of 1e-7 (clang 14 takes no
// floating-point template arguments); the quotient is the same double as the decimal literal.
template <long OffsetE7, double (*Fall)(double), double (*Rise)(double)> double mirror(double x) {
    constexpr double Offset = double(OffsetE7) / 10000000.0;
    double a = 2.0 * x + Offset;
    if (a > 2.0)
        a -= 2.0;
    return a >= 1.0 ? 2.0 * (1.0 - Fall(a - 1.0)) - 1.0 : 2.0 * Rise(a) - 1.0;
}

double harmSaw1(double x) {
    const double a = wrap1(x + 0.502);
    return q1(a) + q3(a) - 1.0;
}
double harmSaw2(double x) {
    const double a = wrap1(x + 0.64);
    return q1(a) + q6(a) - 1.0;
}
double harmSaw3(double x) {
    const double a = wrap1(x + 0.6265);
    double value = (q6(a) + q1(a) + q4(a) + q5(a)) / 2.0 - 1.0;
    if (a > 0.2 && a < 0.4) {
        const double w = a - 0.2 < 0.1 ? a - 0.2 : 0.4 - a;
        value += 0.5 * w * NoiseTable[int(nearest(2056.0 * x))];
    }
    return value;
}
double harmSaw4(double x) {
    const double q = q5(wrap1(x + 0.803));
    return 2.0 * q * q - 1.0;
}
double bass1(double x) {
    const double a = wrap1(x + 0.502);
    return a * (q4(a) + q1(a)) + (1.0 - a) * (q6(a) + q2(a)) - 1.0;
}
double bass2(double x) {
    return 2.0 * q6(wrap1(x + 0.785)) - 1.0;
}

// ---- Detuned patterns ---------------------------------------------------------------------

// Component shapes of a phase y (slightly above 1 for a modulus larger than its divisor).
double sawAt(double y) {
    return 2.0 * y - 1.0;
}
double squareAt(double y) {
    return y > 0.5 ? 1.0 : -1.0;
}
double sineAt(double y) {
    return std::sin(kTwoPi * y);
}
double triangleAt(double y) {
    return triFold(wrap1(wrap1(y) + 0.25));
}

struct TVoice {
    int Modulus, Divisor;
    double Weight;
};

constexpr TVoice plain(int m, double w = 1.0) {
    return {m, m, w};
}

// Voice sets of the detuned patterns.
constexpr TVoice kPair[] = {plain(252), plain(260)};
constexpr TVoice kNear[] = {plain(254), plain(252), plain(258), plain(260)};
constexpr TVoice kWide[] = {plain(252, 0.9), plain(248, 0.7), plain(260, 0.9), plain(264, 0.7)};
constexpr TVoice kOdd[] = {plain(253, 0.9), plain(246, 0.7), plain(260, 0.9), plain(265, 0.7)};
constexpr TVoice kStretched[] = {
    {254, 252, 0.9}, {252, 248, 0.7}, {258, 260, 0.9}, {260, 264, 0.7}};

// A main component of period 256 plus detuned voices, faded in over FadeIn entries and out over
// the last FadeOut entries of the table; the counter starts at CounterOffset.
struct TDetunePattern {
    double (*Shape)(double y);
    int CounterOffset;
    int FadeIn, FadeOut;
    std::span<const TVoice> Voices;
};

constexpr int kFirstDetuned = 93;
constexpr TDetunePattern kDetunePatterns[] = {
    {sawAt, 0, 0, 0, kPair},             // 93 DTuneSaw1
    {sawAt, 6144, 0, 16, kNear},         // 94 DTuneSaw2
    {sawAt, 6144, 0, 16, kWide},         // 95 DTuneSaw3
    {sawAt, 9728, 0, 16, kOdd},          // 96 DTuneSaw4
    {sineAt, 1024, 512, 512, kPair},     // 97 DTuneSin1
    {sineAt, 2048, 512, 512, kWide},     // 98 DTuneSin2
    {sineAt, 2048, 512, 512, kOdd},      // 99 DTuneSin3
    {triangleAt, 83645, 0, 0, kPair},    // 100 DTuneTri1
    {triangleAt, 6144, 400, 400, kWide}, // 101 DTuneTri2
    {triangleAt, 1536, 512, 512, kOdd},  // 102 DTuneTri3
    {squareAt, 1000, 0, 0, kPair},       // 103 DTuneSqr1
    {squareAt, 1024, 4, 4, kStretched},  // 104 DTuneSqr2
    {squareAt, 1536, 8, 8, kOdd},        // 105 DTuneSqr3
};

// Scales the first FadeIn + 1 entries by i / FadeIn and, after them, the last FadeOut entries
// by (n - i) / FadeOut; the entries between keep their value (a factor of 1).
void fade(double* table, int n, int fadeIn, int fadeOut) {
    int i = 0;
    if (fadeIn > 0)
        for (; i <= fadeIn && i < n; ++i)
            table[i] *= double(i) / fadeIn;
    if (fadeOut > 0)
        for (i = std::max(i, n - fadeOut); i < n; ++i)
            table[i] *= double(n - i) / fadeOut;
}

// One component of a detuned pattern over the table: y = wrap1((k mod m) / D + 0.5) with the
// counter k = i + CounterOffset. Its values repeat every m entries, so the shape is evaluated
// once per residue and read back in stretches of whole cycles.
class TComponentCycle {
public:
    TComponentCycle(const TDetunePattern& Pattern, int Period, int Divisor)
        : Modulus(Period), Start(Pattern.CounterOffset % Period) {
        for (int r = 0; r < Period; ++r)
            Values[std::size_t(r)] = Pattern.Shape(wrap1(double(r) / Divisor + 0.5));
    }
    // Step(component at entry i, Table[i]) for i < n; Step writes the entry.
    template <class F> void ForEach(double* Table, int N, F&& Step) const {
        int position = Start;
        for (int i = 0; i < N;) {
            const int stretch = std::min(N - i, Modulus - position);
            const double* values = Values.data() + position;
            double* entries = Table + i;
            for (int k = 0; k < stretch; ++k)
                Step(values[k], entries[k]);
            i += stretch;
            position = 0;
        }
    }

private:
    static constexpr int kLongestCycle = 272; // above every voice modulus
    std::array<double, kLongestCycle> Values;
    int Modulus, Start;
};

static_assert(std::ranges::all_of(kDetunePatterns, [](const TDetunePattern& p) {
    return std::ranges::all_of(p.Voices, [](const TVoice& v) { return v.Modulus <= 272; });
}));

// Entry i is main(i) + fade(i) (w1 v1(i) + w2 v2(i) + ...): the voices' weighted sum is built in
// the table voice by voice (each entry adds in voice order, from 0), then faded, then the main
// component added.
template <int Id> void detuned(double* table, int n) {
    const TDetunePattern& p = kDetunePatterns[Id - kFirstDetuned];
    bool first = true;
    for (const TVoice& v : p.Voices) {
        const TComponentCycle voice(p, v.Modulus, v.Divisor);
        if (first) // the sum starts at 0: 0 + w v, written
            voice.ForEach(table, n,
                          [w = v.Weight](double value, double& sum) { sum = 0.0 + w * value; });
        else
            voice.ForEach(table, n,
                          [w = v.Weight](double value, double& sum) { sum += w * value; });
        first = false;
    }
    if (first)
        std::fill_n(table, n, 0.0);
    fade(table, n, p.FadeIn, p.FadeOut);
    TComponentCycle(p, 256, 256).ForEach(table, n, [](double value, double& faded) {
        faded = value + faded;
    });
}

// ---- Octave stacks ------------------------------------------------------------------------

// Shape(frac(i / P)) summed over P = n, n/2, ... while P > 64, with weights 0.9, 0.9^2, 0.9^4 ...
template <double (*Shape)(double)> double octaveStackAt(int i, int n) {
    double sum = 0.0;
    double weight = 0.9;
    for (int period = n; period > 64; period /= 2) {
        sum += weight * Shape(frac(double(i) / period));
        weight *= weight;
    }
    return sum;
}

// The same sums for any n. For n a power of two every phase i / P is exact in binary and equals
// (i mod P) 2^j / n for P = n / 2^j, so each octave reads the shape over the whole table,
// evaluated once per entry.
template <double (*Shape)(double)> void octaveStack(double* table, int n) {
    if (n <= 0 || (n & (n - 1)) != 0) {
        ofIndex<octaveStackAt<Shape>>(table, n);
        return;
    }
    if (n <= 64) {
        std::fill_n(table, n, 0.0);
        return;
    }
    const auto cycle = std::make_unique_for_overwrite<double[]>(std::size_t(n));
    for (int i = 0; i < n; ++i)
        cycle[std::size_t(i)] = Shape(double(i) / n);
    // Octave by octave over the whole table: each entry still adds its terms in octave order,
    // from 0. The first octave is one period over the whole table.
    double weight = 0.9;
    for (int i = 0; i < n; ++i)
        table[i] = 0.0 + weight * cycle[std::size_t(i)];
    weight *= weight;
    // Each further octave's weighted terms once per period, then added period by period.
    const auto terms = std::make_unique_for_overwrite<double[]>(std::size_t(n) / 2);
    for (int period = n / 2, octave = 1; period > 64; period /= 2, ++octave) {
        for (int r = 0; r < period; ++r)
            terms[std::size_t(r)] = weight * cycle[std::size_t(r) << octave];
        for (int start = 0; start < n; start += period) {
            double* entries = table + start;
            for (int r = 0; r < period; ++r)
                entries[r] += terms[std::size_t(r)];
        }
        weight *= weight;
    }
}

// ---- The catalogue ------------------------------------------------------------------------

using enum TWaveFinish;

constexpr TWaveRecipe kCatalogue[kWaveCount] = {
    {256, ofPhase<saw>, 0, Raw},                                 // 0 Saw
    {256, ofPhase<softSaw>, 0, Raw},                             // 1 SoftSaw
    {256, ofPhase<xSaw>, 0, Normalize},                          // 2 XSaw
    {256, ofPhase<triangle>, 0, Normalize},                      // 3 Triangle
    {256, ofPhase<triangle2>, 0, Normalize},                     // 4 Triangle2
    {256, ofPhase<square>, 0, Normalize},                        // 5 Square
    {256, ofPhase<sine>, 0, Normalize},                          // 6 Sine
    {256, ofPhase<piecewise<kSmooth, 1>>, 0, Normalize},         // 7 Smooth
    {256, ofPhase<glass<2>>, 0, Normalize},                      // 8 Glass
    {256, ofPhase<glass<4>>, 0, Normalize},                      // 9 Glass2
    {256, ofPhase<sixths<kGlass3>>, 0, Normalize},               // 10 Glass3
    {256, ofPhase<sixths<kGlass4>>, 0, Normalize},               // 11 Glass4
    {256, ofPhase<sixths<kSquareGlass>>, 0, Normalize},          // 12 SquareGls
    {256, ofPhase<piecewise<kMixed, 8>>, 0, Normalize},          // 13 Mixed
    {256, ofPhase<piecewise<kMixed2, 8>>, 0, Normalize},         // 14 Mixed2
    {256, ofPhase<byFraction<kXMix>>, 0, Normalize},             // 15 X-Mix
    {256, ofPhase<sinExp>, 0, Normalize},                        // 16 SinExp
    {256, ofPhase<sinCos>, 0, Normalize},                        // 17 SinCos
    {256, ofPhase<sinCosTan>, 0, Normalize},                     // 18 SinCosTan
    {256, ofPhase<sinCosTan2>, 0, Normalize},                    // 19 SinCosTan2
    {256, ofPhase<byFraction<kSinCosSqrt>>, 0, Normalize},       // 20 SinCosSqrt
    {256, ofPhase<cosExp>, 0, Normalize},                        // 21 CosExp
    {256, ofPhase<byFraction<kCosSqrtTan>>, 0, Normalize},       // 22 CosSqrtTan
    {256, ofPhase<sqrtExp>, 0, Normalize},                       // 23 SqrtExp
    {256, ofPhase<sqrtTan>, 0, Normalize},                       // 24 SqrtTan
    {256, ofPhase<expShape>, 0, Normalize},                      // 25 Exp
    {256, ofPhase<tanExp>, 0, Normalize},                        // 26 TanExp
    {256, ofPhase<cotanExp>, 0, Normalize},                      // 27 CotanExp
    {16000, noise, 0, Normalize},                                // 28 Noise
    {16000, gaussian, 0, Normalize},                             // 29 Gaussian
    {256, ofPhase<cosine>, 0, Normalize},                        // 30 Cosine
    {16000, steppedNoise, 0, Normalize},                         // 31 PNoise1
    {256, ofPhase<sawSin>, 0, Normalize},                        // 32 SawSin
    {256, ofIndex<impulse<20>>, 0, Normalize},                   // 33 Impulse2
    {256, ofIndex<impulse<10>>, 0, Normalize},                   // 34 Impulse
    {256, ofIndex<halfSin>, 0, Normalize},                       // 35 HalfSin
    {256, ofPhase<sine>, 0, Normalize},                          // 36 Sine2
    {256, ofIndex<halfWave>, 0, Normalize},                      // 37 1/2 Wave
    {256, ofPhase<rampUp>, 32, Normalize},                       // 38 Saw AA
    {256, ofIndex<mix>, 0, Normalize},                           // 39 Mix
    {256, ofIndex<sawStack>, 4, Normalize},                      // 40 Mix2
    {256, ofIndex<mix3>, 0, Normalize},                          // 41 Mix3
    {16000, ofIndex<noiseTableAt<52>>, 0, Normalize},            // 42 PNoise2
    {16000, noiseWalk, 0, Normalize},                            // 43 Noise4
    {16000, skewedNoise, 0, Normalize},                          // 44 Noise5
    {256, ofPhase<paraSine>, 0, Normalize},                      // 45 ParaSine
    {256, ofPhase<sine>, 0, Normalize},                          // 46 Sine3
    {256, ofPhase<cosine>, 0, Normalize},                        // 47 Cosine2
    {256, ofPhase<xCurve>, 0, Normalize},                        // 48 X-Curve
    {256, ofPhase<harmSaw1>, 8, Normalize},                      // 49 HarmSaw1
    {256, ofPhase<harmSaw2>, 64, Normalize},                     // 50 HarmSaw2
    {256, ofPhase<harmSaw3>, 32, Normalize},                     // 51 HarmSaw3
    {256, ofPhase<harmSaw4>, 4, Normalize},                      // 52 HarmSaw4
    {256, ofPhase<mirror<5020000, q10, q1>>, 64, Normalize},     // 53 HarmTri1
    {256, ofPhase<mirror<2160000, q7, q7>>, 8, Normalize},       // 54 HarmTri2
    {256, ofPhase<mirror<6280000, q6, q5>>, 8, Normalize},       // 55 HarmTri3
    {256, ofPhase<mirror<5960000, q10, q8>>, 8, Normalize},      // 56 HarmTri4
    {256, ofPhase<mirror<5020000, q4, q2>>, 8, Normalize},       // 57 HarmTri5
    {256, ofPhase<mirror<5802000, q2, q9>>, 8, Normalize},       // 58 HarmTri6
    {256, ofPhase<mirror<3350000, q11, q11>>, 2, Normalize},     // 59 Curved1
    {256, ofPhase<mirror<7450000, q12, q12>>, 2, Normalize},     // 60 Curved2
    {256, ofPhase<mirror<2050000, q13, q13>>, 128, Normalize},   // 61 Curved3
    {256, ofPhase<mirror<7930500, cube, cube>>, 256, Normalize}, // 62 Curved4
    {256, ofPhase<mirror<8910000, fifth, sixth>>, 2, Normalize}, // 63 Curved5
    {256, ofPhase<mirror<6050000, q4, q4>>, 32, Normalize},      // 64 GlisHarm
    {256, ofPhase<bass1>, 256, Normalize},                       // 65 Bass1
    {256, ofPhase<bass2>, 512, Normalize},                       // 66 Bass2
    {256, ofPhase<bass2>, 1024, Normalize},                      // 67 Bass3
    {256, ofPhase<bass1>, 128, Normalize},                       // 68 Bass4
    {256, ofPhase<bass2>, 768, Normalize},                       // 69 Bass5
    {256, ofPhase<bass2>, 1700, Normalize},                      // 70 Bass6
    {256, ofPhase<bass2>, 2048, Normalize},                      // 71 Bass7
    {256, ofPhase<bass2>, 3000, Normalize},                      // 72 Bass8
    {256, ofPhase<square>, 16, Normalize},                       // 73 SmoothSqr1
    {256, ofPhase<square>, 32, Normalize},                       // 74 SmoothSqr2
    {256, ofPhase<square>, 64, Normalize},                       // 75 SmoothSqr3
    {256, ofPhase<square>, 64, Normalize},                       // 76 SmoothSqr4
    {256, ofPhase<square>, 128, Normalize},                      // 77 SmoothSqr5
    {256, ofPhase<square>, 256, Normalize},                      // 78 SmoothSqr6
    {256, ofPhase<square>, 512, Normalize},                      // 79 SmoothSqr7
    {256, ofPhase<square>, 1024, Normalize},                     // 80 SmoothSqr8
    {256, ofIndex<sawStack>, 32, Normalize},                     // 81 SawOrgan1
    {256, ofIndex<sawStack>, 64, Normalize},                     // 82 SawOrgan2
    {256, ofIndex<sawStack>, 128, Normalize},                    // 83 SawOrgan3
    {256, ofIndex<sawStack>, 256, Normalize},                    // 84 SawOrgan4
    {256, ofIndex<noiseTableAt<0>>, 2, Normalize},               // 85 SmRND1
    {256, ofIndex<noiseTableAt<2048>>, 6, Normalize},            // 86 SmRND2
    {256, ofIndex<noiseTableAt<1024>>, 12, Scale13},             // 87 SmRND3
    {256, ofIndex<noiseTableAt<512>>, 32, Normalize},            // 88 SmRND4
    {256, ofIndex<noiseTableAt<4096>>, 64, Normalize},           // 89 SmRND5
    {256, ofIndex<noiseTableAt<3098>>, 128, Normalize},          // 90 SmRND6
    {256, ofIndex<noiseTableAt<1600>>, 256, Normalize},          // 91 SmRND7
    {256, ofIndex<noiseTableAt<5012>>, 512, Normalize},          // 92 SmRND8
    {32768, detuned<93>, 0, Normalize},                          // 93 DTuneSaw1
    {32768, detuned<94>, 0, Normalize},                          // 94 DTuneSaw2
    {32768, detuned<95>, 0, Normalize},                          // 95 DTuneSaw3
    {49152, detuned<96>, 0, Normalize},                          // 96 DTuneSaw4
    {49152, detuned<97>, 0, Normalize},                          // 97 DTuneSin1
    {49152, detuned<98>, 0, Normalize},                          // 98 DTuneSin2
    {49152, detuned<99>, 0, Normalize},                          // 99 DTuneSin3
    {32768, detuned<100>, 0, Normalize},                         // 100 DTuneTri1
    {49152, detuned<101>, 0, Normalize},                         // 101 DTuneTri2
    {49152, detuned<102>, 0, Normalize},                         // 102 DTuneTri3
    {32768, detuned<103>, 0, Normalize},                         // 103 DTuneSqr1
    {65536, detuned<104>, 0, Normalize},                         // 104 DTuneSqr2
    {66048, detuned<105>, 0, Normalize},                         // 105 DTuneSqr3
    {32768, octaveStack<sineAt>, 0, Normalize},                  // 106 SinHrm+
    {32768, octaveStack<triangleAt>, 0, Normalize},              // 107 TriHrm+
    {32768, octaveStack<squareAt>, 0, Normalize},                // 108 SqrHrm+
    {32768, octaveStack<sawAt>, 0, Normalize},                   // 109 SawHrm+
    {65536, ofPhase<saw>, 0, Raw},                               // 110 SawMulti1
    {65536, ofPhase<saw>, 0, Raw},                               // 111 SawMulti2
    {65536, ofPhase<saw>, 0, Raw},                               // 112 SawMulti3
    {65536, ofPhase<saw>, 0, Raw},                               // 113 SawMulti4
    {65536, ofPhase<saw>, 0, Raw},                               // 114 SawMulti5
    {65536, ofPhase<saw>, 0, Raw},                               // 115 SawMulti6
    {65536, ofPhase<saw>, 0, Raw},                               // 116 SawMulti7
    {65536, ofPhase<saw>, 0, Raw},                               // 117 SawMulti8
    {65536, ofPhase<sine>, 0, Normalize},                        // 118 SinMulti1
    {65536, ofPhase<sine>, 0, Normalize},                        // 119 SinMulti2
};

} // namespace

const TWaveRecipe& WaveRecipe(int Id) {
    return kCatalogue[Id];
}

} // namespace brindle
