#include "host/PluginX.h"

#include "dsp/AudioThread.h"
#include "framework/Folders.h"
#include "framework/Settings.h"
#include "framework/StandardParams.h"
#include "host/EntryPoints.h"
#include "host/TestHooks.h"

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace brindle {

namespace {

// Host time fields the plug-in asks for at the start of every block: musical position, tempo and
// time signature.
constexpr std::int32_t kTimeInfoRequest =
    vst::kVstPpqPosValid | vst::kVstTempoValid | vst::kVstTimeSigValid;

// Placeholder unique ID of the record until the plug-in's own is copied in.
constexpr std::int32_t kPlaceholderID = vst::FourCC('R', 'h', 'P', 'i');

} // namespace

TDSPPLuginX::TDSPPLuginX() {
    SetNumParams(kStandardParamCount);
    // Moved in whole: assigning the literals trips a false -Wrestrict of GCC 12 at -O2.
    PluginName = std::string("Plugin");
    VendorName = std::string("X");
    Description = std::string("Base plugin class");
    FxVersion = 1100;
}

TDSPPLuginX::~TDSPPLuginX() = default;

void TDSPPLuginX::FillBaseRecord() {
    Effect.magic = vst::kEffectMagic;
    Effect.dispatcher = DispatcherEntry;
    Effect.process = ProcessEntry;
    Effect.setParameter = SetParameterEntry;
    Effect.getParameter = GetParameterEntry;
    Effect.processReplacing = ProcessReplacingEntry;
    Effect.numPrograms = 0;
    Effect.numParams = 0;
    Effect.numInputs = 0;
    Effect.numOutputs = 2;
    Effect.flags = 0;
    Effect.resvd1 = 0;
    Effect.resvd2 = 0;
    Effect.initialDelay = 0;
    Effect.realQualities = 0;
    Effect.offQualities = 0;
    Effect.ioRatio = 1;
    Effect.object = static_cast<AudioEffect*>(this);
    Effect.user = nullptr;
    Effect.uniqueID = kPlaceholderID;
    Effect.version = 1;
    Effect.futurePointer = nullptr;
    std::memset(Effect.future, 0, sizeof Effect.future);
}

void TDSPPLuginX::setAudioMaster(vst::AudioMasterCallback AudioMaster) {
    audioMaster = AudioMaster;
    FillBaseRecord();

    Effect.numInputs = PlugKind == kPlugKindEffect ? 2 : 0;
    Effect.numOutputs = 2 * StereoOutputPairs;

    Effect.numPrograms = ProgramCount();
    AllocateRings(Effect.numInputs, Effect.numOutputs);

    Effect.flags |= vst::effFlagsProgramChunks | vst::effFlagsCanReplacing;
    Effect.uniqueID = UniqueID;
    Effect.flags &= ~(vst::effFlagsHasVu | vst::effFlagsHasClip | vst::effFlagsCanMono);
    if (PlugKind != kPlugKindEffect)
        Effect.flags |= vst::effFlagsIsSynth;

    MessageHookInstalled = true;
    Effect.numParams = NumParams;

    // The settings file is reopened at every instance creation; the global options are read
    // at the first one only.
    static std::once_flag loadFolders;
    std::call_once(loadFolders, CreateLoadFolders);
    OpenSettings();
    ReadGlobalOptionsOnce();
    CreateInstanceFolders();

    BuildParamDescriptions();
    RegisterSubPresetGroups();
    MarkInputAudio();

    LoadDefaultBank();

    Effect.numPrograms = ProgramCount();
    Effect.flags |= vst::effFlagsHasEditor;
    MarkFullRefresh();
    UpkeepOffAudio();
    wantEvents(0);
}

void TDSPPLuginX::BuildParamDescriptions() {
    AllocParamInfos(NumParams);
    ClearParamSlots();
    RegisterParamInfosOnce([this] {
        ClearParamInfos();
        RegisterStandardParams(*this);
        RegisterParams();
        RegisterEditorLayout();
    });
    ParamsRegistered();
    CopyDefaultsToSlots();
    InitPrograms(true);
    BuildDefaultControllerMap();
    // Standard parameters are instance-wide: take their state from the slots now.
    for (int i = kParamVolume; i <= kParamBypass; ++i)
        ParamChanged(i);
}

void TDSPPLuginX::ParamChanged(int Index) {
    switch (Index) {
    case kParamVolume:
    case kParamPan:
        VolumePanChanged();
        break;
    case kParamMute:
        Muted = GetParamInt(kParamMute) != 0;
        break;
    case kParamSolo:
        Soloed = GetParamInt(kParamSolo) != 0;
        break;
    case kParamBypass:
        Bypassed = GetParamInt(kParamBypass) != 0;
        break;
    default:
        break;
    }
    // The editor's repaint request for the parameter's control goes here (outside program
    // changes) once the editor exists.
}

void TDSPPLuginX::SetProgram(int Index) {
    if (!Muted) {
        TDSPVSTBase::SetProgram(Index);
        return;
    }
    // Muted: no audio depends on the timing, so the whole program is applied at once, unless a
    // block is running: then it waits for the next block like any program change.
    std::unique_lock lock(LockObject(), std::try_to_lock);
    if (!lock.owns_lock()) {
        TDSPVSTBase::SetProgram(Index);
        return;
    }
    if (!IsProgramIndex(Index))
        return;
    StoreProgramIndex(Index);
    ApplyAllParams();
    ClearFullRefresh();
}

void TDSPPLuginX::HandleMessage(int Message) {
    if (Message == kMessageIOChanged && MessageHookInstalled)
        ioChanged();
    TDSPVSTBase::HandleMessage(Message);
}

void TDSPPLuginX::process(float** Inputs, float** Outputs, std::int32_t SampleFrames) {
    RunBlock(Inputs, Outputs, SampleFrames, false);
}

void TDSPPLuginX::processReplacing(float** Inputs, float** Outputs, std::int32_t SampleFrames) {
    RunBlock(Inputs, Outputs, SampleFrames, true);
}

void TDSPPLuginX::RunBlock(float** Inputs, float** Outputs, std::int32_t SampleFrames,
                           bool Replacing) {
    std::lock_guard lock(LockObject());
    TAudioThreadScope audioThread;
    if (!Inputs)
        return;
#ifdef BRINDLE_TEST_HOOKS
    if (TestHooks().ThrowInProcess.exchange(false))
        throw std::runtime_error("test hook: failure inside the audio block");
#endif
    MarkStarted();
    if (IsSuspended())
        return;
    BeginProcessBlock();
    struct TEndBlock {
        TDSPPLuginX* Plugin;
        ~TEndBlock() { Plugin->EndProcessBlock(); }
    } end{this};
    ProcessBlock(Inputs, Outputs, SampleFrames, Replacing);
}

void TDSPPLuginX::ProcessBlock(float** Inputs, float** Outputs, std::int32_t SampleFrames,
                               bool Replacing) {
    if (Replacing)
        AudioEffect::processReplacing(Inputs, Outputs, SampleFrames);
}

void TDSPPLuginX::SetLatency(int Samples) {
    if (Effect.initialDelay == Samples)
        return;
    Effect.initialDelay = Samples;
    if (MessageHookInstalled)
        ioChanged();
}

void TDSPPLuginX::UpdateHostTime() {
    Transport = THostTime{};
    const vst::VstTimeInfo* info = getTimeInfo(kTimeInfoRequest);
    if (!info)
        return;
    Transport.TempoValid = (info->flags & vst::kVstTempoValid) != 0;
    Transport.Tempo = info->tempo;
    Transport.PositionValid = (info->flags & vst::kVstPpqPosValid) != 0;
    Transport.PpqPosition = info->ppqPos;
    Transport.SignatureValid = (info->flags & vst::kVstTimeSigValid) != 0;
    Transport.SignatureNumerator = info->timeSigNumerator;
    Transport.SignatureDenominator = info->timeSigDenominator;
    Transport.SamplePosition = info->samplePos;
}

} // namespace brindle
