/*
 * Tests the oscillator slot TDSPOscillator and the member oscillators it selects by wave index:
 * note and frequency conversion, rounding and clamping of the wave index, the member class behind
 * each index, phase increments on the control-rate record, amplitude, restart, block output, and
 * wave changes made inside an audio-thread block. The Lfo helper attaches a slot to
 * ControlRateInfo and collects Out after each Process, and risingCrossings turns such a run into a
 * cycle count. Most tests either compare against a closed-form expectation or drive two slots
 * differently and require identical output.
 */
#include "dsp/Oscillator.h"
#include "dsp/AudioThread.h"
#include "dsp/TableOscillators.h"
#include "dsp/WaveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace brindle {
namespace {

constexpr double kPi = 3.14159265358979323846;

// An LFO as the engine and the effects hold one: on the control-rate record.
struct Lfo {
    // The slot under test; tests reach its member through osc.Member() to check increments, phases
    // and stored amplitudes.
    TDSPOscillator osc;
    Lfo(double wave, double frequency, double amplitude = 1.0) {
        // The control-rate record is attached before the frequency is set, so the increments
        // checked below come out per control step, 10000 steps per second (50 Hz gives 50 / 10000
        // cycles per step).
        osc.SetRateInfo(&ControlRateInfo);
        osc.SetWave(wave);
        osc.SetFrequency(frequency);
        osc.SetAmplitude(amplitude);
    }
    // Steps the oscillator once per entry and records Out after each step, so the first value
    // already follows one step from the start phase.
    std::vector<double> run(int steps) {
        std::vector<double> out(std::size_t(steps), 0.0);
        for (double& v : out) {
            osc.Process();
            v = osc.Out;
        }
        return out;
    }
};

// Counts transitions from a negative value to a non-negative one, one per cycle of a zero-mean
// periodic wave; runs of 1001 steps let the last cycle's crossing fall inside the run.
int risingCrossings(const std::vector<double>& x) {
    int count = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
            ++count;
    return count;
}

TEST(OscillatorNotes, NoteAndFrequencyConvertBothWays) {
    EXPECT_NEAR(FrequencyOfNote(69), 440.0, 440.0 * 1e-6);
    // Note -3 lies 72 semitones, six octaves, below note 69, so 440 / 64 = 6.875 Hz.
    EXPECT_NEAR(FrequencyOfNote(-3), 6.875, 1e-12);
    EXPECT_NEAR(NoteOf(440.0), 69.0, 1e-4);
    EXPECT_NEAR(NoteOf(6.875), -3.0, 1e-4);

    TSineOsc1 osc;
    osc.SetNote(69);
    EXPECT_NEAR(osc.Frequency, 440.0, 440.0 * 1e-6);
    // Going through 220 Hz first shows that Note follows a later frequency change, not just the
    // first one.
    osc.SetFrequency(220.0);
    osc.SetFrequency(440.0);
    EXPECT_NEAR(osc.Note, 69.0, 1e-4);
}

TEST(OscillatorNotes, PhaseIncrementIsCappedBelowACycle) {
    // On the control-rate record 20000 Hz would be 2 cycles per step; the increment is held at
    // 0.999 instead.
    Lfo lfo(0, 20000.0);
    EXPECT_DOUBLE_EQ(lfo.osc.Member().Increment, 0.999);
    // A NaN frequency is stored as 1e-9, so the phase still advances by a finite amount.
    lfo.osc.SetFrequency(std::nan(""));
    EXPECT_DOUBLE_EQ(lfo.osc.Member().Frequency, 1e-9);
}

TEST(TDSPOscillator, WaveIndexIsRoundedHalfToEvenAndClamped) {
    struct Case {
        double value;
        int wave;
    };
    // Halves go to the even neighbour (2.5 to 2, 3.5 to 4), and results are held to 0..127; a NaN
    // wave gives 0.
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {-3, 0}, {200, 127}, {6.4999, 6}, {119.6, 120}};
    TDSPOscillator osc;
    for (const Case& c : cases) {
        osc.SetWave(c.value);
        EXPECT_EQ(osc.WaveIndex, c.wave) << c.value;
    }
    osc.SetWave(std::nan(""));
    EXPECT_EQ(osc.WaveIndex, 0);
}

