// Every unit under its most dangerous modulation, and every unit poisoned by a non-finite input.
//
// Modulation: the settings the modulation matrix can reach that shape the unit's recursions
// (filter cutoffs, resonances and bandwidths at their most resonant types, feedback and
// cross-feed, LFO depth and rate, EQ gains, frequency and width) are set once per millisecond to
// (1 + x) times a base near the top of their range, x the fastest LFO (261.6 Hz, stepped per
// millisecond) at the full amount, each setting at its own phase; a minute of full-scale noise.
// The output stays finite and below the units' output ceiling.
//
// Poison: a NaN sample in one block's input reaches the unit's state. That block comes out
// silent, and from the next block on the unit plays exactly as the same unit does after its
// signal state was reset at that block: it restarted silent and kept nothing of the NaN, also
// when its gains let nothing of that block out.

#include "EffectHarness.h"

#include "effects/Chorus.h"
#include "effects/Delay.h"
#include "effects/Distortion.h"
#include "effects/Eq.h"
#include "effects/Phaser.h"
#include "effects/Reverb.h"
#include "effects/XFilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace brindle::test {
namespace {

// Filter types whose coefficients pumped their state to infinity under such changes: the
// Butterworth and cookbook sections, the plain ladder, the peaking EQ, the bilinear peak, the
// resonator, the two-pole resonant low pass and the two-half-step ladder.
constexpr int kDangerousTypes[] = {0, 20, 7, 26, 31, 19, 12, 44};

// Setting k of a unit: its base and the operation the matrix drives.
struct TKnob {
    double Base;
    std::function<void(TDSPStereoEffect&, double)> Set;
};

struct TUnitCase {
    const char* Name;
    std::function<std::unique_ptr<TDSPStereoEffect>()> Make;
    std::vector<TKnob> Knobs;
};

template <class Unit> Unit& as(TDSPStereoEffect& unit) {
    return static_cast<Unit&>(unit);
}

// The three modulated parameters of a filter slot, at the top of their ranges.
void addFilterKnobs(std::vector<TKnob>& knobs,
                    std::function<TDSPMultiFilter&(TDSPStereoEffect&)> slot) {
    knobs.push_back(
        {16384.0, [slot](TDSPStereoEffect& u, double v) { slot(u).Filter()->SetCutoff(v); }});
    knobs.push_back(
        {0.999, [slot](TDSPStereoEffect& u, double v) { slot(u).Filter()->SetResonance(v); }});
    knobs.push_back(
        {0.999, [slot](TDSPStereoEffect& u, double v) { slot(u).Filter()->SetBandwidth(v); }});
}

std::vector<TUnitCase> unitCases() {
    std::vector<TUnitCase> cases;
    {
        TUnitCase c{"Reverb",
                    [] {
                        auto u = std::make_unique<TDSPReverbX>();
                        u->SetReverbType(2);
                        u->SetTime(127.0);
                        u->SetFilter1On(true);
                        u->SetFilter2On(true);
                        u->Filter1.SetType(kDangerousTypes[0]);
                        u->Filter2.SetType(kDangerousTypes[1]);
                        return std::unique_ptr<TDSPStereoEffect>(std::move(u));
                    },
                    {}};
        addFilterKnobs(c.Knobs, [](TDSPStereoEffect& u) -> TDSPMultiFilter& {
            return as<TDSPReverbX>(u).Filter1;
        });
        addFilterKnobs(c.Knobs, [](TDSPStereoEffect& u) -> TDSPMultiFilter& {
            return as<TDSPReverbX>(u).Filter2;
        });
        c.Knobs.push_back({0.985, [](TDSPStereoEffect& u, double v) {
                               as<TDSPReverbX>(u).SetPreDelayFeedback(v);
                           }});
        cases.push_back(std::move(c));
    }
    {
        TUnitCase c{"Distortion",
                    [] {
                        auto u = std::make_unique<TDSPXDistortion>();
                        TDSPMultiFilter* filters[] = {&u->FilterL1, &u->FilterL2, &u->FilterR1,
                                                      &u->FilterR2};
                        for (int i = 0; i < 4; ++i)
                            filters[i]->SetType(kDangerousTypes[2 + i]);
                        u->SetFilterL1On(true);
                        u->SetFilterL2On(true);
                        u->SetFilterR1On(true);
                        u->SetFilterR2On(true);
                        u->SetTypeL(3);
                        u->SetTypeR(7);
                        return std::unique_ptr<TDSPStereoEffect>(std::move(u));
                    },
                    {}};
        for (int i = 0; i < 4; ++i)
            addFilterKnobs(c.Knobs, [i](TDSPStereoEffect& u) -> TDSPMultiFilter& {
                auto& d = as<TDSPXDistortion>(u);
                TDSPMultiFilter* filters[] = {&d.FilterL1, &d.FilterL2, &d.FilterR1, &d.FilterR2};
                return *filters[i];
            });
        c.Knobs.push_back(
            {1.0, [](TDSPStereoEffect& u, double v) { as<TDSPXDistortion>(u).SetDriveL(v); }});
        cases.push_back(std::move(c));
    }
    {
        TUnitCase c{
            "Chorus",
            [] { return std::unique_ptr<TDSPStereoEffect>(std::make_unique<TDSPXChorus>()); },
            {}};
        c.Knobs = {
            {1.0, [](TDSPStereoEffect& u, double v) { as<TDSPXChorus>(u).SetFeedbackL(v); }},
            {1.0, [](TDSPStereoEffect& u, double v) { as<TDSPXChorus>(u).SetFeedbackR(v); }},
            {1.0, [](TDSPStereoEffect& u, double v) { as<TDSPXChorus>(u).SetCrossLR(v); }},
            {1.0, [](TDSPStereoEffect& u, double v) { as<TDSPXChorus>(u).SetCrossRL(v); }},
            {31.6,
             [](TDSPStereoEffect& u, double v) { as<TDSPXChorus>(u).GetLfo(0).SetAmplitude(v); }},
            {261.6,
             [](TDSPStereoEffect& u, double v) { as<TDSPXChorus>(u).GetLfo(1).SetFrequency(v); }},
        };
        cases.push_back(std::move(c));
    }
    {
        TUnitCase c{"Delay",
                    [] {
                        auto u = std::make_unique<TDSPXDelay>();
                        u->SetTimeUnit(0);
                        u->SetLengthL(3);
                        u->SetLengthR(5);
                        u->SetFilterLOn(true);
                        u->SetFilterROn(true);
                        u->FilterL.SetType(kDangerousTypes[6]);
                        u->FilterR.SetType(kDangerousTypes[7]);
                        return std::unique_ptr<TDSPStereoEffect>(std::move(u));
                    },
                    {}};
        addFilterKnobs(c.Knobs, [](TDSPStereoEffect& u) -> TDSPMultiFilter& {
            return as<TDSPXDelay>(u).FilterL;
        });
        addFilterKnobs(c.Knobs, [](TDSPStereoEffect& u) -> TDSPMultiFilter& {
            return as<TDSPXDelay>(u).FilterR;
        });
        c.Knobs.push_back(
            {2.0, [](TDSPStereoEffect& u, double v) { as<TDSPXDelay>(u).SetFeedbackL(float(v)); }});
        c.Knobs.push_back(
            {2.0, [](TDSPStereoEffect& u, double v) { as<TDSPXDelay>(u).SetCrossLR(v); }});
        cases.push_back(std::move(c));
    }
    {
        TUnitCase c{"Phaser",
                    [] {
                        auto u = std::make_unique<TDSPXPhaser>();
                        u->SetStagesL(64);
                        u->SetStagesR(64);
                        return std::unique_ptr<TDSPStereoEffect>(std::move(u));
                    },
                    {}};
        c.Knobs = {
            {1.0, [](TDSPStereoEffect& u, double v) { as<TDSPXPhaser>(u).SetFeedbackL(v); }},
            {1.0, [](TDSPStereoEffect& u, double v) { as<TDSPXPhaser>(u).SetCrossLR(v); }},
            {1.0, [](TDSPStereoEffect& u, double v) { as<TDSPXPhaser>(u).SetPhaseL(v); }},
            {1.0, [](TDSPStereoEffect& u, double v) { as<TDSPXPhaser>(u).SetDepthR(v); }},
            {31.6,
             [](TDSPStereoEffect& u, double v) { as<TDSPXPhaser>(u).GetLfo(0).SetAmplitude(v); }},
            {261.6,
             [](TDSPStereoEffect& u, double v) { as<TDSPXPhaser>(u).GetLfo(1).SetFrequency(v); }},
        };
        cases.push_back(std::move(c));
    }
    {
        TUnitCase c{"XFilter",
                    [] {
                        auto u = std::make_unique<TDSPXXFilter>();
                        for (int i = 0; i < TDSPXXFilter::kSlotCount; ++i) {
                            u->SlotsL[std::size_t(i)].Filter.SetType(kDangerousTypes[i]);
                            u->SlotsR[std::size_t(i)].Filter.SetType(kDangerousTypes[4 + i]);
                        }
                        return std::unique_ptr<TDSPStereoEffect>(std::move(u));
                    },
                    {}};
        for (int c2 = 0; c2 < 2; ++c2)
            for (int i = 0; i < TDSPXXFilter::kSlotCount; ++i)
                addFilterKnobs(c.Knobs, [c2, i](TDSPStereoEffect& u) -> TDSPMultiFilter& {
                    auto& x = as<TDSPXXFilter>(u);
                    return (c2 == 0 ? x.SlotsL : x.SlotsR)[std::size_t(i)].Filter;
                });
        cases.push_back(std::move(c));
    }
    {
        TUnitCase c{"EQ",
                    [] { return std::unique_ptr<TDSPStereoEffect>(std::make_unique<TDSPXEq>()); },
                    {}};
        for (int side = 0; side < 2; ++side) {
            const auto eq = [side](TDSPStereoEffect& u) -> TDSP3BandEQ& {
                return side == 0 ? as<TDSPXEq>(u).EqL : as<TDSPXEq>(u).EqR;
            };
            c.Knobs.push_back({15.0, [eq](TDSPStereoEffect& u, double v) { eq(u).SetLowGain(v); }});
            c.Knobs.push_back({15.0, [eq](TDSPStereoEffect& u, double v) { eq(u).SetMidGain(v); }});
            c.Knobs.push_back(
                {15.0, [eq](TDSPStereoEffect& u, double v) { eq(u).SetHighGain(v); }});
            c.Knobs.push_back(
                {16000.0, [eq](TDSPStereoEffect& u, double v) { eq(u).SetFrequency(v); }});
            c.Knobs.push_back({0.5, [eq](TDSPStereoEffect& u, double v) { eq(u).SetPower(v); }});
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

// The fastest LFO at full amount: x in -1 .. 1, a sine advancing 0.2616 of a cycle per step.
double fastLfo(int step, int knob) {
    return std::sin(kTwoPi * (step * 0.2616 + knob * 0.37));
}

std::string caseName(const ::testing::TestParamInfo<int>& info) {
    return unitCases()[std::size_t(info.param)].Name;
}

class UnitGuard : public ::testing::TestWithParam<int> {};

TEST_P(UnitGuard, FastestFullModulationForAMinuteStaysFiniteAndBounded) {
    const TUnitCase c = unitCases()[std::size_t(GetParam())];
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    std::unique_ptr<TDSPStereoEffect> unit = c.Make();
    unit->SetRateInfo(&info);
    setWetOnly(*unit);
    unit->SetDry(1.0);
    unit->SetMix(0.5);
    std::mt19937 generator(9);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    double left[44], right[44], peak = 0.0;
    for (int step = 0; step < 60000; ++step) {
        for (std::size_t k = 0; k < c.Knobs.size(); ++k)
            c.Knobs[k].Set(*unit, (1.0 + fastLfo(step, int(k))) * c.Knobs[k].Base);
        for (int i = 0; i < 44; ++i) {
            left[i] = noise(generator);
            right[i] = noise(generator);
        }
        unit->Run(left, right);
        for (int i = 0; i < 44; ++i) {
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "step " << step;
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
    }
    EXPECT_LE(peak, kUnitOutputCeiling);
}

// Poisons one block's input of a unit, twice (a NaN, then an infinity), and compares the unit
// with a twin whose signal state is reset at that block. `hidden`: during the poisoned block the
// unit's dry and wet gains are 0, so what reaches its state need not come out at once; the gains
// come back for the blocks after it.
void poisonAndCompare(const TUnitCase& c, bool hidden) {
    TDSPRateInfo info = MakeRateInfo(44100, 44);
    std::unique_ptr<TDSPStereoEffect> poisoned = c.Make(), twin = c.Make();
    for (TDSPStereoEffect* unit : {poisoned.get(), twin.get()}) {
        unit->SetRateInfo(&info);
        setWetOnly(*unit);
        unit->SetDry(0.5);
        unit->SetMix(0.5);
        for (std::size_t k = 0; k < c.Knobs.size(); ++k)
            c.Knobs[k].Set(*unit, 0.5 * c.Knobs[k].Base);
    }
    StereoSignal input = makeInput(InputKind::Noise, 44 * 400, 3);
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (int block = 0; block < 400; ++block) {
        double l[44], r[44], tl[44], tr[44];
        for (int i = 0; i < 44; ++i) {
            tl[i] = l[i] = input.left[std::size_t(block * 44 + i)];
            tr[i] = r[i] = input.right[std::size_t(block * 44 + i)];
        }
        const bool poison = block == 100 || block == 250;
        if (poison) {
            l[7] = values[block == 250];
            for (TDSPStereoEffect* unit : {poisoned.get(), twin.get()}) {
                unit->SetGain(hidden ? 0.0 : 1.0);
                unit->SetDry(hidden ? 0.0 : 0.5);
            }
            poisoned->Run(l, r);
            twin->Run(tl, tr);
            twin->ResetSignal();
            for (TDSPStereoEffect* unit : {poisoned.get(), twin.get()}) {
                unit->SetGain(1.0);
                unit->SetDry(0.5);
            }
            for (int i = 0; i < 44; ++i)
                EXPECT_TRUE(l[i] == 0.0 && r[i] == 0.0) << "block " << block << ", sample " << i;
            continue;
        }
        poisoned->Run(l, r);
        twin->Run(tl, tr);
        for (int i = 0; i < 44; ++i) {
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "block " << block;
            ASSERT_EQ(l[i], tl[i]) << "block " << block << ", sample " << i;
            ASSERT_EQ(r[i], tr[i]) << "block " << block << ", sample " << i;
        }
    }
}

TEST_P(UnitGuard, NonFiniteInputIsSilencedAndForgottenWithinOneBlock) {
    poisonAndCompare(unitCases()[std::size_t(GetParam())], false);
}

// A unit whose gains let nothing out while a non-finite value enters its lines and filters still
// restarts silent in that block: the value cannot wait there for the gains to come back.
TEST_P(UnitGuard, NonFiniteInputIsClearedAtOnceEvenWhenNothingComesOut) {
    poisonAndCompare(unitCases()[std::size_t(GetParam())], true);
}

INSTANTIATE_TEST_SUITE_P(Units, UnitGuard, ::testing::Range(0, 7), caseName);

} // namespace
} // namespace brindle::test
