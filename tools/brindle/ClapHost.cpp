/*
 * Hosts one CLAP plug-in. The constructor opens the library, checks and initialises clap_entry,
 * creates the factory's first plug-in with a host table whose host_data points back at this
 * object, and caches its parameter infos. Callbacks from the plug-in find the object through From.
 * QueueMidi and QueueParamValue collect events in Pending. Process delivers them with audio and a
 * transport, while FlushParams delivers them outside processing; parameter values and gestures the
 * plug-in sends back go to Sent. Timers and descriptors the plug-in registers are recorded for
 * RunTimers and RunReadyFds. A callback request sets a flag that RunMainThreadCallback consumes.
 */
#include "tools/brindle/ClapHost.h"

#include "engine/EngineParamTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>

namespace brindle::cli {

namespace {

// Brindle's CLAP id and its parameter count there (every parameter but the five reserved).
constexpr const char* kBrindleClapId = "net.zentrope.brindle";
constexpr int kBrindleClapParams = kStandardParamCount + kEngineParamCount - 5;

// Wraps a path in single quotes for the error messages.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// The host extensions: parameters, latency, state and editor notices are noted; timers are
// recorded for the caller to run.
const clap::clap_host_params kHostParams = {
    [](const clap::clap_host*, std::uint32_t) {},
    [](const clap::clap_host*, clap::clap_id, std::uint32_t) {},
    [](const clap::clap_host*) {},
};
// No-op notices: the plug-in may call these, and this host has nothing to redo.
const clap::clap_host_latency kHostLatency = {[](const clap::clap_host*) {}};
const clap::clap_host_state kHostState = {[](const clap::clap_host*) {}};

// An input event list over events the host keeps; the table points at the list itself.
struct TInputList {
    clap::clap_input_events Table;
    std::vector<const clap::clap_event_header*> Events;

