/*
 * Implements the `params` verb. It loads and opens the plug-in, applies the program, bank, preset
 * and --set options through PrepareSound, then prints what a TParamCatalog reports: an aligned
 * table, JSON, or bare names. A NAME argument narrows this to one parameter, shown in full by
 * PrintOne or as one JSON object. The helpers below format that output: JSON strings and numbers,
 * choice lists cut to a column or wrapped over lines, and table rows trimmed of trailing blanks.
 * Every value, display text and choice list is asked of the catalog at print time, after the
 * plug-in has been set up.
 */
#include "tools/brindle/ParamsVerb.h"

#include "tools/brindle/ParamCatalog.h"
#include "tools/brindle/PresetSteps.h"
#include "tools/brindle/SettingOptions.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::cli {

namespace {

const TOption kJsonOption = {"--json", nullptr,
                             "print the parameters as JSON (an array, or one object for NAME)"};
const TOption kChoicesOption = {"--choices", nullptr,
                                "list every choice name of the choice parameters"};
const TOption kNamesOption = {"--names", nullptr,
                              "print only the names, one per line: the parameters',\nor with NAME "
                              "the names of its choices"};

// The options the verb accepts; of these, only the JSON, choices and names options are declared in
// this file.
const TOption* const kParamsOptions[] = {
    &kPluginOption, &kSampleRateOption, &kBlockSizeOption, &kHostVersionOption,
    &kJsonOption,   &kChoicesOption,    &kNamesOption,     &kProgramOption,
    &kFxbOption,    &kFxpOption,        &kSetOption,       &kSetNormOption,
};

// Choice names longer than this are cut in the table's choices column (--choices shows all).
constexpr std::size_t kChoicesColumn = 44;

// Turns carriage returns and line feeds into spaces, so a description prints on one line and
// splits into words at its line breaks.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// "0 Big1", "1 Big2", ...: each choice as one piece that wrapping keeps whole.
std::vector<std::string> ChoicePieces(const std::vector<TParamChoice>& choices) {
    std::vector<std::string> pieces;
    for (const TParamChoice& choice : choices)
        pieces.push_back(std::to_string(choice.Value) + " " + choice.Name);
    return pieces;
}

// Splits on single spaces and drops the empty words that runs of spaces leave. When no space is
// left, find gives npos and min turns it into the text's size, so the rest becomes the last word.
// Example: "a  b" gives "a" and "b".
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        if (end > 0)
            words.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return words;
}

// Joins names with ", " until the next one would pass kChoicesColumn, then ends with ", ... (N)"
// giving the full count. Room for that suffix is kept for every name but the last. Example: five
// names of 10 characters fit three (34 columns); the fourth would reach 34 + 12 + 9 = 55, so the
// result is the three names plus ", ... (5)". If the first name alone does not fit, only the
// suffix is returned.
std::string ShortChoiceList(const std::vector<TParamChoice>& choices) {
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const std::string next = (i ? ", " : "") + choices[i].Name;
        const std::string more = ", ... (" + std::to_string(choices.size()) + ")";
        if (text.size() + next.size() + (i + 1 < choices.size() ? more.size() : 0) > kChoicesColumn)
            return text + more;
        text += next;
    }
    return text;
}

// Pieces joined by Separator into lines of at most Width columns, each line after the first
// indented by Indent; a piece is never broken.
std::string Wrapped(const std::vector<std::string>& pieces, std::string_view separator,
                    std::size_t indent, std::size_t width) {
    std::string out, line;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view tail = i + 1 < pieces.size() ? separator : "";
        // The indent is counted on the first line too, because callers print a prefix of that
        // width before the result. A first piece is always placed, and a piece wider than Width
        // gets a line of its own, unbroken.
        if (!line.empty() && indent + line.size() + pieces[i].size() + tail.size() > width) {
            // Drops the blank the separator leaves at the end before the line breaks.
            line.erase(line.find_last_not_of(' ') + 1);
            out += line;
            out += '\n';
            out += std::string(indent, ' ');
            line.clear();
        }
        line += pieces[i];
        line += tail;
    }
    return out + line;
}

