/*
 * Declares the CLAP C ABI as plain C++ structs and tables of function pointers, so a plug-in side
 * and a host side build against one set of definitions. A host reads the exported
 * clap_plugin_entry, asks its get_factory for kPluginFactoryId and creates plug-ins through
 * clap_plugin_factory. Each clap_plugin and clap_host then offers further tables through
 * get_extension, keyed by the kExt strings. For each block the host fills a clap_process whose
 * event lists hand out headers, which the reader casts to the concrete event the header names. The
 * static_asserts at the end pin the checked sizes and offsets, so an edit that shifts a field
 * stops the build.
 */
#pragma once
// The CLAP 1.x boundary as this plug-in and our own hosts see it: the entry, the plug-in
// factory, the plug-in and host tables, the process data, the events we read and write, and the
// extensions Brindle offers or uses. Declared from the published CLAP 1.x ABI; layout for x86_64
// (natural alignment), checked by the asserts below.
//
// Used by the plug-in's CLAP adapter (host/clap/), the `brindle` command and the tests' host.

#include <cstddef>
#include <cstdint>

namespace brindle::clap {

using clap_id = std::uint32_t;
// All bits set. It serves as the "no id" value; TClapPlugin, for example, starts its IdleTimer at
// it before any timer is registered.
inline constexpr clap_id kInvalidId = 0xFFFFFFFFu;
// Text sizes of the fixed buffers (terminating NUL included).
inline constexpr std::size_t kNameSize = 256;
// A name buffer takes at most kNameSize - 1 = 255 characters so the NUL still fits; a path buffer
// likewise takes 1023.
inline constexpr std::size_t kPathSize = 1024;

struct clap_version_t {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};
// The version we declare and that we accept from a host or plug-in (any 1.x).
inline constexpr clap_version_t kVersion = {1, 2, 2};
// Only the major number is compared: {1,0,0} and {1,2,2} pass, {0,9,0} fails, and minor and
// revision are never looked at.
constexpr bool VersionIsCompatible(const clap_version_t& v) {
    return v.major >= 1;
}

struct clap_host;
struct clap_plugin;

// ---------------------------------------------------------------------------------------------
// Events.

inline constexpr std::uint16_t kCoreEventSpace = 0;

// Type codes of the core event space, matched against clap_event_header::type, so they must keep
// exactly these values.
enum : std::uint16_t {
    kEventNoteOn = 0,
    kEventNoteOff = 1,
    kEventParamValue = 5,
    kEventParamModulation = 6,
    kEventParamGestureBegin = 7,
    kEventParamGestureEnd = 8,
    kEventTransport = 9,
    kEventMidi = 10,
    kEventMidiSysex = 11,
};

enum : std::uint32_t {
    kEventIsLive = 1u << 0,
    kEventDontRecord = 1u << 1,
};

// A reader checks space_id and type before casting the header to a concrete event struct; size
// lets it confirm the event is at least as large as that struct.
struct clap_event_header {
    std::uint32_t size; // of the whole event, header included
    std::uint32_t time; // frame offset inside the block
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
};

// Layout: a 16-byte header and a 4-byte param_id, then 4 bytes of padding so the cookie pointer
// sits at 24. note_id, port_index, channel and key run to 42, padding reaches 48 for value, and
// the whole is 56 bytes.
struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    std::int32_t note_id; // -1: any
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

// data holds one short MIDI message, status byte first. The fields take 16 + 2 + 3 = 21 bytes,
// padded to 24 by the header's 4-byte alignment.
struct clap_event_midi {
    clap_event_header header;
    std::uint16_t port_index;
    std::uint8_t data[3];
};

// Musical time in beats and real time in seconds, both as fixed point with 31 fraction bits.
inline constexpr double kBeatTimeFactor = double(1LL << 31);
// Worked: 3 beats in song_pos_beats is 3 * 2^31 = 6442450944, and 0.5 s in song_pos_seconds is
// 2^30 = 1073741824; dividing by the factor gives back the double.
inline constexpr double kSecTimeFactor = double(1LL << 31);

// A transport field is meaningful only when its flag is set; tempo, for example, is read only
// under kTransportHasTempo.
enum : std::uint32_t {
    kTransportHasTempo = 1u << 0,
    kTransportHasBeatsTimeline = 1u << 1,
    kTransportHasSecondsTimeline = 1u << 2,
    kTransportHasTimeSignature = 1u << 3,
    kTransportIsPlaying = 1u << 4,
};

// Every position and loop bound is fixed point as above; tempo and tempo_inc are doubles. tsig_num
// and tsig_denom fill the last four bytes, so the struct ends at 104 with no tail padding.
struct clap_event_transport {
    clap_event_header header;
    std::uint32_t flags;
    std::int64_t song_pos_beats;
    std::int64_t song_pos_seconds;
    double tempo; // beats per minute
    double tempo_inc;
    std::int64_t loop_start_beats;
    std::int64_t loop_end_beats;
    std::int64_t loop_start_seconds;
    std::int64_t loop_end_seconds;
    std::int64_t bar_start;
    std::int32_t bar_number;
    std::uint16_t tsig_num;
    std::uint16_t tsig_denom;
};

// get takes indices 0 to size() - 1 and returns that event's header. ctx belongs to the list's
// owner and the reader never touches it.
struct clap_input_events {
    void* ctx;
    std::uint32_t (*size)(const clap_input_events* list);
    const clap_event_header* (*get)(const clap_input_events* list, std::uint32_t index);
};

// try_push returns false when the list accepts no further event, so a writer must handle a refusal
// rather than assume the event was delivered.
struct clap_output_events {
    void* ctx;
    bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

// ---------------------------------------------------------------------------------------------
// Processing.

struct clap_audio_buffer {
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;
    // One bit per channel. Bit i set means channel i holds one constant value for the whole block,
    // so a mask of 0b10 marks channel 1 only.
    std::uint64_t constant_mask;
};

// Event times are frame offsets below frames_count. audio_inputs and audio_outputs point to arrays
// holding the matching count of buffers.
struct clap_process {
    std::int64_t steady_time; // -1 when the host keeps none
    std::uint32_t frames_count;
    const clap_event_transport* transport; // null when the transport is not known
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

using clap_process_status = std::int32_t;
// kProcessError is zero, so a status left at its zero value reads as an error.
inline constexpr clap_process_status kProcessError = 0;
inline constexpr clap_process_status kProcessContinue = 1;
inline constexpr clap_process_status kProcessContinueIfNotQuiet = 2;
inline constexpr clap_process_status kProcessTail = 3;
inline constexpr clap_process_status kProcessSleep = 4;

// ---------------------------------------------------------------------------------------------
// Host, plug-in, factory and entry.

struct clap_host {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Returns the host's table for an extension id, or null when the host offers none; the caller
    // casts it to the struct that belongs to that id.
    const void* (*get_extension)(const clap_host* host, const char* extension_id);
    void (*request_restart)(const clap_host* host);
    void (*request_process)(const clap_host* host);
    // Asks the host to call the plug-in's on_main_thread later, on the host's main thread;
    // TClapPlugin's upkeep relies on this pair.
    void (*request_callback)(const clap_host* host);
};

struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // Walk the array until its null entry; there is no count field.
    const char* const* features; // null-terminated
};

struct clap_plugin {
    const clap_plugin_descriptor* desc;
    // Every entry of the table receives the table itself as its first argument, so per-instance
    // state is reached through this pointer.
    void* plugin_data;
    bool (*init)(const clap_plugin* plugin);
    void (*destroy)(const clap_plugin* plugin);
    // min_frames and max_frames bound the frames_count of the clap_process blocks that follow.
    bool (*activate)(const clap_plugin* plugin, double sample_rate, std::uint32_t min_frames,
                     std::uint32_t max_frames);
    void (*deactivate)(const clap_plugin* plugin);
    bool (*start_processing)(const clap_plugin* plugin);
    void (*stop_processing)(const clap_plugin* plugin);
    void (*reset)(const clap_plugin* plugin);
    clap_process_status (*process)(const clap_plugin* plugin, const clap_process* process);
    const void* (*get_extension)(const clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const clap_plugin* plugin);
};

// Passed to clap_plugin_entry::get_factory; the pointer it returns is then used as a
// clap_plugin_factory.
inline constexpr const char* kPluginFactoryId = "clap.plugin-factory";

// get_plugin_descriptor takes positions 0 to get_plugin_count() - 1; create_plugin picks the
// plug-in by its descriptor's id string.
struct clap_plugin_factory {
    std::uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
    const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory,
                                                           std::uint32_t index);
    const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                        const char* plugin_id);
};

