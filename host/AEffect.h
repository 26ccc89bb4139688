#pragma once
// The VST 2.x host boundary as this plug-in and our own host see it: the effect record, the
// dispatcher and host opcodes, flags and the structures passed through them. Layout for
// x86_64: pointer-sized function, reserved, object and user fields; 32-bit integer fields;
// natural alignment.
//
// Used by the plug-in (host/) and by the `brindle` command-line host (tools/brindle/).

#include <cstddef>
#include <cstdint>

namespace brindle::vst {

// A four-character code with the first character in the most significant byte.
constexpr std::int32_t FourCC(char a, char b, char c, char d) {
    return std::int32_t(std::uint32_t(std::uint8_t(a)) << 24 |
                        std::uint32_t(std::uint8_t(b)) << 16 | std::uint32_t(std::uint8_t(c)) << 8 |
                        std::uint32_t(std::uint8_t(d)));
}

inline constexpr std::int32_t kEffectMagic = FourCC('V', 's', 't', 'P');
// Brindle's own effVendorSpecific request (index): paint the editor gallery into the PNG file
// named by ptr, with the theme number in value. Answers 1 when written. Only the `brindle`
// command asks it.
inline constexpr std::int32_t kBrindleSnapshotRequest = FourCC('B', 'r', 'S', 'n');
// Brindle's own effVendorSpecific request (index): paint the whole editor into the PNG file
// named by ptr, with the theme number in value and the notebook page number in opt (0..8: the
// seven unit pages, then "FX" and "FXMod" of the FX Out page). Answers 1 when written.
inline constexpr std::int32_t kBrindleEditorSnapshotRequest = FourCC('B', 'r', 'E', 'd');
// Brindle's own effVendorSpecific request (index): show the editor in theme number value.
// Answers 1 when the theme exists.
inline constexpr std::int32_t kBrindleEditorThemeRequest = FourCC('B', 'r', 'T', 'h');
// Brindle's own effVendorSpecific request (index): paint and show this instance's editor at
// value percent (100, 150 or 200) instead of the global zoom setting; 0 follows the setting
// again. Answers 1 when value is one of these.
inline constexpr std::int32_t kBrindleEditorZoomRequest = FourCC('B', 'r', 'Z', 'm');
// Brindle's own effVendorSpecific request (index): paint the controllers window with the
// instance's controller map into the PNG file named by ptr, in the view number value (0
// "Standard", 1 "RPN", 2 "NRPN", 3 "All Mappings"), the controller row number opt selected, as
// a freshly opened window shows it. Answers 1 when written.
inline constexpr std::int32_t kBrindleControllersSnapshotRequest = FourCC('B', 'r', 'C', 'm');
// Brindle's own effVendorSpecific request (index): show the controllers window (on the screen
// while the editor is open). Answers 1.
inline constexpr std::int32_t kBrindleShowControllersRequest = FourCC('B', 'r', 'S', 'c');
// Brindle's own effVendorSpecific request (index): import the old .pch bank whose value bytes
// ptr points at, its presets laid over the programs of the same numbers, as the bank menu does.
// Answers 1 when imported, 0 when the bytes are no old bank, -1 when the bank is cut short
// (nothing is imported then).
inline constexpr std::int32_t kBrindleImportOldBankRequest = FourCC('B', 'r', 'P', 'c');
// The page names of the editor snapshot request, by page number.
inline constexpr const char* kBrindleEditorPages[] = {
    "Reverb", "Chorus", "Distortion", "XFilter", "Delay", "Phaser", "EQ", "FX", "FXMod"};

struct AEffect;

// Host callback: (effect, opcode, index, value, ptr, opt) -> answer.
using AudioMasterCallback = std::intptr_t (*)(AEffect* effect, std::int32_t opcode,
                                              std::int32_t index, std::intptr_t value, void* ptr,
                                              float opt);
using DispatcherProc = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                         std::intptr_t value, void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                             std::int32_t sampleFrames);
using SetParameterProc = void (*)(AEffect* effect, std::int32_t index, float parameter);
using GetParameterProc = float (*)(AEffect* effect, std::int32_t index);
// The exported entry: takes the host callback, answers the record or null.
using PluginEntryProc = AEffect* (*)(AudioMasterCallback audioMaster);

struct AEffect {
    std::int32_t magic; // kEffectMagic
    DispatcherProc dispatcher;
    ProcessProc process; // accumulating
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags;
    std::intptr_t resvd1;
    std::intptr_t resvd2;
    std::int32_t initialDelay;
    std::int32_t realQualities;
    std::int32_t offQualities;
    std::int32_t ioRatio; // holds the bit pattern of integer 1, not a float
    void* object;         // the plug-in object
    void* user;
    std::int32_t uniqueID;
    std::int32_t version;
    ProcessProc processReplacing;
    void* futurePointer; // always null
    char future[56];     // always zero
};

static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, futurePointer) == 128);
static_assert(offsetof(AEffect, future) == 136);
static_assert(sizeof(AEffect) == 192);

// Record flags.
enum : std::int32_t {
    effFlagsHasEditor = 1,
    effFlagsHasClip = 2,
    effFlagsHasVu = 4,
    effFlagsCanMono = 8,
    effFlagsCanReplacing = 16,
    effFlagsProgramChunks = 32,
    effFlagsIsSynth = 256,
};

// Dispatcher opcodes.
enum : std::int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetNumProgramCategories = 28,
    effGetProgramNameIndexed = 29,
    effCopyProgram = 30,
    effConnectInput = 31,
    effConnectOutput = 32,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effGetCurrentPosition = 36,
    effGetDestinationBuffer = 37,
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetErrorText = 46,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetIcon = 54,
    effSetViewPosition = 55,
    effGetParameterProperties = 56,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
};

// Host callback opcodes.
enum : std::int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterUpdateDisplay = 42, // the program or its name changed: read them again
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// Plug-in categories answered by effGetPlugCategory.
enum : std::int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
};

// Editor rectangle answered by effEditGetRect.
struct ERect {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

// Output pin properties filled by effGetOutputProperties.
struct VstPinProperties {
    char label[64];
    std::int32_t flags;
    std::int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};
static_assert(sizeof(VstPinProperties) == 128);

enum : std::int32_t {
    kVstPinIsActive = 1,
    kVstPinIsStereo = 2,
};

// Time information answered by audioMasterGetTime.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    std::int32_t smpteOffset;
    std::int32_t smpteFrameRate;
    std::int32_t samplesToNextClock;
    std::int32_t flags;
};
static_assert(sizeof(VstTimeInfo) == 88);

enum : std::int32_t {
    kVstTransportPlaying = 1 << 1,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
};

// Events delivered by effProcessEvents.
enum : std::int32_t {
    kVstMidiType = 1,
};

struct VstEvent {
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    char data[16];
};

struct VstMidiEvent {
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};
static_assert(sizeof(VstMidiEvent) == 32);

struct VstEvents {
    std::int32_t numEvents;
    std::intptr_t reserved;
    VstEvent* events[2]; // numEvents entries in practice
};

} // namespace brindle::vst