TEST(TDSPOscillator, MembersFollowTheWaveIndex) {
    using Check = std::function<bool(const TDSPBaseOscillator&)>;
    // Builds a check from a type given as a null pointer of that type; dynamic_cast also accepts
    // classes derived from it.
    auto is = [](auto* tag) -> Check {
        using T = std::remove_pointer_t<decltype(tag)>;
        return [](const TDSPBaseOscillator& m) { return dynamic_cast<const T*>(&m) != nullptr; };
    };
    // A table member that is not a detune member, so the table check cannot be met by a detune
    // member.
    auto plainTable = [](const TDSPBaseOscillator& m) {
        return dynamic_cast<const TDSPTableOscillator*>(&m) &&
               !dynamic_cast<const TDSPDetuneOsc*>(&m);
    };
    // Excludes the lite class so that indices meant for the full detune member are told apart from
    // 115..117.
    auto fullDetune = [](const TDSPBaseOscillator& m) {
        return dynamic_cast<const TDSPDetuneOsc*>(&m) &&
               !dynamic_cast<const TDSPDetuneOscLite*>(&m);
    };
    // Indices are sampled at the edges of each range: 1, 48, 109 and 127 plain tables, 110..114
    // and 118..119 full detune, 115..117 lite.
    const std::vector<std::pair<int, Check>> cases = {
        {0, is((TSawOsc1*)nullptr)},
        {3, is((TTriangleOsc1*)nullptr)},
        {5, is((TSquareOsc1*)nullptr)},
        {6, is((TSineOsc1*)nullptr)},
        {28, is((TNoiseOsc1*)nullptr)},
        {29, is((TGaussianNoiseOsc1*)nullptr)},
        {30, is((TCosineOsc1*)nullptr)},
        {31, is((TNoiseOsc2*)nullptr)},
        {38, is((TBlitSawOsc1*)nullptr)},
        {43, is((TNoiseOsc4*)nullptr)},
        {44, is((TNoiseOsc5*)nullptr)},
        {46, is((TSineOsc3*)nullptr)},
        {47, is((TCosineOsc2*)nullptr)},
        {1, plainTable},
        {48, plainTable},
        {109, plainTable},
        {110, fullDetune},
        {114, fullDetune},
        {115, is((TDSPDetuneOscLite*)nullptr)},
        {117, is((TDSPDetuneOscLite*)nullptr)},
        {118, fullDetune},
        {119, fullDetune},
        {127, plainTable},
    };
    TDSPOscillator osc;
    for (const auto& [wave, check] : cases) {
        osc.SetWave(wave);
        EXPECT_TRUE(check(osc.Member())) << "wave " << wave;
        EXPECT_TRUE(osc.Ready);
    }
}

TEST(TDSPOscillator, HighIndicesPlayTheSineTable) {
    TDSPOscillator osc;
    // 200 is clamped to 127, which plays table 6 of WaveTable with 256 entries.
    osc.SetWave(200);
    const auto& table = dynamic_cast<const TDSPTableOscillator&>(osc.Member());
    int size = 0;
    EXPECT_EQ(table.Table, WaveTable(6, size));
    EXPECT_EQ(table.TableSize, 256);
}

TEST(TDSPOscillator, StartsAsAnEightHertzSaw) {
    TDSPOscillator osc;
    EXPECT_EQ(osc.WaveIndex, 0);
    EXPECT_DOUBLE_EQ(osc.Amplitude(), 1.0);
    // FrequencyOfNote(0.05) is about 8.2 Hz, note 0 (about 8.18 Hz) raised by a twentieth of a
    // semitone.
    EXPECT_NEAR(osc.Member().Frequency, FrequencyOfNote(0.05), 1e-12);
    osc.Process();
    EXPECT_NEAR(osc.Out, 2.0 * (0.5 + 0.001) - 1.0, 1e-12); // about 0.002
}

