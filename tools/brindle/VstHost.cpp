#include "tools/brindle/PluginHost.h"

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
TPluginHost* currentHost = nullptr;

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

} // namespace

TPluginHost::TPluginHost(const std::string& Path, const THostOptions& HostOptions)
    : LibraryPath(Path), Options(HostOptions) {
    struct stat status {};
    if (stat(Path.c_str(), &status) != 0)
        throw THostError(Quoted(Path) + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw THostError(Quoted(Path) + ": not a regular file");

    // A relative name without a slash would be searched on the library path; make it a path.
    const std::string loadPath = Path.find('/') == std::string::npos ? "./" + Path : Path;
    // Kept in memory after dlclose, as a DAW keeps plug-in code for its whole session: the
    // drawing libraries the plug-in pulls in (cairo, fontconfig, X11) keep their caches and
    // their start-up allocations instead of being unloaded from under them.
    Library = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!Library) {
        const char* reason = dlerror();
        throw THostError(Quoted(Path) + ": not a loadable library (" +
                         (reason ? reason : "unknown reason") + ")");
    }

    void* entry = FindEntry();
    if (!entry) {
        Unload();
        throw THostError(Quoted(Path) + ": not a VST 2.x plug-in (no VSTPluginMain or main entry)");
    }

    Time.sampleRate = Options.SampleRate;
    Time.tempo = 120.0;
    Time.timeSigNumerator = 4;
    Time.timeSigDenominator = 4;
    Time.flags =
        vst::kVstPpqPosValid | vst::kVstTempoValid | vst::kVstTimeSigValid | vst::kVstBarsValid;

    currentHost = this;
    auto start = reinterpret_cast<vst::PluginEntryProc>(entry);
    EffectRecord = start(&TPluginHost::AudioMaster);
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

TPluginHost::~TPluginHost() {
    if (EffectRecord) {
        if (SessionRunning)
            StopSession();
        EffectRecord->dispatcher(EffectRecord, vst::effClose, 0, 0, nullptr, 0.0f);
        EffectRecord = nullptr;
    }
    Unload();
}

void* TPluginHost::FindEntry() {
    link_map* map = nullptr;
    if (dlinfo(Library, RTLD_DI_LINKMAP, &map) != 0)
        map = nullptr;
    for (const char* name : {"VSTPluginMain", "main"}) {
        void* symbol = dlsym(Library, name);
        if (!symbol)
            continue;
        // Only a symbol the library itself defines counts, not one of its dependencies'.
        Dl_info info{};
        if (map && dladdr(symbol, &info) && info.dli_fname && map->l_name &&
            std::strcmp(info.dli_fname, map->l_name) != 0)
            continue;
        Entry = name;
        return symbol;
    }
    return nullptr;
}

void TPluginHost::Unload() {
    if (currentHost == this)
        currentHost = nullptr;
    if (Library)
        dlclose(Library);
    Library = nullptr;
}

std::intptr_t TPluginHost::AudioMaster(vst::AEffect* /*Effect*/, std::int32_t Opcode,
                                       std::int32_t Index, std::intptr_t Value, void* /*Ptr*/,
                                       float Opt) {
    TPluginHost* host = currentHost;
    switch (Opcode) {
    case vst::audioMasterVersion:
        return host ? host->Options.HostVersion : 2400;
    case vst::audioMasterGetTime:
        return host ? reinterpret_cast<std::intptr_t>(&host->Time) : 0;
    default:
        return host && host->OnCall ? host->OnCall(Opcode, Index, Value, Opt) : 0;
    }
}

std::intptr_t TPluginHost::Dispatch(std::int32_t Opcode, std::int32_t Index, std::intptr_t Value,
                                    void* Ptr, float Opt) {
    return EffectRecord->dispatcher(EffectRecord, Opcode, Index, Value, Ptr, Opt);
}

std::string TPluginHost::Text(std::int32_t Opcode, std::int32_t Index) {
    std::array<char, 512> buffer{};
    Dispatch(Opcode, Index, 0, buffer.data());
    buffer.back() = '\0';
    return buffer.data();
}

float TPluginHost::GetParameter(std::int32_t Index) {
    return EffectRecord->getParameter(EffectRecord, Index);
}

void TPluginHost::SetParameter(std::int32_t Index, float Value) {
    EffectRecord->setParameter(EffectRecord, Index, Value);
}

void TPluginHost::Open() {
    Dispatch(vst::effOpen);
}

void TPluginHost::StartSession() {
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, Options.SampleRate);
    Dispatch(vst::effSetBlockSize, 0, Options.BlockSize);
    Dispatch(vst::effMainsChanged, 0, 1);
    SessionRunning = true;
}

void TPluginHost::StopSession() {
    Dispatch(vst::effMainsChanged, 0, 0);
    SessionRunning = false;
}

void TPluginHost::ProcessReplacing(float** Inputs, float** Outputs, std::int32_t Frames) {
    EffectRecord->processReplacing(EffectRecord, Inputs, Outputs, Frames);
    Time.samplePos += Frames;
    Time.ppqPos = Time.samplePos / Time.sampleRate * Time.tempo / 60.0;
}

} // namespace brindle::cli
