#include "editor/EditorLayout.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace brindle {

namespace {

// Panel numbers, in the order the tree is built.
enum TPanelNumber : int {
    kBody,
    kTopBar,
    kEffectBar,
    kReverbPage,
    kChorusPage,
    kDistortionPage,
    kXFilterPage,
    kDelayPage,
    kPhaserPage,
    kEQPage,
    kFxOutPage,
    kFxSubPage,
    kFxModSubPage,
    kLimiterPanel,
    kOutFilterPanel,
    kPanelCount
};

struct TPanelPlace {
    int Number, Parent, Left, Top, Width, Height;
    const char* Caption;
    int Style, Group, Page;
};

const TPanelPlace kPanelPlaces[] = {
    {kTopBar, kBody, 1, 1, 768, 32, "", 0, 0, 0},
    {kEffectBar, kBody, 1, 34, 768, 106, "Brindle", 0, 0, 0},
    {kReverbPage, kBody, 1, 160, 768, 150, "Reverb", 7, kUnitPageGroup, 0},
    {kChorusPage, kBody, 1, 160, 768, 150, "Chorus", 8, kUnitPageGroup, 1},
    {kDistortionPage, kBody, 1, 160, 768, 150, "Distortion", 7, kUnitPageGroup, 2},
    {kXFilterPage, kBody, 1, 160, 768, 150, "XFilter", 8, kUnitPageGroup, 3},
    {kDelayPage, kBody, 1, 160, 768, 150, "Delay", 7, kUnitPageGroup, 4},
    {kPhaserPage, kBody, 1, 160, 768, 150, "Phaser", 8, kUnitPageGroup, 5},
    {kEQPage, kBody, 1, 160, 768, 150, "EQ", 7, kUnitPageGroup, 6},
    {kFxOutPage, kBody, 1, 160, 768, 150, "", 8, kUnitPageGroup, 7},
    {kFxSubPage, kFxOutPage, 65, 162, 702, 147, "", 8, kFxOutPageGroup, 0},
    {kFxModSubPage, kFxOutPage, 65, 162, 702, 147, "", 8, kFxOutPageGroup, 1},
    {kLimiterPanel, kFxSubPage, 658, 164, 107, 143, "Limiter", 8, 0, 0},
    {kOutFilterPanel, kFxSubPage, 579, 164, 78, 143, "Out Filter", 8, 0, 0},
};

// Control codes of the layout table: kind, style and whether the press opens the choice list.
enum TCode : int { K1, K2, S, B0, B1, M0, M1 };

struct TControlPlace {
    int Panel;
    int Top, Left;
    TCode Code;
    char Align; // '<' caption left, '>' caption right (both centred vertically), ' ' default
    const char* Caption;
    const char* Name;
};

// Every fixed control; the repeated rows (filter banks, knob rows, LFOs, the modulation matrix)
// are added by AddRepeatedPlaces.
const TControlPlace kControlPlaces[] = {
    // Top bar.
    {kTopBar, 16, 8, B0, ' ', "VOL", "Volume"},
    {kTopBar, 16, 58, B0, ' ', "PAN", "Pan"},
    {kTopBar, 16, 108, B0, ' ', "MUTE", "Mute"},
    {kTopBar, 16, 158, B0, ' ', "BYPASS", "Bypass"},
    // Effect bar.
    {kEffectBar, 2, 148, S, '>', "FX Enabled", "FxPower"},
    {kEffectBar, 10, 365, S, '<', "Reverb", "Reverb On"},
    {kEffectBar, 10, 395, M0, ' ', "", "Reverb Index"},
    {kEffectBar, 10, 505, S, '<', "Chorus", "ChrsOn"},
    {kEffectBar, 10, 535, M0, ' ', "", "Chorus Index"},
    {kEffectBar, 35, 365, S, '<', "Distortion", "Dist Power Switch"},
    {kEffectBar, 35, 395, M0, ' ', "", "Distortion Index"},
    {kEffectBar, 35, 505, S, '<', "XFilter", "XFilter On/Off"},
    {kEffectBar, 35, 535, M0, ' ', "", "XFilter Index"},
    {kEffectBar, 40, 8, K2, ' ', "Pre-Gain", "FX Pre-Amp"},
    {kEffectBar, 40, 68, K2, ' ', "Post-Gain", "FX Post-Amp"},
    {kEffectBar, 40, 128, K2, ' ', "Pre-Shift", "FX Pre-Shift"},
    {kEffectBar, 40, 188, K2, ' ', "Post-Shift", "FX Post-Shift"},
    {kEffectBar, 40, 248, K2, ' ', "Out-Gain", "Output Gain"},
    {kEffectBar, 60, 365, S, '<', "Delay", "DlyOn"},
    {kEffectBar, 60, 395, M0, ' ', "", "Delay Index"},
    {kEffectBar, 60, 505, S, '<', "Phaser", "PhsOn"},
    {kEffectBar, 60, 535, M0, ' ', "", "Phaser Index"},
    {kEffectBar, 85, 365, S, '<', "EQ", "EQ Power Switch"},
    {kEffectBar, 85, 395, M0, ' ', "", "EQ Index"},
    // Reverb page.
    {kReverbPage, 2, 132, M1, '<', "Type", "Reverb Mode"},
    {kReverbPage, 2, 222, B1, '<', "Mix", "Reverb Mix"},
    {kReverbPage, 2, 312, B1, '<', "Wet", "Reverb Wet Gain"},
    {kReverbPage, 2, 402, B1, '<', "Dry", "Reverb Dry Gain"},
    {kReverbPage, 2, 492, B1, '<', "Pan", "Reverb Pan"},
    {kReverbPage, 2, 582, M1, '<', "InvR", "Reverb InvR"},
    {kReverbPage, 2, 672, M1, '<', "InvL", "Reverb InvL"},
    {kReverbPage, 36, 396, M1, ' ', "FLT1", "Reverb Filter1 Power"},
    {kReverbPage, 36, 476, M1, ' ', "FLT2", "Reverb Filter2 Power"},
    {kReverbPage, 48, 90, K2, ' ', "Time", "Reverb Time"},
    {kReverbPage, 48, 146, K2, ' ', "Dly", "Reverb Delay"},
    {kReverbPage, 48, 202, K2, ' ', "Size", "Reverb Size"},
    {kReverbPage, 48, 258, K2, ' ', "Damp", "Reverb Damp"},
    {kReverbPage, 48, 314, K2, ' ', "FBK", "Reverb Feedback"},
    {kReverbPage, 54, 396, M1, '>', "", "Reverb Filter1 Type"},
    {kReverbPage, 54, 476, M1, '>', "", "Reverb Filter2 Type"},
    {kReverbPage, 72, 396, B1, '>', "C", "Reverb Filter1 Cutoff"},
    {kReverbPage, 72, 476, B1, '>', "C", "Reverb Filter2 Cutoff"},
    {kReverbPage, 90, 396, B1, '>', "Q", "Reverb Filter1 Q"},
    {kReverbPage, 90, 476, B1, '>', "Q", "Reverb Filter2 Q"},
    {kReverbPage, 108, 396, B1, '>', "B", "Reverb Filter1 Bandwidth"},
    {kReverbPage, 108, 476, B1, '>', "B", "Reverb Filter2 Bandwidth"},
    {kReverbPage, 126, 120, B1, '>', "Input Vol", "Reverb In Amt"},
    {kReverbPage, 126, 250, M1, '>', "Depth 1", "Reverb Depth 1"},
    {kReverbPage, 126, 380, M1, '>', "Depth 2", "Reverb Depth 2"},
    // Chorus page.
    {kChorusPage, 2, 132, B1, '<', "Mix", "ChrsMix"},
    {kChorusPage, 2, 222, B1, '<', "Wet", "ChrsGain"},
    {kChorusPage, 2, 312, B1, '<', "Dry", "ChrsDry"},
    {kChorusPage, 2, 402, B1, '<', "Pan", "ChrsPan"},
    {kChorusPage, 2, 492, M1, '<', "InvL", "ChrsInvL"},
    {kChorusPage, 2, 582, M1, '<', "InvR", "ChrsInvR"},
    {kChorusPage, 2, 672, M1, '<', "Chn", "ChrsChnMode"},
    {kChorusPage, 25, 56, M1, '<', "M1LWave", "ChrsMod1LWave"},
    {kChorusPage, 34, 122, K1, ' ', "LenL", "ChrsLenL"},
    {kChorusPage, 34, 161, K1, ' ', "FBL", "ChrsLFB"},
    {kChorusPage, 34, 200, K1, ' ', "LR", "ChrsLR"},
    {kChorusPage, 34, 239, K1, ' ', "SizeL", "ChrsSizeL"},
    {kChorusPage, 43, 56, M1, '<', "M2LWave", "ChrsMod2LWave"},
    {kChorusPage, 49, 290, K2, ' ', "M1LFrq", "ChrsMod1LFrq"},
    {kChorusPage, 49, 346, K2, ' ', "M1LAmp", "ChrsMod1LAmp"},
    {kChorusPage, 49, 402, K2, ' ', "M2LFrq", "ChrsMod2LFrq"},
    {kChorusPage, 49, 458, K2, ' ', "M2LAmp", "ChrsMod2LAmp"},
    {kChorusPage, 49, 514, K2, ' ', "M1RFrq", "ChrsMod1RFrq"},
    {kChorusPage, 49, 570, K2, ' ', "M1RAmp", "ChrsMod1RAmp"},
    {kChorusPage, 49, 626, K2, ' ', "M2RFrq", "ChrsMod2RFrq"},
    {kChorusPage, 49, 682, K2, ' ', "M2RAmp", "ChrsMod2RAmp"},
    {kChorusPage, 61, 56, M1, '<', "M1RWave", "ChrsMod1RWave"},
    {kChorusPage, 79, 56, M1, '<', "M2RWave", "ChrsMod2RWave"},
    {kChorusPage, 96, 122, K1, ' ', "LenR", "ChrsLenR"},
    {kChorusPage, 96, 161, K1, ' ', "FBR", "ChrsRFB"},
    {kChorusPage, 96, 200, K1, ' ', "RL", "ChrsRL"},
    {kChorusPage, 96, 239, K1, ' ', "SizeR", "ChrsSizeR"},
    {kChorusPage, 119, 320, M1, '<', "Unit", "ChrsTimeUnit"},
    {kChorusPage, 119, 420, B1, '>', "Input Vol", "Chorus In Amt"},
    // Distortion page.
    {kDistortionPage, 2, 132, B1, '<', "Mix", "Dist Mix"},
    {kDistortionPage, 2, 222, B1, '<', "Wet", "Dist Wet Gain"},
    {kDistortionPage, 2, 312, B1, '<', "Dry", "Dist Dry Gain"},
    {kDistortionPage, 2, 402, B1, '<', "Pan", "Dist Pan"},
    {kDistortionPage, 2, 492, M1, '<', "InvL", "Dist InvL"},
    {kDistortionPage, 2, 582, M1, '<', "InvR", "Dist InvR"},
    {kDistortionPage, 2, 672, M1, '<', "Chn", "DistChnMode"},
    {kDistortionPage, 22, 2, M1, '>', "TypeL", "Dist Type Left"},
    {kDistortionPage, 24, 160, M1, '>', "Clip Mode", "DistClpMode"},
    {kDistortionPage, 24, 280, M1, '>', "Clip Type", "DistClpType"},
    {kDistortionPage, 36, 414, M1, ' ', "Flt1-L", "DstLF1On"},
    {kDistortionPage, 36, 494, M1, ' ', "Flt2-L", "DstLF2On"},
    {kDistortionPage, 36, 574, M1, ' ', "Flt1-R", "DstRF1On"},
    {kDistortionPage, 36, 654, M1, ' ', "Flt2-R", "DstRF2On"},
    {kDistortionPage, 40, 2, M1, '>', "TypeR", "Dist Type Right"},
    {kDistortionPage, 54, 414, M1, '>', "", "DstLF1Typ"},
    {kDistortionPage, 54, 494, M1, '>', "", "DstLF2Typ"},
    {kDistortionPage, 54, 574, M1, '>', "", "DstRF1Typ"},
    {kDistortionPage, 54, 654, M1, '>', "", "DstRF2Typ"},
    {kDistortionPage, 58, 2, M1, '>', "Flip", "DistIAdj"},
    {kDistortionPage, 59, 122, K2, ' ', "PreAmpL", "Dist Drv Left"},
    {kDistortionPage, 59, 178, K2, ' ', "PreAmpR", "Dist Drv Right"},
    {kDistortionPage, 59, 234, K2, ' ', "Clip", "DistClpT"},
    {kDistortionPage, 59, 290, K2, ' ', "ClipTo", "DistClpL"},
    {kDistortionPage, 59, 346, K2, ' ', "Srnd", "DstSr"},
    {kDistortionPage, 72, 414, B1, '>', "C", "DstLF1Cutoff"},
    {kDistortionPage, 72, 494, B1, '>', "C", "DstLF2Cutoff"},
    {kDistortionPage, 72, 574, B1, '>', "C", "DstRF1Cutoff"},
    {kDistortionPage, 72, 654, B1, '>', "C", "DstRF2C"},
    {kDistortionPage, 76, 2, M1, '>', "Pre-Flt", "DistPFlt"},
    {kDistortionPage, 90, 414, B1, '>', "Q", "DstLF1Q"},
    {kDistortionPage, 90, 494, B1, '>', "Q", "DstLF2Q"},
    {kDistortionPage, 90, 574, B1, '>', "Q", "DstRF1Q"},
    {kDistortionPage, 90, 654, B1, '>', "Q", "DstRF2Q"},
    {kDistortionPage, 108, 414, B1, '>', "B", "DstLF1Band"},
    {kDistortionPage, 108, 494, B1, '>', "B", "DstLF2B"},
    {kDistortionPage, 108, 574, B1, '>', "B", "DstRF1Band"},
    {kDistortionPage, 108, 654, B1, '>', "B", "DstRF2B"},
    {kDistortionPage, 126, 146, B0, '<', "Input Vol", "Dist In Amt"},
    {kDistortionPage, 126, 242, B0, '<', "ATrk", "DistVolTrackAmt"},
    {kDistortionPage, 126, 338, M0, '<', "ATrk-T", "DistVolTrackType"},
    // XFilter page (the filter bank is repeated).
    {kXFilterPage, 2, 132, M1, '<', "Count", "XFilter Count"},
    {kXFilterPage, 2, 222, M1, '<', "Unit", "XFilter Time Unit"},
    {kXFilterPage, 2, 312, B1, '<', "Mix", "XFilter Wet/Dry"},
    {kXFilterPage, 2, 402, B1, '<', "Wet", "XFilterWetGain"},
    {kXFilterPage, 2, 492, B1, '<', "Dry", "XFilterDryGain"},
    {kXFilterPage, 2, 582, B1, '<', "Pan", "XFilterPan"},
    {kXFilterPage, 2, 672, M1, '<', "Chn", "XFltChnMode"},
    {kXFilterPage, 36, 2, M1, '>', "Interp", "XFilterInterp"},
    {kXFilterPage, 54, 2, M1, '>', "InvL", "XFilter InvL"},
    {kXFilterPage, 72, 2, M1, '>', "InvR", "XFilter InvR"},
    {kXFilterPage, 126, 124, B1, '<', "Shift", "XFilter RShift"},
    {kXFilterPage, 126, 220, B1, '>', "Input Vol", "XFilter In Amt"},
    // Delay page.
    {kDelayPage, 2, 132, M1, '<', "Unit", "DlyTimeUnit"},
    {kDelayPage, 2, 222, B1, '<', "Mix", "DlyMix"},
    {kDelayPage, 2, 312, B1, '<', "Wet", "DlyWetGain"},
    {kDelayPage, 2, 402, B1, '<', "Dry", "DlyDryGain"},
    {kDelayPage, 2, 492, M1, '<', "InvL", "DlyInvL"},
    {kDelayPage, 2, 582, M1, '<', "InvR", "DlyInvR"},
    {kDelayPage, 2, 672, M1, '<', "Chn", "DlyChnMode"},
    {kDelayPage, 25, 132, B1, '<', "LenL", "DlyL"},
    {kDelayPage, 25, 222, B1, '<', "LenR", "DlyR"},
    {kDelayPage, 25, 312, B1, '<', "Pan", "DlyPan"},
    {kDelayPage, 26, 2, M1, '>', "Flt L", "DlyLFlt"},
    {kDelayPage, 44, 2, M1, '>', "Type", "DlyFltLTyp"},
    {kDelayPage, 62, 2, M1, '>', "Flt R", "DlyRFlt"},
    {kDelayPage, 80, 2, M1, '>', "Type", "DlyFltRTyp"},
    {kDelayPage, 66, 120, K1, ' ', "Frq-L", "DlyFltLCutoff"},
    {kDelayPage, 66, 159, K1, ' ', "Q-L", "DlyFltLQ"},
    {kDelayPage, 66, 198, K1, ' ', "B-L", "DlyFltLBand"},
    {kDelayPage, 66, 237, K1, ' ', "Fbk-L", "DlyLFBK"},
    {kDelayPage, 66, 276, K1, ' ', "LR", "DlyLR"},
    {kDelayPage, 66, 355, K1, ' ', "Frq-R", "DlyFltRCutoff"},
    {kDelayPage, 66, 394, K1, ' ', "Q-R", "DlyFltRQ"},
    {kDelayPage, 66, 433, K1, ' ', "B-R", "DlyFltRBand"},
    {kDelayPage, 66, 472, K1, ' ', "Fbk-R", "DlyRFBK"},
    {kDelayPage, 66, 511, K1, ' ', "RL", "DlyRL"},
    {kDelayPage, 126, 120, B1, '>', "Input Vol", "Delay In Amt"},
    // Phaser page (the knob rows are repeated).
    {kPhaserPage, 2, 132, B1, '<', "Mix", "PhsMix"},
    {kPhaserPage, 2, 222, B1, '<', "Wet", "PhsWetGain"},
    {kPhaserPage, 2, 312, B1, '<', "Dry", "PhsDryGain"},
    {kPhaserPage, 2, 402, B1, '<', "Pan", "PhsPan"},
    {kPhaserPage, 2, 492, M1, '<', "InvL", "PhsInvL"},
    {kPhaserPage, 2, 582, M1, '<', "InvR", "PhsInvR"},
    {kPhaserPage, 2, 672, M1, '<', "Chn", "PhsChnMode"},
    {kPhaserPage, 34, 4, M1, '>', "WaveL", "PhsLWave"},
    {kPhaserPage, 52, 4, M1, '>', "WaveR", "PhsRWave"},
    {kPhaserPage, 110, 120, B1, '<', "Shift", "PhsRShft"},
    {kPhaserPage, 110, 220, B1, '>', "Input Vol", "Phaser In Amt"},
    // EQ page (the knob rows are repeated).
    {kEQPage, 2, 132, B1, '<', "Mix", "EQ Mix"},
    {kEQPage, 2, 222, B1, '<', "Wet", "EQ Wet Gain"},
    {kEQPage, 2, 312, B1, '<', "Dry", "EQ Dry Gain"},
    {kEQPage, 2, 402, B1, '<', "Pan", "EQ Pan"},
    {kEQPage, 2, 492, M1, '<', "InvR", "EQ InvR"},
    {kEQPage, 2, 582, M1, '<', "InvL", "EQ InvL"},
    {kEQPage, 2, 672, M1, '<', "Chn", "EQ Channel Mode"},
    {kEQPage, 126, 120, B1, '>', "Input Vol", "EQ In Amt"},
    // FX sub-page, limiter and output filter.
    {kFxSubPage, 4, 148, M1, '>', "FX Process Type", "FX Process Type"},
    {kFxSubPage, 4, 313, B1, '>', "FX Input Amt", "FX In Amt"},
    {kFxSubPage, 124, 76, M0, '<', "ModCC Mode", "MIDIModCCMode"},
    {kFxSubPage, 124, 196, B0, '<', "ModCC Amt", "MIDIModCCAmt"},
    {kLimiterPanel, 4, 50, M0, '>', "", "Limiter Enabled"},
    {kLimiterPanel, 34, 8, K1, ' ', "Max", "Limiter Threshold"},
    {kLimiterPanel, 34, 48, K1, ' ', "Amt", "Limiter Amount"},
    {kLimiterPanel, 95, 8, K1, ' ', "Atk", "Limiter Attack"},
    {kLimiterPanel, 95, 48, K1, ' ', "Rls", "Limiter Release"},
    {kOutFilterPanel, 20, 4, M1, ' ', "", "Out Filter On"},
    {kOutFilterPanel, 38, 4, M1, '>', "", "Out Filter Type"},
    {kOutFilterPanel, 56, 4, B1, '>', "C", "Out Filter Cutoff"},
    {kOutFilterPanel, 74, 4, B1, '>', "Q", "Out Filter Q"},
    {kOutFilterPanel, 92, 4, B1, '>', "B", "Out Filter Bandwidth"},
    {kFxModSubPage, 2, 2, S, '>', "FX Mod On", "FXMod On/Off"},
};

// A control place with its own texts (the repeated rows build their names).
struct TPlace {
    int Panel, Top, Left;
    TCode Code;
    char Align;
    std::string Caption, Name;
};

void AddRepeatedPlaces(std::vector<TPlace>& Places) {
    // XFilter bank: four left and four right filters, five rows each.
    const int bankX[8] = {94, 172, 250, 328, 434, 512, 590, 668};
    const char* const typeNames[8] = {"XFltL1Type", "XFltL2Type", "XFltL3Type", "XFltL4Type",
                                      "XFltR1Type", "XFltR2Type", "XFltR3Type", "XFltR4Type"};
    const char* const lenNames[8] = {"XFltL1Len", "XFltL2Len", "XFltL3Len", "XFltL4Len",
                                     "XFltR1Len", "XFltR2Len", "XFltR3Len", "XFltR4Len"};
    const char* const cutoffNames[8] = {"XFltL1Cutoff", "XFltL2Cutoff", "XFltL3Cutoff",
                                        "XFltL4Cutoff", "XFltR1Cutoff", "XFltR2Cutoff",
                                        "XFltR3Cutoff", "XFltR4Cutoff"};
    const char* const qNames[8] = {"XFltL1Q", "XFltL2Q", "XFltL3Q", "XFltL4Q",
                                   "XFltR1Q", "XFltR2Q", "XFltR3Q", "XFltR4Q"};
    const char* const bandNames[8] = {"XFltL1B",    "XFltL2B",    "XFltL3Band", "XFltL4Band",
                                      "XFltR1Band", "XFltR2Band", "XFltR3Band", "XFltR4Band"};
    for (int k = 0; k < 8; ++k) {
        const std::string side = k < 4 ? "L" : "R";
        const std::string number = std::to_string(k % 4 + 1);
        Places.push_back(
            {kXFilterPage, 36, bankX[k], M1, ' ', "Flt" + number + side, typeNames[k]});
        Places.push_back({kXFilterPage, 54, bankX[k], B1, '>', "L", lenNames[k]});
        Places.push_back({kXFilterPage, 72, bankX[k], B1, '>', "C", cutoffNames[k]});
        Places.push_back({kXFilterPage, 90, bankX[k], B1, '>', "Q", qNames[k]});
        Places.push_back({kXFilterPage, 108, bankX[k], B1, '>', "B", bandNames[k]});
    }
    // Phaser knob rows.
    const char* const phaserCaptions[14] = {"FrqL", "AmpL", "PhsL", "DpthL", "FBL", "LR", "StrL",
                                            "FrqR", "AmpR", "PhsR", "DpthR", "FBR", "RL", "StrR"};
    const char* const phaserNames[14] = {
        "PhsModLFrq", "PhsModLAmp", "PhsL", "PhsDpthL", "PhsFBL", "PhsLR", "PhsStrL",
        "PhsModRFrq", "PhsModRAmp", "PhsR", "PhsPpthR", "PhsFBR", "PhsRL", "PhsStrR"};
    for (int k = 0; k < 14; ++k)
        Places.push_back({kPhaserPage, 54, (k < 7 ? 120 : 432) + 39 * (k % 7), K1, ' ',
                          phaserCaptions[k], phaserNames[k]});
    // EQ knob rows.
    const char* const eqCaptions[5] = {"Frq", "Powr", "Low", "Mid", "Hi"};
    const char* const eqNames[5] = {"Frequency", "Power", "Low", "Mid", "High"};
    for (int k = 0; k < 10; ++k) {
        const bool left = k < 5;
        Places.push_back({kEQPage, 46, (left ? 118 : 430) + 56 * (k % 5), K2, ' ',
                          std::string(eqCaptions[k % 5]) + (left ? "-L" : "-R"),
                          std::string(left ? "EQ Left-" : "EQ Right-") + eqNames[k % 5]});
    }
    // FX modulation LFOs: two rows of three.
    for (int lfo = 1; lfo <= 6; ++lfo) {
        const int x = 2 + 63 * ((lfo - 1) % 3);
        const int y = lfo <= 3 ? 36 : 98;
        const std::string n = std::to_string(lfo);
        Places.push_back({kFxModSubPage, y, x, M1, ' ', "FXLFO" + n, "FXMod LFO" + n + "Wave"});
        Places.push_back({kFxModSubPage, y + 16, x, B1, '>', "", "FXMod LFO" + n + "Frq"});
        Places.push_back({kFxModSubPage, y + 32, x, B1, '>', "", "FXMod LFO" + n + "Amp"});
    }
    // Modulation matrix: 16 entries in two rows of eight.
    for (int n = 1; n <= 16; ++n) {
        const int x = 207 + 61 * ((n - 1) % 8);
        const int y = (n - 1) / 8 == 0 ? 16 : 78;
        const std::string number = std::to_string(n);
        Places.push_back({kFxModSubPage, y, x, M1, ' ', "M" + number, "FXMod Src" + number});
        Places.push_back({kFxModSubPage, y + 15, x, M1, ' ', "", "FX Mod Dst" + number});
        Places.push_back({kFxModSubPage, y + 30, x, B1, ' ', "", "FXMod Amt" + number});
    }
}

struct TCodeLook {
    int Style;
    bool Knob, Switch, Box, Menu;
};

const TCodeLook kCodeLooks[] = {
    {1, true, false, false, false}, // K1
    {2, true, false, false, false}, // K2
    {0, false, true, false, false}, // S
    {0, false, false, true, false}, // B0
    {1, false, false, true, false}, // B1
    {0, false, false, true, true},  // M0
    {1, false, false, true, true},  // M1
};

// Sub-preset group of each unit page's "Preset" button.
const int kSubPresetGroups[8] = {10, 12, 11, 13, 14, 15, 16, 17};

constexpr int kBeatItems = 24;

// A value control that tells the host when a drag starts and ends.
template <typename TBase> class TEditedControl : public TBase {
public:
    TEditedControl(TSPThemeGUIPanel* Parent, const TEditorLink& EditLink)
        : TBase(Parent), Link(EditLink) {}

    void MouseDown(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) override {
        TBase::MouseDown(Button, Shift, X, Y, Handled);
        if (this->GestureDepth > 0 && !Editing) {
            Editing = true;
            if (Link.BeginEdit)
                Link.BeginEdit(this->ParamIndex);
        }
    }
    void MouseUp(TMouseButton Button, bool Shift, int X, int Y, bool& Handled) override {
        TBase::MouseUp(Button, Shift, X, Y, Handled);
        if (Editing && this->GestureDepth == 0) {
            Editing = false;
            if (Link.EndEdit)
                Link.EndEdit(this->ParamIndex);
        }
    }

private:
    const TEditorLink& Link;
    bool Editing = false;
};

} // namespace