// The phase advances f / 10000 cycles per step on the control-rate record: f = 10 is one cycle
// per 1000 steps, one per second of one-millisecond blocks.
TEST(TDSPOscillator, CompletesFOverTenCyclesPerThousandSteps) {
    // For each frequency f the run covers exactly f / 10 whole cycles, so out[1000] returns to
    // out[0]; f = 70 gives 7 crossings.
    const int waves[] = {6, 36, 30, 2, 118};
    const double frequencies[] = {10.0, 20.0, 70.0};
    for (int wave : waves)
        for (double f : frequencies) {
            SCOPED_TRACE(testing::Message() << "wave " << wave << " f " << f);
            Lfo lfo(wave, f);
            const auto out = lfo.run(1001);
            EXPECT_EQ(risingCrossings(out), int(f / 10.0));
            if (wave != 118) { // the detuned voices drift apart from period to period
                EXPECT_NEAR(out[1000], out[0], 1e-9);
            }
        }
}

TEST(TDSPOscillator, TableLfoPhaseCountsCyclesOfItsPeriod) {
    // Increments count table entries of one cycle: 25 Hz over 256 entries at 10000 steps is 0.64
    // entries per step, and the detune wave 110 with 65536 entries gives 163.84.
    Lfo lfo(93, 25.0); // 256-entry periods of a 32768-entry pattern
    const auto& table = dynamic_cast<const TDSPTableOscillator&>(lfo.osc.Member());
    EXPECT_EQ(table.CycleLength, 256);
    EXPECT_NEAR(table.Increment, 25.0 * 256 / 10000.0, 1e-12);
    Lfo sine(36, 25.0);
    EXPECT_NEAR(sine.osc.Member().Increment, 25.0 * 256 / 10000.0, 1e-12);
    Lfo saws(110, 25.0);
    EXPECT_NEAR(saws.osc.Member().Increment, 25.0 * 65536 / 10000.0, 1e-9);
}

TEST(TDSPOscillator, WaveChangesTakeEffectAndKeepFrequencyAndAmplitude) {
    // A square at amplitude 0.7 only takes the values +0.7 and -0.7.
    Lfo lfo(5, 10.0, 0.7);
    for (double v : lfo.run(100))
        EXPECT_DOUBLE_EQ(std::fabs(v), 0.7);
    lfo.osc.SetWave(6);
    EXPECT_NEAR(lfo.osc.Member().Frequency, 10.0, 10.0 * 1e-6);
    EXPECT_DOUBLE_EQ(lfo.osc.Amplitude(), 0.7);
    const auto sine = lfo.run(1000);
    for (int n = 0; n < 1000; n += 37)
        EXPECT_NEAR(sine[std::size_t(n)], 0.7 * std::sin(2 * kPi * (0.001 + n * 0.001)), 1e-5);
}

TEST(TDSPOscillator, AmplitudeScalesTheOutput) {
    for (int wave : {0, 3, 6, 13, 47, 62, 100, 112, 116}) {
        SCOPED_TRACE(wave);
        // A negative amplitude must flip the sign as well as scale; the peak check below rules out
        // a silent wave passing trivially.
        Lfo full(wave, 33.0, 1.0), scaled(wave, 33.0, -0.25);
        const auto a = full.run(500), b = scaled.run(500);
        // For wave 47, -0.25 squared gives 0.0625.
        const double factor = wave == 47 ? 0.0625 : -0.25; // the recursive pair scales twice
        double peak = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(b[i], factor * a[i], 1e-12);
            peak = std::max(peak, std::fabs(a[i]));
        }
        EXPECT_GT(peak, 0.1);
    }
}

TEST(TDSPOscillator, BlitAmplitudeSurvivesASwitchToTheSine) {
    Lfo lfo(38, 10.0, 0.8);
    // The blit member stores three times the slot amplitude (0.8 gives 2.4), while the slot
    // reports 0.8 and the sine that follows peaks at 0.8.
    EXPECT_NEAR(lfo.osc.Member().Amplitude, 2.4, 1e-12);
    lfo.osc.SetWave(6);
    EXPECT_NEAR(lfo.osc.Amplitude(), 0.8, 1e-12);
    const auto out = lfo.run(1000);
    double peak = 0.0;
    for (double v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.8, 1e-4);
}

