// Build-time generator of brindle.lv2's Turtle: manifest.ttl, brindle.ttl (the plug-in, its
// ports and its editor) and presets.ttl (the factory bank's programs). Everything comes from a
// real instance of the engine: the control ports are its parameter table as a host sees it
// (names from effGetParamName, real ranges, the fresh instance's values as defaults), choices
// and units are read from its own display texts, and each preset holds the values its program
// sets.
//
// Usage: brindle_lv2ttl BUNDLE_FOLDER SCRATCH_HOME

#include "engine/Brindle.h"
#include "framework/FileIO.h"
#include "framework/StandardParams.h"
#include "host/lv2/Lv2Ports.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace brindle;

// Longest integer range whose every value is read for choices and units.
constexpr int kLongestScan = 256;
// Values read across a longer or real range for its unit.
constexpr int kUnitSamples = 65;
// The latency port's upper end (frames).
constexpr int kLatencyMaximum = 192000;

// LV2 units by the suffix of a display text, with the factor from the shown number to the
// port's value: a port gets the unit only when its value is what the display shows.
struct TUnit {
    // Compared with the folded text after the leading number, and the whole of that rest must
    // equal this suffix: "12.5 kHz" leaves "khz", which matches "khz" but not "hz".
    const char* Suffix; // folded: lower case, no spaces
    const char* Unit;
    // Multiplies both the shown number and its rounding tolerance: "1.2 kHz" reads as 1200, give
    // or take 50.
    double Factor;
};
// ReadUnit tries these in order and takes the first that fits every sample. A "%" port fits only
// when its value is the percentage itself, so a 0..1 port showing "50 %" at 0.5 gets no unit.
constexpr TUnit kUnits[] = {
    {"hz", "units:hz", 1.0}, {"khz", "units:hz", 1000.0}, {"ms", "units:ms", 1.0},
    {"s", "units:s", 1.0},   {"db", "units:db", 1.0},     {"%", "units:pc", 1.0},
};

// Put at the head of each of the three outputs, so every prefix that PluginTurtle, PresetTurtle or
// ManifestTurtle writes must be declared here.
constexpr const char* kPrefixes = R"(@prefix atom: <http://lv2plug.in/ns/ext/atom#> .
@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .
@prefix doap: <http://usefulinc.com/ns/doap#> .
@prefix foaf: <http://xmlns.com/foaf/0.1/> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix midi: <http://lv2plug.in/ns/ext/midi#> .
@prefix opts: <http://lv2plug.in/ns/ext/options#> .
@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix time: <http://lv2plug.in/ns/ext/time#> .
@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .
@prefix units: <http://lv2plug.in/ns/extensions/units#> .
@prefix urid: <http://lv2plug.in/ns/ext/urid#> .
@prefix work: <http://lv2plug.in/ns/ext/worker#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .

)";

// Uri("ui") gives the plug-in URI with "#ui" appended, inside angle brackets. An empty fragment
// gives the plug-in itself, with no "#".
std::string Uri(const std::string& Fragment = "") {
    return "<" + std::string(lv2::kPluginUri) + (Fragment.empty() ? "" : "#" + Fragment) + ">";
}

std::string Quoted(std::string_view Text) {
    std::string out = "\"";
    for (char c : Text) {
        // A double quote or backslash gets a backslash in front of it, so the text can't end the
        // Turtle literal early.
        if (c == '"' || c == '\\')
            out += '\\';
        // Control characters below 0x20, tabs and newlines included, are dropped rather than
        // escaped, so the literal stays on one line.
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out += c;
    }
    return out + "\"";
}

// A float as a Turtle number that reads back to the same float.
std::string Number(float Value) {
    char text[32];
    // Nine significant digits are enough for any float to read back to the same value.
    std::snprintf(text, sizeof text, "%.9g", double(Value));
    std::string out = text;
    // A result with no point or exponent, such as "1" or "-3", becomes "1.0" or "-3.0", so Turtle
    // reads it as a decimal and not an integer.
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out;
}