// The exported symbol `clap_entry` is one of these.
struct clap_plugin_entry {
    // The entry is the one table reached without a factory: init runs first with the plug-in's
    // path, then get_factory, and deinit runs last.
    clap_version_t clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    const void* (*get_factory)(const char* factory_id);
};

// ---------------------------------------------------------------------------------------------
// Extensions.

inline constexpr const char* kExtAudioPorts = "clap.audio-ports";
// Each id serves both sides. Asked of the plug-in, it yields the clap_plugin_ table; asked of the
// host, it yields the clap_host_ table, wherever both exist.
inline constexpr const char* kExtParams = "clap.params";
inline constexpr const char* kExtState = "clap.state";
inline constexpr const char* kExtLatency = "clap.latency";
inline constexpr const char* kExtNotePorts = "clap.note-ports";
inline constexpr const char* kExtGui = "clap.gui";
inline constexpr const char* kExtRender = "clap.render";
inline constexpr const char* kExtTimerSupport = "clap.timer-support";
inline constexpr const char* kExtPosixFdSupport = "clap.posix-fd-support";

inline constexpr const char* kPortStereo = "stereo";
enum : std::uint32_t {
    kAudioPortIsMain = 1u << 0,
};

struct clap_audio_port_info {
    clap_id id;
    char name[kNameSize];
    std::uint32_t flags;
    std::uint32_t channel_count;
    const char* port_type;
    // id (4 bytes) and name (256) put flags at 260 and channel_count at 264. The port_type pointer
    // is aligned up to 272 after 4 bytes of padding, and in_place_pair plus tail padding ends the
    // struct at 288.
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports {
    std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input,
                clap_audio_port_info* info);
};