TEST(TDSPOscillator, RestartReturnsToTheStartPhase) {
    Lfo lfo(36, 17.0);
    lfo.run(123);
    lfo.osc.Restart(); // 0.001 of a cycle: 0.256 entries of the 256-entry sine
    EXPECT_NEAR(lfo.osc.Member().Phase, 0.256, 1e-12);
    EXPECT_NEAR(lfo.run(1)[0], std::sin(2 * kPi * 0.001), 1e-5);
}

TEST(TDSPOscillator, BlockFormWritesOneMillisecondOfSteps) {
    Lfo stepped(36, 130.0, 0.5), block(36, 130.0, 0.5);
    // One block equals MsLength single steps; the four extra entries set to 99 show the block form
    // writes no further.
    const auto expected = stepped.run(ControlRateInfo.MsLength);
    std::vector<double> buffer(std::size_t(ControlRateInfo.MsLength) + 4, 99.0);
    block.osc.ProcessBlock(buffer.data());
    for (int i = 0; i < ControlRateInfo.MsLength; ++i)
        EXPECT_DOUBLE_EQ(buffer[std::size_t(i)], expected[std::size_t(i)]);
    EXPECT_EQ(buffer[std::size_t(ControlRateInfo.MsLength)], 99.0);
}

TEST(TDSPOscillator, RateChangeRebuildsOnTheNewRecord) {
    TDSPOscillator osc;
    osc.SetFrequency(50.0);
    // Without a record of its own the slot runs at 44100 steps per second; attaching the control
    // record rebuilds the member at 10000.
    EXPECT_NEAR(osc.Member().Increment, 50.0 / 44100.0, 1e-9);
    osc.SetRateInfo(&ControlRateInfo);
    EXPECT_EQ(osc.Member().RateInfo, &ControlRateInfo);
    EXPECT_NEAR(osc.Member().Increment, 50.0 / 10000.0, 1e-8);
}

TEST(TDSPOscillator, FiveCycleWaveIsTransposedByNote) {
    TDSPOscillator osc;
    osc.SetRateInfo(&ControlRateInfo);
    osc.SetWave(48);
    const auto& table = dynamic_cast<const TDSPTableOscillator&>(osc.Member());
    // Wave 48 is played 27.89 semitones down, so its member frequency is the note of 0.05 - 27.89.
    EXPECT_DOUBLE_EQ(table.Transpose, -27.89);
    EXPECT_NEAR(table.Frequency, FrequencyOfNote(0.05 - 27.89), 1e-9);
}

TEST(TableOscillator, PhaseAtTableSizeReadsEntryZero) {
    TDSPTableOscillator osc;
    osc.SelectWave(2);
    // A phase exactly at TableSize is wrapped to 0 before the read, so entry 0 is returned and the
    // stored phase becomes 0.
    osc.Phase = osc.TableSize;
    osc.Process();
    EXPECT_DOUBLE_EQ(osc.Out, osc.Table[0]);
    EXPECT_EQ(osc.Phase, 0.0);
}

TEST(TableOscillator, InterpolatesAroundTheCycle) {
    TDSPTableOscillator osc;
    osc.SelectWave(0); // raw saw: entry 255 is -2/256, entry 0 is 0
    // Halfway between entry 255 and entry 0 the linear interpolation gives the mean, (-2/256 + 0)
    // / 2 = -1/256.
    osc.Phase = 255.5;
    osc.Process();
    EXPECT_NEAR(osc.Out, -1.0 / 256, 1e-12);
    osc.Phase = -0.5; // wraps to 255.5
    osc.Process();
    EXPECT_NEAR(osc.Out, -1.0 / 256, 1e-12);
}

TEST(TableOscillator, WrapPhaseStaysInsideTheTable) {
    TDSPTableOscillator osc;
    const double n = osc.TableSize;
    // Covers whole multiples of the table size, huge values, values just below the size, tiny
    // negatives, NaN and both infinities; every result must land in [0, n).
    const double cases[] = {0.0,    n,         2 * n,   -n,           3.25 * n, -0.25 * n, 1e300,
                            -1e300, n - 1e-13, -1e-300, std::nan(""), INFINITY, -INFINITY};
    for (double y : cases) {
        const double r = osc.WrapPhase(y);
        EXPECT_GE(r, 0.0) << y;
        EXPECT_LT(r, n) << y;
    }
    EXPECT_DOUBLE_EQ(osc.WrapPhase(-0.25 * n), 0.75 * n);
}