// Removes every whitespace character, wherever it is, and lowers the rest, so " k Hz" and "kHz"
// both become "khz".
std::string Folded(std::string_view Text) {
    std::string out;
    for (char c : Text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A display text as its leading number and the folded rest; false when it starts otherwise.
bool ReadNumber(const std::string& Text, double& Number, std::string& Rest, double& HalfDigit) {
    const char* start = Text.c_str();
    char* end = nullptr;
    // strtod skips leading whitespace and sets end just past the digits it used.
    Number = std::strtod(start, &end);
    // A text with no leading number (such as "Off"), or one that reads as infinity or NaN, is
    // refused. ReadChoices takes that as a possible choice name.
    if (end == start || !std::isfinite(Number))
        return false;
    const char* point = std::strchr(start, '.');
    // HalfDigit is half a unit of the last shown digit, which is the rounding the display can
    // hide. "12.34 ms" has two digits after the point, so 0.005; "440 Hz" has none, so 0.5. A
    // point that comes only after the number does not count.
    HalfDigit = 0.5 * std::pow(10.0, point && point < end ? -(end - point - 1) : 0);
    Rest = Folded(end);
    return true;
}

// A port symbol from a parameter name: lower-case letters, digits and single underscores, not
// starting with a digit, unique among Used.
std::string SymbolOf(std::string_view Name, std::set<std::string>& Used) {
    std::string symbol;
    // Each run of other characters becomes one underscore, and none at the start, so "Delay Time
    // (ms)" gives "delay_time_ms" once the trailing underscore is removed.
    for (char c : Name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            symbol += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!symbol.empty() && symbol.back() != '_')
            symbol += '_';
    }
    while (!symbol.empty() && symbol.back() == '_')
        symbol.pop_back();
    // "2nd Mix" becomes "p_2nd_mix". A name with no letters or digits becomes "p_".
    if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol[0])))
        symbol = "p_" + symbol;
    std::string unique = symbol;
    // A symbol that is already taken gets the first free suffix from 2: a second "delay_time_ms"
    // becomes "delay_time_ms_2", a third "delay_time_ms_3".
    for (int n = 2; Used.count(unique); ++n)
        unique = symbol + "_" + std::to_string(n);
    Used.insert(unique);
    return unique;
}

// One parameter's control port as ReadPorts finds it. Index is the engine's parameter index, used
// to read values back. The LV2 port index is different: PluginTurtle assigns it by position in
// Ports.
struct TPort {
    int Index = 0;
    std::string Name, Symbol;
    // Min never exceeds Max. Default is the fresh instance's value in the port's own range.
    float Min = 0, Max = 0, Default = 0;
    // InProgram false keeps the port out of every preset.
    bool Integer = false, Toggled = false, InProgram = true;
    std::vector<std::pair<float, std::string>> Choices; // scale points: a choice's or a switch's
    // One of kUnits' Unit strings, or null when no unit fits every sample.
    const char* Unit = nullptr;
};

// Owns one engine instance for its whole life. ReadPorts must run before the three Turtle
// builders, which only read Ports. PresetTurtle changes the instance's program, so the defaults
// must already have been taken in ReadPorts.
class TGenerator {
public:
    TGenerator() : Plugin(std::make_unique<TBrindle>()) {
        // Started as a host starts it: the host's callback answers its version, nothing else.
        Plugin->setAudioMaster(
            [](vst::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
               float) -> std::intptr_t { return opcode == vst::audioMasterVersion ? 2400 : 0; });
        // effOpen is sent only after setAudioMaster, so the instance already has its host callback
        // while it opens.
        Plugin->dispatcher(vst::effOpen, 0, 0, nullptr, 0.0f);
    }