TEditorLayout::TEditorLayout(TDSPBasePlugin& Owner, TEditorLink EditorLink, int Theme,
                             std::string Title)
    : Plugin(Owner), Link(std::move(EditorLink)), ThemeNumber(Theme),
      TreeBody(std::make_unique<TSPThemeGUIBody>()) {
    Controls.assign(std::size_t(std::max(Plugin.ParamInfoCount(), 0)), nullptr);
    BuildPanels(Title);
    BuildControls();
    BuildButtons();
    TSPThemeGUIBody& body = *TreeBody;
    body.SetTheme(ThemeNumber);
    body.OnIdle = [this] { DeliverNotices(); };
}

TEditorLayout::~TEditorLayout() {
    BeginDestroy();
    TPostBack::Purge(this);
}

void TEditorLayout::BeginDestroy() {
    Destroying = true;
    TPostBack::Purge(this);
}

void TEditorLayout::BuildPanels(const std::string& Title) {
    TSPThemeGUIBody& body = *TreeBody;
    body.Width = kEditorWidth;
    body.Height = kEditorHeight;
    Panels.assign(kPanelCount, nullptr);
    Panels[kBody] = &body;
    for (const TPanelPlace& place : kPanelPlaces) {
        auto* panel = new TSPThemeGUIPanel(Panels[std::size_t(place.Parent)], place.Caption);
        panel->AbsLeft = std::int16_t(place.Left);
        panel->AbsTop = std::int16_t(place.Top);
        panel->Width = std::int16_t(place.Width);
        panel->Height = std::int16_t(place.Height);
        panel->PageGroup = std::int16_t(place.Group);
        panel->Page = std::int16_t(place.Page);
        panel->StyleIndex = std::int16_t(place.Style);
        Panels[std::size_t(place.Number)] = panel;
    }
    body.StyleIndex = 2;
    auto* title = new TSPThemeGUILabel(Panels[kTopBar]);
    title->Top = 2;
    title->Left = 550;
    title->Caption = Title;
}

