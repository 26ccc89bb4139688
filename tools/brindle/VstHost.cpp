/*
 * Hosts one VST 2.x instance. The constructor checks and opens the library, picks the entry symbol
 * and fills the time info, then calls the entry with AudioMaster as the host callback and checks
 * the record it returns. The callback carries no user pointer, so the host is reached through the
 * file-level currentHost, which is set just before the entry call and cleared in Unload. A session
 * runs between StartSession and StopSession, and the destructor stops a session that is still
 * running before it sends effClose and unloads. Every other call goes to the record's dispatcher
 * or its function pointers.
 */
#include "tools/brindle/VstHost.h"

#include "engine/EngineParamTable.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

namespace brindle::cli {

namespace {

// The host whose plug-in is starting or running. The callback has no user argument, and during
// the version query the plug-in has no record yet, so the host is found through this pointer.
TVstHost* currentHost = nullptr;

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

} // namespace

TVstHost::TVstHost(const std::string& Path, const THostOptions& HostOptions)
    : TPluginHost(Path), Options(HostOptions) {
    CheckFile(Path);
    Library = OpenLibrary(Path);

    void* entry = FindEntry();
    if (!entry) {
        // Each failure path unloads here, because a constructor that throws never reaches the
        // destructor.
        Unload();
        throw THostError(Quoted(Path) + ": not a VST 2.x plug-in (no VSTPluginMain or main entry)");
    }

    // The transport starts at sample 0, in 4/4 at 120 BPM; ProcessReplacing advances samplePos and
    // ppqPos from this point.
    Time.sampleRate = Options.SampleRate;
    Time.tempo = 120.0;
    Time.timeSigNumerator = 4;
    Time.timeSigDenominator = 4;
    Time.flags =
        vst::kVstPpqPosValid | vst::kVstTempoValid | vst::kVstTimeSigValid | vst::kVstBarsValid;

    // Set before the entry call, so that audioMasterVersion queries made during start-up reach
    // this host's options.
    currentHost = this;
    auto start = reinterpret_cast<vst::PluginEntryProc>(entry);
    EffectRecord = start(&TVstHost::AudioMaster);
    if (!EffectRecord) {
        Unload();
        throw THostError(Quoted(Path) + ": the plug-in's " + Entry +
                         " returned no effect (it refused the host or failed to start)");
    }
    if (EffectRecord->magic != vst::kEffectMagic || !EffectRecord->dispatcher) {
        EffectRecord = nullptr; // not a record we can safely close
        Unload();
        throw THostError(Quoted(Path) + ": not a VST 2.x plug-in (the entry returned no "
                                        "valid effect record)");
    }
}

TVstHost::~TVstHost() {
    // effClose is sent only when a valid record exists, and a running session is stopped first so
    // the plug-in is suspended before it is closed.
    if (EffectRecord) {
        if (SessionRunning)
            StopSession();
        EffectRecord->dispatcher(EffectRecord, vst::effClose, 0, 0, nullptr, 0.0f);
        EffectRecord = nullptr;
    }
    Unload();
}

void* TVstHost::FindEntry() {
    link_map* map = nullptr;
    // Without the link map the ownership check below is skipped, and the first symbol found is
    // taken.
    if (dlinfo(Library, RTLD_DI_LINKMAP, &map) != 0)
        map = nullptr;
    // main is tried only when VSTPluginMain is absent or is defined by another library.
    for (const char* name : {"VSTPluginMain", "main"}) {
        void* symbol = dlsym(Library, name);
        if (!symbol)
            continue;
        // Only a symbol the library itself defines counts, not one of its dependencies'.
        Dl_info info{};
        // dladdr reports the file that defines the symbol; when that differs from the library's
        // own path in the link map, the symbol comes from a dependency.
        if (map && dladdr(symbol, &info) && info.dli_fname && map->l_name &&
            std::strcmp(info.dli_fname, map->l_name) != 0)
            continue;
        Entry = name;
        return symbol;
    }
    return nullptr;
}

void TVstHost::Unload() {
    // Clears the callback's pointer only if it still names this host, so unloading one host does
    // not cut off another host that has become current.
    if (currentHost == this)
        currentHost = nullptr;
    if (Library)
        dlclose(Library);
    Library = nullptr;
}

std::intptr_t TVstHost::AudioMaster(vst::AEffect* /*Effect*/, std::int32_t Opcode,
                                    std::int32_t Index, std::intptr_t Value, void* /*Ptr*/,
                                    float Opt) {
    TVstHost* host = currentHost;
    switch (Opcode) {
    case vst::audioMasterVersion:
        // With no current host, the version query still gets a fixed answer, and every other call
        // answers 0.
        return host ? host->Options.HostVersion : 2400;
    case vst::audioMasterGetTime:
        // The plug-in receives a pointer to the host's own Time member, which lives as long as the
        // host.
        return host ? reinterpret_cast<std::intptr_t>(&host->Time) : 0;
    default:
        return host && host->OnCall ? host->OnCall(Opcode, Index, Value, Opt) : 0;
    }
}

std::intptr_t TVstHost::Dispatch(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value,
                                 void* Ptr, float Opt) {
    return EffectRecord->dispatcher(EffectRecord, Opcode, Index, Value, Ptr, Opt);
}

std::string TVstHost::Text(std::int32_t Opcode, std::int32_t Index) {
    // The buffer is zero-filled and its last byte is forced to NUL, so a plug-in that writes
    // nothing yields an empty string, and text without a terminator is cut at 511 characters.
    std::array<char, 512> buffer{};
    Dispatch(Opcode, Index, 0, buffer.data());
    buffer.back() = '\0';
    return buffer.data();
}

void TVstHost::Open() {
    Dispatch(vst::effOpen);
}

void TVstHost::StartSession() {
    // Sample rate and block size are set while the plug-in is suspended; effMainsChanged with 1
    // then resumes it.
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, Options.SampleRate);
    Dispatch(vst::effSetBlockSize, 0, Options.BlockSize);
    Dispatch(vst::effMainsChanged, 0, 1);
    SessionRunning = true;
}