    // ctx points at this object, which is why copying is deleted. The captureless lambdas convert
    // to the plain function pointers the table holds.
    TInputList() {
        Table.ctx = this;
        Table.size = [](const clap::clap_input_events* l) {
            return std::uint32_t(static_cast<TInputList*>(l->ctx)->Events.size());
        };
        Table.get = [](const clap::clap_input_events* l, std::uint32_t i) {
            const auto& events = static_cast<TInputList*>(l->ctx)->Events;
            // An index past the end gives nullptr instead of reading out of range.
            return i < events.size() ? events[i] : nullptr;
        };
    }
    TInputList(const TInputList&) = delete;
    TInputList& operator=(const TInputList&) = delete;
};

// Its ctx is set to its own address after construction, because the aggregate initialiser cannot
// name the object being built.
struct TOutputList {
    clap::clap_output_events Table;
    std::vector<TClapHost::TSentEvent>* Sent;
};

// Non-core events, and every type except parameter value and gesture begin/end, are dropped; a
// gesture is recorded with value 0. It always returns true, so each push succeeds as the plug-in
// sees it.
bool PushSent(const clap::clap_output_events* List, const clap::clap_event_header* Event) {
    auto* sent = static_cast<TOutputList*>(List->ctx)->Sent;
    if (!Event || Event->space_id != clap::kCoreEventSpace)
        return true;
    if (Event->type == clap::kEventParamValue) {
        const auto& e = reinterpret_cast<const clap::clap_event_param_value&>(*Event);
        sent->push_back({Event->type, e.param_id, e.value});
    } else if (Event->type == clap::kEventParamGestureBegin ||
               Event->type == clap::kEventParamGestureEnd) {
        const auto& e = reinterpret_cast<const clap::clap_event_param_gesture&>(*Event);
        sent->push_back({Event->type, e.param_id, 0.0});
    }
    return true;
}

} // namespace

TClapHost::TClapHost(const std::string& Path, const THostOptions& HostOptions)
    : TPluginHost(Path), Options(HostOptions) {
    CheckFile(Path);
    Library = OpenLibrary(Path);
    Entry = static_cast<const clap::clap_plugin_entry*>(dlsym(Library, "clap_entry"));
    // The version and both entry functions are checked before anything is called through the
    // entry.
    if (!Entry || !clap::VersionIsCompatible(Entry->clap_version) || !Entry->init ||
        !Entry->get_factory) {
        // Entry is cleared before Unload so that deinit runs only after a successful init. At the
        // later failures Entry stays set, so Unload calls deinit.
        Entry = nullptr;
        Unload();
        throw THostError(Quoted(Path) + ": not a CLAP plug-in (no clap_entry of CLAP 1.x)");
    }
    if (!Entry->init(Path.c_str())) {
        Entry = nullptr;
        Unload();
        throw THostError(Quoted(Path) + ": the CLAP entry refused to start");
    }
    const auto* factory =
        static_cast<const clap::clap_plugin_factory*>(Entry->get_factory(clap::kPluginFactoryId));
    // Only descriptor 0 is used, even when the factory holds several plug-ins.
    const clap::clap_plugin_descriptor* descriptor =
        factory && factory->get_plugin_count(factory) > 0
            ? factory->get_plugin_descriptor(factory, 0)
            : nullptr;
    if (!descriptor || !descriptor->id) {
        Unload();
        throw THostError(Quoted(Path) + ": the CLAP file holds no plug-in");
    }

    // The table is filled before create_plugin, which receives its address. host_data lets the
    // static callbacks reach this object.
    HostTable.clap_version = clap::kVersion;
    HostTable.host_data = this;
    HostTable.name = "brindle";
    HostTable.vendor = "Brindle";
    HostTable.url = "";
    HostTable.version = "1";
    HostTable.get_extension = &TClapHost::HostExtension;
    HostTable.request_restart = [](const clap::clap_host*) {};
    HostTable.request_process = [](const clap::clap_host*) {};
    HostTable.request_callback = [](const clap::clap_host* host) {
        // An atomic store, since CLAP lets a plug-in request a callback from any thread.
        From(host).CallbackRequested.store(true);
    };
    Instance = factory->create_plugin(factory, &HostTable, descriptor->id);
    // A plug-in that was created but failed init is destroyed before the library is unloaded.
    if (!Instance || !Instance->init(Instance)) {
        if (Instance)
            Instance->destroy(Instance);
        Instance = nullptr;
        Unload();
        throw THostError(Quoted(Path) + ": the CLAP plug-in " + descriptor->id +
                         " failed to start");
    }
    // Only infos that get_info accepts are kept, so a Position indexes this vector and can differ
    // from the plug-in's own index when an info fails.
    if (const auto* params = Extension<clap::clap_plugin_params>(clap::kExtParams)) {
        const std::uint32_t count = params->count(Instance);
        for (std::uint32_t i = 0; i < count; ++i) {
            clap::clap_param_info info{};
            if (params->get_info(Instance, i, &info))
                Params.push_back(info);
        }
    }
}

// The plug-in is deactivated before it is destroyed, and the library is unloaded last, so its code
// stays loaded while destroy runs.
TClapHost::~TClapHost() {
    if (Instance) {
        if (Active)
            StopSession();
        Instance->destroy(Instance);
        Instance = nullptr;
    }
    Unload();
}

// deinit runs before dlclose, and both handles are cleared, so a second call does nothing.
void TClapHost::Unload() {
    if (Entry && Entry->deinit)
        Entry->deinit();
    Entry = nullptr;
    if (Library)
        dlclose(Library);
    Library = nullptr;
}

TClapHost& TClapHost::From(const clap::clap_host* Host) {
    return *static_cast<TClapHost*>(Host->host_data);
}

// The tables are static and shared by every host object; each callback finds its own object
// through From(host). A null or unknown id gives nullptr.
const void* TClapHost::HostExtension(const clap::clap_host*, const char* Id) {
    static const clap::clap_host_timer_support timers = {
        [](const clap::clap_host* host, std::uint32_t period, clap::clap_id* id) {
            auto& list = From(host).TimerList;
            *id = clap::clap_id(list.size() + 1);
            list.push_back({*id, period});
            return true;
        },
        [](const clap::clap_host* host, clap::clap_id id) {
            auto& list = From(host).TimerList;
            std::erase_if(list, [id](const TTimer& t) { return t.Id == id; });
            return true;
        },
    };
    static const clap::clap_host_posix_fd_support fds = {
        [](const clap::clap_host* host, int fd, std::uint32_t) {
            From(host).Fds.push_back(fd);
            return true;
        },
        [](const clap::clap_host*, int, std::uint32_t) { return true; },
        [](const clap::clap_host* host, int fd) {
            std::erase(From(host).Fds, fd);
            return true;
        },
    };
    static const clap::clap_host_gui gui = {
        [](const clap::clap_host*) {},
        [](const clap::clap_host* host, std::uint32_t width, std::uint32_t height) {
            // The editor's resize request is recorded, and the other GUI notices are accepted as
            // they come.
            From(host).RequestedWidth = width;
            From(host).RequestedHeight = height;
            return true;
        },
        [](const clap::clap_host*) { return true; },
        [](const clap::clap_host*) { return true; },
        [](const clap::clap_host*, bool) {},
    };
    if (!Id)
        return nullptr;
    const struct {
        const char* Id;
        const void* Table;
    } extensions[] = {
        {clap::kExtParams, &kHostParams},
        {clap::kExtLatency, &kHostLatency},
        {clap::kExtState, &kHostState},
        {clap::kExtTimerSupport, &timers},
        {clap::kExtGui, &gui},
        {clap::kExtPosixFdSupport, &fds},
    };
    for (const auto& extension : extensions)
        if (std::strcmp(Id, extension.Id) == 0)
            return extension.Table;
    return nullptr;
}

void TClapHost::StartSession() {
    // Minimum frame count 1, maximum BlockSize. The result of start_processing is kept, so
    // stop_processing is called only if it succeeded.
    if (!Instance->activate(Instance, Options.SampleRate, 1, std::uint32_t(Options.BlockSize)))
        throw THostError(Quoted(Path()) + ": the CLAP plug-in refused to activate");
    Active = true;
    Processing = Instance->start_processing(Instance);
}

void TClapHost::StopSession() {
    // CLAP requires processing to stop before deactivation.
    if (Processing)
        Instance->stop_processing(Instance);
    Processing = false;
    Instance->deactivate(Instance);
    Active = false;
}

int TClapHost::OutputCount() {
    const auto* ports = Extension<clap::clap_plugin_audio_ports>(clap::kExtAudioPorts);
    clap::clap_audio_port_info info{};
    // Only the first output port counts, and its channel count is returned. Without the ports
    // extension, or without that port, the count is 0.
    if (!ports || ports->count(Instance, false) < 1 || !ports->get(Instance, 0, false, &info))
        return 0;
    return int(info.channel_count);
}

int TClapHost::Latency() {
    const auto* latency = Extension<clap::clap_plugin_latency>(clap::kExtLatency);
    return latency ? int(latency->get(Instance)) : 0;
}

void TClapHost::QueueMidi(int Frame, std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2) {
    TEvent event{};
    // A negative frame is clamped to 0. The header holds size, time, space, type and flags 0.
    event.Midi.header = {sizeof(clap::clap_event_midi), std::uint32_t(std::max(0, Frame)),
                         clap::kCoreEventSpace, clap::kEventMidi, 0};
    event.Midi.port_index = 0;
    event.Midi.data[0] = Status;
    event.Midi.data[1] = Data1;
    event.Midi.data[2] = Data2;
    Pending.push_back(event);
}

void TClapHost::QueueParamValue(int Frame, int Position, double Value) {
    TEvent event{};
    event.Param.header = {sizeof(clap::clap_event_param_value), std::uint32_t(std::max(0, Frame)),
                          clap::kCoreEventSpace, clap::kEventParamValue, 0};
    // at throws std::out_of_range for a bad Position. The -1 ids address every note, port, channel
    // and key. Value is the real value, not the normalised one.
    event.Param.param_id = Params.at(std::size_t(Position)).id;
    event.Param.note_id = -1;
    event.Param.port_index = event.Param.channel = event.Param.key = -1;
    event.Param.value = Value;
    Pending.push_back(event);
}

void TClapHost::Process(float** Inputs, float** Outputs, std::int32_t Frames) {
    // Events in time order; those at one time keep the order they were queued in.
    std::stable_sort(Pending.begin(), Pending.end(), [](const TEvent& a, const TEvent& b) {
        return a.Header.time < b.Header.time;
    });
    // The list points into Pending, so Pending must not change until process returns. It is
    // cleared only afterwards.
    TInputList in;
    for (const TEvent& event : Pending)
        in.Events.push_back(&event.Header);
    TOutputList out{{nullptr, &PushSent}, &Sent};
    out.Table.ctx = &out;

    clap::clap_event_transport transport{};
    transport.header = {sizeof transport, 0, clap::kCoreEventSpace, clap::kEventTransport, 0};
    transport.flags = clap::kTransportHasTempo | clap::kTransportHasBeatsTimeline |
                      clap::kTransportHasTimeSignature;
    transport.tempo = HostTempo;
    // Example: SamplePosition 96000 at 48000 Hz and tempo 120 give 2 s × 2 beats/s = 4 beats. This
    // is then scaled to CLAP's fixed-point beat time and rounded.
    const double beats = double(SamplePosition) / Options.SampleRate * HostTempo / 60.0;
    transport.song_pos_beats = std::int64_t(std::llround(beats * clap::kBeatTimeFactor));
    transport.tsig_num = 4;
    transport.tsig_denom = 4;

    // Two channels in and out, 32-bit only, latency 0, no constant channels. Inputs and Outputs
    // must each hold two channel pointers of Frames floats.
    clap::clap_audio_buffer input{Inputs, nullptr, 2, 0, 0};
    clap::clap_audio_buffer output{Outputs, nullptr, 2, 0, 0};
    clap::clap_process data{};
    // Counts samples since the first Process; it advances after the call.
    data.steady_time = SamplePosition;
    data.frames_count = std::uint32_t(Frames);
    data.transport = &transport;
    data.audio_inputs = &input;
    data.audio_outputs = &output;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = &in.Table;
    data.out_events = &out.Table;
    Instance->process(Instance, &data);
    Pending.clear();
    // This host's one thread is its main thread too.
    RunMainThreadCallback();
    SamplePosition += Frames;
}

bool TClapHost::IsBrindle() {
    // The id alone is not enough: the parameter count must match too.
    return std::strcmp(Instance->desc->id, kBrindleClapId) == 0 &&
           ParamCount() == kBrindleClapParams;
}

double TClapHost::RealOf(int Position, float Normalized) const {
    const clap::clap_param_info& info = Params.at(std::size_t(Position));
    // Linear, with no clamping. Example: min 0, max 10 and normalised 0.25 give 2.5.
    return info.min_value + double(Normalized) * (info.max_value - info.min_value);
}

float TClapHost::GetParameter(int Position) {
    const clap::clap_param_info& info = Params.at(std::size_t(Position));
    const auto* params = Extension<clap::clap_plugin_params>(clap::kExtParams);
    double value = 0.0;
    // Returns 0 when the value cannot be read, or when the range is empty and would divide by
    // zero.
    if (!params->get_value(Instance, info.id, &value) || info.max_value == info.min_value)
        return 0.0f;
    return float((value - info.min_value) / (info.max_value - info.min_value));
}

void TClapHost::RunMainThreadCallback() {
    // exchange clears the flag before the call, so a request made inside on_main_thread is kept
    // for the next run.
    if (CallbackRequested.exchange(false))
        Instance->on_main_thread(Instance);
}

void TClapHost::RunTimers() {
    const auto* timer = Extension<clap::clap_plugin_timer_support>(clap::kExtTimerSupport);
    if (!timer)
        return;
    const std::vector<TTimer> timers = TimerList; // a timer may unregister itself
    for (const TTimer& t : timers)
        timer->on_timer(Instance, t.Id);
}

void TClapHost::RunReadyFds() {
    const auto* support = Extension<clap::clap_plugin_posix_fd_support>(clap::kExtPosixFdSupport);
    if (!support)
        return;
    const std::vector<int> fds = Fds; // a call may unregister its descriptor
    for (int fd : fds) {
        // A timeout of 0 keeps poll from blocking. Only readable descriptors are reported, always
        // as kPosixFdRead.
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 0) > 0)
            support->on_fd(Instance, fd, clap::kPosixFdRead);
    }
}