void TEditorLayout::BuildControls() {
    std::vector<TPlace> places;
    for (const TControlPlace& place : kControlPlaces)
        places.push_back({place.Panel, place.Top, place.Left, place.Code, place.Align,
                          place.Caption, place.Name});
    AddRepeatedPlaces(places);

    std::map<std::string, int, std::less<>> indexOf;
    for (int i = 0; i < Plugin.ParamInfoCount(); ++i)
        if (const TParamInfo* info = Plugin.GetParamInfo(i))
            indexOf.emplace(std::string(info->Name.View()), i);

    // Placed in parameter order, which is also the painting order.
    std::vector<const TPlace*> byIndex(Controls.size(), nullptr);
    for (const TPlace& place : places) {
        const auto found = indexOf.find(place.Name);
        if (found == indexOf.end()) {
            ++Missing;
            continue;
        }
        byIndex[std::size_t(found->second)] = &place;
    }
    for (std::size_t i = 0; i < byIndex.size(); ++i) {
        const TPlace* place = byIndex[i];
        if (!place)
            continue;
        TSPThemeGUIControl* control =
            MakeControl(int(i), place->Code, Panels[std::size_t(place->Panel)]);
        control->Top = std::int16_t(place->Top);
        control->Left = std::int16_t(place->Left);
        control->Caption = place->Caption;
        // The caption is also the parameter's short name (the controller windows show it).
        if (TParamInfo* info = Plugin.GetParamInfo(int(i)); info && info->Caption.View().empty())
            info->Caption.Set(place->Caption);
        if (place->Align == '>')
            control->CaptionHAlign = 2, control->CaptionVAlign = 1;
        else if (place->Align == '<')
            control->CaptionHAlign = 0, control->CaptionVAlign = 1;
        Controls[i] = control;
    }
}