TEST(DetuneOscillator, SumsFiveVoicesUpToFiveTimesThePeak) {
    // Five voices, each within plus or minus one, sum to at most 5; over 20000 steps of 3 Hz they
    // line up closely enough at times to pass 4.
    Lfo lfo(110, 3.0);
    double peak = 0.0;
    for (double v : lfo.run(20000)) {
        EXPECT_LE(std::fabs(v), 5.0);
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 4.0);

    Lfo lite(116, 3.0);
    for (double v : lite.run(5000))
        EXPECT_LE(std::fabs(v), 3.0);
}

TEST(DetuneOscillator, VoicesAreDetunedAsTheirWaveSays) {
    TDSPOscillator osc;
    osc.SetRateInfo(&ControlRateInfo);
    osc.SetWave(113);
    osc.SetFrequency(10.0);
    const auto& detune = dynamic_cast<const TDSPDetuneOsc&>(osc.Member());
    EXPECT_DOUBLE_EQ(detune.Detune, 0.01);
    EXPECT_DOUBLE_EQ(detune.Spread, 0.5);
    // 10 Hz over 65536 entries at 10000 steps per second is 65.536 entries per step, which each
    // voice scales by its own detune factor.
    const double k = 10.0 * 65536 / 10000.0;
    EXPECT_NEAR(detune.VoiceIncrement[0], (1 - 0.01) * k, 1e-9);
    EXPECT_NEAR(detune.VoiceIncrement[1], (1 - 0.015) * k, 1e-9);
    EXPECT_NEAR(detune.VoiceIncrement[2], (1 + 0.01001) * k, 1e-9);
    EXPECT_NEAR(detune.VoiceIncrement[3], (1 + 0.016) * k, 1e-9);

    osc.Restart();
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(detune.VoicePhase[v], detune.Phase + 65536 * 0.2 * (v + 1) * 0.5, 1e-6);
}

TEST(RecursiveSineOscillator, RunsAtItsFrequencyWithHalfAmplitude) {
    Lfo lfo(46, 10.0);
    lfo.osc.SetFrequency(50.0); // a later frequency change takes effect too
    const auto out = lfo.run(10001);
    // 50 Hz over 10000 steps is 50 cycles; one crossing of slack is allowed.
    EXPECT_NEAR(risingCrossings(out), 50, 1);
    double peak = 0.0;
    for (double v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5, 0.01);
}

TEST(BlitSawOscillator, IsAPeriodicBandLimitedRamp) {
    // 100 Hz at 10000 steps per second gives a period of 100 steps, which the check below compares
    // against.
    Lfo lfo(38, 100.0); // 100 steps per period
    lfo.run(30000);     // let the leaky integrator settle
    const auto out = lfo.run(400);
    double low = 1e9, high = -1e9;
    int falling = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out[i]));
        low = std::min(low, out[i]);
        high = std::max(high, out[i]);
        // Only pairs a full period apart that both lie inside the run are compared.
        if (i + 100 < out.size()) {
            EXPECT_NEAR(out[i + 100], out[i], 1e-6);
        }
        if (i > 0 && out[i] < out[i - 1])
            ++falling;
    }
    // The cosine series of the impulse carries half an impulse per period, so the ramp spans
    // at most 0.5 before the stored factor of three; the roll-off of the top harmonics takes off
    // a little of the peaks.
    EXPECT_GT(high - low, 1.0);
    EXPECT_LE(high - low, 1.5);
    // With a slow fall and one short rise per 100 steps, most of the 400 steps fall.
    EXPECT_GT(falling, 300); // a slow ramp down with one band-limited rise per period
}

TEST(BlitSawOscillator, StaysFiniteAtTheExtremeFrequencies) {
    // The range runs from almost nothing to far above the 10000-step control rate.
    for (double f : {1e-9, 1e-4, 4999.0, 9990.0, 600000.0}) {
        Lfo lfo(38, f);
        for (double v : lfo.run(3000))
            ASSERT_TRUE(std::isfinite(v)) << f;
    }
}