void TClapHost::SetParameter(int Position, float Value) {
    // Converts the normalised value to the real range and delivers it at once, outside processing.
    QueueParamValue(0, Position, RealOf(Position, Value));
    FlushParams();
}

void TClapHost::FlushParams() {
    TInputList in;
    for (const TEvent& event : Pending)
        in.Events.push_back(&event.Header);
    TOutputList out{{nullptr, &PushSent}, &Sent};
    out.Table.ctx = &out;
    // Every pending event goes to flush, MIDI included.
    Extension<clap::clap_plugin_params>(clap::kExtParams)->flush(Instance, &in.Table, &out.Table);
    // Only parameter values are removed afterwards, so queued MIDI waits for the next Process.
    Pending.erase(
        std::remove_if(Pending.begin(), Pending.end(),
                       [](const TEvent& e) { return e.Header.type == clap::kEventParamValue; }),
        Pending.end());
}

std::string TClapHost::ParamDisplay(int Position) {
    const clap::clap_param_info& info = Params.at(std::size_t(Position));
    const auto* params = Extension<clap::clap_plugin_params>(clap::kExtParams);
    double value = 0.0;
    std::array<char, 512> text{};
    if (!params->get_value(Instance, info.id, &value) ||
        !params->value_to_text(Instance, info.id, value, text.data(), std::uint32_t(text.size())))
        return "";
    // The last byte is forced to a terminator in case the plug-in filled the whole buffer. Failure
    // to read or format gives "".
    text.back() = '\0';
    return text.data();
}