    void ReadPorts() {
        // The fixed ports' symbols are taken first, so a parameter named "Latency" gets
        // "latency_2" and cannot clash with them.
        std::set<std::string> used = {"in_l",    "in_r",    "out_l",  "out_r",
                                      "control", "latency", "enabled"};
        for (int index = 0; index < Plugin->getAeffect()->numParams; ++index) {
            const TParamInfo* info = Plugin->GetParamInfo(index);
            // Reserved parameters and parameters without info get no port, so later ports'
            // positions differ from their parameter indices.
            if (IsReservedParam(index) || !info)
                continue;
            // Zero-filled, so the name stays terminated if the engine writes fewer bytes.
            char name[64] = {};
            Plugin->dispatcher(vst::effGetParamName, index, 0, name, 0.0f);
            TPort port;
            port.Index = index;
            port.Name = name;
            port.Symbol = SymbolOf(name, used);
            // min and max keep the port range ascending even if the table lists Min above Max.
            // PortValueOf still gets the table's own order.
            port.Min = std::min(info->Min, info->Max);
            port.Max = std::max(info->Min, info->Max);
            // Read from the fresh instance before any program is set, so each default is the
            // instance's starting value.
            port.Default = lv2::PortValueOf(info->Min, info->Max, Plugin->getParameter(index));
            port.InProgram = !info->NotInProgram;
            // Integer needs a step of exactly 1, whole ends and a whole default. Min 0, Max 3,
            // step 1 and default 2 qualifies; a default of 1.5 would not.
            const bool whole = info->Step == 1.0f && port.Min == std::floor(port.Min) &&
                               port.Max == std::floor(port.Max);
            port.Integer = whole && port.Default == std::floor(port.Default);
            // Only integer ranges of at most kLongestScan steps are read for choices, which is at
            // most 257 values.
            if (port.Integer && port.Max - port.Min <= kLongestScan)
                ReadChoices(port);
            // A port whose displays show numbers comes back from ReadChoices with no choices and
            // goes on to ReadUnit. A port with choices gets no unit.
            if (port.Choices.empty())
                ReadUnit(port);
            Ports.push_back(std::move(port));
        }
    }

