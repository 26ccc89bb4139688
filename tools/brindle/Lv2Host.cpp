/*
 * Hosts one LV2 plug-in through lilv, which is loaded on first use and reached only through
 * function pointers. The constructor finds the plug-in by bundle folder or URI, opens its binary,
 * builds the features and options it is offered, instantiates it and connects every port: each
 * control port to its own slot in Values and the first atom input to EventBuffer. Each block then
 * goes PrepareRun (connect the audio, forge the transport and queued MIDI), Run and FinishRun
 * (drop the MIDI, do worker requests, advance the sample position). Parameters are the listed
 * control inputs, read and written through Values, while state and presets go through the LV2
 * state interface or lilv's Turtle text.
 */
#include "tools/brindle/Lv2Host.h"

#include "engine/EngineParamTable.h"
#include "framework/StandardParams.h"
#include "host/lv2/Lv2Ports.h"
#include "tools/brindle/SharedLibrary.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace brindle::cli {

namespace {

// The lilv functions this host calls, the iterators LILV_FOREACH steps with among them. Of the
// lilv_instance_* calls only lilv_instance_free is one: lilv's header defines the others inline.
#define BRINDLE_LILV_FUNCTIONS(X)                                                                  \
    X(lilv_file_uri_parse)                                                                         \
    X(lilv_free)                                                                                   \
    X(lilv_instance_free)                                                                          \
    X(lilv_new_file_uri)                                                                           \
    X(lilv_new_uri)                                                                                \
    X(lilv_node_as_float)                                                                          \
    X(lilv_node_as_string)                                                                         \
    X(lilv_node_as_uri)                                                                            \
    X(lilv_node_equals)                                                                            \
    X(lilv_node_free)                                                                              \
    X(lilv_node_is_literal)                                                                        \
    X(lilv_node_is_string)                                                                         \
    X(lilv_node_is_uri)                                                                            \
    X(lilv_nodes_begin)                                                                            \
    X(lilv_nodes_contains)                                                                         \
    X(lilv_nodes_free)                                                                             \
    X(lilv_nodes_get)                                                                              \
    X(lilv_nodes_is_end)                                                                           \
    X(lilv_nodes_next)                                                                             \
    X(lilv_plugin_get_author_name)                                                                 \
    X(lilv_plugin_get_bundle_uri)                                                                  \
    X(lilv_plugin_get_latency_port_index)                                                          \
    X(lilv_plugin_get_library_uri)                                                                 \
    X(lilv_plugin_get_name)                                                                        \
    X(lilv_plugin_get_num_ports)                                                                   \
    X(lilv_plugin_get_port_by_index)                                                               \
    X(lilv_plugin_get_port_ranges_float)                                                           \
    X(lilv_plugin_get_related)                                                                     \
    X(lilv_plugin_get_required_features)                                                           \
    X(lilv_plugin_get_uis)                                                                         \
    X(lilv_plugin_get_uri)                                                                         \
    X(lilv_plugin_has_latency)                                                                     \
    X(lilv_plugin_instantiate)                                                                     \
    X(lilv_plugins_begin)                                                                          \
    X(lilv_plugins_get)                                                                            \
    X(lilv_plugins_get_by_uri)                                                                     \
    X(lilv_plugins_is_end)                                                                         \
    X(lilv_plugins_next)                                                                           \
    X(lilv_port_get)                                                                               \
    X(lilv_port_get_name)                                                                          \
    X(lilv_port_get_scale_points)                                                                  \
    X(lilv_port_get_symbol)                                                                        \
    X(lilv_port_get_value)                                                                         \
    X(lilv_port_is_a)                                                                              \
    X(lilv_scale_point_get_label)                                                                  \
    X(lilv_scale_point_get_value)                                                                  \
    X(lilv_scale_points_begin)                                                                     \
    X(lilv_scale_points_free)                                                                      \
    X(lilv_scale_points_get)                                                                       \
    X(lilv_scale_points_is_end)                                                                    \
    X(lilv_scale_points_next)                                                                      \
    X(lilv_state_free)                                                                             \
    X(lilv_state_new_from_instance)                                                                \
    X(lilv_state_new_from_string)                                                                  \
    X(lilv_state_new_from_world)                                                                   \
    X(lilv_state_restore)                                                                          \
    X(lilv_state_to_string)                                                                        \
    X(lilv_ui_get_binary_uri)                                                                      \
    X(lilv_uis_begin)                                                                              \
    X(lilv_uis_free)                                                                               \
    X(lilv_uis_get)                                                                                \
    X(lilv_uis_is_end)                                                                             \
    X(lilv_uis_next)                                                                               \
    X(lilv_uis_size)                                                                               \
    X(lilv_world_free)                                                                             \
    X(lilv_world_get)                                                                              \
    X(lilv_world_get_all_plugins)                                                                  \
    X(lilv_world_load_all)                                                                         \
    X(lilv_world_load_bundle)                                                                      \
    X(lilv_world_load_plugin_classes)                                                              \
    X(lilv_world_load_resource)                                                                    \
    X(lilv_world_load_specifications)                                                              \
    X(lilv_world_new)

// lilv is opened when the first LV2 host starts, so that the command's other verbs start without
// it and the libraries it brings (serd, sord, sratom). Its functions' pointers, which LoadLilv
// sets, hide its declarations here: every call below (and every one LILV_FOREACH expands to)
// goes through them.
BRINDLE_LILV_FUNCTIONS(BRINDLE_FUNCTION_POINTER)

// The soname of the lilv the build compiled against ("liblilv-0.so.0").
constexpr const char* kLilvLibrary = BRINDLE_LILV_LIBRARY;

// Opens lilv and binds its functions once per process, whichever thread starts the first host;
// throws THostError when the library or one of the functions is missing.
void LoadLilv() {
    // The lambda binds each listed function by name. OpenOnce reports the failure as text, and
    // empty text means the library and every function were bound.
    const std::string& failure =
        TSharedLibrary::OpenOnce(kLilvLibrary, [](TSharedLibrary& library) {
            BRINDLE_LILV_FUNCTIONS(BRINDLE_BIND_FUNCTION)
        });
    if (!failure.empty())
        throw THostError(std::string("cannot load ") + kLilvLibrary +
                         " (the LV2 host needs it): " + failure);
}

// Brindle's listed parameters: every one but the five reserved.
constexpr int kBrindleLv2Params = kStandardParamCount + kEngineParamCount - 5;
// Bytes of the atom input: room for a time position and thousands of MIDI messages.
constexpr std::size_t kEventBytes = 1 << 16;
// Bytes of one worker request.
constexpr std::size_t kWorkBytes = 4096;

// Wraps a path in single quotes for error messages.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// The size test comes first, so that text.size() - suffix.size() cannot wrap around for a text
// shorter than the suffix.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A node owned here, freed at the end of its scope.
struct TNode {
    // Takes ownership of the node. The conversion lets a TNode be passed wherever lilv expects a
    // const node. Copying is deleted so that the node is freed exactly once.
    explicit TNode(LilvNode* Owned) : Node(Owned) {}
    ~TNode() { lilv_node_free(Node); }
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    operator const LilvNode*() const { return Node; }
    LilvNode* Node;
};

// Gives "" for a null node and for a node that is neither a string, a URI nor a literal, so
// callers can print the result unchecked.
std::string Text(const LilvNode* Node) {
    return Node && (lilv_node_is_string(Node) || lilv_node_is_uri(Node) ||
                    lilv_node_is_literal(Node))
               ? lilv_node_as_string(Node)
               : "";
}

} // namespace