// Bits of clap_param_info::flags. kParamIsEnum sits at bit 16, apart from the low group.
enum : std::uint32_t {
    kParamIsStepped = 1u << 0,
    kParamIsPeriodic = 1u << 1,
    kParamIsHidden = 1u << 2,
    kParamIsReadonly = 1u << 3,
    kParamIsBypass = 1u << 4,
    kParamIsAutomatable = 1u << 5,
    kParamIsEnum = 1u << 16,
};

struct clap_param_info {
    clap_id id;
    std::uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    // Values are in the parameter's real units; TClapPlugin converts them to and from the engine's
    // normalised values with Normalized and RealOf. module starts at 272 = 16 + 256 and min_value
    // at 1296 = 272 + 1024.
    double min_value;
    double max_value;
    double default_value;
};

struct clap_plugin_params {
    std::uint32_t (*count)(const clap_plugin* plugin);
    bool (*get_info)(const clap_plugin* plugin, std::uint32_t param_index,
                     clap_param_info* param_info);
    bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
    bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value,
                          char* out_buffer, std::uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* text,
                          double* out_value);
    void (*flush)(const clap_plugin* plugin, const clap_input_events* in,
                  const clap_output_events* out);
};

// Bits passed to clap_host_params::rescan, combined with OR.
enum : std::uint32_t {
    kParamRescanValues = 1u << 0,
    kParamRescanText = 1u << 1,
    kParamRescanInfo = 1u << 2,
    kParamRescanAll = 1u << 3,
};

struct clap_host_params {
    void (*rescan)(const clap_host* host, std::uint32_t flags);
    void (*clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);
    void (*request_flush)(const clap_host* host);
};

// write returns the number of bytes it took, which may be fewer than size, or a negative value on
// error; a writer loops until everything is written.
struct clap_ostream {
    void* ctx;
    std::int64_t (*write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);
};

// read returns the number of bytes it delivered, 0 at the end of the stream, or a negative value
// on error; a loader loops until it has what it needs.
struct clap_istream {
    void* ctx;
    std::int64_t (*read)(const clap_istream* stream, void* buffer, std::uint64_t size);
};

