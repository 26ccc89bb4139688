/*
 * Builds the fixed table of modulation destinations and the lookups that join engine parameters to
 * destinations and to their left/right partners. kRows gives each destination number, in order, a
 * name, a base parameter as a plug-in index, a unit and a setter. kChannelPairs lists the
 * left/right plug-in index pairs. kLinks is worked out from both at compile time, so the partner
 * and destination lookups are single array reads. ModDestinations() then builds a table on its
 * first call. It turns base indices into engine numbers and uses those same lookups to fill each
 * entry's Partner and Right flag.
 */
#include "engine/ModDestinations.h"

#include "engine/EffectRack.h"

#include <array>

namespace brindle {
namespace {

using enum TParamUnit;
using R = TEffectRack;

// Filter() can return null, and then the value is dropped without effect; resonance and bandwidth
// below behave the same way.
void cutoff(TDSPMultiFilter& f, double v) {
    if (TDSPFilter* member = f.Filter())
        member->SetCutoff(v);
}
void resonance(TDSPMultiFilter& f, double v) {
    if (TDSPFilter* member = f.Filter())
        member->SetResonance(v);
}
void bandwidth(TDSPMultiFilter& f, double v) {
    if (TDSPFilter* member = f.Filter())
        member->SetBandwidth(v);
}

// Destination rows: name, base parameter (plug-in index), unit, setter.
struct TRow {
    std::string_view Name;
    // A plug-in index, not an engine number; ModDestinations() converts it with EngineNumberOf.
    int BaseIndex;
    TParamUnit Unit;
    TDestinationSetter Setter;
};

// The lambda captures nothing, so it converts to the plain function pointer TDestinationSetter and
// can be stored in the constexpr row table.
#define SET(expr) [](R& r, double v) { expr; }

// Expands to three rows in the order B, Q, C, with base indices base + 2, base + 1 and base; for
// example "XFltL1" with 168 gives XFltL1B at 170, XFltL1Q at 169 and XFltL1C at 168. The suffix is
// joined to the name by string-literal concatenation, so name must be a literal.
#define FILTER_BQC(name, base, unit, filter)                                                       \
    TRow{name "B", base + 2, unit, SET(bandwidth(filter, v))},                                     \
        TRow{name "Q", base + 1, unit, SET(resonance(filter, v))}, TRow {                          \
        name "C", base, unit, SET(cutoff(filter, v))                                               \
    }

// A row's position is its destination number, the value stored in a slot's destination parameter.
// Inserting or moving rows renumbers every later destination, including the hard-coded entries[17]
// below. Row 0 has no setter, and its base index is overridden to engine number 0.
constexpr std::array<TRow, kModDestinationCount> kRows = {{
    {"---", 10, Engine, nullptr},
    // Reverb.
    {"RvbGain", 29, Reverb, SET(r.Reverb->SetGain(v))},
    {"RvbDry", 44, Reverb, SET(r.Reverb->SetDry(v))},
    {"RvbMix", 31, Reverb, SET(r.Reverb->SetMix(v))},
    {"RvbPan", 30, Reverb, SET(r.Reverb->SetPan(v))},
    {"RvbF1-C", 36, Reverb, SET(cutoff(r.Reverb->Filter1, v))},
    {"RvbF1-Q", 37, Reverb, SET(resonance(r.Reverb->Filter1, v))},
    {"RvbF1-B", 38, Reverb, SET(bandwidth(r.Reverb->Filter1, v))},
    {"RvbF2-C", 41, Reverb, SET(cutoff(r.Reverb->Filter2, v))},
    {"RvbF2-Q", 42, Reverb, SET(resonance(r.Reverb->Filter2, v))},
    {"RvbF2-B", 43, Reverb, SET(bandwidth(r.Reverb->Filter2, v))},
    {"RvbFbk", 26, Reverb, SET(r.Reverb->SetPreDelayFeedback(v))},
    // Distortion.
    {"DstGain", 46, Distortion, SET(r.Distortion->SetGain(v))},
    {"DstDry", 83, Distortion, SET(r.Distortion->SetDry(v))},
    {"DstPan", 47, Distortion, SET(r.Distortion->SetPan(v))},
    {"DstMix", 48, Distortion, SET(r.Distortion->SetMix(v))},
    {"DstPre", 51, Distortion, SET(r.Distortion->SetDriveL(v))},
    {"DstPre", 52, Distortion, SET(r.Distortion->SetDriveR(v))},
    {"DstLF1C", 55, Distortion, SET(cutoff(r.Distortion->FilterL1, v))},
    {"DstLF1Q", 56, Distortion, SET(resonance(r.Distortion->FilterL1, v))},
    {"DstLF1B", 57, Distortion, SET(bandwidth(r.Distortion->FilterL1, v))},
    {"DstLF2C", 60, Distortion, SET(cutoff(r.Distortion->FilterL2, v))},
    {"DstLF2Q", 61, Distortion, SET(resonance(r.Distortion->FilterL2, v))},
    {"DstLF2B", 62, Distortion, SET(bandwidth(r.Distortion->FilterL2, v))},
    {"DstRF1C", 65, Distortion, SET(cutoff(r.Distortion->FilterR1, v))},
    {"DstRF1Q", 66, Distortion, SET(resonance(r.Distortion->FilterR1, v))},
    {"DstRF1B", 67, Distortion, SET(bandwidth(r.Distortion->FilterR1, v))},
    {"DstRF2C", 70, Distortion, SET(cutoff(r.Distortion->FilterR2, v))},
    {"DstRF2Q", 71, Distortion, SET(resonance(r.Distortion->FilterR2, v))},
    {"DstRF2B", 72, Distortion, SET(bandwidth(r.Distortion->FilterR2, v))},
    {"DstSrnd", 73, Distortion, SET(r.Distortion->SetSurround(v))},
    {"DstClipT", 79, Distortion, SET(r.Distortion->SetClipThreshold(v))},
    {"DstClipL", 80, Distortion, SET(r.Distortion->SetClipLevel(v))},
    // Phaser.
    {"PhsGain", 85, Phaser, SET(r.Phaser->SetGain(v))},
    {"PhsDryGain", 108, Phaser, SET(r.Phaser->SetDry(v))},
    {"PhsPan", 86, Phaser, SET(r.Phaser->SetPan(v))},
    {"PhsMix", 87, Phaser, SET(r.Phaser->SetMix(v))},
    {"PhsPhsL", 90, Phaser, SET(r.Phaser->SetPhaseL(v))},
    {"PhsPhsR", 91, Phaser, SET(r.Phaser->SetPhaseR(v))},
    {"PhsDpthL", 92, Phaser, SET(r.Phaser->SetDepthL(v))},
    {"PhsDpthR", 93, Phaser, SET(r.Phaser->SetDepthR(v))},
    {"PhsFBL", 94, Phaser, SET(r.Phaser->SetFeedbackL(v))},
    {"PhsFBR", 95, Phaser, SET(r.Phaser->SetFeedbackR(v))},
    {"PhsLR", 96, Phaser, SET(r.Phaser->SetCrossLR(v))},
    {"PhsRL", 97, Phaser, SET(r.Phaser->SetCrossRL(v))},
    {"PhsShft", 106, Phaser, SET(r.Phaser->SetShift(v))},
    {"PhsMLFrq", 102, Phaser, SET(r.Phaser->GetLfo(0).SetFrequency(v))},
    {"PhsMLAmp", 100, Phaser, SET(r.Phaser->GetLfo(0).SetAmplitude(v))},
    {"PhsMRFrq", 103, Phaser, SET(r.Phaser->GetLfo(1).SetFrequency(v))},
    {"PhsMRAmp", 101, Phaser, SET(r.Phaser->GetLfo(1).SetAmplitude(v))},
    // Delay.
    {"DlyGain", 112, Delay, SET(r.Delay->SetGain(v))},
    {"DlyDry", 133, Delay, SET(r.Delay->SetDry(v))},
    {"DlyPan", 131, Delay, SET(r.Delay->SetPan(v))},
    {"DlyMix", 111, Delay, SET(r.Delay->SetMix(v))},
    {"DlyLR", 117, Delay, SET(r.Delay->SetCrossLR(v))},
    {"DlyRL", 118, Delay, SET(r.Delay->SetCrossRL(v))},
    {"DlyLFBK", 119, Delay, SET(r.Delay->SetFeedbackL(float(v)))},
    {"DlyRFBK", 120, Delay, SET(r.Delay->SetFeedbackR(float(v)))},
    {"DlyLFB", 124, Delay, SET(bandwidth(r.Delay->FilterL, v))},
    {"DlyLFQ", 123, Delay, SET(resonance(r.Delay->FilterL, v))},
    {"DlyLFC", 122, Delay, SET(cutoff(r.Delay->FilterL, v))},
    {"DlyRFB", 128, Delay, SET(bandwidth(r.Delay->FilterR, v))},
    {"DlyRFQ", 127, Delay, SET(resonance(r.Delay->FilterR, v))},
    {"DlyRFC", 126, Delay, SET(cutoff(r.Delay->FilterR, v))},
    // Chorus.
    {"CrsGain", 135, Chorus, SET(r.Chorus->SetGain(v))},
    {"CrsDryGain", 162, Chorus, SET(r.Chorus->SetDry(v))},
    {"CrsPan", 136, Chorus, SET(r.Chorus->SetPan(v))},
    {"CrsMix", 137, Chorus, SET(r.Chorus->SetMix(v))},
    {"CrsFBL", 143, Chorus, SET(r.Chorus->SetFeedbackL(v))},
    {"CrsFBR", 144, Chorus, SET(r.Chorus->SetFeedbackR(v))},
    {"CrsLR", 145, Chorus, SET(r.Chorus->SetCrossLR(v))},
    {"CrsRL", 146, Chorus, SET(r.Chorus->SetCrossRL(v))},
    {"CrsLM1Frq", 155, Chorus, SET(r.Chorus->GetLfo(0).SetFrequency(v))},
    {"CrsLM1Amp", 151, Chorus, SET(r.Chorus->GetLfo(0).SetAmplitude(v))},
    {"CrsLM2Frq", 156, Chorus, SET(r.Chorus->GetLfo(1).SetFrequency(v))},
    {"CrsLM2Amp", 152, Chorus, SET(r.Chorus->GetLfo(1).SetAmplitude(v))},
    {"CrsRM1Frq", 157, Chorus, SET(r.Chorus->GetLfo(2).SetFrequency(v))},
    {"CrsRM1Amp", 153, Chorus, SET(r.Chorus->GetLfo(2).SetAmplitude(v))},
    {"CrsRM2Frq", 158, Chorus, SET(r.Chorus->GetLfo(3).SetFrequency(v))},
    {"CrsRM2Amp", 154, Chorus, SET(r.Chorus->GetLfo(3).SetAmplitude(v))},
    // XFilter: gains, then B, Q, C of the left filters 1..4 and the right filters 1..4.
    {"XFltGain", 210, XFilter, SET(r.XFilter->SetGain(v))},
    {"XFltDry", 214, XFilter, SET(r.XFilter->SetDry(v))},
    {"XFltPan", 211, XFilter, SET(r.XFilter->SetPan(v))},
    {"XFltMix", 206, XFilter, SET(r.XFilter->SetMix(v))},
    FILTER_BQC("XFltL1", 168, XFilter, r.XFilter->SlotsL[0].Filter),
    FILTER_BQC("XFltL2", 173, XFilter, r.XFilter->SlotsL[1].Filter),
    FILTER_BQC("XFltL3", 178, XFilter, r.XFilter->SlotsL[2].Filter),
    FILTER_BQC("XFltL4", 183, XFilter, r.XFilter->SlotsL[3].Filter),
    FILTER_BQC("XFltR1", 188, XFilter, r.XFilter->SlotsR[0].Filter),
    FILTER_BQC("XFltR2", 193, XFilter, r.XFilter->SlotsR[1].Filter),
    FILTER_BQC("XFltR3", 198, XFilter, r.XFilter->SlotsR[2].Filter),
    FILTER_BQC("XFltR4", 203, XFilter, r.XFilter->SlotsR[3].Filter),
    // EQ.
    {"EQ-Gain", 216, EQ, SET(r.Eq->SetGain(v))},
    {"EQ-Dry", 232, EQ, SET(r.Eq->SetDry(v))},
    {"EQ-Pan", 217, EQ, SET(r.Eq->SetPan(v))},
    {"EQ-Mix", 218, EQ, SET(r.Eq->SetMix(v))},
    {"EQL-Low", 221, EQ, SET(r.Eq->EqL.SetLowGain(v))},
    {"EQL-Mid", 222, EQ, SET(r.Eq->EqL.SetMidGain(v))},
    {"EQL-High", 223, EQ, SET(r.Eq->EqL.SetHighGain(v))},
    {"EQL-Frq", 224, EQ, SET(r.Eq->EqL.SetFrequency(v))},
    {"EQL-Pow", 225, EQ, SET(r.Eq->EqL.SetPower(v))},
    {"EQR-Low", 226, EQ, SET(r.Eq->EqR.SetLowGain(v))},
    {"EQR-Mid", 227, EQ, SET(r.Eq->EqR.SetMidGain(v))},
    {"EQR-High", 228, EQ, SET(r.Eq->EqR.SetHighGain(v))},
    {"EQR-Frq", 229, EQ, SET(r.Eq->EqR.SetFrequency(v))},
    {"EQR-Pow", 230, EQ, SET(r.Eq->EqR.SetPower(v))},
    // The engine's own LFOs.
    {"LFO1Frq", 234, Engine, SET(r.Lfo(0).SetFrequency(v))},
    {"LFO1Amp", 240, Engine, SET(r.Lfo(0).SetAmplitude(v))},
    {"LFO2Frq", 235, Engine, SET(r.Lfo(1).SetFrequency(v))},
    {"LFO2Amp", 241, Engine, SET(r.Lfo(1).SetAmplitude(v))},
    {"LFO3Frq", 236, Engine, SET(r.Lfo(2).SetFrequency(v))},
    {"LFO3Amp", 242, Engine, SET(r.Lfo(2).SetAmplitude(v))},
    {"LFO4Frq", 237, Engine, SET(r.Lfo(3).SetFrequency(v))},
    {"LFO4Amp", 243, Engine, SET(r.Lfo(3).SetAmplitude(v))},
    {"LFO5Frq", 238, Engine, SET(r.Lfo(4).SetFrequency(v))},
    {"LFO5Amp", 244, Engine, SET(r.Lfo(4).SetAmplitude(v))},
    {"LFO6Frq", 239, Engine, SET(r.Lfo(5).SetFrequency(v))},
    {"LFO6Amp", 245, Engine, SET(r.Lfo(5).SetAmplitude(v))},
}};

#undef FILTER_BQC
#undef SET

// Left/right parameter pairs (plug-in indices) of the units with per-channel settings: in
// channel mode 1 the right parameter follows the left one.
struct TPair {
    // Plug-in indices, stored as int16 to match the link table's fields.
    std::int16_t Left, Right;
};

// Built during constant evaluation: the throw stops the build if the entries added do not total
// exactly 63, and an add past the end of the array is rejected as well.
constexpr auto kChannelPairs = [] {
    std::array<TPair, 63> pairs{};
    std::size_t n = 0;
    // Pairs count consecutive indices, left + k with right + k; for example add(53, 63, 10) links
    // 53 with 63 and so on up to 62 with 72.
    auto add = [&](int left, int right, int count) {
        for (int k = 0; k < count; ++k)
            pairs[n++] = {std::int16_t(left + k), std::int16_t(right + k)};
    };
    add(51, 52, 1);  // distortion drive
    add(53, 63, 10); // distortion filters 1 and 2, left and right
    add(75, 76, 1);  // distortion type
    // The phaser interleaves its channels: 90 with 91, 92 with 93, up to 104 with 105.
    for (int k = 0; k < 8; ++k)
        add(90 + 2 * k, 91 + 2 * k,
            1);        // phaser phase, depth, feedback, cross, wave, amp, freq, stages
    add(113, 114, 1);  // delay lengths
    add(117, 118, 1);  // delay cross-feed
    add(119, 120, 1);  // delay feedback
    // Pairs 121 with 125 through 124 with 128, which places the left filter's cutoff 122 opposite
    // the right one at 126.
    add(121, 125, 4);  // delay filter on, cutoff, Q, bandwidth
    add(129, 130, 1);  // delay filter types
    add(141, 142, 1);  // chorus lengths
    add(143, 144, 1);  // chorus feedback
    add(145, 146, 1);  // chorus cross-feed
    add(147, 149, 2);  // chorus LFO waves
    add(151, 153, 2);  // chorus LFO amplitudes
    add(155, 157, 2);  // chorus LFO frequencies
    add(159, 160, 1);  // chorus sizes
    // Slots 166..185 on the left face 186..205 on the right.
    add(166, 186, 20); // XFilter slots
    add(221, 226, 5);  // EQ bands
    if (n != pairs.size())
        throw "channel pair count";
    return pairs;
}();

// Per engine parameter: the destination it is the base of, and its channel partner (plug-in
// indices), so the parameter hook finds them without searching.
struct TParamLinks {
    std::int16_t Destination;
    std::int16_t Left;
    std::int16_t Right;
};

// Indexed by engine number. A parameter that is no destination's base keeps Destination -1, and
// one that is in no pair keeps -1 partners. Destination 0 is skipped, so "---" never claims a
// parameter.
constexpr auto kLinks = [] {
    std::array<TParamLinks, kEngineParamCount> links{};
    links.fill(TParamLinks{-1, -1, -1}); // every entry explicitly: nothing linked yet
    for (int d = 1; d < kModDestinationCount; ++d)
        links[std::size_t(EngineNumberOf(kRows[std::size_t(d)].BaseIndex))].Destination =
            std::int16_t(d);
    for (const TPair& pair : kChannelPairs) {
        // The right parameter's entry records its left partner and the left one's entry records
        // its right partner; a parameter can hold both when it is the left of one pair and the
        // right of another.
        links[std::size_t(EngineNumberOf(pair.Right))].Left = pair.Left;
        links[std::size_t(EngineNumberOf(pair.Left))].Right = pair.Right;
    }
    return links;
}();

// Rejects every engine number outside the table, including the negative results EngineNumberOf may
// give, so callers fall back to -1.
const TParamLinks* linksOf(int engineNumber) {
    return engineNumber >= 0 && engineNumber < kEngineParamCount
               ? &kLinks[std::size_t(engineNumber)]
               : nullptr;
}

} // namespace

// Takes a plug-in index; for example 52 (right drive) gives 51, while 51 itself gives -1 because
// it has no left partner.
int LeftPartnerOf(int index) {
    const TParamLinks* links = linksOf(EngineNumberOf(index));
    return links ? links->Left : -1;
}

int RightPartnerOf(int index) {
    const TParamLinks* links = linksOf(EngineNumberOf(index));
    return links ? links->Right : -1;
}

// Unlike the partner lookups, this takes an engine number. For the engine number of plug-in index
// 29 it returns 1 (RvbGain).
int DestinationOfParam(int engineNumber) {
    const TParamLinks* links = linksOf(engineNumber);
    return links ? links->Destination : -1;
}

std::span<const TModDestination, kModDestinationCount> ModDestinations() {
    // Built once, on the first call, as a function-local static; the span returned below stays
    // valid for the rest of the program.
    static const std::array<TModDestination, kModDestinationCount> table = [] {
        std::array<TModDestination, kModDestinationCount> entries{};
        for (int d = 0; d < kModDestinationCount; ++d) {
            const TRow& row = kRows[std::size_t(d)];
            TModDestination& entry = entries[std::size_t(d)];
            entry.Name = row.Name;
            entry.BaseParam = std::int16_t(EngineNumberOf(row.BaseIndex));
            entry.Setter = row.Setter;
            entry.Unit = row.Unit;
        }
        // Replaces the converted base of the "---" row with engine number 0.
        entries[0].BaseParam = 0;
        for (int d = 1; d < kModDestinationCount; ++d) {
            TModDestination& entry = entries[std::size_t(d)];
            const int index = PluginIndexOf(entry.BaseParam);
            // A right quantity gets Right set and points to the destination of its left parameter;
            // a left quantity points to the destination of its right parameter. When the partner
            // parameter is no destination's base, DestinationOfParam gives -1 and Partner stays
            // -1. For example, DstPre at 52 (entry 17) gets Right with Partner 16, and entry 16
            // (DstPre at 51) gets Partner 17.
            if (const int left = LeftPartnerOf(index); left >= 0) {
                entry.Right = true;
                entry.Partner = std::int16_t(DestinationOfParam(EngineNumberOf(left)));
            } else if (const int right = RightPartnerOf(index); right >= 0) {
                entry.Partner = std::int16_t(DestinationOfParam(EngineNumberOf(right)));
            }
        }
        // Relies on the row order: entry 17 is the row with base index 52.
        entries[17].LinkOnlyInMode1 = true; // right drive
        return entries;
    }();
    return table;
}

} // namespace brindle
