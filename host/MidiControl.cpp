/*
 * Routes one plug-in instance's MIDI from the host to its engine. Raw events are queued, then Feed
 * hands each sub-block's slice to the decoder, whose sink is MidiMessage. That sends notes and
 * program changes to the plug-in and passes controller kinds through the current map snapshot to
 * parameters, internal controllers or the unmapped handling. Map edits run under MapMutex and end
 * in ControllerMapChanged, which publishes a new snapshot and caches the volume and pan routing.
 * BeginBlock must come before feeding and EndBlock after it, since EndBlock empties the queue and
 * resets the feed position.
 */
#include "host/MidiControl.h"

#include "framework/StandardParams.h"
#include "host/PluginX.h"
#include "host/TestHooks.h"
#include "midimap/DefaultMaps.h"
#include "midimap/MapBlock.h"
#include "midimap/MapFiles.h"
#include "midimap/MidiSettings.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace {

// Unmapped controllers with a meaning of their own.
constexpr int kProgramController = 118;
constexpr int kResetController = 119;
constexpr int kMax14Bit = 16383;
// Pitch bend values are centred on this: raw 0..16383 becomes -8192..8191.
constexpr int kPitchBendCentre = 8192;
// 16384 rather than 16383, so a 14-bit value splits exactly into seven-bit halves at multiples of
// 128, as the fine volume and pan case needs.
constexpr double kFourteenBitScale = 16384.0;

// True when the CC entry with that number exists and at least one of its targets is a parameter;
// ControllerMapChanged asks this with the internal volume and pan numbers.
bool HasParameterTarget(const TParamCtrlMap& map, int controller) {
    const TCCMapping* entry = map.GetEntry(kSourceCC, controller);
    return entry &&
           std::any_of(entry->Targets.begin(), entry->Targets.end(),
                       [](const TParamCtrl& t) { return t.TargetKind == kTargetParameter; });
}

// The normalised input of a controller message.
float NormalisedInput(const TMidiMessage& m) {
    // Example: a CC with Data2 64 gives 64/127, about 0.504; an RPN with Data2 8192 gives about
    // 0.5; pitch bend 0 (centre) gives exactly 0.5 and 8191 gives 1.
    switch (m.Kind) {
    case kKindRPN:
    case kKindNRPN:
        return float(m.Data2 / double(kMax14Bit));
    case kKindChanPressure:
        // Channel pressure carries its value in Data1, where the decoder stores the first data
        // byte.
        return float(m.Data1 / 127.0);
    case kKindPitchBend:
        return float((m.Data2 / 8191.0 + 1.0) * 0.5);
    default:
        return float(m.Data2 / 127.0);
    }
}

// std::nearbyint uses the current rounding mode, round-half-to-even by default, so 8191.5 becomes
// 8192 and 63.5 becomes 64.
int RoundToInt(double x) {
    return int(std::nearbyint(x));
}

// Records the message only in builds with test hooks; otherwise the call does nothing.
void TraceMessage([[maybe_unused]] const TMidiMessage& m) {
#ifdef BRINDLE_TEST_HOOKS
    TestHooks().Midi.Record(m.Kind, m.Data1, m.Data2, m.Channel);
#endif
}

} // namespace

// Handler and Map get this object as their sink and owner, so decoded messages come back to
// MidiMessage and map rebuilds to ControllerMapChanged.
TMidiControl::TMidiControl(TDSPPLuginX& Owner) : Plugin(Owner), Handler(this), Map(this) {}