TSPThemeGUIControl* TEditorLayout::MakeControl(int Index, int Code, TSPThemeGUIPanel* Panel) {
    const TCodeLook& look = kCodeLooks[Code];
    TSPThemeGUIController* control = nullptr;
    if (look.Switch)
        control = new TEditedControl<TSPThemeGUISwitch>(Panel, Link);
    else
        control = new TEditedControl<TSPThemeGUIFader>(Panel, Link);
    control->StyleIndex = std::int16_t(look.Style);
    control->ValueBoxLook = look.Box;
    control->ClickMenu = look.Menu;
    control->ParamIndex = std::int16_t(Index);
    control->Min = 0.0f;
    control->Max = 1.0f;
    const TParamInfo* info = Plugin.GetParamInfo(Index);
    const float range = info->Max - info->Min;
    control->SetStep(range > 0.0f ? info->Step / range : 1.0f);

    control->GetValue = [this](TSPThemeGUIControl& C) {
        return Plugin.GetParamNormalized(C.ParamIndex);
    };
    control->OnValueChange = [this](TSPThemeGUIControl& C, float& V) {
        const bool automated = C.GestureDepth > 0;
        if (Link.SetValue) {
            Link.SetValue(C.ParamIndex, V, automated);
        } else {
            std::lock_guard lock(Plugin.LockObject());
            Plugin.SetParamNormalized(C.ParamIndex, V);
        }
    };
    control->GetValueText = [this](TSPThemeGUIControl& C, std::string& Text, float V) {
        const TParamInfo* param = Plugin.GetParamInfo(C.ParamIndex);
        if (!param)
            return;
        Text = Plugin.GetParamDisplay(C.ParamIndex,
                                      double(param->Min) + double(V) * (param->Max - param->Min));
    };
    control->GetChoices = [this](TSPThemeGUIControl& C, std::vector<std::string>& Choices) {
        const TParamInfo* param = Plugin.GetParamInfo(C.ParamIndex);
        if (!param)
            return;
        const int first = int(std::lround(param->Min)), last = int(std::lround(param->Max));
        for (int k = first; k <= last; ++k)
            Choices.push_back(Plugin.GetParamDisplay(C.ParamIndex, k));
    };
    control->GetHint = [this](TSPThemeGUIControl& C, std::string& Hint) {
        const TParamInfo* param = Plugin.GetParamInfo(C.ParamIndex);
        if (!param)
            return;
        Hint = std::string(param->Description.View().empty() ? param->Name.View()
                                                             : param->Description.View());
    };
    control->OnLearnClick = [this](TSPThemeGUIControl& C) {
        if (C.Root && C.Root->LearnActive && Plugin.GetParamInfo(C.ParamIndex) && Link.LearnClick)
            Link.LearnClick(C.ParamIndex);
    };
    return control;
}