struct clap_plugin_state {
    bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_host_state {
    void (*mark_dirty)(const clap_host* host);
};

struct clap_plugin_latency {
    std::uint32_t (*get)(const clap_plugin* plugin);
};

// changed only signals the change; the host then calls clap_plugin_latency::get again to learn the
// new value.
struct clap_host_latency {
    void (*changed)(const clap_host* host);
};

// supported_dialects is an OR of these bits; preferred_dialect names a single one of them.
enum : std::uint32_t {
    kNoteDialectClap = 1u << 0,
    kNoteDialectMidi = 1u << 1,
    kNoteDialectMidiMpe = 1u << 2,
    kNoteDialectMidi2 = 1u << 3,
};

struct clap_note_port_info {
    clap_id id;
    std::uint32_t supported_dialects;
    std::uint32_t preferred_dialect;
    char name[kNameSize];
};

struct clap_plugin_note_ports {
    std::uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, std::uint32_t index, bool is_input,
                clap_note_port_info* info);
};

inline constexpr const char* kWindowApiX11 = "x11";

// api names which union member is valid; for kWindowApiX11 it is the x11 window id. The union
// takes 8 bytes, so the struct takes 16.
struct clap_window {
    const char* api;
    union {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

// The three bools fill bytes 0 to 2, one byte of padding aligns the ratio pair to 4, and the
// struct is 12 bytes in all.
struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    std::uint32_t aspect_ratio_width;
    std::uint32_t aspect_ratio_height;
};

struct clap_plugin_gui {
    bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin* plugin);
    bool (*set_scale)(const clap_plugin* plugin, double scale);
    bool (*get_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*can_resize)(const clap_plugin* plugin);
    bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    bool (*adjust_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*set_size)(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height);
    bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
    void (*suggest_title)(const clap_plugin* plugin, const char* title);
    bool (*show)(const clap_plugin* plugin);
    bool (*hide)(const clap_plugin* plugin);
};

struct clap_host_gui {
    void (*resize_hints_changed)(const clap_host* host);
    bool (*request_resize)(const clap_host* host, std::uint32_t width, std::uint32_t height);
    bool (*request_show)(const clap_host* host);
    bool (*request_hide)(const clap_host* host);
    void (*closed)(const clap_host* host, bool was_destroyed);
};

using clap_plugin_render_mode = std::int32_t;
inline constexpr clap_plugin_render_mode kRenderRealtime = 0;
inline constexpr clap_plugin_render_mode kRenderOffline = 1;

struct clap_plugin_render {
    bool (*has_hard_realtime_requirement)(const clap_plugin* plugin);
    bool (*set)(const clap_plugin* plugin, clap_plugin_render_mode mode);
};