// A folder name ending in .lv2 always counts as LV2. Any other path counts only if it looks like a
// URI: a colon after at least two characters, no leading '/', and no file of that name. "urn:x"
// qualifies, while "/tmp/a:b" does not.
bool TLv2Host::Names(const std::string& Path) {
    if (EndsWith(Path, ".lv2") || EndsWith(Path, ".lv2/"))
        return true;
    // A URI ("urn:...", "http://...") that names no file.
    struct stat status {};
    const std::size_t colon = Path.find(':');
    return colon != std::string::npos && colon > 1 && Path.find('/') != 0 &&
           stat(Path.c_str(), &status) != 0;
}

TLv2Host::TLv2Host(const std::string& Path, const THostOptions& HostOptions)
    : TPluginHost(Path), Options(HostOptions) {
    // LoadLilv has to run before the first lilv call, because until then the function pointers are
    // unbound.
    LoadLilv();
    World = lilv_world_new();
    // A constructor that throws gets no destructor run. The catch block therefore frees the
    // instance, the world and the library it may already hold, then rethrows.
    try {
        FindPlugin(Path);
        // Opened here first, kept in memory after lilv closes it, as hosts keep plug-in code
        // for their whole session (the drawing libraries it pulls in keep their start-up
        // allocations); a binary that does not load is named with the reason.
        const LilvNode* binary = lilv_plugin_get_library_uri(Plugin);
        // lilv_file_uri_parse returns an allocated string, so it is copied into a std::string
        // before lilv_free releases it. A missing binary URI gives an empty name and the error
        // below.
        char* file = binary ? lilv_file_uri_parse(lilv_node_as_uri(binary), nullptr) : nullptr;
        const std::string library = file ? file : "";
        lilv_free(file);
        if (library.empty())
            throw THostError(Quoted(Path) + ": the LV2 plug-in names no binary");
        Library = OpenLibrary(library);
        // The features are built before instantiation because the feature array is passed to
        // lilv_plugin_instantiate.
        BuildFeatures();
        Instance = lilv_plugin_instantiate(Plugin, Options.SampleRate, Features.data());
        if (!Instance)
            throw THostError(Quoted(Path) + ": the LV2 plug-in " + PluginUri +
                             " failed to start (instantiate returned nothing)");
        // Ports are read after instantiation because ReadPorts connects them to the instance.
        ReadPorts();
    } catch (...) {
        if (Instance)
            lilv_instance_free(Instance);
        lilv_world_free(World);
        if (Library)
            dlclose(Library);
        throw;
    }
}