void TEditorLayout::BuildButtons() {
    TSPThemeGUIBody& body = *TreeBody;
    auto* menu = new TSPThemeGUIPopupButton(Panels[kTopBar]);
    menu->Top = 13;
    menu->Left = 225;
    menu->Caption = "Menu...";
    menu->OnFillMenu = [this](TSPThemeGUIButton&, TMenuItem& Menu, bool) {
        if (Link.FillPluginMenu)
            Link.FillPluginMenu(Menu);
    };

    const char* const unitTabs[8] = {"Reverb", "Chorus", "Distortion", "XFilter",
                                     "Delay",  "Phaser", "EQ",         "FX Out"};
    for (int k = 0; k < 8; ++k) {
        auto* tab = new TSPThemeGUINoteBookButton(&body);
        tab->Top = 142;
        tab->Left = std::int16_t(1 + 64 * k);
        tab->Caption = unitTabs[k];
        tab->PageGroup = kUnitPageGroup;
        tab->Page = std::int16_t(k);
        tab->ExtraRegionKey = kUnitPageGroup;
    }
    const char* const fxTabs[2] = {"FX", "FXMod"};
    for (int k = 0; k < 2; ++k) {
        auto* tab = new TSPThemeGUINoteBookButton(Panels[kFxOutPage]);
        tab->Top = std::int16_t(2 + 20 * k);
        tab->Left = 2;
        tab->Caption = fxTabs[k];
        tab->PageGroup = kFxOutPageGroup;
        tab->Page = std::int16_t(k);
        tab->ExtraRegionKey = kFxOutPageGroup;
    }
    for (int k = 0; k < 8; ++k) {
        auto* preset = new TSPThemeGUISubPresetsButton(Panels[std::size_t(kReverbPage + k)]);
        preset->Top = 128;
        preset->Left = 2;
        preset->Caption = "Preset";
        preset->Tag = std::int16_t(kSubPresetGroups[k]);
        preset->OnFillMenu = [this](TSPThemeGUIButton& Button, TMenuItem& Menu, bool) {
            if (Link.FillSubPresetMenu)
                Link.FillSubPresetMenu(Button.Tag, Menu);
        };
    }
    auto* beat = new TSPThemeGUIPopupButton(Panels[kDelayPage]);
    beat->Top = 128;
    beat->Left = 300;
    beat->Caption = "Beat";
    beat->OnFillMenu = [this](TSPThemeGUIButton&, TMenuItem& Menu, bool) {
        for (int n = 1; n <= kBeatItems; ++n) {
            TMenuItem& item = Menu.Add(std::to_string(n), 250 * n);
            item.NewColumn = n == 13;
            item.Action = [this, n](TMenuItem&) { ChooseBeat(n); };
        }
    };
    body.AddNamedRegion(kUnitPageGroup, -1, 140, 771, 312);
    body.AddNamedRegion(kFxOutPageGroup, 1, 160, 769, 310);
    body.SelectPage(kUnitPageGroup, 0);
    Panels[kFxOutPage]->SelectPage(kFxOutPageGroup, 0);
}

