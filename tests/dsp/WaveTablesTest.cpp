/*
 * Tests for the wave table code, from the small helpers up to the stored form. SmoothWave and
 * NormalizePeak are checked on hand-sized arrays. WaveTable is the registry that hands out one
 * shared pointer and size per id. Its tables are checked against catalogued sizes and peaks,
 * against formulas rendered here, and bit for bit against GenerateWave and fixed digests.
 * WaveTablesBlob serialises every table, WaveTableIn reads one back as bytes, and WaveTableOwner
 * maps an id to the id whose table it shares.
 */
#include "dsp/WaveTables.h"
#include "dsp/DSPControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace brindle {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies the registry's table into a vector of exactly the reported size, so tests can index and
// iterate freely; the spare zero entries past the size are left out.
std::vector<double> tableOf(int id) {
    int size = 0;
    const double* table = WaveTable(id, size);
    return std::vector<double>(table, table + size);
}

// Starting from zero makes an empty vector give 0. std::max(peak, NaN) returns peak, because the
// comparison with NaN is false, so NaN entries never become the peak.
double peakOf(const std::vector<double>& t) {
    double peak = 0.0;
    for (double v : t)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// One pass over a unit impulse spreads it to 0.8101, 0.09, 0.009 and 0.0909. The last entry gets a
// share, so the smoothing wraps from the first entry round to the end. The unequal shares at
// entries 1 and 3 show the pass is not symmetric. The total stays 1.
TEST(SmoothWave, OnePassOverAnImpulseKeepsTheSum) {
    double t[4] = {1, 0, 0, 0};
    SmoothWave(t, 4, 1);
    EXPECT_NEAR(t[0], 0.8101, 1e-12);
    EXPECT_NEAR(t[1], 0.09, 1e-12);
    EXPECT_NEAR(t[2], 0.009, 1e-12);
    EXPECT_NEAR(t[3], 0.0909, 1e-12);
    EXPECT_NEAR(t[0] + t[1] + t[2] + t[3], 1.0, 1e-12);
}

// 32 entries summing to 32 have a mean of 1. After 4000 passes every entry lies within 1e-6 of it,
// so repeated smoothing flattens the table and keeps the sum.
TEST(SmoothWave, ManyPassesTendToTheMean) {
    std::vector<double> t(32, 0.0);
    t[5] = 32.0;
    SmoothWave(t.data(), 32, 4000);
    for (double v : t)
        EXPECT_NEAR(v, 1.0, 1e-6);
}

// The largest magnitude here is 2, from -2, so every entry is halved and keeps its sign. An
// all-zero table must stay zero rather than be divided by a zero peak.
TEST(NormalizePeak, ScalesByTheLargestMagnitude) {
    double t[3] = {0.5, -2, 1};
    NormalizePeak(t, 3);
    EXPECT_DOUBLE_EQ(t[0], 0.25);
    EXPECT_DOUBLE_EQ(t[1], -1.0);
    EXPECT_DOUBLE_EQ(t[2], 0.5);

    double zeros[3] = {0, 0, 0};
    NormalizePeak(zeros, 3);
    EXPECT_EQ(zeros[0], 0.0);
    EXPECT_EQ(zeros[2], 0.0);
}

// The peak wherever it lies (in every lane of the wide search and in the tail after it), with
// NaN entries passed over and the sign ignored.
TEST(NormalizePeak, FindsThePeakAtEveryPlaceAndSkipsNaN) {
    // Lengths around multiples of four place the peak in every lane of a four-wide search and in
    // the leftover tail. The 0.25 background becomes 0.0625 once divided by the peak of 4.
    for (int n : {1, 3, 4, 5, 8, 11}) {
        for (int at = 0; at < n; ++at) {
            std::vector<double> t(std::size_t(n), 0.25);
            t[std::size_t(at)] = at % 2 ? -4.0 : 4.0;
            // When the peak sits at entry 0 it cannot also be the NaN, so the NaN goes there only
            // for the other positions.
            if (at != 0)
                t[0] = std::nan("");
            NormalizePeak(t.data(), n);
            for (int i = 0; i < n; ++i) {
                const double v = t[std::size_t(i)];
                if (i == at)
                    EXPECT_EQ(v, at % 2 ? -1.0 : 1.0) << n << " " << at;
                else if (i == 0)
                    EXPECT_TRUE(std::isnan(v)) << n << " " << at;
                else
                    EXPECT_EQ(v, 0.0625) << n << " " << at << " " << i;
            }
        }
    }
}

// Ids past either end, 130 and -1, give the same pointer and size as id 6. WaveSize(120), one past
// the last catalogued id 119, is also 256. In a 256-entry sine, entry 64 is a quarter cycle, at
// +1, and entry 192 is three quarters, at -1.
TEST(WaveTable, OutOfRangeIdsServeTheSine) {
    int sineSize = 0, highSize = 0, lowSize = 0;
    const double* sine = WaveTable(6, sineSize);
    EXPECT_EQ(WaveTable(130, highSize), sine);
    EXPECT_EQ(WaveTable(-1, lowSize), sine);
    EXPECT_EQ(highSize, 256);
    EXPECT_EQ(lowSize, 256);
    EXPECT_EQ(WaveSize(120), 256);
    EXPECT_NEAR(sine[64], 1.0, 1e-12);
    EXPECT_NEAR(sine[192], -1.0, 1e-12);
}

// Two calls for one id return the same address, so the table is made once and then served from the
// registry.
TEST(WaveTable, IsGeneratedOnceAndShared) {
    int a = 0, b = 0;
    EXPECT_EQ(WaveTable(40, a), WaveTable(40, b));
}

// The entries follow 2i/256 up to i = 128, reaching 1, then 2i/256 - 2. So entry 129 is -1 + 2/256
// and entry 255 is -2/256. No normalisation is applied.
TEST(WaveTable, SawStartsAtZeroAndIsRaw) {
    const auto saw = tableOf(0);
    EXPECT_DOUBLE_EQ(saw[0], 0.0);
    EXPECT_DOUBLE_EQ(saw[64], 0.5);
    EXPECT_DOUBLE_EQ(saw[128], 1.0);
    EXPECT_NEAR(saw[129], -1.0 + 2.0 / 256, 1e-12);
    EXPECT_NEAR(saw[255], -2.0 / 256, 1e-12);
}

TEST(WaveTable, ImpulsePeaksAtEntryZero) {
    const auto impulse = tableOf(34);
    EXPECT_DOUBLE_EQ(impulse[0], 1.0);
    for (std::size_t i = 1; i < impulse.size(); ++i)
        EXPECT_LT(std::fabs(impulse[i]), 1.0) << i;
}

// The value is 2 * (i / 256 / 2pi) - 1. It covers only about a sixth of the -1 .. 1 range and
// still rises at every step.
TEST(WaveTable, SawSinIsASlowRamp) {
    const auto t = tableOf(32);
    EXPECT_DOUBLE_EQ(t[0], -1.0);
    EXPECT_NEAR(t[255], 2.0 * (255.0 / 256 / (2 * kPi)) - 1.0, 1e-12); // about -0.68
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_GT(t[i], t[i - 1]);
}

// Reads 100 entries past the reported size of the 65536-entry table 104; the registry must leave
// them all zero.
TEST(WaveTable, SpareEntriesAreZero) {
    int size = 0;
    const double* t = WaveTable(104, size);
    for (int i = size; i < size + 100; ++i)
        ASSERT_EQ(t[i], 0.0) << i;
}

// Sizes as catalogued: 256 unless listed.
int catalogueSize(int id) {
    // The sets are tested in turn, and anything unlisted is 256. The largest table, 105 at 66048
    // entries, is why the buffers further down hold 66048 doubles.
    static const std::set<int> s16000 = {28, 29, 31, 42, 43, 44};
    static const std::set<int> s32768 = {93, 94, 95, 100, 103, 106, 107, 108, 109};
    static const std::set<int> s49152 = {96, 97, 98, 99, 101, 102};
    if (s16000.count(id))
        return 16000;
    if (s32768.count(id))
        return 32768;
    if (s49152.count(id))
        return 49152;
    if (id == 104 || (id >= 110 && id <= 119))
        return 65536;
    if (id == 105)
        return 66048;
    return 256;
}

TEST(WaveTable, EveryTableIsFiniteSizedAndNormalisedAsCatalogued) {
    // Tables deliberately left unnormalised only need a non-zero peak; every other table must peak
    // at 1 to within 1e-12.
    const std::set<int> raw = {0, 1, 87, 110, 111, 112, 113, 114, 115, 116, 117};
    // SCOPED_TRACE tags each failure with its id, and the ASSERTs stop the test at the first table
    // with the wrong size or a non-finite entry.
    for (int id = 0; id < kWaveCount; ++id) {
        SCOPED_TRACE(id);
        int size = 0;
        const double* t = WaveTable(id, size);
        ASSERT_EQ(size, catalogueSize(id));
        double peak = 0.0;
        for (int i = 0; i < size; ++i) {
            ASSERT_TRUE(std::isfinite(t[i])) << "entry " << i;
            peak = std::max(peak, std::fabs(t[i]));
        }
        if (!raw.count(id))
            EXPECT_NEAR(peak, 1.0, 1e-12);
        else
            EXPECT_GT(peak, 0.0);
    }
}

// Table 87 is 256 noise entries from offset 1024, given 12 smoothing passes and then multiplied by
// 1.3 instead of being normalised. That is why it sits in the raw set above.
TEST(WaveTable, SmRnd3IsScaledNotNormalised) {
    std::vector<double> expected(256);
    for (int i = 0; i < 256; ++i)
        expected[std::size_t(i)] = NoiseTable[i + 1024];
    SmoothWave(expected.data(), 256, 12);
    const auto t = tableOf(87);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(t[std::size_t(i)], 1.3 * expected[std::size_t(i)], 1e-12);
}

// Table 42 is the 16000 noise entries from offset 52 divided by their own peak. Multiplying every
// 97th entry back by that peak must restore the noise value.
TEST(WaveTable, NoiseDerivedWavesFollowTheNoiseTable) {
    const auto t = tableOf(42);
    const double scale = peakOf(std::vector<double>(NoiseTable + 52, NoiseTable + 52 + 16000));
    for (int i = 0; i < 16000; i += 97)
        EXPECT_NEAR(t[std::size_t(i)] * scale, NoiseTable[i + 52], 1e-12);
}

TEST(WaveTable, RandomWavesHaveTheirCataloguedShape) {
    const auto noise = tableOf(28);
    double mean = 0.0;
    for (double v : noise)
        mean += v;
    // A noise table of 16000 entries must average to within 0.05 of zero.
    EXPECT_NEAR(mean / double(noise.size()), 0.0, 0.05);

    const auto stepped = tableOf(31); // first four entries share a level, then runs of eight
    EXPECT_EQ(stepped[0], stepped[3]);
    EXPECT_NE(stepped[3], stepped[4]);
    EXPECT_EQ(stepped[4], stepped[11]);
    EXPECT_NE(stepped[11], stepped[12]);

    for (double v : tableOf(44)) // u(2 - u) lies in 0 .. 1
        ASSERT_GE(v, 0.0);
}

// Independent renderings of catalogue rows, written from the formulas; compared after the same
// smoothing and normalisation.
struct Reference {
    // Catalogue id whose registry table is compared.
    int id;
    // Passes of SmoothWave applied to the rendering before it is normalised.
    int passes;
    // Raw value of entry i in a table of n entries, before smoothing and normalisation.
    std::function<double(int i, int n)> entry;
};

// Folds a phase in (1, 2) back by one; exactly 1 stays 1. Callers keep their phases below 2.
double wrap1(double y) {
    return y > 1 ? y - 1 : y;
}

// The phase is (k mod m) / d shifted half a cycle, so the shape repeats every m entries. With m
// equal to d each repeat is one whole cycle; with m and d apart the cycle is stretched or cut
// short, which detunes the component. 's' gives a saw, 'q' a square and any other letter a sine.
double detunedComponent(char shape, long k, int m, int d) {
    const double y = wrap1(double(k % m) / d + 0.5);
    switch (shape) {
    case 's':
        return 2 * y - 1;
    case 'q':
        return y > 0.5 ? 1 : -1;
    default:
        return std::sin(2 * kPi * y);
    }
}

const Reference kReferences[] = {
    {3, 0,
     [](int i, int n) {
         // Triangle starting at 0 and rising: the quarter-cycle offset gives y = 0.25 at entry 0,
         // and 4 * 0.25 - 1 = 0. It peaks at 1 where y = 0.5.
         const double y = wrap1(double(i) / n + 0.25);
         return y >= 0.5 ? 3 - 4 * y : 4 * y - 1;
     }},
    {7, 0,
     [](int i, int n) {
         // Trapezoid: a rise over the first eighth, a flat top at 1, a fall through the centre, a
         // flat bottom at -1 and a rise back towards 0.
         const double x = double(i) / n;
         if (x < 0.125)
             return 8 * x;
         if (x < 0.375)
             return 1.0;
         if (x < 0.625)
             return 4 - 8 * x;
         if (x < 0.875)
             return -1.0;
         return 8 * x - 8;
     }},
    {11, 0,
     [](int i, int n) {
         // Six equal segments, each built from a half cosine cycle of k. The segments are joined
         // so that entry 0 starts at 0.
         const double c = 6.0 * i / n, k = std::cos(kPi * c);
         if (c < 1)
             return (1 - k) / 4;
         if (c < 2)
             return (k + 3) / 4;
         if (c < 3)
             return (k + 1) / 2;
         if (c < 4)
             return (-k - 1) / 2;
         if (c < 5)
             return (-k - 3) / 4;
         return (k - 1) / 4;
     }},
    {13, 0,
     [](int i, int n) {
         // Piecewise-linear segments of different slopes over eighths of the table; normalisation
         // afterwards divides by the largest of them.
         const double c = 8.0 * i / n;
         if (c < 1)
             return 0.1 * c;
         if (c < 2)
             return 0.1 * (2 - c);
         if (c < 3)
             return 0.05 * (c - 2);
         if (c < 5)
             return 0.05 * (4 - c);
         if (c < 6)
             return 0.3 * c;
         if (c < 7)
             return 0.1 * (6 - c);
         return 0.1 * (c - 8);
     }},
    {33, 0,
     [](int i, int n) {
         // Sum of the first 20 cosine harmonics, which peaks at 20 at entry 0 before
         // normalisation.
         double sum = 0;
         for (int j = 1; j <= 20; ++j)
             sum += std::cos(2 * kPi * i * j / n);
         return sum;
     }},
    {37, 0,
     [](int i, int n) {
         // The first half holds two positive half-sine arches of n/4 entries each; the second half
         // is silent.
         if (i < n / 2)
             return std::sin(4 * kPi * double(i % (n / 4)) / n);
         return 0.0;
     }},
    {62, 256,
     [](int i, int n) {
         // Phase over two units, offset by 0.79305: a cubic rise for a below 1, then a mirrored
         // cubic fall. It gets 256 smoothing passes before the comparison.
         double a = 2.0 * i / n + 0.79305;
         if (a > 2)
             a -= 2;
         return a >= 1 ? 2 * (1 - std::pow(a - 1, 3)) - 1 : 2 * std::pow(a, 3) - 1;
     }},
    {80, 1024, [](int i, int n) { return i >= n / 2 ? -1.0 : 1.0; }},
    {93, 0,
     [](int i, int) {
         // Three saws with periods of 256, 252 and 260 entries, summed.
         return detunedComponent('s', i, 256, 256) + detunedComponent('s', i, 252, 252) +
                detunedComponent('s', i, 260, 260);
     }},
    {104, 0,
     [](int i, int n) {
         // Squares read from entry 1024 on. The four detuned ones are faded in over the first 4
         // entries and out over the last 4 by e.
         const long k = i + 1024;
         const double e = i <= 4 ? i / 4.0 : (i < n - 4 ? 1.0 : (n - i) / 4.0);
         return detunedComponent('q', k, 256, 256) + e * (0.9 * detunedComponent('q', k, 254, 252) +
                                                          0.7 * detunedComponent('q', k, 252, 248) +
                                                          0.9 * detunedComponent('q', k, 258, 260) +
                                                          0.7 * detunedComponent('q', k, 260, 264));
     }},
    {97, 0,
     [](int i, int n) {
         const long k = i + 1024;
         // Same construction with sines, faded over 512 entries at each end.
         const double e = i <= 512 ? i / 512.0 : (i < n - 512 ? 1.0 : (n - i) / 512.0);
         return detunedComponent('n', k, 256, 256) +
                e * (detunedComponent('n', k, 252, 252) + detunedComponent('n', k, 260, 260));
     }},
    {106, 0,
     [](int i, int n) {
         // Each weight is the square of the one before, so weight j is 0.9^(2^j). The period
         // halves with each term, going from n down to n/256 over the nine terms.
         const double weights[9] = {0.9,        0.81,       0.6561,     0.43046721, 0.18530202,
                                    0.03433684, 0.00117902, 1.39008e-6, 1.93233e-12};
         double sum = 0;
         int period = n;
         for (double w : weights) {
             sum += w * std::sin(2 * kPi * i / period);
             period /= 2;
         }
         return sum;
     }},
};

// Each rendering goes through the same smoothing and normalisation as its table, then must match
// to within 1e-6. This is looser than the bit-for-bit tests below.
TEST(WaveTable, RowsMatchIndependentRenderings) {
    for (const Reference& ref : kReferences) {
        SCOPED_TRACE(ref.id);
        const auto t = tableOf(ref.id);
        const int n = int(t.size());
        std::vector<double> expected(t.size());
        for (int i = 0; i < n; ++i)
            expected[std::size_t(i)] = ref.entry(i, n);
        SmoothWave(expected.data(), n, ref.passes);
        NormalizePeak(expected.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(t[std::size_t(i)], expected[std::size_t(i)], 1e-6) << "entry " << i;
    }
}

// FNV-1a digests of the bits of every table, ids 0 .. 119, as generated when the generators
// evaluated every entry on its own. Fills that reuse repeated values and the tighter smoothing
// loop must give the same tables to the last bit.
constexpr std::uint64_t kTableDigests[kWaveCount] = {
    0x562cbc1df8560f83, 0xeac1b072125d114c, 0xfc74a2d54d651b93, // 0
    0xf92f3c1df8560f83, 0xf92f3c1df8560f83, 0x49853c1df8560f83, // 3
    0x7247f0f8202ec134, 0x43633c1df8560f83, 0xd194d528aedfe508, // 6
    0x915ee76c9031e170, 0xfd1f80c595e6b7b1, 0xa40212036f2a6e2b, // 9
    0xbb1e736745af4d95, 0xddd386d130fa3b75, 0xf8853c1df8560f83, // 12
    0xbc6cb079563a3c32, 0xf4261797d83cebd5, 0xe613c104c54e4a2c, // 15
    0x3f08de78fdfae3c3, 0x74c6060e36250354, 0x827671b701056e91, // 18
    0x67413d9331929644, 0xb9d17b05842e9714, 0x11f835a678bfd4d1, // 21
    0xa5ecf7a4ab05acbd, 0x155dfcda5b3a0102, 0x5e7c268f68f9a18d, // 24
    0xbb6b5d87cdecb19b, 0x0724d6cc73e6ede7, 0xec8237d29f61e6bb, // 27
    0x45571acbc47d0f33, 0x3d50a4226be385f3, 0x1621d8454a0314bb, // 30
    0xfa6f8f512899d6c1, 0x95b72605f3c28f88, 0x7e26be2fe8e9f356, // 33
    0x7247f0f8202ec134, 0xc2660dd99180e9b7, 0x16d1a6cc5c1e9cd2, // 36
    0xeccecc90e02ab025, 0x1cddfcbb36e53916, 0xb483195e59ba9ec2, // 39
    0x3cb4b62fdf997d61, 0x919c835aa76c7e0d, 0x1d862e7e6cefd7c1, // 42
    0x6464601df8560f83, 0x7247f0f8202ec134, 0x45571acbc47d0f33, // 45
    0x030bd9c5e310447e, 0xd42fe3c6331897f2, 0x2446e6beac4f46fb, // 48
    0xcd6cca204e3f81ee, 0x9be59b57c8a154f9, 0x2b0eae7f9987f416, // 51
    0x3be12c1afdfa8ad5, 0x819a36c4aa9f80af, 0xa43c77cb43453c46, // 54
    0x0e5d3db48ddd7a42, 0xea6e09d36eeec4e9, 0x1097ea6399a2e5d4, // 57
    0x018afe62c1366751, 0xbafc3aa7a6a876c5, 0x7632b9134c31dc70, // 60
    0xaca4380b89bb0bd2, 0xf146f55fc78b79fd, 0x00e85cf394f2d946, // 63
    0xf035052f8610cb00, 0xea3c1501c5802718, 0x41aac5391391d1ac, // 66
    0x05867d292704d9b5, 0x685049af431135b6, 0x835e0d683703410b, // 69
    0xfa4840bbd976c94b, 0xd2c4ccc69aff5e82, 0x0e325e18be4b40cb, // 72
    0x760251029b1dce7e, 0x760251029b1dce7e, 0x58a6ffc893425b13, // 75
    0xd26690345def42ee, 0x69f70f7b6896cdb4, 0x274573c9282b2d7e, // 78
    0x412b9613820d2571, 0x6a0fab144c995f29, 0x516a1618b83d18ff, // 81
    0xc13bef3925c04451, 0x732b594a60e33f1e, 0x0bdb76a0d9673fa0, // 84
    0xd7fb00f896f98d00, 0x6ad9a944cbce927b, 0x31ab87014deafc1c, // 87
    0x03c105d11e5457d9, 0x77d4e78690737d1b, 0xb86b1b4f11a0b304, // 90
    0xe9314e38856c2a74, 0x9ddf7d1070cc2efa, 0x0e4960d361b6bb1b, // 93
    0x147e3ba110d5c547, 0x93112b0ab06770d1, 0xee034779d6228979, // 96
    0xb599f7ffe5a4bcf3, 0xeb61675f6610238f, 0xd6f35a09596154e0, // 99
    0xf77992df36ff4f7c, 0xec59ab6ffa1075cf, 0x7763598634486f4b, // 102
    0x94959024d31a58a6, 0x9ccf6c0b23f4b0b0, 0x87c04a62f744936b, // 105
    0xf018c21066191610, 0x6015cbe9010e3f51, 0x2b7c9b4514a90383, // 108
    0x2b7c9b4514a90383, 0x2b7c9b4514a90383, 0x2b7c9b4514a90383, // 111
    0x2b7c9b4514a90383, 0x2b7c9b4514a90383, 0x2b7c9b4514a90383, // 114
    0x2b7c9b4514a90383, 0x01038e47e6698a63, 0x01038e47e6698a63, // 117
};

// FNV-1a with the standard 64-bit offset basis and prime, but folding in each double's whole
// 64-bit pattern at once rather than byte by byte. memcpy reads the bits without breaking aliasing
// rules. Any changed bit, including 0.0 against -0.0, changes the digest.
std::uint64_t digestOf(const double* table, int n) {
    std::uint64_t hash = 1469598103934665603u;
    for (int i = 0; i < n; ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &table[i], sizeof bits);
        hash = (hash ^ bits) * 1099511628211u;
    }
    return hash;
}

TEST(GenerateWave, EveryTableKeepsItsValuesBitForBit) {
    // Sized for the largest table. Only the WaveSize(id) entries just written are hashed, so
    // values left from an earlier, larger id do not matter.
    std::vector<double> table(66048);
    for (int id = 0; id < kWaveCount; ++id) {
        GenerateWave(id, table.data());
        EXPECT_EQ(digestOf(table.data(), WaveSize(id)), kTableDigests[id]) << "wave " << id;
    }
}

// The registry makes the smoothed tables together, two at a time; each must be the table its
// own generation gives, to the last bit, whichever wave is asked for first.
TEST(WaveTable, RegistryTablesAreTheGeneratedOnes) {
    std::vector<double> expected(66048);
    // Runs from the highest id down, so the second wave of a pair is asked for before its partner.
    // memcmp compares bit patterns, not numeric equality.
    for (int id = kWaveCount - 1; id >= 0; --id) {
        int size = 0;
        const double* table = WaveTable(id, size);
        GenerateWave(id, expected.data());
        ASSERT_EQ(size, WaveSize(id));
        EXPECT_EQ(std::memcmp(table, expected.data(), std::size_t(size) * sizeof(double)), 0)
            << "wave " << id;
    }
}

TEST(WaveTable, WavesOfOneRecipeShareTheirTableAndOthersDoNot) {
    // Pairs that must get one shared pointer and size; 73 and 74, and 110 and 118, must each get
    // tables of their own.
    const std::pair<int, int> same[] = {{6, 36},  {6, 46},    {30, 47},
                                        {75, 76}, {110, 117}, {118, 119}};
    for (const auto& [a, b] : same) {
        int sizeA = 0, sizeB = 0;
        EXPECT_EQ(WaveTable(a, sizeA), WaveTable(b, sizeB)) << a << " " << b;
        EXPECT_EQ(sizeA, sizeB);
    }
    int size = 0;
    EXPECT_NE(WaveTable(73, size), WaveTable(74, size));
    EXPECT_NE(WaveTable(110, size), WaveTable(118, size));
}

// Every table is in the blob once, under the first id of its recipe, bit for bit its generated
// table and followed by the zero entries every table has; ids sharing an earlier id's recipe
// have no table of their own.
TEST(WaveTablesBlob, HoldsEveryTableBitForBitUnderItsOwner) {
    // For each owner the span holds the table plus its 100 spare zero entries, as bytes. It must
    // begin a multiple of 8 bytes from the blob's start.
    const std::vector<std::uint8_t> blob = WaveTablesBlob();
    std::vector<double> expected;
    int owners = 0;
    for (int id = 0; id < kWaveCount; ++id) {
        const std::span<const std::uint8_t> entries = WaveTableIn(blob, id);
        if (WaveTableOwner(id) != id) {
            EXPECT_TRUE(entries.empty()) << "wave " << id;
            continue;
        }
        ++owners;
        expected.assign(std::size_t(WaveSize(id)) + 100, 0.0);
        GenerateWave(id, expected.data());
        ASSERT_EQ(entries.size(), expected.size() * sizeof(double)) << "wave " << id;
        EXPECT_EQ(std::memcmp(entries.data(), expected.data(), entries.size()), 0) << "wave " << id;
        EXPECT_EQ(std::size_t(entries.data() - blob.data()) % 8, 0u) << "wave " << id;
    }
    // Sine2 and Sine3 share the sine's recipe, Cosine2 the cosine's, SmoothSqr4 SmoothSqr3's,
    // SawMulti2 .. 8 SawMulti1's and SinMulti2 SinMulti1's.
    EXPECT_EQ(owners, kWaveCount - 12);
    // An out-of-range id is owned by 6, matching the registry serving the sine for it.
    EXPECT_EQ(WaveTableOwner(36), 6);
    EXPECT_EQ(WaveTableOwner(117), 110);
    EXPECT_EQ(WaveTableOwner(130), 6);
}

// The file the build made for the plug-ins to carry is the blob the formulas give today: a
// stale or damaged file would change the sound of every wave.
TEST(WaveTablesBlob, BuildCarriesTheCurrentBlob) {
    // The path comes from the build as a macro. The file is read whole as bytes and must equal a
    // freshly built blob.
    std::ifstream file(BRINDLE_WAVE_TABLES_PATH, std::ios::binary);
    ASSERT_TRUE(file) << BRINDLE_WAVE_TABLES_PATH;
    const std::vector<std::uint8_t> carried((std::istreambuf_iterator<char>(file)),
                                            std::istreambuf_iterator<char>());
    EXPECT_EQ(carried, WaveTablesBlob());
}

// Damaged or foreign data never yields a table: the registry then makes it from its formula.
TEST(WaveTablesBlob, DamagedBlobsYieldNothing) {
    const std::vector<std::uint8_t> blob = WaveTablesBlob();
    const int last = 119; // SinMulti2's table is SinMulti1's; the last table of its own is 118
    ASSERT_FALSE(WaveTableIn(blob, 118).empty());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int id;
    };
    // Each copy changes one byte; the offsets come from the comments beside them.
    std::vector<std::uint8_t> wrongMagic = blob, wrongSpare = blob, wrongSize = blob;
    wrongMagic[0] = 'X';
    wrongSpare[4] ^= 1; // the zero entries beyond each table
    wrongSize[12] ^= 1; // the first record's entry count
    const int first = 0;
    // Dropping the final byte damages table 118, the last table of its own, so that case asks for
    // 118. Cutting at 14 bytes leaves the first record header incomplete.
    const Case cases[] = {
        {"empty", {}, first},
        {"magic only", std::vector<std::uint8_t>(blob.begin(), blob.begin() + 4), first},
        {"cut in a record header", std::vector<std::uint8_t>(blob.begin(), blob.begin() + 14),
         first},
        {"cut in the entries", std::vector<std::uint8_t>(blob.begin(), blob.end() - 1), 118},
        {"wrong magic", wrongMagic, first},
        {"other zero entries beyond", wrongSpare, first},
        {"entry count not the recipe's", wrongSize, first},
        {"id out of range", blob, kWaveCount},
        {"negative id", blob, -1},
        {"id of a shared recipe", blob, last},
    };
    // Every case must give an empty span, never a partial or misread table.
    for (const Case& c : cases)
        EXPECT_TRUE(WaveTableIn(c.bytes, c.id).empty()) << c.what;
}

} // namespace
} // namespace brindle