TMidiControl::~TMidiControl() {
    // The map's owner goes first; no rebuild may call back into it.
    Map.Owner = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Queue and feeding.

void TMidiControl::QueueEvents(const vst::VstEvents& Events) {
    Queue.Append(Events);
}

bool TMidiControl::QueueMessage(int Frame, const std::uint8_t* Bytes, int Length) {
    // Value-initialised, so a message shorter than three bytes leaves its unused data bytes zero;
    // bytes past the third are ignored.
    vst::VstMidiEvent event{};
    event.type = vst::kVstMidiType;
    event.byteSize = std::int32_t(sizeof event);
    event.deltaFrames = Frame;
    for (int i = 0; i < std::min(Length, 3); ++i)
        event.midiData[i] = char(Bytes[i]);
    return Queue.Append(event);
}

void TMidiControl::BeginBlock() {
    // FeedPosition restarts at zero because offsets count from the start of the host block.
    Snapshots.Enter();
    FeedPosition = 0;
}

void TMidiControl::EndBlock() {
    // Clearing also resets the queue's sort check, so Sorted starts over for the next block's
    // events.
    Queue.Clear();
    FeedPosition = 0;
    Snapshots.Leave();
}

void TMidiControl::FeedSubBlock(int S) {
    // Example: sub-blocks of 64 feed [0,64), then [64,128), and so on.
    Feed(FeedPosition, FeedPosition + S);
    FeedPosition += S;
}

void TMidiControl::FeedRest() {
    // Events past the last sub-block, up to kLateEventWindow frames later, still go out here.
    Feed(FeedPosition, FeedPosition + kLateEventWindow);
}

void TMidiControl::Feed(int From, int To) {
    const int count = Queue.Count();
    if (count == 0)
        return;
    // Events in offset order (what hosts send) make each range a window of the queue; any other
    // order is searched in full.
    int first = 0, last = count;
    if (Queue.Sorted()) {
        // Lower bound: the index of the first event whose deltaFrames is at least limit. Example
        // with offsets 0, 10, 10, 40: limit 10 gives 1 and limit 32 gives 3, so [0,32) scans
        // indices 0 to 2.
        const auto offsetBelow = [this](int limit) {
            int lo = 0, hi = Queue.Count();
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (Queue[mid].deltaFrames < limit)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            return lo;
        };
        first = offsetBelow(From);
        last = offsetBelow(To);
    }
    // The range test still runs inside the window, which keeps an unsorted queue correct when all
    // of it is scanned.
    const auto inRange = [From, To](const vst::VstMidiEvent& e) {
        return e.deltaFrames >= From && e.deltaFrames < To;
    };
    for (int i = first; i < last; ++i) {
        const vst::VstMidiEvent& e = Queue[i];
        // The status byte must equal kKindProgram exactly, so only channel-1 program changes take
        // this pass; program changes on other channels go with the rest.
        if (!inRange(e) || std::uint8_t(e.midiData[0]) != kKindProgram)
            continue;
        FeedEvent(e);
        // A program change can leave a full refresh pending; applying it at once means later
        // events in this range act on the new program's values.
        if (Plugin.FullRefreshPending()) {
            Plugin.ClearFullRefreshPending();
            Plugin.ApplyAllParams();
        }
    }
    for (int i = first; i < last; ++i) {
        const vst::VstMidiEvent& e = Queue[i];
        if (inRange(e) && std::uint8_t(e.midiData[0]) != kKindProgram)
            FeedEvent(e);
    }
}

void TMidiControl::FeedEvent(const vst::VstMidiEvent& Event) {
    // The decoder gets the raw status and two data bytes; its state machines run there, and
    // forwarded messages come back through MidiMessage.
    Handler.Dispatch(std::uint8_t(Event.midiData[0]), std::uint8_t(Event.midiData[1]),
                     std::uint8_t(Event.midiData[2]));
}

// ---------------------------------------------------------------------------------------------
// Routing.

void TMidiControl::MidiMessage(const TMidiMessage& Message) {
    TraceMessage(Message);
    switch (Message.Kind) {
    case kKindNoteOff:
        Plugin.NoteOff(Message.Channel, Message.Data1, Message.Data2);
        break;
    case kKindNoteOn:
        // A velocity-0 note-on is treated as a note-off here as well, whatever produced the
        // message.
        if (Message.Data2 > 0)
            Plugin.NoteOn(Message.Channel, Message.Data1, Message.Data2);
        else
            Plugin.NoteOff(Message.Channel, Message.Data1, Message.Data2);
        break;
    case kKindProgram:
        // Data2 holds the program number; Data1 holds the bank the decoder combined, or the second
        // data byte when no bank is set.
        if (ProgramChangesEnabled && Message.Data1 >= 0 && Message.Data2 >= 0)
            Plugin.SetProgram(Message.Data2);
        break;
    case kKindRPN:
    case kKindNRPN:
    case kKindKeyPressure:
    case kKindController:
    case kKindChanPressure:
    case kKindPitchBend:
        // Each controller kind passes its own kind as the map source type, with the value
        // normalised by NormalisedInput.
        ApplyController(std::uint8_t(Message.Kind), Message, NormalisedInput(Message));
        break;
    case kKindParamChanged:
        Plugin.ParamChanged(Message.Data1);
        break;
    default:
        break;
    }
}

void TMidiControl::ApplyController(std::uint8_t Type, const TMidiMessage& Message, float X) {
    // With no snapshot published yet there is no map, so the message is dropped.
    const TMapView* view = Snapshots.Current();
    if (!view)
        return;
    // CC, RPN and NRPN entries are looked up by their number; every other source has a single
    // entry at 0.
    const bool numbered = Type == kSourceCC || Type == kSourceRPN || Type == kSourceNRPN;
    const TCCMapping* entry = view->Map.GetEntry(Type, numbered ? Message.Data1 : 0);
    if (!entry)
        return;
    // An entry with no targets falls back to the unmapped handling; a missing entry does nothing.
    if (entry->Targets.empty()) {
        Unmapped(Message);
        return;
    }
    // Each target gets its own curve evaluation of X.
    for (const TParamCtrl& target : entry->Targets)
        ApplyTarget(target, Message, EvaluateCurve(target, X));
}

void TMidiControl::ApplyTarget(const TParamCtrl& Target, const TMidiMessage& Message, float Y) {
    switch (Target.TargetKind) {
    case kTargetParameter: {
        const int index = Target.TargetIndex;
        // Indices outside the plug-in's parameter count are ignored.
        if (index < 0 || index >= Plugin.NumParams)
            return;
        if (!Target.MapAsInteger) {
            Plugin.SetParamNormalized(index, Y);
            return;
        }
        // The raw value in the parameter's own units, when it lies in its range.
        const TParamInfo* info = Plugin.GetParamInfo(index);
        // Example: with a range of 0..10, Data2 5 sets the parameter to 5, while Data2 12 leaves
        // it unchanged.
        const double r = Message.Data2;
        if (info && r >= info->Min && r <= info->Max)
            Plugin.SetParamReal(index, r);
        return;
    }
    case kTargetInternal:
        ApplyInternal(Target.TargetIndex, Message, Y);
        return;
    case kTargetAlias: {
        // Rebuilds Data2 from the curve output in the message's own units and hands the copy on as
        // unmapped. Example: Y 0.5 gives 8192 for RPN, 0 for pitch bend and 64 for a CC; Y 0 gives
        // -8192 for pitch bend.
        TMidiMessage copy = Message;
        if (Message.Kind == kKindRPN || Message.Kind == kKindNRPN)
            copy.Data2 = std::int16_t(RoundToInt(Y * double(kMax14Bit)));
        else if (Message.Kind == kKindPitchBend)
            copy.Data2 = std::int16_t(
                std::max(RoundToInt(Y * double(kMax14Bit)) - kPitchBendCentre, -kPitchBendCentre));
        else
            copy.Data2 = std::int16_t(std::min(RoundToInt(Y * 127.0), 127));
        Unmapped(copy);
        return;
    }
    default:
        // Signal-processor inputs: this plug-in's graph has no processors, so no input exists.
        return;
    }
}

void TMidiControl::ApplyInternal(int Number, const TMidiMessage& Message, float Y) {
    TMidiControllerState& s = ControllerState;
    const int channel = Message.Channel;
    switch (Number) {
    case kInternalVolume:
    case kInternalPan: {
        // When the map sends volume or pan to a parameter, the parameter takes Y and Values keeps
        // its old entry; InternalControllerChanged runs in both cases.
        const bool byParameter = Number == kInternalVolume ? VolumeByParameter() : PanByParameter();
        if (byParameter)
            Plugin.SetParamNormalized(Number == kInternalVolume ? kParamVolume : kParamPan, Y);
        else
            s.Values[std::size_t(Number)] = Y;
        Plugin.InternalControllerChanged(channel, Number);
        return;
    }
    case kInternalVolumeFine:
    case kInternalPanFine: {
        // Values always records the fine part, unlike the coarse case.
        s.Values[std::size_t(Number)] = Y;
        const bool volume = Number == kInternalVolumeFine;
        if (volume ? VolumeByParameter() : PanByParameter()) {
            // The fine part replaces the low seven bits of the parameter's 14-bit value.
            const int index = volume ? kParamVolume : kParamPan;
            // Example: normalised 0.5 gives old 8192, and Y 0.5 adds 64, so the parameter becomes
            // 8256/16384 = 0.50390625.
            const int old = RoundToInt(Plugin.GetParamNormalized(index) * kFourteenBitScale);
            Plugin.SetParamNormalized(index,
                                      float((old / 128 * 128 + Y * 128.0) / kFourteenBitScale));
        }
        Plugin.InternalControllerChanged(channel, Number);
        return;
    }
    case 120: // all sound off
    case 121: // reset all controllers (of the voices)
    case 123: // all notes off
        Plugin.ResetVoices(channel);
        return;
    case 122:
    case 124:
    case 125:
    case 126: // mono and poly mode switch a voice count this plug-in does not have
    case 127:
        return;
    case kInternalKeyPressure: {
        // Key numbers outside the key table are clamped to its ends, not dropped.
        const int key = std::clamp<int>(Message.Data1, 0, kKeyCount - 1);
        s.KeyValues[std::size_t(key)] = Y;
        Plugin.KeyPressureChanged(key);
        return;
    }
    case kInternalPitchBend:
        s.Values[kInternalPitchBend] = Y;
        // Example: Y 0.5 gives -0.5, and Y 1 gives 8191.
        s.PitchBendAmount = Y * double(kMax14Bit) - kPitchBendCentre;
        Plugin.PitchBendChanged();
        return;
    case kInternalBendRange:
        // The range only changes the stored state; no plug-in hook is called.
        s.Values[kInternalBendRange] = Y;
        s.PitchBendRange = BendRangeOf(Y);
        return;
    default:
        // Numbers outside the internal controller table are ignored.
        if (Number < 0 || Number >= kInternalCount)
            return;
        s.Values[std::size_t(Number)] = Y;
        Plugin.InternalControllerChanged(channel, Number);
        return;
    }
}

void TMidiControl::Unmapped(const TMidiMessage& Message) {
    // Only plain CC messages act here; other kinds, including alias copies of them, are ignored.
    // CC 118 selects program 118, whatever its value.
    if (Message.Kind != kKindController)
        return;
    if (Message.Data1 == kProgramController)
        Plugin.SetProgram(kProgramController);
    else if (Message.Data1 == kResetController)
        Plugin.ResetVoices(Message.Channel);
}

// ---------------------------------------------------------------------------------------------
// Controller state.

void TMidiControl::DeriveInternal(int Number) {
    // Off while ResetControllers runs, so Derive is skipped for every number the reset passes
    // through the hook.
    if (DerivationEnabled)
        ControllerState.Derive(Number);
}

unsigned TMidiControl::UpdateFactors(int Number) {
    // The cached routing flags tell it whether volume and pan go through parameters.
    return ControllerState.UpdateFactors(Number, VolumeByParameter(), PanByParameter());
}

void TMidiControl::ResetControllers(int Channel) {
    // ControllerState is shared by all channels, so each call resets all of it; Channel only
    // reaches the hooks.
    ControllerState.SetDefaults();
    DerivationEnabled = false;
    // The guard turns derivation back on when the function leaves, including by an exception from
    // a hook.
    struct TEnable {
        bool& Flag;
        ~TEnable() { Flag = true; }
    } enable{DerivationEnabled};
    for (int n = 0; n < kInternalCount; ++n)
        Plugin.InternalControllerChanged(Channel, n);
    // The pitch bend amount is derived from the default bend value, the same way ApplyInternal
    // does for a bend message.
    ControllerState.PitchBendAmount =
        ControllerState.Values[kInternalPitchBend] * double(kMax14Bit) - kPitchBendCentre;
    Plugin.PitchBendChanged();
}

void TMidiControl::ResetAllControllers() {
    // Resets once per channel, so every channel's hooks run.
    for (int channel = 0; channel < TMidiMessageHandler::kChannels; ++channel)
        ResetControllers(channel);
}

// ---------------------------------------------------------------------------------------------
// The map.

void TMidiControl::EditMap(const std::function<void(TParamCtrlMap&)>& Edit) {
    // The mutex is recursive, so an Edit that calls ReadMap or another locking map method on the
    // same thread does not deadlock.
    std::lock_guard lock(MapMutex);
    Map.BeginMapUpdate();
    // EndMapUpdate runs even when Edit throws, so an update never stays open and the rebuild that
    // publishes a new snapshot still follows.
    struct TEnd {
        TParamCtrlMap& Map;
        ~TEnd() { Map.EndMapUpdate(); }
    } end{Map};
    Edit(Map);
}

void TMidiControl::ReadMap(const std::function<void(const TParamCtrlMap&)>& Read) const {
    std::lock_guard lock(MapMutex);
    Read(Map);
}

void TMidiControl::ResetControllerMap(const std::function<void(TParamCtrlMap&)>& BuildDefault) {
    EditMap([&](TParamCtrlMap& map) {
        // Clearing first means the result holds only the default targets.
        map.Clear();
        BuildDefault(map);
    });
}

void TMidiControl::BuildFullMap(int SlotCount) {
    std::lock_guard lock(MapMutex);
    BuildFullControllerMap(Map, SlotCount);
}

std::int32_t TMidiControl::WriteMapBlock(std::vector<std::uint8_t>& Stream) const {
    std::lock_guard lock(MapMutex);
    return brindle::WriteMapBlock(Map, Stream);
}

std::int32_t TMidiControl::ReadMapBlock(std::span<const std::uint8_t> Data, std::size_t Position) {
    std::lock_guard lock(MapMutex);
    return brindle::ReadMapBlock(Map, Data, Position);
}

// Both file commands remember the folder of the file chosen, for the next dialog.
bool TMidiControl::SaveMapFile(const std::filesystem::path& Path, std::string& Error) {
    // The folder is stored before the lock is taken, whether or not the save succeeds.
    MidiSettings().SetCurrentMapFolder(Path.parent_path());
    std::lock_guard lock(MapMutex);
    return brindle::SaveMapFile(Map, Path, Error);
}

bool TMidiControl::LoadMapFile(const std::filesystem::path& Path, std::string& Error) {
    MidiSettings().SetCurrentMapFolder(Path.parent_path());
    std::lock_guard lock(MapMutex);
    return brindle::LoadMapFile(Map, Path, Error);
}

// Runs under the map mutex, after every rebuild.
void TMidiControl::ControllerMapChanged(const TParamCtrlMap& Source) {
    // The audio thread reads this copy through Snapshots and never Map itself, so edits under the
    // mutex never touch what a block is using.
    auto view = std::make_unique<TMapView>(Source);
    view->VolumeByParameter = HasParameterTarget(Source, kInternalVolume);
    view->PanByParameter = HasParameterTarget(Source, kInternalPan);
    // The atomics give ApplyInternal and UpdateFactors the same routing that the view records.
    VolumeByParam.store(view->VolumeByParameter);
    PanByParam.store(view->PanByParameter);
    // The controller numbers shown in the parameter slots follow every rebuild.
    Plugin.ShowControllerNumbers(Source);
    Snapshots.Publish(std::move(view));
}

} // namespace brindle