// Deactivates the plug-in first if a session is still running. The instance is freed before
// dlclose, so none of the plug-in's code runs after its library is unloaded.
TLv2Host::~TLv2Host() {
    if (Active)
        StopSession();
    lilv_instance_free(Instance);
    lilv_world_free(World);
    dlclose(Library);
}

// For a bundle, only the specifications, the plug-in classes and that one folder are loaded, and
// the first plug-in whose bundle URI matches is taken. For a URI, everything on the LV2 path is
// loaded and the plug-in is looked up by its URI.
void TLv2Host::FindPlugin(const std::string& Path) {
    const bool bundle = EndsWith(Path, ".lv2") || EndsWith(Path, ".lv2/");
    if (bundle) {
        struct stat status {};
        if (stat(Path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            throw THostError(Quoted(Path) + ": not an LV2 bundle (no such folder)");
        // The path is made absolute and given a trailing slash, so that the file URI built from it
        // can equal the bundle URI compared in the loop below.
        char* real = realpath(Path.c_str(), nullptr);
        std::string folder = real ? real : Path;
        std::free(real);
        if (folder.back() != '/')
            folder += '/';
        lilv_world_load_specifications(World);
        lilv_world_load_plugin_classes(World);
        TNode uri(lilv_new_file_uri(World, nullptr, folder.c_str()));
        lilv_world_load_bundle(World, uri);
        const LilvPlugins* plugins = lilv_world_get_all_plugins(World);
        LILV_FOREACH(plugins, i, plugins) {
            const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
            if (lilv_node_equals(lilv_plugin_get_bundle_uri(plugin), uri)) {
                Plugin = plugin;
                break;
            }
        }
        if (!Plugin)
            throw THostError(Quoted(Path) + ": the LV2 bundle holds no plug-in");
    } else {
        lilv_world_load_all(World);
        TNode uri(lilv_new_uri(World, Path.c_str()));
        Plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(World), uri);
        if (!Plugin)
            throw THostError(Quoted(Path) + ": no LV2 plug-in with this URI on the LV2 path");
    }
    PluginUri = Text(lilv_plugin_get_uri(Plugin));
}

// Hands out ids from 1 upward in order of first request, and a repeated URI gets its old id back.
// The first URI mapped gets 1, and Uris[0] holds its text, so Unmap can index by id minus one.
LV2_URID TLv2Host::Map(LV2_URID_Map_Handle Handle, const char* Uri) {
    auto& self = *static_cast<TLv2Host*>(Handle);
    const auto [place, added] = self.Ids.try_emplace(Uri, LV2_URID(self.Uris.size() + 1));
    if (added)
        self.Uris.emplace_back(Uri);
    return place->second;
}

// Id 0 and any id never handed out give nullptr.
const char* TLv2Host::Unmap(LV2_URID_Unmap_Handle Handle, LV2_URID Id) {
    const auto& self = *static_cast<TLv2Host*>(Handle);
    return Id >= 1 && Id <= self.Uris.size() ? self.Uris[Id - 1].c_str() : nullptr;
}

// Holds one request at a time. A second request before RunWork, or one larger than the room
// reserved in BuildFeatures, is refused with LV2_WORKER_ERR_NO_SPACE. Because the request fits
// within the reserved capacity, assign copies it without allocating.
LV2_Worker_Status TLv2Host::ScheduleWork(LV2_Worker_Schedule_Handle Handle, std::uint32_t Size,
                                         const void* Data) {
    // Called from the plug-in's run: the request goes into room kept for it, never allocated.
    auto& self = *static_cast<TLv2Host*>(Handle);
    if (Size > self.Work.capacity() || self.WorkPending)
        return LV2_WORKER_ERR_NO_SPACE;
    const auto* bytes = static_cast<const std::uint8_t*>(Data);
    self.Work.assign(bytes, bytes + Size);
    self.WorkPending = true;
    return LV2_WORKER_SUCCESS;
}

void TLv2Host::BuildFeatures() {
    Uris.reserve(256);
    Work.reserve(kWorkBytes);
    MapFeature = {this, &TLv2Host::Map};
    UnmapFeature = {this, &TLv2Host::Unmap};
    ScheduleFeature = {this, &TLv2Host::ScheduleWork};
    // The options point at these members rather than at copies, so the values must stay where they
    // are for as long as the instance lives.
    BlockLength = Options.BlockSize;
    SampleRateValue = Options.SampleRate;
    const LV2_URID intType = Map(this, LV2_ATOM__Int);
    const LV2_URID floatType = Map(this, LV2_ATOM__Float);
    // The entry with all fields zero ends the option list.
    OptionList = {{
        {LV2_OPTIONS_INSTANCE, 0, Map(this, LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t),
         intType, &BlockLength},
        {LV2_OPTIONS_INSTANCE, 0, Map(this, LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t),
         intType, &BlockLength},
        {LV2_OPTIONS_INSTANCE, 0, Map(this, LV2_PARAMETERS__sampleRate), sizeof(float), floatType,
         &SampleRateValue},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    }};
    // boundedBlockLength carries no data. It tells the plug-in that no block will exceed
    // maxBlockLength, which PrepareRun must then keep to.
    FeatureList = {{
        {LV2_URID__map, &MapFeature},
        {LV2_URID__unmap, &UnmapFeature},
        {LV2_OPTIONS__options, OptionList.data()},
        {LV2_BUF_SIZE__boundedBlockLength, nullptr},
        {LV2_WORKER__schedule, &ScheduleFeature},
    }};
    // Every feature is listed, and the last slot stays null because the feature array lilv reads
    // ends at a null entry.
    for (std::size_t i = 0; i < FeatureList.size(); ++i)
        Features[i] = &FeatureList[i];
    Features.back() = nullptr;
    // A feature the plug-in requires and this host lacks is named in the refusal.
    LilvNodes* required = lilv_plugin_get_required_features(Plugin);
    // Each required feature URI is compared by text with the offered ones. The node list is freed
    // on both the throwing path and the normal one.
    LILV_FOREACH(nodes, i, required) {
        const std::string uri = Text(lilv_nodes_get(required, i));
        const bool offered = std::any_of(FeatureList.begin(), FeatureList.end(),
                                         [&](const LV2_Feature& f) { return uri == f.URI; });
        if (!offered) {
            lilv_nodes_free(required);
            throw THostError(Quoted(Path()) + ": the LV2 plug-in needs " + uri +
                             ", which this host does not offer");
        }
    }
    lilv_nodes_free(required);
}

void TLv2Host::ReadPorts() {
    const std::uint32_t count = lilv_plugin_get_num_ports(Plugin);
    // Values gets one slot per port and is never resized afterwards. Every control port stays
    // connected to its own slot, so a write to Values by SetParameter, SetPortValue or a restored
    // state reaches the plug-in on its next run.
    Values.assign(count, 0.0f);
    Symbols.assign(count, "");
    std::vector<float> mins(count), maxs(count), defaults(count);
    lilv_plugin_get_port_ranges_float(Plugin, mins.data(), maxs.data(), defaults.data());
    TNode audio(lilv_new_uri(World, LV2_CORE__AudioPort));
    TNode control(lilv_new_uri(World, LV2_CORE__ControlPort));
    TNode atom(lilv_new_uri(World, LV2_ATOM__AtomPort));
    TNode input(lilv_new_uri(World, LV2_CORE__InputPort));
    TNode enabled(lilv_new_uri(World, LV2_CORE__enabled));
    TNode designation(lilv_new_uri(World, LV2_CORE__designation));
    // Scratch holds at least one frame. EventBuffer is kept as 64-bit words so the atom sequence
    // starts on the 8-byte boundary that atoms are aligned to.
    Scratch.assign(std::size_t(std::max(1, Options.BlockSize)), 0.0f);
    EventBuffer.assign(kEventBytes / sizeof(std::uint64_t), 0);
    const bool brindle = PluginUri == lv2::kPluginUri;
    for (std::uint32_t index = 0; index < count; ++index) {
        const LilvPort* port = lilv_plugin_get_port_by_index(Plugin, index);
        Symbols[index] = Text(lilv_port_get_symbol(Plugin, port));
        const bool isInput = lilv_port_is_a(Plugin, port, input);
        if (lilv_port_is_a(Plugin, port, audio)) {
            (isInput ? AudioInputs : AudioOutputs).push_back(index);
        } else if (lilv_port_is_a(Plugin, port, control)) {
            // Bounds or defaults that lilv reports as NaN become 0 for the default, 0 for the
            // minimum and 1 for the maximum.
            Values[index] = std::isnan(defaults[index]) ? 0.0f : defaults[index];
            lilv_instance_connect_port(Instance, index, &Values[index]);
            TNode role(lilv_port_get(Plugin, port, designation));
            // Control outputs and a port designated lv2:enabled stay connected to Values but are
            // not listed as parameters.
            if (!isInput || lilv_node_equals(role, enabled))
                continue;
            TParam param{index,
                         int(index),
                         "",
                         std::isnan(mins[index]) ? 0.0f : mins[index],
                         std::isnan(maxs[index]) ? 1.0f : maxs[index],
                         {}};
            TNode name(lilv_port_get_name(Plugin, port));
            param.Name = Text(name);
            // Brindle's parameter numbers are its engine's: the position, the reserved ones
            // left out.
            if (brindle) {
                const int position = int(Params.size());
                // Positions up to kParamBypass keep their number. Position kParamBypass + 1
                // becomes kStandardParamCount, and every later position moves up by the same
                // amount, which leaves the reserved numbers out.
                param.Number = position < kParamBypass + 1
                                   ? position
                                   : position + kStandardParamCount - (kParamBypass + 1);
            }
            if (LilvScalePoints* points = lilv_port_get_scale_points(Plugin, port)) {
                LILV_FOREACH(scale_points, i, points) {
                    const LilvScalePoint* point = lilv_scale_points_get(points, i);
                    param.ScalePoints.emplace_back(
                        lilv_node_as_float(lilv_scale_point_get_value(point)),
                        Text(lilv_scale_point_get_label(point)));
                }
                lilv_scale_points_free(points);
            }
            Params.push_back(std::move(param));
        } else if (lilv_port_is_a(Plugin, port, atom) && isInput && EventPort < 0) {
            EventPort = int(index);
            lilv_instance_connect_port(Instance, index, EventBuffer.data());
        } else {
            throw THostError(Quoted(Path()) + ": the LV2 plug-in's port " + Symbols[index] +
                             " is of a kind this host does not connect");
        }
    }
    // The latency port is a control output, so its value also lands in Values, where Latency reads
    // it.
    if (lilv_plugin_has_latency(Plugin))
        LatencyPort = int(lilv_plugin_get_latency_port_index(Plugin));
    // An empty sequence until the first block.
    FillEvents();
}

void TLv2Host::StartSession() {
    lilv_instance_activate(Instance);
    Active = true;
}

void TLv2Host::StopSession() {
    lilv_instance_deactivate(Instance);
    Active = false;
}

// Without a latency port the answer is 0. Outside a session it is whatever Values holds, first the
// port's default. During a session, a run of zero frames refreshes it.
int TLv2Host::Latency() {
    if (LatencyPort < 0)
        return 0;
    if (Active) {
        // The plug-in writes its latency port in every run: a run of no frames reads it.
        for (std::uint32_t port : AudioInputs)
            lilv_instance_connect_port(Instance, port, Scratch.data());
        for (std::uint32_t port : AudioOutputs)
            lilv_instance_connect_port(Instance, port, Scratch.data());
        const std::vector<TMidi> queued = std::move(PendingMidi);
        PendingMidi.clear();
        FillEvents();
        lilv_instance_run(Instance, 0);
        PendingMidi = queued;
        // Handles any worker request made during the zero-frame run. SamplePosition does not move,
        // because no frames passed.
        RunWork();
    }
    return int(std::lround(Values[std::size_t(LatencyPort)]));
}

void TLv2Host::QueueMidi(int Frame, std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2) {
    // A negative frame is clamped to 0, so the message plays at the start of the block.
    PendingMidi.push_back({std::max(0, Frame), {Status, Data1, Data2}});
}

// Rebuilds the whole sequence from scratch on every call. The transport object comes first at
// frame 0, then the queued MIDI. The head's unit 0 means event times are counted in frames.
void TLv2Host::FillEvents() {
    if (EventPort < 0)
        return;
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &MapFeature);
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(EventBuffer.data()),
                              EventBuffer.size() * sizeof(std::uint64_t));
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    // The host's transport at the start of the block: its tempo and 4/4 meter, stopped, the
    // position in beats from the start (as the VST 2.x host reports it).
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, Map(this, LV2_TIME__Position));
    lv2_atom_forge_key(&forge, Map(this, LV2_TIME__frame));
    lv2_atom_forge_long(&forge, SamplePosition);
    lv2_atom_forge_key(&forge, Map(this, LV2_TIME__speed));
    lv2_atom_forge_float(&forge, 0.0f);
    lv2_atom_forge_key(&forge, Map(this, LV2_TIME__bar));
    lv2_atom_forge_long(&forge, 0);
    lv2_atom_forge_key(&forge, Map(this, LV2_TIME__beat));
    // The beat is counted from the start and not reduced to the bar. At 44100 Hz and 120 bpm,
    // SamplePosition 88200 gives 2 s × 2 beats/s = 4 beats.
    lv2_atom_forge_double(&forge,
                          double(SamplePosition) / double(Options.SampleRate) * HostTempo / 60.0);
    lv2_atom_forge_key(&forge, Map(this, LV2_TIME__beatsPerBar));
    lv2_atom_forge_float(&forge, 4.0f);
    lv2_atom_forge_key(&forge, Map(this, LV2_TIME__beatUnit));
    lv2_atom_forge_int(&forge, 4);
    lv2_atom_forge_key(&forge, Map(this, LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&forge, float(HostTempo));
    lv2_atom_forge_pop(&forge, &object);
    // MIDI in time order; messages at one frame keep the order they were queued in.
    std::stable_sort(PendingMidi.begin(), PendingMidi.end(),
                     [](const TMidi& a, const TMidi& b) { return a.Frame < b.Frame; });
    const LV2_URID midi = Map(this, LV2_MIDI__MidiEvent);
    for (const TMidi& message : PendingMidi) {
        // Program change and channel pressure messages take two bytes, and every other message is
        // sent as three.
        const std::uint32_t size =
            lv2_midi_message_type(message.Bytes) == LV2_MIDI_MSG_PGM_CHANGE ||
                    lv2_midi_message_type(message.Bytes) == LV2_MIDI_MSG_CHANNEL_PRESSURE
                ? 2
                : 3;
        if (!lv2_atom_forge_frame_time(&forge, message.Frame) ||
            !lv2_atom_forge_atom(&forge, size, midi) ||
            !lv2_atom_forge_write(&forge, message.Bytes, size))
            break; // the buffer is full: the rest are dropped, as a full host queue drops them
    }
    lv2_atom_forge_pop(&forge, &sequence);
}

