// The gains inside the units' loops (feedback, cross-feed) swept by a 4 Hz sine under a tone,
// set once per block as the modulation matrix does: while the rack plays each moves across the
// block instead of stepping at its start, so the stepping's sidebands (k kHz plus and minus the
// tone) stay far below the tone. (The reverb's pre-delay feedback moves the same way; its
// modulated lines leave too much of their own near those frequencies for this measure.)

#include "effects/Chorus.h"
#include "effects/Phaser.h"

#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace brindle {
namespace {

struct Case {
    const char* Name;
    double Stepped; // dBc with the gains stepped once per block, for the record
    std::function<std::unique_ptr<TDSPStereoEffect>()> Make;
    std::function<void(TDSPStereoEffect&, double)> Sweep; // sweep in -1 .. 1
};

// Both feedback gains and both cross-feeds of a unit that has them, opposite ways.
template <class Unit> void sweepLoopGains(TDSPStereoEffect& unit, double sweep) {
    auto& u = static_cast<Unit&>(unit);
    u.SetFeedbackL(0.5 + 0.4 * sweep);
    u.SetFeedbackR(0.5 - 0.4 * sweep);
    u.SetCrossLR(0.2 + 0.2 * sweep);
    u.SetCrossRL(0.2 - 0.2 * sweep);
}

const Case kCases[] = {
    {"chorus", -60.6,
     [] {
         auto chorus = std::make_unique<TDSPXChorus>();
         chorus->SetSizeL(3.0f);
         chorus->SetSizeR(4.0f);
         for (TDSPOscillator& lfo : chorus->Lfo)
             lfo.SetAmplitude(0.0);
         return chorus;
     },
     sweepLoopGains<TDSPXChorus>},
    {"phaser", -57.0, [] { return std::make_unique<TDSPXPhaser>(); },
     sweepLoopGains<TDSPXPhaser>},
};

TEST(LoopGainRamp, ModulatedLoopGainsGlideAcrossTheBlock) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        TDSPRateInfo info = MakeRateInfo(44100, 44);
        std::unique_ptr<TDSPStereoEffect> unit = c.Make();
        unit->SetRateInfo(&info);
        test::setWetOnly(*unit);
        test::StereoSignal s(44 * 1000);
        for (std::size_t n = 0; n < s.size(); ++n)
            s.left[n] = s.right[n] = 0.25 * std::sin(test::kTwoPi * 440.0 * double(n) / 44100.0);
        for (std::size_t b = 0; b < 1000; ++b) {
            c.Sweep(*unit, std::sin(test::kTwoPi * 4.0 * double(b) / 1000.0));
            unit->ProcessStereo(s.left.data() + 44 * b, s.right.data() + 44 * b);
            unit->RackPlaying = true;
        }
        const double worst =
            std::max(test::steppingSidebands(s.left, 4410, 32768, 440.0, 44100.0, 44),
                     test::steppingSidebands(s.right, 4410, 32768, 440.0, 44100.0, 44));
        RecordProperty(std::string(c.Name) + "_dBc", std::to_string(worst));
        EXPECT_LT(worst, -80.0) << "stepped: " << c.Stepped << " dBc";
    }
}

} // namespace
} // namespace brindle