void TVstHost::StopSession() {
    Dispatch(vst::effMainsChanged, 0, 0);
    SessionRunning = false;
}

void TVstHost::Process(float** Inputs, float** Outputs, std::int32_t Frames) {
    // Events are sent before processing so that they apply to this block; the queue is cleared
    // either way, so each event is sent once.
    if (!PendingMidi.Empty())
        Dispatch(vst::effProcessEvents, 0, 0, PendingMidi.List());
    PendingMidi.Clear();
    ProcessReplacing(Inputs, Outputs, Frames);
}

void TVstHost::QueueMidi(int Frame, std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2) {
    PendingMidi.Add(Frame, Status, Data1, Data2);
}

bool TVstHost::IsBrindle() {
    // A plug-in counts as Brindle only when it has both the unique ID and the exact count of
    // standard plus engine parameters; a plug-in with the ID but another count does not count.
    return EffectRecord->uniqueID == vst::FourCC('B', 'R', 'D', 'L') &&
           EffectRecord->numParams == kStandardParamCount + kEngineParamCount;
}

float TVstHost::GetParameter(int Position) {
    return EffectRecord->getParameter(EffectRecord, Position);
}

void TVstHost::SetParameter(int Position, float Value) {
    EffectRecord->setParameter(EffectRecord, Position, Value);
}

std::vector<std::uint8_t> TVstHost::SaveState() {
    void* data = nullptr;
    // A null pointer or a size of zero or less gives an empty vector; otherwise the bytes are
    // copied out of the plug-in's chunk at once.
    const std::intptr_t size = Dispatch(vst::effGetChunk, 0, 0, &data);
    if (!data || size <= 0)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

void TVstHost::LoadState(const std::vector<std::uint8_t>& State) {
    // The chunk size goes in Value and its bytes in Ptr; the const_cast matches the dispatcher's
    // non-const pointer parameter.
    Dispatch(vst::effSetChunk, 0, std::intptr_t(State.size()),
             const_cast<std::uint8_t*>(State.data()));
}

std::vector<std::pair<std::string, std::string>> TVstHost::Identity() {
    return {{"file", Path()},
            {"entry", Entry},
            {"effect name", Text(vst::effGetEffectName)},
            {"vendor", Text(vst::effGetVendorString)},
            {"product", Text(vst::effGetProductString)}};
}

void TVstHost::ProcessReplacing(float** Inputs, float** Outputs, std::int32_t Frames) {
    EffectRecord->processReplacing(EffectRecord, Inputs, Outputs, Frames);
    // samplePos counts the frames processed since construction, and ppqPos is recomputed from it
    // at the current tempo. For example, 48000 frames at 48000 Hz and 120 BPM give 2.0, so a
    // SetTempo rescales the whole position instead of continuing from it.
    Time.samplePos += Frames;
    Time.ppqPos = Time.samplePos / Time.sampleRate * Time.tempo / 60.0;
}

} // namespace brindle::cli