// Does the one pending request on this thread with the plug-in's work callback. The flag is
// cleared before the call. The respond callback passed to the plug-in reports success and passes
// nothing on. A plug-in without a worker interface simply has its request dropped.
void TLv2Host::RunWork() {
    if (!WorkPending)
        return;
    WorkPending = false;
    const auto* worker = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(Instance, LV2_WORKER__interface));
    if (worker && worker->work)
        worker->work(
            lilv_instance_get_handle(Instance),
            [](LV2_Worker_Respond_Handle, std::uint32_t, const void*) {
                return LV2_WORKER_SUCCESS;
            },
            nullptr, std::uint32_t(Work.size()), Work.data());
}

// The three steps have to run in this order: the ports and events are set up before the run, and
// the MIDI is cleared and the position advanced after it.
void TLv2Host::Process(float** Inputs, float** Outputs, std::int32_t Frames) {
    PrepareRun(Inputs, Outputs, Frames);
    Run(Frames);
    FinishRun(Frames);
}

void TLv2Host::Run(std::int32_t Frames) {
    lilv_instance_run(Instance, std::uint32_t(Frames));
}

void TLv2Host::PrepareRun(float** Inputs, float** Outputs, std::int32_t Frames) {
    // Scratch grows only when a block is longer than any before it, so blocks within the
    // configured size allocate nothing.
    if (Frames > std::int32_t(Scratch.size()))
        Scratch.assign(std::size_t(Frames), 0.0f);
    // The first two audio inputs and outputs use the caller's buffers. Any further ports all share
    // Scratch, so what an extra output writes can show up at an extra input.
    for (std::size_t i = 0; i < AudioInputs.size(); ++i)
        lilv_instance_connect_port(Instance, AudioInputs[i], i < 2 ? Inputs[i] : Scratch.data());
    for (std::size_t i = 0; i < AudioOutputs.size(); ++i)
        lilv_instance_connect_port(Instance, AudioOutputs[i], i < 2 ? Outputs[i] : Scratch.data());
    FillEvents();
}

