/*
 * Lets a VST 2.x-style engine (dispatcher, setParameter, processReplacing) run as a CLAP plug-in.
 * The constructor fills the plug-in table with lambdas that find their instance through
 * plugin_data, and the engine's host calls come back through EngineCallback, which finds the
 * instance through the AEffect's user pointer. Process cuts each host block into spans at
 * parameter changes, feeds MIDI and changes to the engine and runs it span by span, while engine
 * edits go into a ring that SendEdits drains on Process or Flush. The shared Time record, the
 * Processing and UpkeepWanted flags and the ring counters connect the audio, main and editor
 * sides; Init must precede Activate, and Activate must precede Process.
 */
#include "host/clap/ClapPlugin.h"

#include "dsp/AudioThread.h"
#include "framework/ParamDisplay.h"
#include "framework/StandardParams.h"
#include "host/FPUGuard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace brindle {

namespace {

// How often the editor's events are pumped when the host offers timers (milliseconds).
constexpr std::uint32_t kEditorIdleMs = 30;
// The editor's zoom steps (percent), smallest first.
constexpr int kZoomSteps[] = {100, 150, 200};
// Longest grid a text is looked up on, value by value.
constexpr double kLongestTextScan = 65536;
// What the engine answers as the host's version.
constexpr std::intptr_t kHostVersion = 2400;

// Copies at most Capacity - 1 bytes and always terminates, so a long text is cut rather than
// overflowing: with Capacity 4, "Output" becomes "Out".
void CopyText(char* Buffer, std::size_t Capacity, std::string_view Text) {
    if (!Buffer || Capacity == 0)
        return;
    const std::size_t length = std::min(Text.size(), Capacity - 1);
    std::memcpy(Buffer, Text.data(), length);
    Buffer[length] = '\0';
}

// Drops every whitespace character and lowercases the rest, so "4.1 kHz" and "4.1khz" compare
// equal; display texts are matched this way.
std::string Folded(std::string_view Text) {
    std::string out;
    for (char c : Text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A text as a number and what follows it (folded), with half the number's last digit.
struct TReading {
    bool HasNumber;
    double Number;
    std::string Rest;
    double HalfDigit = 0.5;
};

// strtod reads a leading number and the rest is folded. For "4.1 kHz" the number is 4.1, one
// decimal follows the point, so HalfDigit is 0.05 and Rest is "khz"; "Big1" has no leading number,
// so all of it is Rest.
TReading ReadingOf(const std::string& Text) {
    const char* start = Text.c_str();
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    // No characters parsed, or an infinite or NaN result such as "inf", makes the whole text a
    // word rather than a number.
    if (end == start || !std::isfinite(number))
        return {false, 0.0, Folded(Text)};
    // A point that lies after the parsed number belongs to the rest and does not count toward the
    // decimals.
    const char* point = std::strchr(start, '.');
    int decimals = 0;
    if (point && point < end)
        decimals = int(end - point - 1);
    return {true, number, Folded(end), 0.5 * std::pow(10.0, -decimals)};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the engine's calls to its host.

TClapPlugin::TClapPlugin(const clap::clap_host* HostTable,
                         const clap::clap_plugin_descriptor* Descriptor, TEngineFactory Create)
    : Host(HostTable) {
    Table.desc = Descriptor;
    Table.plugin_data = this;
    // Each entry is a captureless lambda, so it converts to the plain function pointer the table
    // holds; it finds the instance through plugin_data, and most entries go through Guarded with
    // the value the host gets otherwise.
    Table.init = [](const clap::clap_plugin* p) {
        return Guarded(false, [&] { return From(p).Init(); });
    };
    // Deleting runs the destructor, which closes the editor, deactivates and closes the engine.
    Table.destroy = [](const clap::clap_plugin* p) { Guarded([&] { delete &From(p); }); };
    Table.activate = [](const clap::clap_plugin* p, double rate, std::uint32_t,
                        std::uint32_t maxFrames) {
        return Guarded(false, [&] { return From(p).Activate(rate, maxFrames); });
    };
    Table.deactivate = [](const clap::clap_plugin* p) { Guarded([&] { From(p).Deactivate(); }); };
    // Only flips Processing, which PushEdit reads to decide whether the host must be asked for a
    // flush.
    Table.start_processing = [](const clap::clap_plugin* p) {
        From(p).Processing.store(true);
        return true;
    };
    Table.stop_processing = [](const clap::clap_plugin* p) { From(p).Processing.store(false); };
    Table.reset = [](const clap::clap_plugin* p) { Guarded([&] { From(p).Reset(); }); };
    Table.process = [](const clap::clap_plugin* p, const clap::clap_process* data) {
        // A null process record is refused before any instance state is touched.
        if (!data)
            return clap::kProcessError;
        return Guarded(clap::kProcessError, [&] { return From(p).Process(*data); });
    };
    Table.get_extension = [](const clap::clap_plugin* p, const char* id) {
        return id ? From(p).Extension(id) : nullptr;
    };
    Table.on_main_thread = [](const clap::clap_plugin* p) {
        Guarded([&] { From(p).MainThreadUpkeep(); });
    };

    // The engine is made after the table is filled; setting user before any Dispatch lets every
    // engine call from effOpen on reach this instance through EngineCallback.
    Engine = Create();
    Engine->setAudioMaster(&TClapPlugin::EngineCallback);
    Engine->getAeffect()->user = this;
}

// Teardown runs setup backwards: editor closed, mains off, effClose, then the engine freed.
TClapPlugin::~TClapPlugin() {
    if (GuiCreated)
        GuiDestroy();
    if (Active)
        Deactivate();
    Dispatch(vst::effClose);
    Engine.reset();
}

TClapPlugin& TClapPlugin::From(const clap::clap_plugin* Plugin) {
    return *static_cast<TClapPlugin*>(Plugin->plugin_data);
}

bool TClapPlugin::IsReservedIndex(int Index) {
    return IsReservedParam(Index);
}

// Null when the host gave no table or no get_extension; the cast relies on the host answering Id
// with a table of type T.
template <typename T> const T* TClapPlugin::HostExtension(const char* Id) const {
    if (!Host || !Host->get_extension)
        return nullptr;
    return static_cast<const T*>(Host->get_extension(Host, Id));
}

std::intptr_t TClapPlugin::Dispatch(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value,
                                    void* Ptr, float Opt) {
    return Engine->dispatcher(Opcode, Index, Value, Ptr, Opt);
}

// The version is answered even without an instance, since Effect or its user pointer may not be
// set yet; without an instance every other opcode answers 0.
std::intptr_t TClapPlugin::EngineCallback(vst::AEffect* Effect, std::int32_t Opcode,
                                          std::int32_t Index, std::intptr_t, void*, float Opt) {
    auto* self = Effect ? static_cast<TClapPlugin*>(Effect->user) : nullptr;
    if (Opcode == vst::audioMasterVersion)
        return kHostVersion;
    return self ? self->AnswerEngine(Opcode, Index, Opt) : 0;
}

std::intptr_t TClapPlugin::AnswerEngine(std::int32_t Opcode, std::int32_t Index, float Opt) {
    switch (Opcode) {
    case vst::audioMasterGetTime:
        // The engine reads the host's time through this pointer; Activate resets Time and Process
        // refills it each block, so it reflects the current block.
        return reinterpret_cast<std::intptr_t>(&Time);
    case vst::audioMasterBeginEdit:
        PushEdit(clap::kEventParamGestureBegin, Index, 0.0f);
        return 1;
    case vst::audioMasterAutomate:
        // For automation Opt carries the engine's normalized value; PushEdit turns it into real
        // units.
        PushEdit(clap::kEventParamValue, Index, Opt);
        return 1;
    case vst::audioMasterEndEdit:
        PushEdit(clap::kEventParamGestureEnd, Index, 0.0f);
        return 1;
    case vst::audioMasterIOChanged: {
        // The lag changes with the rate, which only activation sets; anywhere else the host
        // has to restart the instance to read it.
        const auto latency = std::uint32_t(std::max(0, Engine->getAeffect()->initialDelay));
        // Latency is compared with what was reported at activation; a restart is only requested
        // while active and when the value changed.
        if (Active && latency != ReportedLatency && Host && Host->request_restart)
            Host->request_restart(Host);
        return 1;
    }
    case vst::audioMasterSizeWindow:
        // Index carries the width and Opt the height; the resize is forwarded only while the
        // window is open, and GuiSetSize relies on this to keep its own resize from reaching the
        // host.
        if (const auto* gui = HostExtension<clap::clap_host_gui>(clap::kExtGui);
            gui && gui->request_resize && GuiOpen)
            return gui->request_resize(Host, std::uint32_t(Index), std::uint32_t(Opt)) ? 1 : 0;
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Life cycle and audio.

bool TClapPlugin::Init() {
    // effOpen comes first so the parameter info is in place. Ids maps CLAP positions to engine
    // indexes, and a parameter's CLAP id is its engine index: with index 3 reserved, positions 0
    // to 2 hold ids 0 to 2 and position 3 holds id 4.
    Dispatch(vst::effOpen);
    const int count = Engine->getAeffect()->numParams;
    Ids.clear();
    for (int index = 0; index < count; ++index)
        if (!IsReservedIndex(index) && Engine->GetParamInfo(index))
            Ids.push_back(clap::clap_id(index));
    return true;
}

bool TClapPlugin::Activate(double SampleRate, std::uint32_t MaxFrames) {
    // Rate, then block size, then mains on, in the order a VST 2.x host uses; the latency is read
    // after resume because it depends on the rate.
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, float(SampleRate));
    Dispatch(vst::effSetBlockSize, 0, std::intptr_t(MaxFrames));
    Dispatch(vst::effMainsChanged, 0, 1);
    ReportedLatency = std::uint32_t(std::max(0, Engine->getAeffect()->initialDelay));
    // Time is cleared and given the rate so ReadTransport can turn seconds into samples.
    Time = vst::VstTimeInfo{};
    Time.sampleRate = SampleRate;
    Active = true;
    return true;
}

void TClapPlugin::Deactivate() {
    Dispatch(vst::effMainsChanged, 0, 0);
    Active = false;
}

void TClapPlugin::Reset() {
    // A suspend and resume restart the signal path: lines, filters and tails start from silence.
    // On the audio thread, as a VST 2.x host's mains calls from there: what waits for a block
    // stays for the next one.
    TAudioThreadScope audio;
    Engine->suspend();
    Engine->resume();
}

void TClapPlugin::ReadTransport(const clap::clap_event_transport* Transport) {
    // Validity flags start empty each block, so a field the host stops sending is not left marked
    // valid; without a transport no field is valid.
    Time.flags = 0;
    if (!Transport)
        return;
    if (Transport->flags & clap::kTransportHasTempo) {
        Time.tempo = Transport->tempo;
        Time.flags |= vst::kVstTempoValid;
    }
    if (Transport->flags & clap::kTransportHasBeatsTimeline) {
        // Beat positions arrive as fixed-point values and are divided by kBeatTimeFactor to give
        // quarter notes.
        Time.ppqPos = double(Transport->song_pos_beats) / clap::kBeatTimeFactor;
        Time.barStartPos = double(Transport->bar_start) / clap::kBeatTimeFactor;
        Time.flags |= vst::kVstPpqPosValid | vst::kVstBarsValid;
    }
    // The seconds timeline overrides the steady_time position: 2 seconds at 48000 Hz gives a
    // samplePos of 96000.
    if (Transport->flags & clap::kTransportHasSecondsTimeline)
        Time.samplePos =
            double(Transport->song_pos_seconds) / clap::kSecTimeFactor * Time.sampleRate;
    if (Transport->flags & clap::kTransportHasTimeSignature) {
        Time.timeSigNumerator = Transport->tsig_num;
        Time.timeSigDenominator = Transport->tsig_denom;
        Time.flags |= vst::kVstTimeSigValid;
    }
    if (Transport->flags & clap::kTransportIsPlaying)
        Time.flags |= vst::kVstTransportPlaying;
}

clap::clap_process_status TClapPlugin::Process(const clap::clap_process& Data) {
    // A stereo output port is required; input is optional and handled in RunSpan.
    if (Data.audio_outputs_count < 1 || !Data.audio_outputs ||
        Data.audio_outputs[0].channel_count < 2 || !Data.audio_outputs[0].data32)
        return clap::kProcessError;
    // A negative steady_time means the host has none, so the previous position, advanced by
    // RunSpan, is kept.
    if (Data.steady_time >= 0)
        Time.samplePos = double(Data.steady_time);
    ReadTransport(Data.transport);

    // The block runs in spans cut at the parameter changes inside it, each change reaching the
    // engine before the sub-blocks of the span that follows, as a VST 2.x host's changes do
    // between blocks. MIDI messages go to the engine's queue at their offset in their span.
    const std::uint32_t frames = Data.frames_count;
    // Events are taken in list order, which CLAP keeps sorted by time.
    const std::uint32_t count = Data.in_events ? Data.in_events->size(Data.in_events) : 0;
    std::uint32_t spanStart = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap::clap_event_header* event = Data.in_events->get(Data.in_events, i);
        if (!event || event->space_id != clap::kCoreEventSpace)
            continue;
        // Times past the block end are clamped so a span never runs beyond the buffers.
        const std::uint32_t time = std::min(event->time, frames);
        // Only a value change later than the span start cuts the block. With 256 frames, changes
        // at 64 and 200 and a MIDI note at 100, the spans are [0,64), [64,200) and [200,256), and
        // the note lands at offset 36.
        if (event->type == clap::kEventParamValue && time > spanStart) {
            RunSpan(Data, spanStart, time);
            spanStart = time;
        }
        // Offsets are relative to the current span; the max keeps an event earlier than the span
        // start at offset 0.
        ApplyEvent(*event, int(std::max(time, spanStart) - spanStart));
    }
    // The last span always runs, so a block with no events is processed whole.
    RunSpan(Data, spanStart, frames);
    SendEdits(Data.out_events);
    // exchange returns the old flag, so only the first block with events since the last upkeep
    // asks for a main-thread callback; MainThreadUpkeep clears it.
    if (count > 0 && !UpkeepWanted.exchange(true) && Host && Host->request_callback)
        Host->request_callback(Host);
    return clap::kProcessContinue;
}

void TClapPlugin::RunSpan(const clap::clap_process& Data, std::uint32_t From, std::uint32_t To) {
    if (To <= From)
        return;
    // Pointers are moved to the span start so the engine sees a buffer starting at frame 0.
    float* const* out = Data.audio_outputs[0].data32;
    const bool hasInput = Data.audio_inputs_count >= 1 && Data.audio_inputs &&
                          Data.audio_inputs[0].channel_count >= 2 && Data.audio_inputs[0].data32;
    float* outputs[2] = {out[0] + From, out[1] + From};
    // Inputs default to the outputs; they are replaced when a stereo input port is connected.
    float* inputs[2] = {outputs[0], outputs[1]};
    if (hasInput) {
        inputs[0] = Data.audio_inputs[0].data32[0] + From;
        inputs[1] = Data.audio_inputs[0].data32[1] + From;
    } else {
        // No input port connected: silence in, read from the output buffers before they are
        // written (the engine copies its input first).
        std::fill_n(outputs[0], To - From, 0.0f);
        std::fill_n(outputs[1], To - From, 0.0f);
    }
    Engine->processReplacing(inputs, outputs, std::int32_t(To - From));
    // The position advances per span, so an engine reading time in a later span sees where that
    // span starts.
    Time.samplePos += To - From;
}

void TClapPlugin::ApplyEvent(const clap::clap_event_header& Event, int Offset) {
    // The size check comes before the cast so a shorter event is never read as a full parameter
    // change.
    if (Event.type == clap::kEventParamValue &&
        Event.size >= sizeof(clap::clap_event_param_value)) {
        const auto& change = reinterpret_cast<const clap::clap_event_param_value&>(Event);
        // Ids that do not name a listed parameter are dropped.
        if (Info(change.param_id)) {
            // Marked as the audio thread: the engine applies it now when its lock is free and
            // queues it for the next span otherwise, never waiting and never tidying up here.
            TAudioThreadScope audio;
            Engine->setParameter(std::int32_t(change.param_id),
                                 Normalized(change.param_id, change.value));
        }
    } else if (Event.type == clap::kEventMidi && Event.size >= sizeof(clap::clap_event_midi)) {
        // Only the audio thread fills the engine's MIDI queue in this format (the queue is
        // emptied by the block that follows), so no lock is needed.
        const auto& midi = reinterpret_cast<const clap::clap_event_midi&>(Event);
        // Only the three status and data bytes of the CLAP MIDI event reach the engine.
        Engine->Midi().QueueMessage(Offset, midi.data, 3);
    }
}

// ---------------------------------------------------------------------------------------------
// Parameters.

const TParamInfo* TClapPlugin::Info(clap::clap_id Id) const {
    // Ids above the largest int are refused before the int cast; reserved and out-of-range indexes
    // give null.
    if (Id > 0x7FFFFFFF || IsReservedIndex(int(Id)) || int(Id) >= Engine->getAeffect()->numParams)
        return nullptr;
    return Engine->GetParamInfo(int(Id));
}

// Maps real units to 0..1: with Min -24 and Max 24, 6 gives 30/48 = 0.625. A zero-width range or a
// non-finite value gives 0, and out-of-range values are clamped.
float TClapPlugin::Normalized(clap::clap_id Id, double Value) const {
    const TParamInfo* info = Info(Id);
    if (!info || info->Max == info->Min || !std::isfinite(Value))
        return 0.0f;
    return float(std::clamp((Value - info->Min) / (double(info->Max) - info->Min), 0.0, 1.0));
}

double TClapPlugin::RealOf(clap::clap_id Id, float Value) const {
    const TParamInfo* info = Info(Id);
    // The inverse of Normalized: 0.625 on -24..24 gives -24 + 0.625 * 48 = 6; unknown ids give 0.
    return info ? double(info->Min) + double(Value) * (double(info->Max) - info->Min) : 0.0;
}

bool TClapPlugin::FillParamInfo(std::uint32_t Position, clap::clap_param_info& Out) const {
    if (Position >= Ids.size())
        return false;
    const clap::clap_id id = Ids[Position];
    const TParamInfo* info = Info(id);
    if (!info)
        return false;
    Out = clap::clap_param_info{};
    Out.id = id;
    // Whole-number ranges walked in whole steps are stepped; the rest are continuous.
    const bool whole = info->Step == 1.0f && info->Min == std::floor(info->Min) &&
                       info->Max == std::floor(info->Max);
    // With Min 0, Max 3 and Step 1 the parameter is stepped; only the engine's bypass index
    // carries the bypass flag.
    Out.flags = clap::kParamIsAutomatable | (whole ? clap::kParamIsStepped : 0u) |
                (id == std::uint32_t(kParamBypass) ? clap::kParamIsBypass : 0u);
    // The zeroed buffer gives the engine room to write the name and leaves it terminated; CopyText
    // then cuts it to Out.name.
    char name[64] = {};
    // Dispatch is non-const, hence the cast in this const query.
    const_cast<TClapPlugin*>(this)->Dispatch(vst::effGetParamName, std::int32_t(id), 0, name);
    CopyText(Out.name, sizeof Out.name, name);
    Out.min_value = info->Min;
    Out.max_value = info->Max;
    // The engine keeps defaults normalized; CLAP wants them in real units.
    Out.default_value = RealOf(id, info->Default);
    return true;
}

std::string TClapPlugin::TextOf(clap::clap_id Id, double Value) const {
    // The engine's own display of the value the engine would hold after this value was set.
    std::string text = Engine->GetParamDisplay(int(Id), RealOf(Id, Normalized(Id, Value)));
    if (text.size() > kDisplayTextLength)
        text.resize(kDisplayTextLength);
    return text;
}

// Tries three readings in order: a plain number on the grid, a text the display shows or the
// nearest display number with the same unit, then a percentage of the range.
bool TClapPlugin::ValueOfText(clap::clap_id Id, const char* Text, double& Value) const {
    const TParamInfo* info = Info(Id);
    if (!info || !Text || Folded(Text).empty())
        return false;
    const TReading typed = ReadingOf(Text);
    // A zero or negative step is taken as 1; low and high also cover a range whose Max is below
    // its Min.
    const double step = info->Step > 0 ? info->Step : 1.0;
    const double low = std::min(info->Min, info->Max), high = std::max(info->Min, info->Max);
    // A plain number on the parameter's grid is a value in real units.
    if (typed.HasNumber && typed.Rest.empty() && typed.Number >= low && typed.Number <= high) {
        // With Min 0, Max 10 and Step 0.5, "2.5" is 5 steps from low and is taken as is, while
        // "2.3" is 4.6 steps and goes on to the display texts.
        const double steps = (typed.Number - low) / step;
        if (std::fabs(steps - std::round(steps)) < 1e-6) {
            Value = typed.Number;
            return true;
        }
    }
    // The display's own words: a text the parameter shows ("Big1", "On"), else the grid value
    // whose reading is nearest to a number given with the display's unit ("4.1 kHz", "0.71"),
    // as the display shows only so many digits.
    const TReading wanted = {false, 0.0, Folded(Text)};
    const double span = high - low;
    bool found = false;
    double best = 0.0, bestError = HUGE_VAL, lowest = HUGE_VAL, highest = -HUGE_VAL, slack = 0.0;
    // The small addition keeps a quotient such as 19.9999999 from flooring to 19; span 10 with
    // step 0.5 gives 20 steps, so 21 values are shown.
    const double stepCount = std::floor(span / step + 1e-3);
    // Grids longer than kLongestTextScan are not scanned; only the percentage reading is left for
    // them.
    if (stepCount <= kLongestTextScan)
        for (double k = 0; k <= stepCount; ++k) {
            // The last grid value is clamped to high when the span is not a whole number of steps.
            const double v = std::min(low + k * step, high);
            const std::string shown = TextOf(Id, v);
            // An exact match of the folded display text, such as "on" for "On", wins at once.
            if (Folded(shown) == wanted.Rest) {
                Value = v;
                return true;
            }
            const TReading reading = ReadingOf(shown);
            // Nearest-number matching needs numbers on both sides and the same folded unit, so
            // "4.12 kHz" is only compared with readings in "khz".
            if (!typed.HasNumber || !reading.HasNumber || reading.Rest != typed.Rest)
                continue;
            lowest = std::min(lowest, reading.Number);
            highest = std::max(highest, reading.Number);
            // The slack is the coarsest rounding among the readings, so a number shown with fewer
            // digits still counts as inside the shown range.
            slack = std::max(slack, reading.HalfDigit);
            if (std::fabs(reading.Number - typed.Number) < bestError) {
                bestError = std::fabs(reading.Number - typed.Number);
                best = v;
                found = true;
            }
        }
    // The nearest grid value is taken only when the typed number lies within the range the display
    // covers, widened by that slack.
    if (found && typed.Number >= lowest - slack && typed.Number <= highest + slack) {
        Value = best;
        return true;
    }
    // A percentage of the range ("50%").
    if (typed.HasNumber && typed.Rest == "%" && typed.Number >= 0.0 && typed.Number <= 100.0) {
        // "50%" on a range of -24..24 gives 0.
        Value = info->Min + typed.Number / 100.0 * (double(info->Max) - info->Min);
        return true;
    }
    return false;
}

void TClapPlugin::PushEdit(std::uint16_t Type, std::int32_t Index, float NormalizedValue) {
    // Negative or unknown indexes never enter the ring.
    if (Index < 0 || !Info(clap::clap_id(Index)))
        return;
    const std::size_t written = EditsWritten.load(std::memory_order_relaxed);
    // written minus read is the fill; at kEditRingSize the new edit is dropped and the older ones
    // are kept.
    if (written - EditsRead.load(std::memory_order_acquire) >= kEditRingSize)
        return; // the host has not read for a long while: the oldest edits stay, this one goes
    // The slot is stored as real units before the counter moves, and the release store publishes
    // it to the reader in SendEdits.
    Edits[written % kEditRingSize] = {Type, clap::clap_id(Index),
                                      RealOf(clap::clap_id(Index), NormalizedValue)};
    EditsWritten.store(written + 1, std::memory_order_release);
    // While the host is not processing, no block will drain the ring, so a flush is requested;
    // during processing the next Process sends the edits.
    if (!Processing.load())
        if (const auto* params = HostExtension<clap::clap_host_params>(clap::kExtParams);
            params && params->request_flush)
            params->request_flush(Host);
}

void TClapPlugin::SendEdits(const clap::clap_output_events* Out) {
    // EditsReading lets only one drain run at a time, since Process and Flush may come from
    // different threads; a second caller returns at once.
    if (!Out || !Out->try_push || EditsReading.exchange(true))
        return;
    std::size_t read = EditsRead.load(std::memory_order_relaxed);
    const std::size_t written = EditsWritten.load(std::memory_order_acquire);
    for (; read != written; ++read) {
        const TEdit& edit = Edits[read % kEditRingSize];
        bool sent = false;
        if (edit.Type == clap::kEventParamValue) {
            clap::clap_event_param_value event{};
            // Every edit is sent at time 0, the start of the block.
            event.header = {sizeof event, 0, clap::kCoreEventSpace, edit.Type, 0};
            event.param_id = edit.Id;
            event.note_id = -1;
            event.port_index = event.channel = event.key = -1;
            event.value = edit.Value;
            sent = Out->try_push(Out, &event.header);
        } else {
            // Gesture events carry only the parameter id.
            clap::clap_event_param_gesture event{};
            event.header = {sizeof event, 0, clap::kCoreEventSpace, edit.Type, 0};
            event.param_id = edit.Id;
            sent = Out->try_push(Out, &event.header);
        }
        if (!sent)
            break; // the host's list is full: the rest waits for the next block
    }
    // The read counter stops at the first unsent edit; the release store frees the sent slots for
    // PushEdit.
    EditsRead.store(read, std::memory_order_release);
    EditsReading.store(false);
}

void TClapPlugin::Flush(const clap::clap_input_events* In, const clap::clap_output_events* Out) {
    // A host that gives no size function is treated as having no events.
    const std::uint32_t count = In && In->size ? In->size(In) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap::clap_event_header* event = In->get(In, i);
        // Only parameter value changes of full size are applied here; MIDI and other events are
        // skipped.
        if (!event || event->space_id != clap::kCoreEventSpace ||
            event->type != clap::kEventParamValue ||
            event->size < sizeof(clap::clap_event_param_value))
            continue;
        const auto& change = reinterpret_cast<const clap::clap_event_param_value&>(*event);
        if (Info(change.param_id))
            Engine->setParameter(std::int32_t(change.param_id),
                                 Normalized(change.param_id, change.value));
    }
    SendEdits(Out);
}

// ---------------------------------------------------------------------------------------------
// State: the same bank chunk the VST 2.x entry hands out.

bool TClapPlugin::Save(const clap::clap_ostream* Stream) {
    if (!Stream || !Stream->write)
        return false;
    void* data = nullptr;
    // The engine hands out a pointer to its own bank chunk; a size of zero or less, or no pointer,
    // is a failure.
    const auto size = Dispatch(vst::effGetChunk, 0, 0, &data);
    if (size <= 0 || !data)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Writes are repeated until the whole chunk is out, since the stream may take part of it; a
    // write of zero or less fails the save.
    for (std::intptr_t done = 0; done < size;) {
        const std::int64_t wrote = Stream->write(Stream, bytes + done, std::uint64_t(size - done));
        if (wrote <= 0)
            return false;
        done += std::intptr_t(wrote);
    }
    return true;
}

bool TClapPlugin::Load(const clap::clap_istream* Stream) {
    if (!Stream || !Stream->read)
        return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[16384];
    for (;;) {
        // Reads until the stream returns 0; a negative count fails the load.
        const std::int64_t got = Stream->read(Stream, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (bytes.size() > (std::size_t(1) << 30))
            return false; // no bank is this large
    }
    // Anything but this plug-in's bank is refused before it reaches the engine.
    if (!TDSPBasePlugin::IsBankChunk(bytes))
        return false;
    // The engine answers nonzero when it took the chunk.
    return Dispatch(vst::effSetChunk, 0, std::intptr_t(bytes.size()), bytes.data()) != 0;
}

// ---------------------------------------------------------------------------------------------
// Editor: the same window the VST 2.x entry opens, embedded into the host's X11 window.

bool TClapPlugin::GuiCreate(const char* Api, bool Floating) {
    if (!Api || std::strcmp(Api, clap::kWindowApiX11) != 0 || Floating ||
        !(Engine->getAeffect()->flags & vst::effFlagsHasEditor))
        return false;
    // Opened without a window first, as VST hosts that ask the size before they make their
    // window do: the engine answers its real size from now on.
    Dispatch(vst::effEditOpen);
    // On a failed timer registration IdleTimer is set back to kInvalidId, so no timer tick reaches
    // EditorIdle.
    GuiCreated = true;
    if (const auto* timers = HostExtension<clap::clap_host_timer_support>(clap::kExtTimerSupport);
        timers && timers->register_timer)
        if (!timers->register_timer(Host, kEditorIdleMs, &IdleTimer))
            IdleTimer = clap::kInvalidId;
    return true;
}

void TClapPlugin::GuiDestroy() {
    // Timer and descriptor are unregistered before effEditClose, so no idle call reaches a closed
    // editor.
    if (IdleTimer != clap::kInvalidId)
        if (const auto* timers =
                HostExtension<clap::clap_host_timer_support>(clap::kExtTimerSupport);
            timers && timers->unregister_timer)
            timers->unregister_timer(Host, IdleTimer);
    IdleTimer = clap::kInvalidId;
    if (EditorFd >= 0)
        if (const auto* fds =
                HostExtension<clap::clap_host_posix_fd_support>(clap::kExtPosixFdSupport);
            fds && fds->unregister_fd)
            fds->unregister_fd(Host, EditorFd);
    EditorFd = -1;
    Dispatch(vst::effEditClose);
    GuiOpen = false;
    GuiCreated = false;
}

bool TClapPlugin::GuiSize(std::uint32_t& Width, std::uint32_t& Height) {
    vst::ERect* rect = nullptr;
    if (!Dispatch(vst::effEditGetRect, 0, 0, &rect) || !rect)
        return false;
    // A reversed rectangle gives 0, and a zero width or height fails the query.
    Width = std::uint32_t(std::max(0, rect->right - rect->left));
    Height = std::uint32_t(std::max(0, rect->bottom - rect->top));
    return Width > 0 && Height > 0;
}

bool TClapPlugin::GuiAdjust(std::uint32_t& Width, std::uint32_t& Height) const {
    // The zoom step whose size fits the offered one best (the largest that fits, else 100 %).
    std::uint32_t width = 0, height = 0;
    if (!const_cast<TClapPlugin*>(this)->GuiSize(width, height))
        return false;
    const int zoom = Engine->EditorZoom();
    // The current size is scaled back to 100 %: 900x600 at zoom 150 is a base of 600x400. Offered
    // 1000x700, 100 % and 150 % fit and 200 % (1200x800) does not, so 900x600 is answered; offered
    // 500x300, nothing fits and 600x400 is kept.
    const std::uint32_t baseWidth = width * 100 / std::uint32_t(zoom);
    const std::uint32_t baseHeight = height * 100 / std::uint32_t(zoom);
    std::uint32_t bestWidth = baseWidth, bestHeight = baseHeight;
    for (int step : kZoomSteps) {
        const std::uint32_t w = baseWidth * std::uint32_t(step) / 100;
        const std::uint32_t h = baseHeight * std::uint32_t(step) / 100;
        if (w <= Width && h <= Height)
            bestWidth = w, bestHeight = h;
    }
    Width = bestWidth;
    Height = bestHeight;
    return true;
}

bool TClapPlugin::GuiSetSize(std::uint32_t Width, std::uint32_t Height) {
    std::uint32_t width = 0, height = 0;
    if (!GuiSize(width, height))
        return false;
    const int zoom = Engine->EditorZoom();
    for (int step : kZoomSteps) {
        // Sizes are worked out in the same integer order as GuiAdjust, so a size it offered
        // matches a step exactly; any other size is refused.
        const std::uint32_t w = width * 100 / std::uint32_t(zoom) * std::uint32_t(step) / 100;
        const std::uint32_t h = height * 100 / std::uint32_t(zoom) * std::uint32_t(step) / 100;
        if (w != Width || h != Height)
            continue;
        Dispatch(vst::effVendorSpecific, vst::kBrindleEditorZoomRequest, step);
        // The open window follows now; the host already has the new size.
        const bool open = GuiOpen;
        // GuiOpen is briefly false so the resize the editor asks for during this idle is not
        // forwarded to the host, which AnswerEngine only does while the window is open.
        GuiOpen = false;
        Dispatch(vst::effEditIdle);
        GuiOpen = open;
        return true;
    }
    return false;
}

bool TClapPlugin::GuiSetParent(const clap::clap_window* Window) {
    // A parent is only accepted after GuiCreate and while no window is open.
    if (!GuiCreated || !Window || !Window->x11 || GuiOpen)
        return false;
    // The X11 window id becomes the parent handle that effEditOpen takes as its pointer.
    void* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(Window->x11));
    GuiOpen = Dispatch(vst::effEditOpen, 0, 0, parent) != 0;
    // Where the host watches file descriptors, the window's X events are pumped as they come;
    // the timer still delivers what changed elsewhere.
    if (const auto* fds = HostExtension<clap::clap_host_posix_fd_support>(clap::kExtPosixFdSupport);
        GuiOpen && fds && fds->register_fd) {
        // Only a valid descriptor the host agreed to watch is kept, so GuiDestroy unregisters
        // nothing else.
        const int fd = Engine->EditorEventFd();
        if (fd >= 0 && fds->register_fd(Host, fd, clap::kPosixFdRead))
            EditorFd = fd;
    }
    return GuiOpen;
}

void TClapPlugin::MainThreadUpkeep() {
    // An idle call: the engine prepares what the next blocks may need and frees what blocks
    // put aside, as after a VST 2.x host's idle.
    if (UpkeepWanted.exchange(false))
        Dispatch(vst::effIdle);
}

void TClapPlugin::EditorIdle() {
    // Both the timer and the descriptor callbacks arrive here; nothing happens while no window is
    // open.
    if (GuiOpen)
        Dispatch(vst::effEditIdle);
}

// ---------------------------------------------------------------------------------------------
// Extension tables.

const void* TClapPlugin::Extension(const char* Id) const {
    // One stereo port in each direction, both with id 0, and in_place_pair names that id as the
    // partner port.
    static const clap::clap_plugin_audio_ports audioPorts = {
        [](const clap::clap_plugin*, bool) -> std::uint32_t { return 1; },
        [](const clap::clap_plugin*, std::uint32_t index, bool isInput,
           clap::clap_audio_port_info* info) {
            if (index != 0 || !info)
                return false;
            *info = clap::clap_audio_port_info{};
            info->id = 0;
            CopyText(info->name, sizeof info->name, isInput ? "Input" : "Output");
            info->flags = clap::kAudioPortIsMain;
            info->channel_count = 2;
            info->port_type = clap::kPortStereo;
            info->in_place_pair = 0;
            return true;
        },
    };
    // The count is the Ids list built in Init; get_value turns the engine's normalized value into
    // real units.
    static const clap::clap_plugin_params params = {
        [](const clap::clap_plugin* p) { return std::uint32_t(From(p).Ids.size()); },
        [](const clap::clap_plugin* p, std::uint32_t position, clap::clap_param_info* info) {
            return info && Guarded(false, [&] { return From(p).FillParamInfo(position, *info); });
        },
        [](const clap::clap_plugin* p, clap::clap_id id, double* value) {
            TClapPlugin& self = From(p);
            if (!value || !self.Info(id))
                return false;
            *value = self.RealOf(id, self.Engine->getParameter(std::int32_t(id)));
            return true;
        },
        [](const clap::clap_plugin* p, clap::clap_id id, double value, char* out,
           std::uint32_t capacity) {
            return Guarded(false, [&] {
                if (!From(p).Info(id) || !out || capacity == 0)
                    return false;
                CopyText(out, capacity, From(p).TextOf(id, value));
                return true;
            });
        },
        [](const clap::clap_plugin* p, clap::clap_id id, const char* text, double* value) {
            return value && Guarded(false, [&] { return From(p).ValueOfText(id, text, *value); });
        },
        [](const clap::clap_plugin* p, const clap::clap_input_events* in,
           const clap::clap_output_events* out) { Guarded([&] { From(p).Flush(in, out); }); },
    };
    static const clap::clap_plugin_state state = {
        [](const clap::clap_plugin* p, const clap::clap_ostream* stream) {
            return Guarded(false, [&] { return From(p).Save(stream); });
        },
        [](const clap::clap_plugin* p, const clap::clap_istream* stream) {
            return Guarded(false, [&] { return From(p).Load(stream); });
        },
    };
    // Reports the engine's current delay; AnswerEngine requests a restart when it differs from the
    // value read at activation.
    static const clap::clap_plugin_latency latency = {
        [](const clap::clap_plugin* p) {
            return std::uint32_t(std::max(0, From(p).Engine->getAeffect()->initialDelay));
        },
    };
    // One MIDI input port and no note output.
    static const clap::clap_plugin_note_ports notePorts = {
        [](const clap::clap_plugin*, bool isInput) -> std::uint32_t { return isInput ? 1 : 0; },
        [](const clap::clap_plugin*, std::uint32_t index, bool isInput,
           clap::clap_note_port_info* info) {
            if (index != 0 || !isInput || !info)
                return false;
            *info = clap::clap_note_port_info{};
            info->id = 0;
            info->supported_dialects = clap::kNoteDialectMidi;
            info->preferred_dialect = clap::kNoteDialectMidi;
            CopyText(info->name, sizeof info->name, "MIDI In");
            return true;
        },
    };
    // Only an embedded X11 window is supported; show and hide both report whether the editor
    // window is open.
    static const clap::clap_plugin_gui gui = {
        [](const clap::clap_plugin*, const char* api, bool floating) {
            return api && std::strcmp(api, clap::kWindowApiX11) == 0 && !floating;
        },
        [](const clap::clap_plugin*, const char** api, bool* floating) {
            if (api)
                *api = clap::kWindowApiX11;
            if (floating)
                *floating = false;
            return true;
        },
        [](const clap::clap_plugin* p, const char* api, bool floating) {
            return Guarded(false, [&] { return From(p).GuiCreate(api, floating); });
        },
        [](const clap::clap_plugin* p) { Guarded([&] { From(p).GuiDestroy(); }); },
        [](const clap::clap_plugin*, double) { return false; }, // the zoom steps scale instead
        [](const clap::clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
            return width && height &&
                   Guarded(false, [&] { return From(p).GuiSize(*width, *height); });
        },
        [](const clap::clap_plugin*) { return true; },
        [](const clap::clap_plugin* p, clap::clap_gui_resize_hints* hints) {
            std::uint32_t width = 0, height = 0;
            if (!hints || !Guarded(false, [&] { return From(p).GuiSize(width, height); }))
                return false;
            *hints = {true, true, true, width, height};
            return true;
        },
        [](const clap::clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
            return width && height &&
                   Guarded(false, [&] { return From(p).GuiAdjust(*width, *height); });
        },
        [](const clap::clap_plugin* p, std::uint32_t width, std::uint32_t height) {
            return Guarded(false, [&] { return From(p).GuiSetSize(width, height); });
        },
        [](const clap::clap_plugin* p, const clap::clap_window* window) {
            return Guarded(false, [&] { return From(p).GuiSetParent(window); });
        },
        [](const clap::clap_plugin*, const clap::clap_window*) { return false; },
        [](const clap::clap_plugin*, const char*) {},
        [](const clap::clap_plugin* p) { return From(p).GuiOpen; },
        [](const clap::clap_plugin* p) { return From(p).GuiOpen; },
    };
    // Both realtime and offline modes are accepted and neither changes the engine.
    static const clap::clap_plugin_render render = {
        // The engine renders the same offline as live: nothing to switch.
        [](const clap::clap_plugin*) { return false; },
        [](const clap::clap_plugin*, clap::clap_plugin_render_mode mode) {
            return mode == clap::kRenderRealtime || mode == clap::kRenderOffline;
        },
    };
    // Only the timer registered in GuiCreate pumps the editor.
    static const clap::clap_plugin_timer_support timer = {
        [](const clap::clap_plugin* p, clap::clap_id id) {
            if (id == From(p).IdleTimer)
                Guarded([&] { From(p).EditorIdle(); });
        },
    };
    // Only the descriptor registered in GuiSetParent pumps the editor.
    static const clap::clap_plugin_posix_fd_support posixFd = {
        [](const clap::clap_plugin* p, int fd, std::uint32_t) {
            if (fd == From(p).EditorFd)
                Guarded([&] { From(p).EditorIdle(); });
        },
    };
    const struct {
        const char* Id;
        const void* Table;
    } extensions[] = {
        {clap::kExtPosixFdSupport, &posixFd},
        {clap::kExtAudioPorts, &audioPorts},
        {clap::kExtParams, &params},
        {clap::kExtState, &state},
        {clap::kExtLatency, &latency},
        {clap::kExtNotePorts, &notePorts},
        {clap::kExtGui, &gui},
        {clap::kExtRender, &render},
        {clap::kExtTimerSupport, &timer},
    };
    // The id is never null here, since get_extension returns null for a null id before calling
    // this.
    for (const auto& extension : extensions)
        if (std::strcmp(Id, extension.Id) == 0)
            return extension.Table;
    return nullptr;
}

} // namespace brindle