    std::string PluginTurtle() const {
        std::ostringstream out;
        out << kPrefixes;
        out << Uri("in") << "\n    a pg:InputGroup, pg:StereoGroup ;\n    lv2:symbol \"in\" ;\n"
            << "    rdfs:label \"Input\" .\n\n";
        out << Uri("out") << "\n    a pg:OutputGroup, pg:StereoGroup ;\n    lv2:symbol \"out\" ;\n"
            << "    rdfs:label \"Output\" ;\n    pg:source " << Uri("in") << " .\n\n";
        out << Uri("bank") << "\n    a rdf:Property ;\n    rdfs:label \"bank\" ;\n"
            << "    rdfs:comment \"The saved state: the plug-in's bank chunk, as its VST 2.x "
               "build saves it\" ;\n    rdfs:range atom:Chunk .\n\n";
        out << Uri("project") << "\n    a doap:Project ;\n    doap:name \"Brindle\" ;\n"
            << "    doap:maintainer [ foaf:name " << Quoted(kBrindleVendor) << " ] .\n\n";
        out << Uri() << "\n    a lv2:Plugin ;\n    doap:name \"Brindle\" ;\n"
            << "    lv2:project " << Uri("project") << " ;\n"
            << "    rdfs:comment \"Stereo multi-effect: reverb, chorus, distortion, filter, delay, "
               "phaser and EQ\" ;\n"
            << "    lv2:minorVersion 0 ;\n    lv2:microVersion 1 ;\n"
            << "    lv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options, work:schedule "
               ";\n"
            << "    opts:supportedOption bufsz:maxBlockLength ;\n"
            << "    lv2:extensionData state:interface, work:interface ;\n"
            << "    pg:mainInput " << Uri("in") << " ;\n    pg:mainOutput " << Uri("out") << " ;\n"
            << "    ui:ui " << Uri("ui") << " ;\n    lv2:port ";
        const char* audio[] = {"in_l",  "Input Left",  "in_r",  "Input Right",
                               "out_l", "Output Left", "out_r", "Output Right"};
        for (int i = 0; i < 4; ++i)
            out << "[\n        a lv2:AudioPort, " << (i < 2 ? "lv2:InputPort" : "lv2:OutputPort")
                << " ;\n        lv2:index " << i << " ;\n        lv2:symbol \"" << audio[2 * i]
                << "\" ;\n        lv2:name \"" << audio[2 * i + 1] << "\" ;\n        pg:group "
                << Uri(i < 2 ? "in" : "out") << " ;\n        lv2:designation "
                << (i % 2 ? "pg:right" : "pg:left") << "\n    ] , ";
        out << "[\n        a lv2:InputPort, atom:AtomPort ;\n        atom:bufferType atom:Sequence "
               ";"
            << "\n        atom:supports midi:MidiEvent, time:Position ;\n"
            << "        lv2:designation lv2:control ;\n"
            << "        lv2:portProperty lv2:connectionOptional ;\n        lv2:index "
            << lv2::kPortControl
            << " ;\n        lv2:symbol \"control\" ;\n        lv2:name \"Control\"\n    ] , [\n"
            << "        a lv2:OutputPort, lv2:ControlPort ;\n        lv2:index "
            << lv2::kPortLatency
            << " ;\n        lv2:symbol \"latency\" ;\n        lv2:name \"Latency\" ;\n"
            << "        lv2:designation lv2:latency ;\n"
            << "        lv2:portProperty lv2:reportsLatency, lv2:integer ;\n"
            << "        lv2:minimum 0 ;\n        lv2:maximum " << kLatencyMaximum << " ;\n"
            << "        units:unit units:frame\n    ] , [\n"
            << "        a lv2:InputPort, lv2:ControlPort ;\n        lv2:index " << lv2::kPortEnabled
            << " ;\n        lv2:symbol \"enabled\" ;\n        lv2:name \"Enabled\" ;\n"
            << "        rdfs:comment \"The host's bypass switch: 0 sets the Bypass parameter\" ;\n"
            << "        lv2:designation lv2:enabled ;\n"
            << "        lv2:portProperty lv2:toggled, lv2:integer ;\n"
            << "        lv2:default 1 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1\n    ]";
        // Parameter ports follow the fixed ports with consecutive indices from kFirstParamPort, in
        // Ports' order. Skipped parameter indices leave no gap.
        std::uint32_t index = lv2::kFirstParamPort;
        for (const TPort& port : Ports)
            out << " , [\n" << PortTurtle(port, index++) << "\n    ]";
        out << " .\n\n";
        out << Uri("ui") << "\n    a ui:X11UI ;\n"
            << "    lv2:requiredFeature ui:idleInterface, ui:parent ;\n"
            << "    lv2:optionalFeature ui:resize, ui:touch,\n"
            << "        <http://lv2plug.in/ns/ext/instance-access> ;\n"
            << "    lv2:extensionData ui:idleInterface .\n";
        return out.str();
    }

    // Not const, because it selects each program on the instance in turn. The last program stays
    // selected afterwards.
    std::string PresetTurtle() {
        std::ostringstream out;
        out << kPrefixes;
        out << Uri("program") << "\n    a rdf:Property ;\n    rdfs:label \"program\" ;\n"
            << "    rdfs:comment \"The factory program a preset selects, from 0\" ;\n"
            << "    rdfs:range xsd:int .\n\n";
        for (int program = 0; program < Plugin->getAeffect()->numPrograms; ++program) {
            // The program number goes in the value argument. The name and values read next are
            // that program's.
            Plugin->dispatcher(vst::effSetProgram, 0, program, nullptr, 0.0f);
            char name[64] = {};
            Plugin->dispatcher(vst::effGetProgramName, 0, 0, name, 0.0f);
            out << PresetUri(program) << "\n    a pset:Preset ;\n    lv2:appliesTo " << Uri()
                << " ;\n    rdfs:label " << Quoted(name) << " ;\n    lv2:port ";
            bool first = true;
            for (const TPort& port : Ports) {
                // Ports marked NotInProgram are left out of the preset, so loading it doesn't
                // touch them.
                if (!port.InProgram)
                    continue;
                const TParamInfo* info = Plugin->GetParamInfo(port.Index);
                // Read after the program switch, so the preset holds what that program sets. It is
                // mapped into the port range in the same way as the defaults.
                const float value =
                    lv2::PortValueOf(info->Min, info->Max, Plugin->getParameter(port.Index));
                out << (first ? "" : " , ") << "[\n        lv2:symbol \"" << port.Symbol
                    << "\" ;\n        pset:value \"" << Number(value) << "\"^^xsd:float\n    ]";
                first = false;
            }
            // The state stores the program number counting from 0, while the preset's URI counts
            // from 1.
            out << " ;\n    state:state [\n        " << Uri("program") << " \"" << program
                << "\"^^xsd:int\n    ] .\n\n";
        }
        return out.str();
    }