TSPThemeGUIControl* TEditorLayout::ControlOf(int Index) const {
    if (Index < 0 || std::size_t(Index) >= Controls.size())
        return nullptr;
    return Controls[std::size_t(Index)];
}

bool TEditorLayout::SelectPage(int k) {
    if (k < 0 || k >= kPageCount)
        return false;
    if (k < 7) {
        TreeBody->SelectPage(kUnitPageGroup, k);
    } else {
        TreeBody->SelectPage(kUnitPageGroup, 7);
        Panels[kFxOutPage]->SelectPage(kFxOutPageGroup, k - 7);
    }
    TreeBody->BackgroundDirty = true;
    return true;
}

void TEditorLayout::ParamChanged(int Index) {
    if (Destroying || Plugin.ProgramChangeInProgress())
        return;
    Marks.Mark(Index);
}

void TEditorLayout::RefreshAll() {
    if (!Destroying)
        Marks.MarkAll();
}

void TEditorLayout::DeliverNotices() {
    if (Destroying)
        return;
    const bool all = Marks.Take([this](int Index) {
        TSPThemeGUIControl* control = ControlOf(Index);
        if (control && !Plugin.ProgramChangeInProgress())
            control->RequestRepaint(false);
    });
    if (all) {
        TSPThemeGUIBody& body = *TreeBody;
        body.ClearPending();
        if (body.Attached)
            body.RequestRepaint(true);
    }
}