std::vector<std::uint8_t> TClapHost::SaveState() {
    std::vector<std::uint8_t> bytes;
    clap::clap_ostream stream{
        &bytes,
        [](const clap::clap_ostream* s, const void* buffer, std::uint64_t size) -> std::int64_t {
            auto* out = static_cast<std::vector<std::uint8_t>*>(s->ctx);
            const auto* b = static_cast<const std::uint8_t*>(buffer);
            out->insert(out->end(), b, b + size);
            return std::int64_t(size);
        }};
    const auto* state = Extension<clap::clap_plugin_state>(clap::kExtState);
    if (!state || !state->save(Instance, &stream))
        throw THostError(Quoted(Path()) + ": the CLAP plug-in did not save its state");
    return bytes;
}

void TClapHost::LoadState(const std::vector<std::uint8_t>& State) {
    struct TReader {
        const std::vector<std::uint8_t>* Bytes;
        std::size_t Position;
    } reader{&State, 0};
    clap::clap_istream stream{
        &reader, [](const clap::clap_istream* s, void* buffer, std::uint64_t size) -> std::int64_t {
            auto* r = static_cast<TReader*>(s->ctx);
            // Returns fewer bytes near the end and 0 once all are read, which a plug-in reads as
            // the end of the stream.
            const std::size_t n =
                std::min<std::size_t>(std::size_t(size), r->Bytes->size() - r->Position);
            if (n > 0)
                std::memcpy(buffer, r->Bytes->data() + r->Position, n);
            r->Position += n;
            return std::int64_t(n);
        }};
    const auto* state = Extension<clap::clap_plugin_state>(clap::kExtState);
    if (!state || !state->load(Instance, &stream))
        throw THostError(Quoted(Path()) + ": the CLAP plug-in refused the state");
}

