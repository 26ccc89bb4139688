/*
 * Runs the `info` verb, which loads a plug-in through LoadPlugin, opens it and prints one aligned
 * "name value" line per fact. When the loaded host is not a TVstHost, the plug-in's own Identity
 * pairs are printed and nothing else. For a VST plug-in, RunInfo prints the effect record fields,
 * the texts and numbers answered through Dispatch, and the answer to each query in kCanDoQueries.
 * FourCCText and FlagsText turn the raw numbers into readable text.
 */
#include "tools/brindle/InfoVerb.h"

#include "tools/brindle/VstHost.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace brindle::cli {

namespace {

// Capabilities hosts commonly ask about, in the order they are printed.
constexpr const char* kCanDoQueries[] = {
    "receiveVstEvents",   "receiveVstMidiEvent",
    "receiveVstTimeInfo", "sendVstEvents",
    "sendVstMidiEvent",   "offline",
    "midiProgramNames",   "bypass",
};

// Pairs an effect-flag bit with the name FlagsText prints for it.
struct TFlagName {
    std::int32_t Bit;
    const char* Name;
};

constexpr TFlagName kFlagNames[] = {
    {vst::effFlagsHasEditor, "HasEditor"},
    {vst::effFlagsHasClip, "HasClip"},
    {vst::effFlagsHasVu, "HasVu"},
    {vst::effFlagsCanMono, "CanMono"},
    {vst::effFlagsCanReplacing, "CanReplacing"},
    {vst::effFlagsProgramChunks, "ProgramChunks"},
    {vst::effFlagsIsSynth, "IsSynth"},
};

// Four-character code as text when printable, with its decimal value.
std::string FourCCText(std::int32_t code) {
    // Reads the bytes from the most significant one down, so 0x41424344 prints as "ABCD
    // (1094861636)". Any byte that is not printable becomes '.'. The cast to uint8_t keeps a byte
    // with the high bit set from reaching isprint as a negative value.
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((std::uint32_t(code) >> shift) & 0xFF);
        text += std::isprint(std::uint8_t(c)) ? c : '.';
    }
    return text + " (" + std::to_string(code) + ")";
}

std::string FlagsText(std::int32_t flags) {
    char hex[16];
    // The full value comes first in hex, so bits that kFlagNames does not name still show. Named
    // bits follow in table order. Sixteen bytes hold "0x" and all eight hex digits.
    std::snprintf(hex, sizeof hex, "0x%X", unsigned(flags));
    std::string text = hex;
    for (const TFlagName& flag : kFlagNames)
        if (flags & flag.Bit)
            text += std::string(" ") + flag.Name;
    return text;
}

void Field(const char* name, const std::string& value) {
    // Left-aligns the name in 27 columns, so every value starts in the same column.
    std::printf("%-27s %s\n", name, value.c_str());
}

void Field(const char* name, long long value) {
    Field(name, std::to_string(value));
}

int RunInfo(const TCommandLine& Line) {
    // The first argument, when present, names the library; with no argument an empty path is
    // passed on to PluginPath.
    const std::unique_ptr<TPluginHost> plugin =
        LoadPlugin(Line.PluginPath(Line.Arguments.empty() ? "" : Line.Arguments[0]), Line.Host());
    plugin->Open();
    // Only the VST host exposes an effect record. A null result from the cast selects the generic
    // Identity branch.
    auto* vstHost = dynamic_cast<TVstHost*>(plugin.get());
    if (!vstHost) {
        // Formats without an effect record print their own identity.
        for (const auto& [name, value] : plugin->Identity())
            Field(name.c_str(), value);
        return 0;
    }
    TVstHost& host = *vstHost;
    const vst::AEffect& effect = host.Effect();
    char ioRatio[16];
    // Formats the io ratio as eight hex digits.
    std::snprintf(ioRatio, sizeof ioRatio, "0x%08X", unsigned(effect.ioRatio));

    Field("file", host.Path());
    Field("entry", host.EntryName());
    Field("magic", FourCCText(effect.magic));
    Field("unique ID", FourCCText(effect.uniqueID));
    Field("version", effect.version);
    Field("flags", FlagsText(effect.flags));
    Field("programs", effect.numPrograms);
    Field("parameters", effect.numParams);
    Field("inputs", effect.numInputs);
    Field("outputs", effect.numOutputs);
    Field("initial delay", effect.initialDelay);
    Field("io ratio", ioRatio);
    Field("effect name", host.Text(vst::effGetEffectName));
    Field("vendor", host.Text(vst::effGetVendorString));
    Field("product", host.Text(vst::effGetProductString));
    Field("vendor version", host.Dispatch(vst::effGetVendorVersion));
    Field("VST version", host.Dispatch(vst::effGetVstVersion));
    Field("category", host.Dispatch(vst::effGetPlugCategory));
    for (const char* query : kCanDoQueries) {
        const std::string name = std::string("canDo ") + query;
        // Dispatch takes a mutable pointer, so the const qualifier is cast away from the query
        // text.
        Field(name.c_str(), host.Dispatch(vst::effCanDo, 0, 0, const_cast<char*>(query)));
    }
    // Sends effMainsChanged with 0 before the plug-in object is destroyed when the function
    // returns.
    host.Dispatch(vst::effMainsChanged, 0, 0);
    return 0;
}

const TOption* const kInfoOptions[] = {&kPluginOption, &kHostVersionOption};

} // namespace

const TVerb kInfoVerb = {
    "info",
    "info [OPTIONS] [PLUGIN.so]",
    "print the plug-in's effect record, identity and capabilities",
    "Loads the plug-in as a host does (dlopen, the VSTPluginMain or main entry, effOpen) and "
    "prints the fields of its effect record (unique ID, version, flags, program, parameter, "
    "input and output counts, initial delay, io ratio), its effect, vendor and product names, "
    "vendor and VST versions, category, and the answer to each common canDo query (1 yes, "
    "-1 no, 0 don't know). PLUGIN.so names the library as --plugin does.",
    kInfoOptions,
    0,
    1,
    RunInfo,
};

} // namespace brindle::cli