void TLv2Host::FinishRun(std::int32_t Frames) {
    // The queued messages were forged into this block's sequence, so each message is delivered
    // exactly once.
    PendingMidi.clear();
    // This host's one thread is its worker thread too.
    RunWork();
    SamplePosition += Frames;
}

// Both the URI and the parameter count have to match.
bool TLv2Host::IsBrindle() {
    return PluginUri == lv2::kPluginUri && ParamCount() == kBrindleLv2Params;
}

// Position indexes the listed parameters, not the ports. at() throws for a position out of range.
// The port value is mapped to 0..1 over the port's range.
float TLv2Host::GetParameter(int Position) {
    const TParam& param = Params.at(std::size_t(Position));
    return lv2::NormalizedOf(param.Min, param.Max, Values[param.Port]);
}

// Stores the port value mapped back from the normalized value, and the plug-in reads it on its
// next run.
void TLv2Host::SetParameter(int Position, float Value) {
    const TParam& param = Params.at(std::size_t(Position));
    Values[param.Port] = lv2::PortValueOf(param.Min, param.Max, Value);
}

std::string TLv2Host::ParamDisplay(int Position) {
    const TParam& param = Params.at(std::size_t(Position));
    const float value = Values[param.Port];
    // A scale point matches only when it equals the port value exactly. Otherwise the number is
    // printed with %g, so 0.25 shows as "0.25".
    for (const auto& [point, label] : param.ScalePoints)
        if (point == value)
            return label;
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// Searches linearly and returns the first port with that symbol, or -1 when there is none.
int TLv2Host::PortIndex(const std::string& Symbol) const {
    const auto found = std::find(Symbols.begin(), Symbols.end(), Symbol);
    return found == Symbols.end() ? -1 : int(found - Symbols.begin());
}

float TLv2Host::PortValue(const std::string& Symbol) const {
    const int index = PortIndex(Symbol);
    if (index < 0)
        throw THostError(Quoted(Path()) + ": no port " + Symbol);
    return Values[std::size_t(index)];
}

void TLv2Host::SetPortValue(const std::string& Symbol, float Value) {
    const int index = PortIndex(Symbol);
    if (index < 0)
        throw THostError(Quoted(Path()) + ": no port " + Symbol);
    Values[std::size_t(index)] = Value;
}

void* TLv2Host::InstanceHandle() const {
    return lilv_instance_get_handle(Instance);
}

// Unlike the overload that takes a symbol, an unknown port number is ignored without an error.
void TLv2Host::SetPortValue(std::uint32_t Port, float Value) {
    if (Port < Values.size())
        Values[Port] = Value;
}

// Only the first UI is looked at. The result is "" when the plug-in has no UI or that UI names no
// binary.
std::string TLv2Host::UiBinary() const {
    LilvUIs* uis = lilv_plugin_get_uis(Plugin);
    std::string path;
    LILV_FOREACH(uis, i, uis) {
        const LilvNode* binary = lilv_ui_get_binary_uri(lilv_uis_get(uis, i));
        char* file = binary ? lilv_file_uri_parse(lilv_node_as_uri(binary), nullptr) : nullptr;
        path = file ? file : "";
        lilv_free(file);
        break;
    }
    lilv_uis_free(uis);
    return path;
}

// lilv_state_restore calls this once per port value. A Float, Double, Int or Long of the matching
// size is stored as a float. Any other type or size, an unknown symbol or a null value is ignored.
void TLv2Host::SetValueBySymbol(const char* Symbol, void* Self, const void* Value,
                                std::uint32_t Size, std::uint32_t Type) {
    auto& self = *static_cast<TLv2Host*>(Self);
    const int index = Symbol ? self.PortIndex(Symbol) : -1;
    if (index < 0 || !Value)
        return;
    float value = 0.0f;
    if (Type == Map(&self, LV2_ATOM__Float) && Size == sizeof(float))
        value = *static_cast<const float*>(Value);
    else if (Type == Map(&self, LV2_ATOM__Double) && Size == sizeof(double))
        value = float(*static_cast<const double*>(Value));
    else if (Type == Map(&self, LV2_ATOM__Int) && Size == sizeof(std::int32_t))
        value = float(*static_cast<const std::int32_t*>(Value));
    else if (Type == Map(&self, LV2_ATOM__Long) && Size == sizeof(std::int64_t))
        value = float(*static_cast<const std::int64_t*>(Value));
    else
        return;
    self.Values[std::size_t(index)] = value;
}

const void* TLv2Host::StateInterface() const {
    return lilv_instance_get_extension_data(Instance, LV2_STATE__interface);
}

std::vector<std::uint8_t> TLv2Host::SaveState() {
    // The one property the plug-in stores; several would need the Turtle (SaveStateText).
    const auto* state = static_cast<const LV2_State_Interface*>(StateInterface());
    std::vector<std::uint8_t> bytes;
    int properties = 0;
    // The store callback copies each property's bytes over the previous ones and counts the calls.
    // The count must be exactly 1 for the bytes to be returned; keys and types are not checked.
    struct TSink {
        std::vector<std::uint8_t>* Bytes;
        int* Count;
    } sink{&bytes, &properties};
    if (!state || !state->save ||
        state->save(
            lilv_instance_get_handle(Instance),
            [](LV2_State_Handle handle, std::uint32_t, const void* value, std::size_t size,
               std::uint32_t, std::uint32_t) {
                auto& s = *static_cast<TSink*>(handle);
                const auto* b = static_cast<const std::uint8_t*>(value);
                s.Bytes->assign(b, b + size);
                ++*s.Count;
                return LV2_STATE_SUCCESS;
            },
            &sink, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
            Features.data()) != LV2_STATE_SUCCESS ||
        properties != 1)
        throw THostError(Quoted(Path()) + ": the LV2 plug-in did not save its state");
    return bytes;
}

void TLv2Host::LoadState(const std::vector<std::uint8_t>& State) {
    const auto* state = static_cast<const LV2_State_Interface*>(StateInterface());
    // The retrieve callback offers the given bytes, as a Chunk, only under the bank key and
    // answers null for any other key. The bytes are read during the call, so State only has to
    // last until restore returns.
    struct TSource {
        const std::vector<std::uint8_t>* Bytes;
        LV2_URID Key, Type;
    } source{&State, Map(this, lv2::kBankKey), Map(this, LV2_ATOM__Chunk)};
    if (!state || !state->restore ||
        state->restore(
            lilv_instance_get_handle(Instance),
            [](LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
               std::uint32_t* flags) -> const void* {
                const auto& s = *static_cast<TSource*>(handle);
                if (key != s.Key)
                    return nullptr;
                *size = s.Bytes->size();
                *type = s.Type;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return s.Bytes->data();
            },
            &source, 0, Features.data()) != LV2_STATE_SUCCESS)
        throw THostError(Quoted(Path()) + ": the LV2 plug-in refused the state");
}

std::string TLv2Host::SaveStateText() {
    // Port values come from Values as floats. An unknown symbol gets a null value, though the size
    // and type are still filled in.
    LilvState* state = lilv_state_new_from_instance(
        Plugin, Instance, &MapFeature, nullptr, nullptr, nullptr, nullptr,
        [](const char* symbol, void* self, std::uint32_t* size,
           std::uint32_t* type) -> const void* {
            auto& host = *static_cast<TLv2Host*>(self);
            const int index = host.PortIndex(symbol);
            *size = sizeof(float);
            *type = Map(&host, LV2_ATOM__Float);
            return index >= 0 ? &host.Values[std::size_t(index)] : nullptr;
        },
        this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, Features.data());
    if (!state)
        throw THostError(Quoted(Path()) + ": lilv saved no state of the LV2 plug-in");
    char* text = lilv_state_to_string(World, &MapFeature, &UnmapFeature, state, "urn:brindle:state",
                                      nullptr);
    lilv_state_free(state);
    // A null text from lilv becomes "".
    std::string out = text ? text : "";
    lilv_free(text);
    return out;
}

void TLv2Host::RestoreStateText(const std::string& Text) {
    LilvState* state = lilv_state_new_from_string(World, &MapFeature, Text.c_str());
    if (!state)
        throw THostError(Quoted(Path()) + ": lilv read no state from the text");
    // Port values restored from the text go through SetValueBySymbol into Values.
    lilv_state_restore(state, Instance, &TLv2Host::SetValueBySymbol, this, 0, Features.data());
    lilv_state_free(state);
}

// Each preset's own resource is loaded before its label is read. The pairs are (URI, label),
// sorted by URI, and a preset without a label gets "".
std::vector<std::pair<std::string, std::string>> TLv2Host::Presets() {
    std::vector<std::pair<std::string, std::string>> out;
    TNode presetClass(lilv_new_uri(World, "http://lv2plug.in/ns/ext/presets#Preset"));
    TNode label(lilv_new_uri(World, "http://www.w3.org/2000/01/rdf-schema#label"));
    LilvNodes* presets = lilv_plugin_get_related(Plugin, presetClass);
    LILV_FOREACH(nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(World, preset);
        TNode name(lilv_world_get(World, preset, label, nullptr));
        out.emplace_back(Text(preset), Text(name));
    }
    lilv_nodes_free(presets);
    std::sort(out.begin(), out.end());
    return out;
}

void TLv2Host::ApplyPreset(const std::string& Uri) {
    TNode preset(lilv_new_uri(World, Uri.c_str()));
    lilv_world_load_resource(World, preset);
    // Loads the preset's resource first, then builds the state from the world. Port values reach
    // Values through SetValueBySymbol.
    LilvState* state = lilv_state_new_from_world(World, &MapFeature, preset);
    if (!state)
        throw THostError(Quoted(Path()) + ": no LV2 preset " + Uri);
    lilv_state_restore(state, Instance, &TLv2Host::SetValueBySymbol, this, 0, Features.data());
    lilv_state_free(state);
}

std::vector<std::pair<std::string, std::string>> TLv2Host::Identity() {
    TNode midiEvent(lilv_new_uri(World, LV2_MIDI__MidiEvent));
    TNode supports(lilv_new_uri(World, LV2_ATOM__supports));
    bool midi = false;
    // The answer is "yes" for MIDI input only when the event port declares atom:supports
    // midi:MidiEvent. A plug-in without an event port answers "no".
    if (EventPort >= 0) {
        LilvNodes* kinds = lilv_port_get_value(
            Plugin, lilv_plugin_get_port_by_index(Plugin, std::uint32_t(EventPort)), supports);
        midi = kinds && lilv_nodes_contains(kinds, midiEvent);
        lilv_nodes_free(kinds);
    }
    LilvUIs* uis = lilv_plugin_get_uis(Plugin);
    // The answer is "yes" for the editor when the plug-in lists at least one UI.
    const bool editor = uis && lilv_uis_size(uis) > 0;
    lilv_uis_free(uis);
    TNode name(lilv_plugin_get_name(Plugin));
    TNode author(lilv_plugin_get_author_name(Plugin));
    const auto* binary = lilv_plugin_get_library_uri(Plugin);
    char* binaryPath = binary ? lilv_file_uri_parse(lilv_node_as_uri(binary), nullptr) : nullptr;
    std::vector<std::pair<std::string, std::string>> out = {
        {"bundle", Path()},
        {"binary", binaryPath ? binaryPath : ""},
        {"uri", PluginUri},
        {"name", Text(name)},
        {"author", Text(author)},
        {"parameters", std::to_string(ParamCount())},
        {"outputs", std::to_string(OutputCount())},
        {"MIDI input", midi ? "yes" : "no"},
        {"latency", std::to_string(Latency())},
        {"editor", editor ? "yes" : "no"}};
    lilv_free(binaryPath);
    return out;
}

} // namespace brindle::cli