std::vector<std::pair<std::string, std::string>> TClapHost::Identity() {
    const clap::clap_plugin_descriptor& d = *Instance->desc;
    std::string features;
    // Features are joined with ", ". A null feature list, like the null strings in text, becomes
    // empty.
    for (const char* const* f = d.features; f && *f; ++f)
        features += (features.empty() ? "" : ", ") + std::string(*f);
    const auto* notes = Extension<clap::clap_plugin_note_ports>(clap::kExtNotePorts);
    const auto text = [](const char* s) { return std::string(s ? s : ""); };
    return {{"file", Path()},
            {"entry", "clap_entry"},
            {"CLAP version", std::to_string(Entry->clap_version.major) + "." +
                                 std::to_string(Entry->clap_version.minor) + "." +
                                 std::to_string(Entry->clap_version.revision)},
            {"id", text(d.id)},
            {"name", text(d.name)},
            {"vendor", text(d.vendor)},
            {"version", text(d.version)},
            {"features", features},
            {"parameters", std::to_string(ParamCount())},
            {"outputs", std::to_string(OutputCount())},
            {"note inputs", std::to_string(notes ? notes->count(Instance, true) : 0)},
            {"latency", std::to_string(Latency())},
            {"editor", Extension<clap::clap_plugin_gui>(clap::kExtGui) ? "yes" : "no"}};
}

} // namespace brindle::cli