TEST(NoiseOscillators, StayInTheirRanges) {
    struct Case {
        int wave;
        double low, high;
    };
    for (const Case& c :
         {Case{28, -1, 1}, Case{29, -1, 1}, Case{31, -1, 1}, Case{43, -1, 1}, Case{44, 0, 1}}) {
        // Wave 44 must stay non-negative, unlike the other noise members.
        Lfo lfo(c.wave, 37.0);
        for (double v : lfo.run(5000)) {
            ASSERT_GE(v, c.low) << c.wave;
            ASSERT_LE(v, c.high) << c.wave;
        }
    }
}

TEST(NoiseOscillators, SampleAndHoldChangesTwicePerCycle) {
    Lfo lfo(31, 50.0); // 0.005 cycles per step: sides change at steps 100, 200, ...
    const auto out = lfo.run(1000);
    int changes = 0;
    // Five cycles give value changes at steps 100 through 900, nine changes in all.
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i] != out[i - 1])
            ++changes;
    EXPECT_EQ(changes, 9);
}

TEST(TDSPOscillator, EveryWaveStaysFiniteAtRandomSettings) {
    std::mt19937 random(7);
    // Notes from -128 to 60 reach frequencies far below 1 Hz, and amplitudes up to 32 in either
    // sign; a second frequency is then set on the running member.
    std::uniform_real_distribution<double> note(-128.0, 60.0), amp(-32.0, 32.0);
    for (int wave = 0; wave <= 127; ++wave) {
        Lfo lfo(wave, FrequencyOfNote(note(random)), amp(random));
        for (double v : lfo.run(500))
            ASSERT_TRUE(std::isfinite(v)) << wave;
        lfo.osc.SetFrequency(FrequencyOfNote(note(random)));
        for (double v : lfo.run(500))
            ASSERT_TRUE(std::isfinite(v)) << wave;
    }
}

// Setting the wave in force again after the member has run gives a member as new: it plays what
// an oscillator that never ran plays after the same setting.
TEST(TDSPOscillator, SettingTheSameWaveAgainRestartsItsMemberAsNew) {
    // The list covers saw, square, sine, recursive, blit, table and detune members.
    for (int wave : {0, 3, 6, 13, 38, 46, 47, 48, 62, 100, 112, 116, 119, 124}) {
        SCOPED_TRACE(wave);
        Lfo ran(wave, 13.7, 0.45), fresh(wave, 13.7, 0.45);
        ran.run(331);
        ran.osc.SetWave(wave);
        fresh.osc.SetWave(wave);
        EXPECT_EQ(ran.run(700), fresh.run(700));
    }
}

// Inside a block a wave change takes the ready member and gives the old one back, made as new,
// as its wave's ready member. Changes back and forth, the wave in force set again included, play
// exactly what an oscillator making new members off the audio thread plays, and the pool never
// runs dry however many changes one block holds.
TEST(TDSPOscillator, WaveChangesInsideABlockPlayAsNewMembersAndNeverEmptyThePool) {
    // The list repeats the wave in force several times (112 then 112, 116 then 116, 0 then 0) and
    // switches back and forth between the same few waves.
    const int changes[] = {3, 112, 3, 112, 112, 38, 3, 38, 116, 47, 116, 116, 62, 3, 0, 0, 62};
    Lfo inBlock(0, 7.3, 0.6), offBlock(0, 7.3, 0.6);
    // The standby count is taken only after Upkeep has been called on the slot.
    inBlock.osc.Upkeep();
    std::size_t fewestReady = inBlock.osc.StandbyCount();
    for (int wave : changes) {
        SCOPED_TRACE(wave);
        {
            // Inside this scope the wave change counts as made within an audio block; offBlock
            // makes the same changes outside one.
            TAudioThreadScope audio;
            inBlock.osc.SetWave(wave);
        }
        fewestReady = std::min(fewestReady, inBlock.osc.StandbyCount());
        offBlock.osc.SetWave(wave);
        // After every change both slots must play the next 173 steps identically.
        ASSERT_EQ(inBlock.run(173), offBlock.run(173));
    }
    // Only the wave in force may lack its ready member.
    EXPECT_GE(fewestReady, 127u);
}

} // namespace
} // namespace brindle
