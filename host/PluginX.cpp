#include "host/PluginX.h"

#include "dsp/AudioThread.h"
#include "framework/ByteStream.h"
#include "framework/Folders.h"
#include "framework/Settings.h"
#include "framework/StandardParams.h"
#include "host/EntryPoints.h"
#include "host/TestHooks.h"
#include "midimap/DefaultMaps.h"
#include "midimap/MapBlock.h"
#include "midimap/MidiSettings.h"

#include <algorithm>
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
    ApplyDeferredBetweenBlocks();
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
    ResetControllerMap();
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
    if (!IsMuted()) {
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
    // Host threads leave the engine alone while audio runs (their changes wait in the queue for
    // this block), so the lock is free here but where a host thread applies a load or a rate
    // change while the host has audio stopped and a block starts meanwhile. The block never
    // waits for it: it gives silence, drops its MIDI and is counted; the engine keeps its state
    // and the next block goes on from it.
    std::unique_lock lock(LockObject(), std::try_to_lock);
    if (!lock.owns_lock()) {
        SkipBlock(Outputs, SampleFrames, Replacing);
        return;
    }
    TAudioThreadScope audioThread;
    // The MIDI queue is emptied at the end of every block entry, processed or not.
    MidiControl.BeginBlock();
    struct TEndMidi {
        TMidiControl& Midi;
        ~TEndMidi() { Midi.EndBlock(); }
    } endMidi{MidiControl};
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

void TDSPPLuginX::SkipBlock(float** Outputs, std::int32_t SampleFrames, bool Replacing) {
    SkippedBlocks.fetch_add(1, std::memory_order_relaxed);
    MidiControl.DropQueuedEvents();
    if (Replacing) // accumulating: adding nothing is silence
        AudioEffect::processReplacing(nullptr, Outputs, SampleFrames);
}

void TDSPPLuginX::ProcessBlock(float** Inputs, float** Outputs, std::int32_t SampleFrames,
                               bool Replacing) {
    if (Replacing)
        AudioEffect::processReplacing(Inputs, Outputs, SampleFrames);
}

std::int32_t TDSPPLuginX::processEvents(vst::VstEvents* Events) {
    if (Events)
        MidiControl.QueueEvents(*Events);
    return 1;
}

void TDSPPLuginX::BuildDefaultControllerMap(TParamCtrlMap& Map) {
    AddDefaultTargets(Map);
}

void TDSPPLuginX::WriteControllerMapBlock(TByteWriter& Stream) const {
    std::vector<std::uint8_t> block;
    MidiControl.WriteMapBlock(block);
    Stream.Raw(block);
}

std::function<void()> TDSPPLuginX::ReadControllerMapBlock(TByteReader& Stream) {
    const std::span<const std::uint8_t> rest = Stream.Rest();
    TParamCtrlMap parsed; // finds the block's length and proves it reads
    const std::int32_t length = ReadMapBlock(parsed, rest);
    if (length <= 0)
        return {};
    Stream.Skip(length);
    return [this, block = std::vector<std::uint8_t>(rest.begin(), rest.begin() + length)] {
        MidiControl.ReadMapBlock(block);
    };
}

void TDSPPLuginX::BuildFullControllerMap() {
    MidiControl.BuildFullMap(NumParams);
}

void TDSPPLuginX::ResetControllerMap() {
    MidiControl.ResetControllerMap([this](TParamCtrlMap& map) { BuildDefaultControllerMap(map); });
}

void TDSPPLuginX::ShowControllerNumbers(const TParamCtrlMap& Map) {
    for (TParamSlot& slot : Slots)
        slot.CCNumber = slot.RPNNumber = slot.NRPNNumber = -1;
    const std::pair<std::uint8_t, std::int16_t TParamSlot::*> fields[] = {
        {kSourceCC, &TParamSlot::CCNumber},
        {kSourceRPN, &TParamSlot::RPNNumber},
        {kSourceNRPN, &TParamSlot::NRPNNumber}};
    for (auto [source, field] : fields) {
        const auto& list = *Map.List(source);
        for (const TUsedIndex& pair : *Map.Used(source)) {
            const TParamCtrl& target =
                list[std::size_t(pair.Number)]->Targets[std::size_t(pair.Target)];
            if (target.TargetKind == kTargetParameter && target.ShowInSlot &&
                std::size_t(target.TargetIndex) < Slots.size())
                Slots[std::size_t(target.TargetIndex)].*field = std::int16_t(pair.Number);
        }
    }
}

void TDSPPLuginX::InternalControllerChanged(int /*Channel*/, int Number) {
    MidiControl.DeriveInternal(Number);
    const unsigned effect = MidiControl.UpdateFactors(Number);
    if (effect & kFactorVolume)
        ParamChanged(kParamVolume);
    if (effect & kFactorPan)
        ParamChanged(kParamPan);
    if (effect & kFactorTuning)
        TuningChanged();
}

void TDSPPLuginX::ResetAllControllers() {
    std::lock_guard lock(LockObject());
    MidiControl.ResetAllControllers();
}

void TDSPPLuginX::BeginProgramChange() {
    TDSPVSTBase::BeginProgramChange();
    if (Options.EffectiveResetMode() == kResetBeforeProgramChange)
        ResetAllControllers();
}

void TDSPPLuginX::EndProgramChange() {
    TDSPVSTBase::EndProgramChange();
    if (Options.EffectiveResetMode() == kResetAfterProgramChange)
        ResetAllControllers();
}

void TDSPPLuginX::NoteOn(int /*Channel*/, int /*Key*/, int /*Velocity*/) {
#ifdef BRINDLE_TEST_HOOKS
    TestHooks().Midi.NoteOns.fetch_add(1);
#endif
}

void TDSPPLuginX::NoteOff(int /*Channel*/, int /*Key*/, int /*Velocity*/) {
#ifdef BRINDLE_TEST_HOOKS
    TestHooks().Midi.NoteOffs.fetch_add(1);
#endif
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