std::string Json(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Digits enough to give back the float a value travelled as (the normalised value), or the
// real value it stands for without the float's noise (90.0000025 is 90).
std::string JsonNumber(double value, int digits = 7) {
    char text[32];
    // %.*g takes the digit count as an argument and drops trailing zeros. Nine significant digits
    // let a float be read back exactly.
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// One parameter as a single-line JSON object. Step, default, kind and description appear only when
// the real units are known, and units_known tells a reader which case applies. choices is an empty
// array for a parameter without named values.
std::string JsonEntry(TParamCatalog& catalog, int index) {
    const TParamEntry& entry = catalog.Entry(index);
    std::string json = "{\"index\": " + std::to_string(index) + ", \"name\": " + Json(entry.Name) +
                       ", \"value\": " + JsonNumber(catalog.RealValue(index)) +
                       ", \"normalized\": " + JsonNumber(catalog.NormalizedValue(index), 9) +
                       ", \"display\": " + Json(catalog.Display(index)) +
                       ", \"min\": " + JsonNumber(entry.Min) +
                       ", \"max\": " + JsonNumber(entry.Max);
    if (entry.Known)
        json += ", \"step\": " + JsonNumber(entry.Step) +
                ", \"default\": " + JsonNumber(entry.Default) +
                ", \"kind\": " + std::to_string(entry.Kind) +
                ", \"description\": " + Json(OneLine(entry.Description));
    json +=
        ", \"units_known\": " + std::string(entry.Known ? "true" : "false") + ", \"choices\": [";
    const std::vector<TParamChoice>& choices = catalog.Choices(index);
    for (std::size_t i = 0; i < choices.size(); ++i)
        json += std::string(i ? ", " : "") + "{\"value\": " + std::to_string(choices[i].Value) +
                ", \"name\": " + Json(choices[i].Name) + "}";
    return json + "]}";
}

// One row of the table, without the blanks its last empty columns would leave.
void PrintRow(const std::string& index, const std::string& name, const std::string& value,
              const std::string& range, const std::string& step, const std::string& display,
              const std::string& choices) {
    char row[512];
    // The fixed widths line each row up under the header row. snprintf cuts a row at 511
    // characters rather than overrunning the buffer.
    std::snprintf(row, sizeof row, "%5s  %-24s  %9s  %-13s  %5s  %-20s  %s", index.c_str(),
                  name.c_str(), value.c_str(), range.c_str(), step.c_str(), display.c_str(),
                  choices.c_str());
    std::string text = row;
    // Trims the padding that empty last columns leave, such as the choices column of a parameter
    // without choices.
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
}

// With allChoices the choices column stays empty and the full list follows on its own line. It is
// wrapped at 100 columns with an indent of 16, the width of the "       choices: " prefix.
void PrintTable(TParamCatalog& catalog, bool allChoices) {
    PrintRow("index", "name", "value", "range", "step", "display", "choices");
    for (int i = 0; i < catalog.Count(); ++i) {
        const TParamEntry& entry = catalog.Entry(i);
        const std::vector<TParamChoice>& choices = catalog.Choices(i);
        PrintRow(std::to_string(i), entry.Name, FormatReal(catalog.RealValue(i)),
                 FormatReal(entry.Min) + ".." + FormatReal(entry.Max),
                 entry.Known ? FormatReal(entry.Step) : "", catalog.Display(i),
                 allChoices ? "" : ShortChoiceList(choices));
        if (allChoices && !choices.empty())
            std::printf("       choices: %s\n",
                        Wrapped(ChoicePieces(choices), ", ", 16, 100).c_str());
    }
}

void PrintOne(TParamCatalog& catalog, int index) {
    const TParamEntry& entry = catalog.Entry(index);
    const std::vector<TParamChoice>& choices = catalog.Choices(index);
    auto field = [](const char* name, const std::string& value) {
        std::printf("  %-12s %s\n", name, value.c_str());
    };
    // Shows a real value followed by its display text in brackets, leaving the brackets out when
    // the plug-in gives no text.
    auto valueText = [&](double value, const std::string& display) {
        return FormatReal(value) + (display.empty() ? "" : " (" + display + ")");
    };
    std::printf("%s (parameter %d)\n", entry.Name.c_str(), index);
    field("value", valueText(catalog.RealValue(index), catalog.Display(index)));
    char normalized[32];
    std::snprintf(normalized, sizeof normalized, "%.6f", catalog.NormalizedValue(index));
    field("normalised", normalized);
    if (entry.Known) {
        field("range", FormatReal(entry.Min) + ".." + FormatReal(entry.Max) + ", step " +
                           FormatReal(entry.Step));
        // DisplayAt sets the default only to read its display text, then restores the current
        // value.
        field("default", valueText(entry.Default, catalog.DisplayAt(index, entry.Default)));
    } else {
        field("range", "0..1 (normalised; real units unknown for this plug-in)");
    }
    field("accepts", catalog.Accepts(index));
    if (!choices.empty())
        field("choices", Wrapped(ChoicePieces(choices), ", ", 15, 100));
    if (entry.Known)
        field("description", Wrapped(Words(OneLine(entry.Description)), " ", 15, 100));
}

int RunParams(const TCommandLine& Line) {
    // A first argument ending in .so, .clap or .lv2 names the plug-in, as --plugin does.
    std::string plugin, name;
    // The first argument that looks like a plug-in path fills the plug-in slot, and every other
    // argument fills the name slot. A second name, or a second plug-in path (which then counts as
    // a name), throws.
    for (const std::string& argument : Line.Arguments) {
        std::string& slot = (argument.ends_with(".so") || argument.ends_with(".clap") ||
                             argument.ends_with(".lv2") || argument.ends_with(".lv2/")) &&
                                    plugin.empty()
                                ? plugin
                                : name;
        if (!slot.empty())
            throw std::runtime_error("one parameter at a time: '" + name + "' or '" + argument +
                                     "'?");
        slot = argument;
    }
    const std::unique_ptr<TPluginHost> loaded = LoadPlugin(Line.PluginPath(plugin), Line.Host());
    TPluginHost& host = *loaded;
    // The catalog needs an opened host, so it is built after Open and StartSession. PrepareSound
    // runs before any value is read, so the values printed are those after the program, bank,
    // preset and --set options.
    host.Open();
    host.StartSession();
    TParamCatalog catalog(host);
    PrepareSound(Line, catalog);
    const bool json = Line.Has(kJsonOption);
    if (!name.empty()) {
        // Find throws for a name that matches no parameter, so nothing is printed then.
        const int index = catalog.Find(name);
        // --names takes precedence over --json. For one parameter it prints that parameter's
        // choice names, which is nothing for a parameter without choices.
        if (Line.Has(kNamesOption))
            for (const TParamChoice& choice : catalog.Choices(index))
                std::printf("%s\n", choice.Name.c_str());
        else if (json)
            std::printf("%s\n", JsonEntry(catalog, index).c_str());
        else
            PrintOne(catalog, index);
        return kExitSuccess;
    }
    if (Line.Has(kNamesOption)) {
        for (int i = 0; i < catalog.Count(); ++i)
            std::printf("%s\n", catalog.Entry(i).Name.c_str());
    } else if (json) {
        std::printf("[\n");
        // Each object goes on its own line with a comma after every one but the last, keeping the
        // array valid JSON.
        for (int i = 0; i < catalog.Count(); ++i)
            std::printf("  %s%s\n", JsonEntry(catalog, i).c_str(),
                        i + 1 < catalog.Count() ? "," : "");
        std::printf("]\n");
    } else {
        PrintTable(catalog, Line.Has(kChoicesOption));
    }
    return kExitSuccess;
}

} // namespace

const TVerb kParamsVerb = {
    "params",
    "params [OPTIONS] [NAME]",
    "list the parameters: value, range, step, display text, choices",
    "Loads the plug-in, starts a session and prints one row per parameter: its index, its "
    "name, its value in the units --set takes, its range and step, the plug-in's display text "
    "and, for switches and lists, the choice names (in full with --choices). NAME (a name or "
    "an index) shows one parameter in full: value, default, range, what --set accepts, every "
    "choice and the description. Ranges are known for Brindle; another plug-in's parameters "
    "show their normalised 0..1 values. A first argument ending in .so names the plug-in as "
    "--plugin does. --program, --fxb, --fxp and --set set the plug-in up as render does first, "
    "so the values shown are those of a program, a bank's or a preset's.",
    kParamsOptions,
    0,
    2,
    RunParams,
};

} // namespace brindle::cli