void TEditorLayout::ApplyTheme(int N) {
    {
        std::lock_guard lock(Plugin.LockObject());
        ThemeNumber = N;
        TreeBody->SetTheme(N);
        TreeBody->BackgroundDirty = true;
    }
    RefreshAll();
}

bool TEditorLayout::SetZoom(int Percent) {
    if (!IsEditorZoom(Percent))
        return false;
    std::lock_guard lock(GuiLock());
    if (TreeBody->Zoom != Percent) {
        TreeBody->Zoom = Percent;
        TreeBody->BackgroundDirty = true;
    }
    return true;
}

int TEditorLayout::Zoom() const {
    return TreeBody->Zoom;
}

const TImage& TEditorLayout::PaintAll() {
    TSPThemeGUIBody& body = *TreeBody;
    const bool attached = body.Attached;
    body.Attached = true;
    body.BackgroundDirty = true;
    body.Rebuild();
    body.Attached = attached;
    return body.Composite;
}

void TEditorLayout::ChooseBeat(int N) {
    if (N < 1 || N > kBeatItems)
        return;
    std::map<std::string, int, std::less<>> wanted = {
        {"DlyTimeUnit", -1}, {"DlyL", -1}, {"DlyR", -1}};
    for (int i = 0; i < Plugin.ParamInfoCount(); ++i)
        if (const TParamInfo* info = Plugin.GetParamInfo(i)) {
            const auto found = wanted.find(info->Name.View());
            if (found != wanted.end())
                found->second = i;
        }
    std::lock_guard lock(Plugin.LockObject());
    if (wanted["DlyTimeUnit"] >= 0)
        Plugin.SetParamReal(wanted["DlyTimeUnit"], 1.0);
    for (const char* name : {"DlyL", "DlyR"})
        if (wanted[name] >= 0)
            Plugin.SetParamReal(wanted[name], 250.0 * N * 0.001 * 120.0);
}

} // namespace brindle
