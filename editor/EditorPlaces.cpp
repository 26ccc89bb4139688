/*
 * Holds the tables of where the editor's panels and parameter controls go, which the layout reads
 * once while it builds. PanelPlaces exposes the panel table as a span. ControlPlaces joins the
 * fixed control table with the rows AddRepeatedPlaces computes from positions. HelpPageOf looks a
 * panel number up in the panel table. Panel rectangles become absolute positions, while control
 * rows feed each control's Top and Left. Each control row names its parameter by the exact name
 * the parameter set uses.
 */
#include "editor/EditorPlaces.h"

namespace brindle::layout {

namespace {

// Rows are built in this order, and each takes its parent from rows already built, so a parent
// must come before its children. kFxOutPage comes before its two sub-pages, and kFxSubPage before
// the limiter and output filter panels. The eight unit pages share one rectangle and one page
// group and differ only by page 0..7, the order of the tabs. The FX and FXMod sub-pages are pages
// 0 and 1 of the FX Out group.
const TPanelPlace kPanelPlaces[] = {
    {kTopBar, kBody, 1, 1, 768, 32, "", 0, 0, 0, "topbar"},
    {kEffectBar, kBody, 1, 34, 768, 106, "Brindle", 0, 0, 0, "effectbar"},
    {kReverbPage, kBody, 1, 160, 768, 150, "Reverb", 7, kUnitPageGroup, 0, "reverb"},
    {kChorusPage, kBody, 1, 160, 768, 150, "Chorus", 8, kUnitPageGroup, 1, "chorus"},
    {kDistortionPage, kBody, 1, 160, 768, 150, "Distortion", 7, kUnitPageGroup, 2, "distortion"},
    {kXFilterPage, kBody, 1, 160, 768, 150, "XFilter", 8, kUnitPageGroup, 3, "xfilter"},
    {kDelayPage, kBody, 1, 160, 768, 150, "Delay", 7, kUnitPageGroup, 4, "delay"},
    {kPhaserPage, kBody, 1, 160, 768, 150, "Phaser", 8, kUnitPageGroup, 5, "phaser"},
    {kEQPage, kBody, 1, 160, 768, 150, "EQ", 7, kUnitPageGroup, 6, "eq"},
    {kFxOutPage, kBody, 1, 160, 768, 150, "", 8, kUnitPageGroup, 7, "fx"},
    {kFxSubPage, kFxOutPage, 65, 162, 702, 147, "", 8, kFxOutPageGroup, 0, "fx"},
    {kFxModSubPage, kFxOutPage, 65, 162, 702, 147, "", 8, kFxOutPageGroup, 1, "fxmod"},
    {kLimiterPanel, kFxSubPage, 658, 164, 107, 143, "Limiter", 8, 0, 0, "fx"},
    {kOutFilterPanel, kFxSubPage, 579, 164, 78, 143, "Out Filter", 8, 0, 0, "fx"},
};

// Top comes before Left, so each row reads down, then across. Code selects the row of kCodeLooks.
// Name must equal a parameter name exactly; otherwise the layout counts the row as missing and
// makes no control.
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

// Appends computed rows: the XFilter bank, the phaser and EQ knob rows, the FX modulation LFOs and
// the modulation matrix. The order of Places does not decide painting, because BuildControls
// re-sorts the controls by parameter index.
void AddRepeatedPlaces(std::vector<TPlace>& Places) {
    // XFilter bank: four left and four right filters, five rows each.
    const int bankX[8] = {94, 172, 250, 328, 434, 512, 590, 668};
    // The five name tables run through left filters 1..4, then right filters 1..4, in the same
    // order as bankX. Each name is written out in full rather than built from a pattern.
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
    // Filter k sits at bankX[k], with rows at 36, 54, 72, 90 and 108 for type, length, cutoff, Q
    // and band. For example, k 5 gives caption "Flt2R" at x 512.
    for (int k = 0; k < 8; ++k) {
        // k 0..3 are left filters and k 4..7 right filters. k % 4 + 1 numbers both sides 1..4.
        const std::string side = k < 4 ? "L" : "R";
        const std::string number = std::to_string(k % 4 + 1);
        Places.push_back(
            {kXFilterPage, 36, bankX[k], M1, ' ', "Flt" + number + side, typeNames[k]});
        // Length, cutoff, Q and band are value boxes with captions on the right, 18 pixels apart
        // below the type menu.
        Places.push_back({kXFilterPage, 54, bankX[k], B1, '>', "L", lenNames[k]});
        Places.push_back({kXFilterPage, 72, bankX[k], B1, '>', "C", cutoffNames[k]});
        Places.push_back({kXFilterPage, 90, bankX[k], B1, '>', "Q", qNames[k]});
        Places.push_back({kXFilterPage, 108, bankX[k], B1, '>', "B", bandNames[k]});
    }
    // Phaser knob rows.
    const char* const phaserCaptions[14] = {"FrqL", "AmpL", "PhsL", "DpthL", "FBL", "LR", "StrL",
                                            "FrqR", "AmpR", "PhsR", "DpthR", "FBR", "RL", "StrR"};
    // Captions and names pair by index: seven left knobs, then seven right knobs.
    const char* const phaserNames[14] = {
        "PhsModLFrq", "PhsModLAmp", "PhsL", "PhsDpthL", "PhsFBL", "PhsLR", "PhsStrL",
        "PhsModRFrq", "PhsModRAmp", "PhsR", "PhsPpthR", "PhsFBR", "PhsRL", "PhsStrR"};
    // Left knobs start at x 120 and right knobs at 432, 39 pixels apart. For example, k 9 gives x
    // 432 + 78 = 510 with caption PhsR.
    for (int k = 0; k < 14; ++k)
        Places.push_back({kPhaserPage, 54, (k < 7 ? 120 : 432) + 39 * (k % 7), K1, ' ',
                          phaserCaptions[k], phaserNames[k]});
    // EQ knob rows.
    const char* const eqCaptions[5] = {"Frq", "Powr", "Low", "Mid", "Hi"};
    const char* const eqNames[5] = {"Frequency", "Power", "Low", "Mid", "High"};
    // Ten knobs, five per side, 56 pixels apart from x 118 on the left and 430 on the right. For
    // example, k 7 gives x 542, caption "Low-R" and name "EQ Right-Low".
    for (int k = 0; k < 10; ++k) {
        const bool left = k < 5;
        // Captions add -L or -R to the short name, and names put "EQ Left-" or "EQ Right-" before
        // the long one.
        Places.push_back({kEQPage, 46, (left ? 118 : 430) + 56 * (k % 5), K2, ' ',
                          std::string(eqCaptions[k % 5]) + (left ? "-L" : "-R"),
                          std::string(left ? "EQ Left-" : "EQ Right-") + eqNames[k % 5]});
    }
    // FX modulation LFOs: two rows of three.
    for (int lfo = 1; lfo <= 6; ++lfo) {
        // LFOs 1..3 sit on row 36 and LFOs 4..6 on row 98, 63 pixels apart from x 2. For example,
        // LFO 5 gets x 65 and y 98, with its wave, frequency and amount at 98, 114 and 130.
        const int x = 2 + 63 * ((lfo - 1) % 3);
        const int y = lfo <= 3 ? 36 : 98;
        const std::string n = std::to_string(lfo);
        // Only the wave menu carries a caption (FXLFOn); the frequency and amount boxes below it
        // carry none.
        Places.push_back({kFxModSubPage, y, x, M1, ' ', "FXLFO" + n, "FXMod LFO" + n + "Wave"});
        Places.push_back({kFxModSubPage, y + 16, x, B1, '>', "", "FXMod LFO" + n + "Frq"});
        Places.push_back({kFxModSubPage, y + 32, x, B1, '>', "", "FXMod LFO" + n + "Amp"});
    }
    // Modulation matrix: 16 entries in two rows of eight.
    for (int n = 1; n <= 16; ++n) {
        // Entries 1..8 sit on row 16 and entries 9..16 on row 78, 61 pixels apart from x 207. For
        // example, entry 10 gets x 268 and y 78.
        const int x = 207 + 61 * ((n - 1) % 8);
        const int y = (n - 1) / 8 == 0 ? 16 : 78;
        const std::string number = std::to_string(n);
        // Source, destination and amount stack 15 pixels apart, and only the source menu has a
        // caption (Mn). Entry 10 stacks at 78, 93 and 108.
        Places.push_back({kFxModSubPage, y, x, M1, ' ', "M" + number, "FXMod Src" + number});
        Places.push_back({kFxModSubPage, y + 15, x, M1, ' ', "", "FX Mod Dst" + number});
        Places.push_back({kFxModSubPage, y + 30, x, B1, ' ', "", "FXMod Amt" + number});
    }
}

} // namespace

// The span views the static table.
std::span<const TPanelPlace> PanelPlaces() {
    return kPanelPlaces;
}

// Builds a new vector on each call: the fixed rows in table order, then the computed ones.
std::vector<TPlace> ControlPlaces() {
    std::vector<TPlace> places;
    // Fields are copied one by one into TPlace in the same order: panel, top, left, code, align,
    // caption, name.
    for (const TControlPlace& place : kControlPlaces)
        places.push_back({place.Panel, place.Top, place.Left, place.Code, place.Align,
                          place.Caption, place.Name});
    AddRepeatedPlaces(places);
    return places;
}

// Answers the HelpPage of the first row with that panel number, or an empty view when none
// matches. Several panels share the help page "fx".
std::string_view HelpPageOf(int Number) {
    for (const TPanelPlace& place : kPanelPlaces)
        if (place.Number == Number)
            return place.HelpPage;
    return {};
}

} // namespace brindle::layout
