#include "tools/brindle/PluginHost.h"

#include "tools/brindle/ClapHost.h"
#include "tools/brindle/Lv2Host.h"
#include "tools/brindle/VstHost.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace brindle::cli {

namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The plug-in formats by name; the last row takes every other name.
struct TFormat {
    bool (*Takes)(const std::string& Path);
    std::unique_ptr<TPluginHost> (*Load)(const std::string& Path, const THostOptions& Options);
};

constexpr TFormat kFormats[] = {
    {[](const std::string& path) { return EndsWith(path, ".clap"); },
     [](const std::string& path, const THostOptions& options) -> std::unique_ptr<TPluginHost> {
         return std::make_unique<TClapHost>(path, options);
     }},
    // A bundle folder ("brindle.lv2") or a plug-in URI.
    {&TLv2Host::Names,
     [](const std::string& path, const THostOptions& options) -> std::unique_ptr<TPluginHost> {
         return std::make_unique<TLv2Host>(path, options);
     }},
    {[](const std::string&) { return true; },
     [](const std::string& path, const THostOptions& options) -> std::unique_ptr<TPluginHost> {
         return std::make_unique<TVstHost>(path, options);
     }},
};

} // namespace

void TPluginHost::CheckFile(const std::string& Path) {
    struct stat status {};
    if (stat(Path.c_str(), &status) != 0)
        throw THostError(Quoted(Path) + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw THostError(Quoted(Path) + ": not a regular file");
}

void* TPluginHost::OpenLibrary(const std::string& Path) {
    // A relative name without a slash would be searched on the library path; make it a path.
    const std::string loadPath = Path.find('/') == std::string::npos ? "./" + Path : Path;
    // Kept in memory after dlclose, as a DAW keeps plug-in code for its whole session: the
    // drawing libraries the plug-in pulls in (cairo, fontconfig, X11) keep their caches and
    // their start-up allocations instead of being unloaded from under them.
    void* library = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* reason = dlerror();
        throw THostError(Quoted(Path) + ": not a loadable library (" +
                         (reason ? reason : "unknown reason") + ")");
    }
    return library;
}

std::unique_ptr<TPluginHost> LoadPlugin(const std::string& Path, const THostOptions& Options) {
    for (const TFormat& format : kFormats)
        if (format.Takes(Path))
            return format.Load(Path, Options);
    return nullptr; // not reached: the last row takes every name
}

TVstHost& RequireVst(TPluginHost& Host, const std::string& What) {
    if (auto* vst = dynamic_cast<TVstHost*>(&Host))
        return *vst;
    throw THostError(Quoted(Host.Path()) + ": " + What + " needs the VST 2.x plug-in (" +
                     Host.FormatName() + " plug-ins have no such interface)");
}

} // namespace brindle::cli
