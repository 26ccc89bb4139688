#pragma once
// Robustness sweeps shared by the unit tests: random settings at every rate and input kind,
// and rate changes with enable cycles in the middle of a stream. A unit type plugs in with a
// function that randomises its own settings.

#include "EffectHarness.h"
#include "dsp/Oscillator.h"

#include <gtest/gtest.h>

#include <memory>

namespace brindle::test {

// An effect LFO set as the engine may set it: any wave, a note's frequency, amplitude up to
// the gain curve's +-31.6.
inline void randomiseLfo(TDSPOscillator& lfo, RandomSettings& random) {
    lfo.SetWave(random.integer(0, 127));
    lfo.SetFrequency(FrequencyOfNote(random.between(-128.0, 60.0)));
    lfo.SetAmplitude(random.between(-31.6, 31.6));
}

// Four rounds of random settings per rate and input kind, a quarter second each; every output
// sample must be finite.
template <class Unit, class Randomise>
void sweepRandomSettings(Randomise randomise, std::uint32_t seed) {
    for (int rate : kRates)
        for (InputKind kind : kInputKinds) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, input " << int(kind));
            RandomSettings random(seed++);
            TDSPRateInfo info = MakeRateInfo(rate, rate / 1000);
            Unit unit;
            unit.SetRateInfo(&info);
            for (int round = 0; round < 4; ++round) {
                randomise(unit, random);
                StereoSignal s = makeInput(kind, std::size_t(rate / 4), seed);
                runBlocks(unit, s);
                ASSERT_TRUE(allFinite(s.left) && allFinite(s.right)) << "round " << round;
            }
        }
}

// Rate changes and disable/enable cycles between stretches of noise, then a unit that never
// had a rate set, processing on the default record.
template <class Unit, class Randomise>
void sweepRateChanges(Randomise randomise, std::uint32_t seed) {
    RandomSettings random(seed);
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    auto unit = std::make_unique<Unit>();
    unit->SetRateInfo(&info);
    randomise(*unit, random);
    for (int round = 0; round < 6; ++round) {
        const int rate = kRates[(round + 1) % 3];
        StereoSignal s = makeInput(InputKind::Noise, 4410, std::uint32_t(round));
        runBlocks(*unit, s);
        ASSERT_TRUE(allFinite(s.left) && allFinite(s.right)) << "round " << round;
        UpdateRateInfo(info, rate, rate / 1000);
        unit->SetRateInfo(&info);
        unit->SetEnabled(round % 2 == 0);
        unit->SetEnabled(true);
        randomise(*unit, random);
    }
    Unit fresh;
    randomise(fresh, random);
    StereoSignal s = makeInput(InputKind::Noise, 4410, seed);
    runBlocks(fresh, s);
    EXPECT_TRUE(allFinite(s.left) && allFinite(s.right));
}

} // namespace brindle::test