    // Must name the same preset URIs as PresetTurtle, through PresetUri, and the same plug-in and
    // UI URIs as PluginTurtle. Hosts then find each full description in the file given by
    // rdfs:seeAlso.
    std::string ManifestTurtle() const {
        std::ostringstream out;
        out << kPrefixes;
        out << Uri() << "\n    a lv2:Plugin ;\n    lv2:binary <" << lv2::kBinaryName << "> ;\n"
            << "    rdfs:seeAlso <brindle.ttl> .\n\n";
        out << Uri("ui") << "\n    a ui:X11UI ;\n    ui:binary <" << lv2::kBinaryName << "> ;\n"
            << "    rdfs:seeAlso <brindle.ttl> .\n\n";
        for (int program = 0; program < Plugin->getAeffect()->numPrograms; ++program)
            out << PresetUri(program) << "\n    a pset:Preset ;\n    lv2:appliesTo " << Uri()
                << " ;\n    rdfs:seeAlso <presets.ttl> .\n\n";
        return out.str();
    }

private:
    static std::string PresetUri(int Program) {
        char fragment[32];
        // Counts from 1 with three digits: program 0 becomes "#program001", program 11
        // "#program012".
        std::snprintf(fragment, sizeof fragment, "program%03d", Program + 1);
        return Uri(fragment);
    }

    // A choice: the values of the range show names (some may show none), none a number.
    void ReadChoices(TPort& Port) {
        std::vector<std::pair<float, std::string>> choices;
        // Steps by 1 from Min to Max inclusive. Both ends are whole here, so a 0..3 port reads
        // four displays.
        for (float v = Port.Min; v <= Port.Max; ++v) {
            const std::string text = Plugin->GetParamDisplay(Port.Index, v);
            double number = 0, half = 0;
            std::string rest;
            // A single value whose display starts with a number makes the port numeric. It returns
            // with no choices, whatever the earlier values showed.
            if (ReadNumber(text, number, rest, half))
                return;
            // Values without a name are no choice of their own (the command's choices skip
            // them too).
            if (!text.empty())
                choices.emplace_back(v, text);
        }
        if (choices.empty())
            return;
        // A switch is toggled; its two scale points still name its states.
        Port.Toggled = Port.Min == 0.0f && Port.Max == 1.0f && choices.size() == 2 &&
                       choices[0].second == "Off" && choices[1].second == "On";
        Port.Choices = std::move(choices);
    }

    // The unit whose reading is the port's value at every value read.
    void ReadUnit(TPort& Port) {
        // Integer ranges up to kLongestScan are checked at every value. Other ranges are checked
        // at kUnitSamples evenly spaced points, both ends included.
        const bool scanAll = Port.Integer && Port.Max - Port.Min <= kLongestScan;
        const int count = scanAll ? int(Port.Max - Port.Min) + 1 : kUnitSamples;
        for (const TUnit& unit : kUnits) {
            bool fits = true;
            for (int i = 0; i < count && fits; ++i) {
                const double v = scanAll
                                     ? Port.Min + float(i)
                                     : Port.Min + (double(Port.Max) - Port.Min) * i / (count - 1);
                double number = 0, half = 0;
                std::string rest;
                // A sample fits when its display parses, its rest equals the suffix, and the shown
                // number times Factor lies within half a shown digit (also times Factor) of the
                // value. At 1234, "1.2 kHz" gives 1200 with a tolerance of 50, so it fits.
                fits = ReadNumber(Plugin->GetParamDisplay(Port.Index, v), number, rest, half) &&
                       rest == unit.Suffix &&
                       std::fabs(number * unit.Factor - v) <= (half + 1e-9) * unit.Factor;
            }
            if (fits) {
                Port.Unit = unit.Unit;
                return;
            }
        }
    }

