/*
 * Adapts one engine instance to LV2. The constructor reads the host's features (URID map, worker
 * schedule, longest block), creates the engine, hooks its host callback and gives each described
 * parameter a control port. Run applies changed control ports, reads transport positions and MIDI
 * from the atom sequence, and runs the engine in pieces of at most MaxBlock frames. When something
 * changed, Run asks the host's worker for one Upkeep. The engine's begin, automate and end calls
 * become edits in a one-writer, one-reader ring that the editor drains through NextEdit. State is
 * the engine's bank chunk, or a factory preset's program number.
 */
#include "host/lv2/Lv2Plugin.h"

#include "dsp/AudioThread.h"
#include "framework/StandardParams.h"
#include "host/lv2/Lv2Ports.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cstring>

namespace brindle {

namespace {

// What the engine answers as the host's version.
constexpr std::intptr_t kHostVersion = 2400;

} // namespace

// Walks the null-terminated feature array and returns the first match; a null array or an entry
// with a null URI matches nothing.
const void* FeatureData(const LV2_Feature* const* Features, const char* Uri) {
    for (const LV2_Feature* const* f = Features; f && *f; ++f)
        if ((*f)->URI && std::strcmp((*f)->URI, Uri) == 0)
            return (*f)->data;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction and the engine's calls to its host.

TLv2Plugin::TLv2Plugin(double SampleRate, const LV2_Feature* const* Features, TEngineFactory Create)
    : Rate(SampleRate) {
    // Features are read before the engine exists, so MaxBlock already holds the host's limit when
    // effSetBlockSize sends it.
    ReadFeatures(Features);
    EngineOwner = Create();
    EngineOwner->setAudioMaster(&TLv2Plugin::EngineCallback);
    // user points back at this adapter so the static EngineCallback can find it; it is set before
    // the first Dispatch, so callbacks made during effOpen already reach AnswerEngine.
    EngineOwner->getAeffect()->user = this;
    Dispatch(vst::effOpen);
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, float(Rate));
    Dispatch(vst::effSetBlockSize, 0, MaxBlock);

    // The listed parameters and their ports; each port starts at the engine's value, which is
    // the default the plug-in's Turtle gives the host.
    const int count = EngineOwner->getAeffect()->numParams;
    // PortOfIndex covers every engine parameter and starts at -1 for each; a negative parameter
    // count gives an empty map.
    PortOfIndex.assign(std::size_t(std::max(0, count)), -1);
    for (int index = 0; index < count; ++index) {
        // Reserved parameters and parameters without info get no port, so ports stay dense: with
        // parameter 2 skipped, parameters 0, 1 and 3 take kFirstParamPort, +1 and +2.
        if (IsReservedParam(index) || !EngineOwner->GetParamInfo(index))
            continue;
        PortOfIndex[std::size_t(index)] = int(lv2::kFirstParamPort + ParamOfPort.size());
        ParamOfPort.push_back(index);
        // LastValues starts at the engine's value in port units, so a port the host leaves at its
        // default is never sent back to the engine.
        LastValues.push_back(PortValue(index, EngineOwner->getParameter(index)));
    }
    ParamPorts.assign(ParamOfPort.size(), nullptr);
    // The enabled port is the inverse of bypass: a bypass of 0.5 or more means 0 (disabled),
    // anything lower means 1.
    LastEnabled = EngineOwner->getParameter(kParamBypass) >= 0.5f ? 0.0f : 1.0f;
}

TLv2Plugin::~TLv2Plugin() {
    // Cleanup without a prior deactivate still switches the engine off before it is closed.
    if (Active)
        Deactivate();
    Dispatch(vst::effClose);
    EngineOwner.reset();
}

void TLv2Plugin::ReadFeatures(const LV2_Feature* const* Features) {
    // Without urid:map (lv2apply offers none) the plug-in runs on its audio and control ports
    // alone: every URID stays 0, which no atom carries, and the state interface refuses.
    const auto* map = static_cast<const LV2_URID_Map*>(FeatureData(Features, LV2_URID__map));
    // A map feature without a map function counts as no map at all.
    if (!map || !map->map)
        map = nullptr;
    // Without a map every URID is 0, which the later checks such as !Urid.BankKey and
    // !Urid.AtomObject test for.
    const auto id = [map](const char* uri) { return map ? map->map(map->handle, uri) : 0u; };
    Urid = {id(LV2_ATOM__Blank),
            id(LV2_ATOM__Object),
            id(LV2_ATOM__Chunk),
            id(LV2_ATOM__Int),
            id(LV2_ATOM__Long),
            id(LV2_ATOM__Float),
            id(LV2_ATOM__Double),
            id(LV2_MIDI__MidiEvent),
            id(LV2_TIME__Position),
            id(LV2_TIME__bar),
            id(LV2_TIME__barBeat),
            id(LV2_TIME__beat),
            id(LV2_TIME__beatsPerBar),
            id(LV2_TIME__beatUnit),
            id(LV2_TIME__beatsPerMinute),
            id(LV2_TIME__speed),
            id(LV2_TIME__frame),
            id(lv2::kBankKey),
            id(lv2::kProgramKey),
            id(LV2_BUF_SIZE__maxBlockLength),
            id(LV2_BUF_SIZE__nominalBlockLength)};
    // Null when the host offers no worker; Run then never schedules Upkeep.
    Worker = static_cast<const LV2_Worker_Schedule*>(FeatureData(Features, LV2_WORKER__schedule));
    // The longest block the host runs, where it says so; longer runs are cut into blocks of
    // this size.
    const auto* options =
        static_cast<const LV2_Options_Option*>(FeatureData(Features, LV2_OPTIONS__options));
    // The options array ends at a zero key. Only a positive Int value for maxBlockLength replaces
    // the default of 4096. Without a map, the wanted key is 0 as well, and the loop stops before
    // it can match.
    for (const LV2_Options_Option* o = options; o && o->key; ++o)
        if (o->key == Urid.MaxBlockLength && o->type == Urid.AtomInt && o->value &&
            *static_cast<const std::int32_t*>(o->value) > 0)
            MaxBlock = *static_cast<const std::int32_t*>(o->value);
}

std::intptr_t TLv2Plugin::Dispatch(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value,
                                   void* Ptr, float Opt) {
    return EngineOwner->dispatcher(Opcode, Index, Value, Ptr, Opt);
}

std::intptr_t TLv2Plugin::EngineCallback(vst::AEffect* Effect, std::int32_t Opcode,
                                         std::int32_t Index, std::intptr_t, void*, float Opt) {
    // Effect may be null or carry no adapter. The version is answered either way, and every other
    // opcode then answers 0.
    auto* self = Effect ? static_cast<TLv2Plugin*>(Effect->user) : nullptr;
    if (Opcode == vst::audioMasterVersion)
        return kHostVersion;
    return self ? self->AnswerEngine(Opcode, Index, Opt) : 0;
}

std::intptr_t TLv2Plugin::AnswerEngine(std::int32_t Opcode, std::int32_t Index, float Opt) {
    switch (Opcode) {
    case vst::audioMasterGetTime:
        // The engine gets a pointer to Time, which ReadPosition and Run keep current and which
        // lives as long as the adapter.
        return reinterpret_cast<std::intptr_t>(&Time);
    case vst::audioMasterBeginEdit:
        PushEdit(TEdit::Begin, Index, 0.0f);
        return 1;
    case vst::audioMasterAutomate:
        PushEdit(TEdit::Value, Index, Opt);
        return 1;
    case vst::audioMasterEndEdit:
        PushEdit(TEdit::End, Index, 0.0f);
        return 1;
    case vst::audioMasterIOChanged:
        // The latency port carries the new lag from the next block on.
        return 1;
    case vst::audioMasterSizeWindow:
        // Editor is atomic because the UI thread attaches and detaches it while the engine may ask
        // from another thread.
        if (ILv2EditorSink* editor = Editor.load())
            return editor->ResizeEditor(Index, int(Opt)) ? 1 : 0;
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Ports, life cycle and audio.

void TLv2Plugin::Connect(std::uint32_t Port, void* Data) {
    switch (Port) {
    case lv2::kPortInputLeft:
    case lv2::kPortInputRight:
        // The left and right port numbers must be consecutive for this subtraction to index 0 and
        // 1; the outputs rely on the same rule.
        AudioIn[Port - lv2::kPortInputLeft] = static_cast<const float*>(Data);
        return;
    case lv2::kPortOutputLeft:
    case lv2::kPortOutputRight:
        AudioOut[Port - lv2::kPortOutputLeft] = static_cast<float*>(Data);
        return;
    case lv2::kPortControl:
        Events = static_cast<const LV2_Atom_Sequence*>(Data);
        return;
    case lv2::kPortLatency:
        LatencyPort = static_cast<float*>(Data);
        return;
    case lv2::kPortEnabled:
        EnabledPort = static_cast<const float*>(Data);
        return;
    default:
        // The subtraction runs only once Port is at least kFirstParamPort, so it cannot wrap;
        // numbers past the last parameter port are ignored.
        if (Port >= lv2::kFirstParamPort && Port - lv2::kFirstParamPort < ParamPorts.size())
            ParamPorts[Port - lv2::kFirstParamPort] = static_cast<const float*>(Data);
    }
}

void TLv2Plugin::Activate() {
    // The values the host gave the ports before activation are applied here, on its main
    // thread, so the first block does not switch units on.
    ApplyControls();
    Dispatch(vst::effMainsChanged, 0, 1);
    Active = true;
    // The transport restarts at zero with no validity flags except the sample rate, until the host
    // sends a position.
    Time = vst::VstTimeInfo{};
    Time.sampleRate = Rate;
    Speed = 0.0;
}

void TLv2Plugin::Deactivate() {
    Dispatch(vst::effMainsChanged, 0, 0);
    Active = false;
}

int TLv2Plugin::PortOfParam(int Index) const {
    return Index >= 0 && std::size_t(Index) < PortOfIndex.size() ? PortOfIndex[std::size_t(Index)]
                                                                 : -1;
}

int TLv2Plugin::ParamAtPort(std::uint32_t Port) const {
    if (Port < lv2::kFirstParamPort || Port - lv2::kFirstParamPort >= ParamOfPort.size())
        return -1;
    return ParamOfPort[Port - lv2::kFirstParamPort];
}

// Unlike ApplyControls, this keeps no LastValues: a parameter port is compared with the engine's
// current value, and the enabled port is applied every time.
bool TLv2Plugin::FollowPort(std::uint32_t Port, float Value) {
    if (!std::isfinite(Value))
        return false;
    if (Port == lv2::kPortEnabled) {
        EngineOwner->setParameter(kParamBypass, Value > 0.5f ? 0.0f : 1.0f);
        return true;
    }
    const int index = ParamAtPort(Port);
    const TParamInfo* info = index >= 0 ? EngineOwner->GetParamInfo(index) : nullptr;
    if (!info)
        return false;
    // Converted from port units with the parameter's Min and Max.
    const float normalized = lv2::NormalizedOf(info->Min, info->Max, Value);
    if (normalized != EngineOwner->getParameter(index))
        EngineOwner->setParameter(index, normalized);
    return true;
}

float TLv2Plugin::PortValue(int Index, float Value) const {
    const TParamInfo* info = EngineOwner->GetParamInfo(Index);
    return info ? lv2::PortValueOf(info->Min, info->Max, Value) : Value;
}

void TLv2Plugin::Upkeep() {
    // The flag is cleared before the idle call, so a change that arrives during effIdle can
    // schedule another round.
    UpkeepWanted.store(false);
    Dispatch(vst::effIdle);
}

bool TLv2Plugin::ApplyControls() {
    bool changed = false;
    for (std::size_t i = 0; i < ParamPorts.size(); ++i) {
        const float* port = ParamPorts[i];
        // A port is compared with the last value seen, not with the engine, so a port the host
        // leaves alone never undoes what MIDI, the editor or a program changed. A non-finite value
        // is skipped without being recorded.
        if (!port || *port == LastValues[i] || !std::isfinite(*port))
            continue;
        // Recorded before the info check, so a port whose parameter has no info is not retried
        // every block.
        LastValues[i] = *port;
        const TParamInfo* info = EngineOwner->GetParamInfo(ParamOfPort[i]);
        if (!info)
            continue;
        // A port that moved to the value its parameter already holds (a preset's ports after
        // the program it selects, written in real units) changes nothing: the program's own
        // change brings the values, at the moment it reaches the sound.
        const float normalized = lv2::NormalizedOf(info->Min, info->Max, *port);
        // The tolerance absorbs rounding between port units and the normalised value.
        if (std::fabs(normalized - EngineOwner->getParameter(ParamOfPort[i])) < 1e-6f)
            continue;
        changed = true;
        EngineOwner->setParameter(ParamOfPort[i], normalized);
    }
    if (EnabledPort && *EnabledPort != LastEnabled && std::isfinite(*EnabledPort)) {
        LastEnabled = *EnabledPort;
        EngineOwner->setParameter(kParamBypass, LastEnabled > 0.5f ? 0.0f : 1.0f);
        changed = true;
    }
    return changed;
}

void TLv2Plugin::ReadPosition(const LV2_Atom_Object& Position) {
    const LV2_Atom *bar = nullptr, *barBeat = nullptr, *beat = nullptr, *beatsPerBar = nullptr,
                   *beatUnit = nullptr, *bpm = nullptr, *speed = nullptr, *frame = nullptr;
    // Takes key and pointer pairs ending in 0; a key missing from the object leaves its pointer
    // null.
    lv2_atom_object_get(&Position, Urid.TimeBar, &bar, Urid.TimeBarBeat, &barBeat, Urid.TimeBeat,
                        &beat, Urid.TimeBeatsPerBar, &beatsPerBar, Urid.TimeBeatUnit, &beatUnit,
                        Urid.TimeBeatsPerMinute, &bpm, Urid.TimeSpeed, &speed, Urid.TimeFrame,
                        &frame, 0);
    // Accepts Float, Double, Int or Long atoms whose size fits the type and widens the value to
    // double. Any other type, or a NaN or infinite result, counts as missing.
    const auto number = [this](const LV2_Atom* atom, double& out) {
        if (!atom)
            return false;
        const void* body = LV2_ATOM_BODY_CONST(atom);
        if (atom->type == Urid.AtomFloat && atom->size >= sizeof(float))
            out = *static_cast<const float*>(body);
        else if (atom->type == Urid.AtomDouble && atom->size >= sizeof(double))
            out = *static_cast<const double*>(body);
        else if (atom->type == Urid.AtomInt && atom->size >= sizeof(std::int32_t))
            out = *static_cast<const std::int32_t*>(body);
        else if (atom->type == Urid.AtomLong && atom->size >= sizeof(std::int64_t))
            out = double(*static_cast<const std::int64_t*>(body));
        else
            return false;
        return std::isfinite(out);
    };
    double value = 0.0, perBar = 0.0, unit = 0.0, barNumber = 0.0, inBar = 0.0;
    // A tempo of zero or less is ignored; once the tempo is valid, the flag stays set.
    if (number(bpm, value) && value > 0.0) {
        Time.tempo = value;
        Time.flags |= vst::kVstTempoValid;
    }
    // A speed of 0 clears playing; any other value, negative included, sets it and scales how fast
    // ppqPos advances in Run.
    if (number(speed, value)) {
        Speed = value;
        Time.flags = value != 0.0 ? Time.flags | vst::kVstTransportPlaying
                                  : Time.flags & ~vst::kVstTransportPlaying;
    }
    if (number(frame, value))
        Time.samplePos = value;
    // A meter needs a positive beatsPerBar. The signature is set only when beatUnit is positive
    // too, and both are truncated: 6.5 becomes 6.
    const bool hasMeter = number(beatsPerBar, perBar) && perBar > 0.0;
    if (hasMeter && number(beatUnit, unit) && unit > 0.0) {
        Time.timeSigNumerator = std::int32_t(perBar);
        Time.timeSigDenominator = std::int32_t(unit);
        Time.flags |= vst::kVstTimeSigValid;
    }
    // A bar is used only with a meter, since it turns into beats through perBar.
    const bool hasBar = number(bar, barNumber) && hasMeter;
    // An absolute beat wins. Otherwise bar 3 with 4 beats per bar and barBeat 1.5 gives ppqPos
    // 3*4+1.5 = 13.5.
    if (number(beat, value)) {
        Time.ppqPos = value;
        Time.flags |= vst::kVstPpqPosValid;
    } else if (hasBar && number(barBeat, inBar)) {
        Time.ppqPos = barNumber * perBar + inBar;
        Time.flags |= vst::kVstPpqPosValid;
    }
    if (hasBar) {
        // In the same example the bar starts at beat 12.
        Time.barStartPos = barNumber * perBar;
        Time.flags |= vst::kVstBarsValid;
    }
}

bool TLv2Plugin::ReadEvents() {
    // Without an Object URID nothing can be recognised, so the sequence is not walked.
    if (!Events || !Urid.AtomObject)
        return false;
    bool midi = false;
    LV2_ATOM_SEQUENCE_FOREACH(Events, event) {
        const LV2_Atom& body = event->body;
        midi = midi || body.type == Urid.MidiEvent;
        // Both object types are read as positions when their otype is time:Position.
        if (body.type == Urid.AtomObject || body.type == Urid.AtomBlank) {
            const auto& object = reinterpret_cast<const LV2_Atom_Object&>(body);
            if (object.body.otype == Urid.TimePosition)
                ReadPosition(object);
        }
    }
    // Only MIDI counts as something to apply; a position alone does not.
    return midi;
}

void TLv2Plugin::Run(std::uint32_t Frames) {
    // Both outputs are required. With either one unconnected the whole block is skipped, controls
    // and events included.
    if (!AudioOut[0] || !AudioOut[1])
        return;
    // Marked as the audio thread: the engine applies each change now when its lock is free and
    // queues it for the next block otherwise, never waiting.
    TAudioThreadScope audio;
    // Controls and positions are applied before any audio, so they take effect from this block's
    // first frame.
    bool changed = ApplyControls();
    changed = ReadEvents() || changed;
    // Blocks longer than the engine was prepared for run in pieces; each piece gets the MIDI
    // messages inside it, at their offset from its start (the queue takes short messages only).
    for (std::uint32_t start = 0; start < Frames;) {
        // For example, Frames 10000 with MaxBlock 4096 runs pieces of 4096, 4096 and 1808 frames.
        const std::uint32_t length = std::min(Frames - start, std::uint32_t(MaxBlock));
        if (Events && Urid.MidiEvent)
            LV2_ATOM_SEQUENCE_FOREACH(Events, event) {
                // Negative frame times are clamped to 0.
                const auto frame = std::uint64_t(std::max<std::int64_t>(0, event->time.frames));
                // An event goes to the piece that holds its frame, and events past the block's end
                // go to the last piece. In the 10000-frame example, an event at 5000 lands in
                // piece two at offset 904; one at 12000 lands in piece three at offset 9999-8192 =
                // 1807.
                const bool inside =
                    frame >= start &&
                    (frame < start + length || (start + length == Frames && frame >= Frames));
                // Only messages of 1 to 3 bytes are queued; longer ones, such as system exclusive,
                // are dropped.
                if (event->body.type == Urid.MidiEvent && inside && event->body.size >= 1 &&
                    event->body.size <= 3)
                    EngineOwner->Midi().QueueMessage(
                        int(std::min<std::uint64_t>(frame, Frames - 1) - start),
                        static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&event->body)),
                        int(event->body.size));
            }
        float* outputs[2] = {AudioOut[0] + start, AudioOut[1] + start};
        // With no input, the engine processes in place on the outputs, which are zeroed first.
        float* inputs[2] = {outputs[0], outputs[1]};
        // Both inputs must be connected; one alone counts as none.
        if (AudioIn[0] && AudioIn[1]) {
            inputs[0] = const_cast<float*>(AudioIn[0]) + start;
            inputs[1] = const_cast<float*>(AudioIn[1]) + start;
        } else {
            // No input connected: silence in (the engine reads its input before it writes).
            std::fill_n(outputs[0], length, 0.0f);
            std::fill_n(outputs[1], length, 0.0f);
        }
        EngineOwner->processReplacing(inputs, outputs, std::int32_t(length));
        // Position advances after each piece, so the engine sees the right time at the start of
        // the next one. 4096 frames at 48000 Hz, 120 BPM and speed 1 add about 0.171 beats.
        Time.samplePos += length;
        if (Speed != 0.0 && (Time.flags & vst::kVstTempoValid))
            Time.ppqPos += double(length) / Rate * Time.tempo / 60.0 * Speed;
        start += length;
    }
    // Reports the engine's initialDelay after the block, with negative values clamped to 0.
    if (LatencyPort)
        *LatencyPort = float(std::max(0, EngineOwner->getAeffect()->initialDelay));
    // Changes applied inside the block used up what was prepared for them: the host's worker
    // prepares it again.
    if (changed && Worker && Worker->schedule_work && !UpkeepWanted.exchange(true)) {
        // The payload's content does not matter; the worker's work calls Upkeep whatever it
        // receives.
        static constexpr char kUpkeep = 'u';
        if (Worker->schedule_work(Worker->handle, sizeof kUpkeep, &kUpkeep) != LV2_WORKER_SUCCESS)
            UpkeepWanted.store(false);
    }
}

// ---------------------------------------------------------------------------------------------
// State: the same bank chunk the VST 2.x entry hands out; a factory preset names its program.

LV2_State_Status TLv2Plugin::Save(LV2_State_Store_Function Store, LV2_State_Handle Handle) {
    // Without a map there is no key to store under.
    if (!Urid.BankKey)
        return LV2_STATE_ERR_NO_FEATURE;
    void* data = nullptr;
    // The engine fills data and keeps owning it; a size of zero or less counts as failure.
    const auto size = Dispatch(vst::effGetChunk, 0, 0, &data);
    if (size <= 0 || !data)
        return LV2_STATE_ERR_UNKNOWN;
    return Store(Handle, Urid.BankKey, data, std::size_t(size), Urid.AtomChunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status TLv2Plugin::Restore(LV2_State_Retrieve_Function Retrieve,
                                     LV2_State_Handle Handle) {
    if (!Urid.BankKey)
        return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    // A bank wins over a program number when the host stored both.
    if (const void* bank = Retrieve(Handle, Urid.BankKey, &size, &type, &flags)) {
        // Anything but this plug-in's bank is refused before it reaches the engine.
        const auto* bytes = static_cast<const std::uint8_t*>(bank);
        // Copied into a vector this code owns, so the check and effSetChunk see the same bytes.
        std::vector<std::uint8_t> chunk(bytes, bytes + size);
        if (type != Urid.AtomChunk || !TDSPBasePlugin::IsBankChunk(chunk))
            return LV2_STATE_ERR_BAD_TYPE;
        return Dispatch(vst::effSetChunk, 0, std::intptr_t(chunk.size()), chunk.data()) != 0
                   ? LV2_STATE_SUCCESS
                   : LV2_STATE_ERR_UNKNOWN;
    }
    if (const void* program = Retrieve(Handle, Urid.ProgramKey, &size, &type, &flags)) {
        std::int64_t number = -1;
        // The size must match exactly; any other type or size is refused as a bad type.
        if (type == Urid.AtomInt && size == sizeof(std::int32_t))
            number = *static_cast<const std::int32_t*>(program);
        else if (type == Urid.AtomLong && size == sizeof(std::int64_t))
            number = *static_cast<const std::int64_t*>(program);
        else
            return LV2_STATE_ERR_BAD_TYPE;
        // Program numbers outside 0 to numPrograms-1 are refused before they reach the engine.
        if (number < 0 || number >= EngineOwner->getAeffect()->numPrograms)
            return LV2_STATE_ERR_UNKNOWN;
        Dispatch(vst::effSetProgram, 0, std::intptr_t(number));
        return LV2_STATE_SUCCESS;
    }
    // Neither key was stored.
    return LV2_STATE_ERR_NO_PROPERTY;
}

// ---------------------------------------------------------------------------------------------
// The editor's edits, on their way to the host.

void TLv2Plugin::AttachEditor(ILv2EditorSink* Sink) {
    if (!Sink) // edits made while no editor listens are not the host's to replay later
        EditsRead.store(EditsWritten.load());
    // On detach, the read index was first moved up to the write index, so NextEdit finds nothing
    // left over from before.
    Editor.store(Sink);
}

void TLv2Plugin::PushEdit(TEdit::TKind Kind, std::int32_t Index, float Value) {
    const int port = PortOfParam(Index);
    // Only edits to parameters that have a port are queued, and only while an editor is attached.
    if (port < 0 || !Editor.load())
        return;
    const std::size_t written = EditsWritten.load(std::memory_order_relaxed);
    // Both indices only grow, so their unsigned difference is the queue length even after
    // wrapping. Only one thread may push at a time, since the slot is written before the index
    // with no lock.
    if (written - EditsRead.load(std::memory_order_acquire) >= kEditRingSize)
        return; // the host has not read for a long while: the oldest edits stay, this one goes
    // Values are converted to port units here; Begin and End carry 0.
    Edits[written % kEditRingSize] = {Kind, std::uint32_t(port),
                                      Kind == TEdit::Value ? PortValue(Index, Value) : 0.0f};
    // The release store publishes the slot before the reader can see the new count.
    EditsWritten.store(written + 1, std::memory_order_release);
}

bool TLv2Plugin::NextEdit(TEdit& Edit) {
    const std::size_t read = EditsRead.load(std::memory_order_relaxed);
    if (read == EditsWritten.load(std::memory_order_acquire))
        return false;
    // The slot is copied before the read index moves, so the writer cannot reuse it mid-copy.
    Edit = Edits[read % kEditRingSize];
    EditsRead.store(read + 1, std::memory_order_release);
    return true;
}

} // namespace brindle