struct clap_plugin_timer_support {
    void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

// register_timer writes the new id through timer_id. The host later passes that id to on_timer,
// and unregistering needs the same id.
struct clap_host_timer_support {
    bool (*register_timer)(const clap_host* host, std::uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};

enum : std::uint32_t {
    kPosixFdRead = 1u << 0,
    kPosixFdWrite = 1u << 1,
    kPosixFdError = 1u << 2,
};

struct clap_plugin_posix_fd_support {
    void (*on_fd)(const clap_plugin* plugin, int fd, std::uint32_t flags);
};

struct clap_host_posix_fd_support {
    bool (*register_fd)(const clap_host* host, int fd, std::uint32_t flags);
    bool (*modify_fd)(const clap_host* host, int fd, std::uint32_t flags);
    bool (*unregister_fd)(const clap_host* host, int fd);
};

// ---------------------------------------------------------------------------------------------
// Layout checks (x86_64).

static_assert(sizeof(clap_version_t) == 12);
// The expected values assume 8-byte pointers and natural alignment; on another ABI they fail at
// compile time rather than misplace fields at run time.
static_assert(sizeof(clap_event_header) == 16);
static_assert(offsetof(clap_event_param_value, param_id) == 16);
static_assert(offsetof(clap_event_param_value, cookie) == 24);
static_assert(offsetof(clap_event_param_value, note_id) == 32);
static_assert(offsetof(clap_event_param_value, port_index) == 36);
static_assert(offsetof(clap_event_param_value, channel) == 38);
static_assert(offsetof(clap_event_param_value, key) == 40);
static_assert(offsetof(clap_event_param_value, value) == 48);
static_assert(sizeof(clap_event_param_value) == 56);
static_assert(sizeof(clap_event_param_gesture) == 20);
static_assert(offsetof(clap_event_midi, port_index) == 16);
static_assert(offsetof(clap_event_midi, data) == 18);
static_assert(sizeof(clap_event_midi) == 24);
static_assert(offsetof(clap_event_transport, flags) == 16);
static_assert(offsetof(clap_event_transport, song_pos_beats) == 24);
static_assert(offsetof(clap_event_transport, tempo) == 40);
static_assert(offsetof(clap_event_transport, bar_start) == 88);
static_assert(offsetof(clap_event_transport, bar_number) == 96);
static_assert(offsetof(clap_event_transport, tsig_num) == 100);
static_assert(offsetof(clap_event_transport, tsig_denom) == 102);
// Traced: bar_start at 88 plus 8 puts bar_number at 96, plus 4 puts tsig_num at 100 and tsig_denom
// at 102, and plus 2 gives 104.
static_assert(sizeof(clap_event_transport) == 104);
static_assert(sizeof(clap_input_events) == 24);
static_assert(sizeof(clap_output_events) == 16);
static_assert(offsetof(clap_audio_buffer, channel_count) == 16);
static_assert(offsetof(clap_audio_buffer, constant_mask) == 24);
static_assert(sizeof(clap_audio_buffer) == 32);
static_assert(offsetof(clap_process, frames_count) == 8);
static_assert(offsetof(clap_process, transport) == 16);
static_assert(offsetof(clap_process, audio_inputs_count) == 40);
static_assert(offsetof(clap_process, audio_outputs_count) == 44);
static_assert(offsetof(clap_process, in_events) == 48);
// steady_time takes 8 bytes, and frames_count's 4 bytes plus 4 of padding put transport at 16.
// Five pointers and two counts then end the struct at 64.
static_assert(sizeof(clap_process) == 64);
static_assert(offsetof(clap_host, host_data) == 16);
static_assert(offsetof(clap_host, get_extension) == 56);
// clap_version_t's 12 bytes pad to 16 for host_data. Four strings fill 24 to 56, and four function
// pointers then end the struct at 88.
static_assert(sizeof(clap_host) == 88);
static_assert(offsetof(clap_plugin_descriptor, id) == 16);
static_assert(offsetof(clap_plugin_descriptor, features) == 80);
static_assert(sizeof(clap_plugin_descriptor) == 88);
static_assert(offsetof(clap_plugin, process) == 72);
// The nine pointer-sized members before process put it at 72; get_extension and on_main_thread
// bring the total to 96.
static_assert(sizeof(clap_plugin) == 96);
static_assert(sizeof(clap_plugin_factory) == 24);
static_assert(offsetof(clap_plugin_entry, init) == 16);
static_assert(sizeof(clap_plugin_entry) == 40);
static_assert(offsetof(clap_audio_port_info, flags) == 260);
static_assert(offsetof(clap_audio_port_info, channel_count) == 264);
static_assert(offsetof(clap_audio_port_info, port_type) == 272);
static_assert(offsetof(clap_audio_port_info, in_place_pair) == 280);
static_assert(sizeof(clap_audio_port_info) == 288);
static_assert(offsetof(clap_param_info, cookie) == 8);
static_assert(offsetof(clap_param_info, name) == 16);
static_assert(offsetof(clap_param_info, module) == 272);
static_assert(offsetof(clap_param_info, min_value) == 1296);
// 1296 plus min, max and default at 8 bytes each gives 1320.
static_assert(sizeof(clap_param_info) == 1320);
static_assert(sizeof(clap_plugin_params) == 48);
static_assert(offsetof(clap_note_port_info, name) == 12);
// The struct has no pointers, so its alignment is 4 and 12 + 256 = 268 needs no padding.
static_assert(sizeof(clap_note_port_info) == 268);
static_assert(sizeof(clap_window) == 16);
static_assert(sizeof(clap_gui_resize_hints) == 12);
// Fifteen function pointers make 120 bytes; the host table's five make 40.
static_assert(sizeof(clap_plugin_gui) == 120);
static_assert(sizeof(clap_host_gui) == 40);

} // namespace brindle::clap