    // Index is the LV2 port index. Port.Index is the engine parameter, which is checked against
    // kParamBypass to add the bypass note.
    static std::string PortTurtle(const TPort& Port, std::uint32_t Index) {
        std::ostringstream out;
        out << "        a lv2:InputPort, lv2:ControlPort ;\n        lv2:index " << Index
            << " ;\n        lv2:symbol \"" << Port.Symbol << "\" ;\n        lv2:name "
            << Quoted(Port.Name) << " ;\n        lv2:default " << Number(Port.Default)
            << " ;\n        lv2:minimum " << Number(Port.Min) << " ;\n        lv2:maximum "
            << Number(Port.Max);
        if (Port.Index == kParamBypass)
            out << " ;\n        rdfs:comment \"1 bypasses the effects (see also Enabled)\"";
        std::vector<std::string> properties;
        if (Port.Integer)
            properties.push_back("lv2:integer");
        if (Port.Toggled)
            properties.push_back("lv2:toggled");
        // A switch is marked toggled and not enumeration, so the two properties never appear
        // together.
        if (!Port.Choices.empty() && !Port.Toggled)
            properties.push_back("lv2:enumeration");
        // The first property opens the lv2:portProperty statement and later ones join it with
        // commas. With no properties, no statement is written; the scale points below follow the
        // same pattern.
        for (std::size_t i = 0; i < properties.size(); ++i)
            out << (i ? ", " : " ;\n        lv2:portProperty ") << properties[i];
        if (Port.Unit)
            out << " ;\n        units:unit " << Port.Unit;
        // Switches keep their "Off" and "On" scale points as well.
        for (std::size_t i = 0; i < Port.Choices.size(); ++i)
            out << (i ? " , " : " ;\n        lv2:scalePoint ") << "[ rdfs:label "
                << Quoted(Port.Choices[i].second) << " ; rdf:value "
                << Number(Port.Choices[i].first) << " ]";
        return out.str();
    }

    std::unique_ptr<TBrindle> Plugin;
    std::vector<TPort> Ports;
};

void Write(const std::string& Path, const std::string& Text) {
    // Converts the text to bytes for WriteFileAtomically.
    WriteFileAtomically(Path, std::vector<std::uint8_t>(Text.begin(), Text.end()));
}

} // namespace

int main(int argc, char** argv) {
    // A wrong argument count gives status 2, an exception status 1, and success 0.
    if (argc != 3) {
        std::fprintf(stderr, "usage: brindle_lv2ttl BUNDLE_FOLDER SCRATCH_HOME\n");
        return 2;
    }
    // Set before TGenerator creates the engine, so the variable is already in place when effOpen
    // runs. The final 1 replaces any value already set.
    setenv("BRINDLE_HOME", argv[2], 1);
    try {
        TGenerator generator;
        // ReadPorts must come first. PresetTurtle is called last because it changes the selected
        // program.
        generator.ReadPorts();
        const std::string folder = argv[1];
        Write(folder + "/brindle.ttl", generator.PluginTurtle());
        Write(folder + "/manifest.ttl", generator.ManifestTurtle());
        Write(folder + "/presets.ttl", generator.PresetTurtle());
    } catch (const std::exception& error) {
        // Any std::exception from the engine or from writing ends the run here. Outputs written
        // before it remain.
        std::fprintf(stderr, "brindle_lv2ttl: %s\n", error.what());
        return 1;
    }
    return 0;
}
