#include "tools/brindle/ParamCatalog.h"

#include "engine/EngineParamTable.h"
#include "framework/StandardParams.h"
#include "tools/brindle/CommandLine.h"
#include "tools/brindle/Suggestions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace brindle::cli {

namespace {

// Display kinds whose texts are names: switches, wave, time unit, filter type, reverb mode,
// interpolation, distortion type, modulation source and destination, controller mode, volume
// tracking. Rows of the plain number kind 8 count as choices when the plug-in names their value.
constexpr std::int16_t kChoiceKinds[] = {11, 12, 16, 39, 65, 66, 67, 70, 71, 89, 123};
constexpr std::int16_t kNumberKind = 8;
// Choice lists are asked of the plug-in value by value; no choice parameter has a longer range.
constexpr double kLongestChoiceRange = 512;

// A value written in the display's own unit: the number before Suffix is turned into real
// units by ToReal, given the parameter's real range. Each suffix belongs to kinds whose display
// shows that unit, so the reading cannot be mistaken for real units.
struct TUnitForm {
    std::int16_t Kind;
    std::string_view Suffix; // lower case, compared without letter case
    double (*ToReal)(double x, double lo, double hi);
    const char* Example; // a value in this form, or the form's range, for the help
};

double FractionOfRange(double percent, double lo, double hi) {
    return lo + percent / 100.0 * (hi - lo);
}

constexpr TUnitForm kUnitForms[] = {
    // Percent of half the range (EQ band gains: the middle shows 100%).
    {27, "%", [](double x, double lo, double hi) { return lo + x / 100.0 * (hi - lo) * 0.5; },
     "0%..200%"},
    {34, "%", FractionOfRange, "0%..100%"},
    // Amounts and mixes show the fraction of their range (0.000..1.000).
    {59, "%", FractionOfRange, "0%..100%"},
    // Feedback and shifts show -1.000..1.000 over their range.
    {60, "%",
     [](double x, double lo, double hi) { return lo + (x / 100.0 + 1.0) / 2.0 * (hi - lo); },
     "-100%..100%"},
    {49, "hz", [](double x, double, double) { return x; }, "440 Hz"},
    {49, "khz", [](double x, double, double) { return x * 1000.0; }, "4.1 kHz"},
    // LFO rates: the real value is a note number, 6.875 * 2^((v + 3) / 12) hertz.
    {28, "hz",
     [](double x, double, double) { return x > 0 ? 12.0 * std::log2(x / 6.875) - 3.0 : -HUGE_VAL; },
     "2 Hz"},
    // Pan shows v / 127 * 2 - 1 with L or R.
    {30, "l", [](double x, double, double hi) { return (1.0 - std::fabs(x)) / 2.0 * hi; }, "0.5 L"},
    {30, "r", [](double x, double, double hi) { return (1.0 + std::fabs(x)) / 2.0 * hi; }, "0.5 R"},
    // Gains: factor 10^((60 |x| - 60) / 20) of x = v / 1000, so d decibels is x = (d + 60) / 60.
    {75, "db", [](double x, double, double) { return x <= -60.0 ? 0.0 : (x + 60.0) / 60.0 * 1000; },
     "-6 dB"},
    // Limiter times: 2^(v / 1200) seconds.
    {72, "ms",
     [](double x, double, double) { return x > 0 ? 1200.0 * std::log2(x / 1000.0) : -HUGE_VAL; },
     "12 ms"},
    {72, "s", [](double x, double, double) { return x > 0 ? 1200.0 * std::log2(x) : -HUGE_VAL; },
     "0.3 s"},
};

std::string Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return "";
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool StartsWithNumber(std::string_view text) {
    return !text.empty() &&
           (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.');
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Grid values a display scan reads at most when it looks for a typed display reading.
constexpr double kLongestDisplayScan = 20000;

// Half the last digit of the number a display text starts with: 0.0005 for "0.400", 0.5 for
// "60".
double DisplayPrecision(const std::string& display) {
    const std::size_t point = display.find('.');
    std::size_t decimals = 0;
    if (point != std::string::npos)
        while (point + 1 + decimals < display.size() &&
               std::isdigit(static_cast<unsigned char>(display[point + 1 + decimals])))
            ++decimals;
    return 0.5 * std::pow(10.0, -double(decimals));
}

// The number a display text starts with ("0.400", "4.10 khz", "0.5 L"), if it starts with one.
std::optional<double> DisplayNumber(const std::string& display) {
    const char* start = display.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::string FormatReal(double Value) {
    char text[32];
    if (Value == std::floor(Value) && std::fabs(Value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", Value);
    else
        std::snprintf(text, sizeof text, "%.6g", Value);
    return text;
}

TParamCatalog::TParamCatalog(TPluginHost& PluginHost) : Plugin(PluginHost) {
    Brindle = Plugin.IsBrindle();
    Entries.resize(std::size_t(std::max(0, Plugin.ParamCount())));
    ChoiceCache.resize(Entries.size());
    for (int i = 0; i < Count(); ++i) {
        TParamEntry& entry = Entries[std::size_t(i)];
        entry.Index = i;
        entry.Name = Plugin.ParamName(i);
        entry.Number = Plugin.ParamNumber(i);
        if (!Brindle)
            continue;
        entry.Known = true;
        // Brindle's tables are by its own parameter numbers; a format may leave some out.
        const int own = entry.Number;
        if (const int number = EngineNumberOf(own); number >= 0) {
            const TEngineParamDesc& row = param_table::kEngineParams[std::size_t(number)];
            entry.Min = row.Min;
            entry.Max = row.Max;
            entry.Step = row.Step;
            entry.Default = row.Default;
            entry.Kind = row.Kind;
            entry.Description = row.Description;
        } else {
            const TStandardParam& row = kStandardParams[own];
            entry.Min = row.Min;
            entry.Max = row.Max;
            entry.Step = 1.0;
            entry.Default = row.Default;
            entry.Kind = row.Kind;
            entry.Description = row.Description;
        }
    }
}

int TParamCatalog::Find(const std::string& Name) const {
    double number = 0.0;
    if (ParseNumber(Name, number) && number == std::floor(number)) {
        if (number < 0 || number >= Count())
            throw std::runtime_error("parameter index " + Name + " out of range 0.." +
                                     std::to_string(Count() - 1));
        return int(number);
    }
    for (const TParamEntry& entry : Entries)
        if (entry.Name == Name)
            return entry.Index;
    int found = -1;
    for (const TParamEntry& entry : Entries)
        if (LowerCase(entry.Name) == LowerCase(Name)) {
            if (found >= 0)
                found = -2; // two names differ only in letter case: say which
            else if (found == -1)
                found = entry.Index;
        }
    if (found >= 0)
        return found;
    const std::vector<std::string> close = Suggestions(Name);
    throw std::runtime_error("unknown parameter " + Quoted(Name) +
                             DidYouMean(close, "; 'brindle params' lists them"));
}

int TParamCatalog::IndexOfNumber(int Number) const {
    for (const TParamEntry& entry : Entries)
        if (entry.Number == Number)
            return entry.Index;
    return -1;
}

std::vector<std::string> TParamCatalog::Suggestions(const std::string& Name) const {
    std::vector<std::string> names;
    for (const TParamEntry& entry : Entries)
        names.push_back(entry.Name);
    return ClosestNames(Name, names);
}

double TParamCatalog::NormalizedValue(int Index) {
    return Plugin.GetParameter(Index);
}

double TParamCatalog::RealValue(int Index) {
    const TParamEntry& entry = Entry(Index);
    return entry.Min + NormalizedValue(Index) * (entry.Max - entry.Min);
}

void TParamCatalog::SetReal(int Index, double Value) {
    const TParamEntry& entry = Entry(Index);
    const double normalized = (Value - entry.Min) / (entry.Max - entry.Min);
    Plugin.SetParameter(Index, float(std::clamp(normalized, 0.0, 1.0)));
}

std::string TParamCatalog::Display(int Index) {
    return Plugin.ParamDisplay(Index);
}

std::string TParamCatalog::DisplayAt(int Index, double Value) {
    const float saved = Plugin.GetParameter(Index);
    SetReal(Index, Value);
    std::string text = Display(Index);
    Plugin.SetParameter(Index, saved);
    return text;
}

const std::vector<TParamChoice>& TParamCatalog::Choices(int Index) {
    std::optional<std::vector<TParamChoice>>& cached = ChoiceCache.at(std::size_t(Index));
    if (cached)
        return *cached;
    cached.emplace();
    const TParamEntry& entry = Entry(Index);
    const bool listKind = std::find(std::begin(kChoiceKinds), std::end(kChoiceKinds), entry.Kind) !=
                          std::end(kChoiceKinds);
    const bool namedNumber =
        entry.Kind == kNumberKind && !Display(Index).empty() && !StartsWithNumber(Display(Index));
    if (!entry.Known || (!listKind && !namedNumber) || entry.Max - entry.Min > kLongestChoiceRange)
        return *cached;
    const float saved = Plugin.GetParameter(Index);
    for (int value = int(std::lround(entry.Min)); value <= int(std::lround(entry.Max)); ++value) {
        SetReal(Index, value);
        std::string name = Display(Index);
        if (!name.empty())
            cached->push_back({value, std::move(name)});
    }
    Plugin.SetParameter(Index, saved);
    return *cached;
}

double TParamCatalog::ParseValue(int Index, const std::string& Text) {
    const TParamEntry& entry = Entry(Index);
    const std::string text = Trim(Text);
    const std::string range = FormatReal(entry.Min) + ".." + FormatReal(entry.Max);
    auto outOfRange = [&](double value) {
        // A reading within a millionth of the range is an end of it (rounding of decimal text).
        const double slack = (entry.Max - entry.Min) * 1e-6;
        if (!std::isfinite(value) || value < entry.Min - slack || value > entry.Max + slack)
            throw std::runtime_error(entry.Name + " = " + Text + " is out of range " + range);
        return std::clamp(value, entry.Min, entry.Max);
    };
    double number = 0.0;
    if (ParseNumber(text, number))
        return OnGrid(Index, Text, outOfRange(number));
    if (!entry.Known)
        throw std::runtime_error(Quoted(Text) + " is not a number (" + entry.Name + ")");

    const std::vector<TParamChoice>& choices = Choices(Index);
    for (const TParamChoice& choice : choices)
        if (LowerCase(choice.Name) == LowerCase(text))
            return choice.Value;
    if (!choices.empty()) {
        std::vector<std::string> names;
        for (const TParamChoice& choice : choices)
            names.push_back(choice.Name);
        throw std::runtime_error(Quoted(Text) + " is not a choice of " + entry.Name +
                                 DidYouMean(ClosestNames(text, names)) + " (" + Accepts(Index) +
                                 ")");
    }

    // A number followed by a unit of this parameter's display.
    const char* start = text.c_str();
    char* end = nullptr;
    const double x = std::strtod(start, &end);
    const std::string unit = LowerCase(Trim(end == start ? "" : end));
    if (end != start && std::isfinite(x) && !unit.empty())
        for (const TUnitForm& form : kUnitForms)
            if (form.Kind == entry.Kind && form.Suffix == unit)
                return Snapped(Index, outOfRange(form.ToReal(x, entry.Min, entry.Max)));
    throw std::runtime_error(Quoted(Text) + " is not a value of " + entry.Name + " (" +
                             Accepts(Index) + ")");
}

double TParamCatalog::Snapped(int Index, double Value) const {
    const TParamEntry& entry = Entry(Index);
    if (!entry.Known || entry.Step <= 0.0)
        return Value;
    return std::clamp(entry.Min + std::round((Value - entry.Min) / entry.Step) * entry.Step,
                      entry.Min, entry.Max);
}

double TParamCatalog::OnGrid(int Index, const std::string& Text, double Value) {
    const TParamEntry& entry = Entry(Index);
    const double snapped = Snapped(Index, Value);
    // Steps are floats (0.1f): a millionth of a step apart is on the step.
    if (!entry.Known || entry.Step <= 0.0 || std::fabs(snapped - Value) <= entry.Step * 1e-6)
        return snapped;

    // The user may have typed what the display shows ("0.4" for a mix that reads 0.000..1.000):
    // the grid value whose display reads the number to its last digit, else the two whose
    // readings lie either side of it. Otherwise the grid values either side in real units.
    struct TReading {
        double Value;
        double Shown;
        double Precision; // half the display's last digit
    };
    std::vector<TReading> readings;
    const double steps = (entry.Max - entry.Min) / entry.Step;
    if (steps <= kLongestDisplayScan) {
        const float saved = Plugin.GetParameter(Index);
        for (double k = 0; k <= steps + 1e-6; ++k) {
            const double value = entry.Min + k * entry.Step;
            SetReal(Index, value);
            const std::string display = Display(Index);
            if (const std::optional<double> shown = DisplayNumber(display))
                readings.push_back({value, *shown, DisplayPrecision(display)});
        }
        Plugin.SetParameter(Index, saved);
    }
    std::vector<double> meant;
    for (const TReading& reading : readings)
        if (meant.empty() && std::fabs(reading.Shown - Value) < reading.Precision)
            meant = {reading.Value};
    for (std::size_t i = 1; i < readings.size() && meant.empty(); ++i)
        if ((readings[i - 1].Shown - Value) * (readings[i].Shown - Value) <= 0)
            meant = {readings[i - 1].Value, readings[i].Value};
    if (meant.empty()) {
        const double below = Snapped(Index, Value - entry.Step / 2);
        meant = {below};
        if (below + entry.Step <= entry.Max)
            meant.push_back(below + entry.Step);
    }
    std::string choices;
    for (std::size_t i = 0; i < meant.size(); ++i)
        choices += (i ? " or " : "") + FormatReal(meant[i]) + " (shown " +
                   DisplayAt(Index, meant[i]) + ")";
    throw std::runtime_error(entry.Name + " takes " + FormatReal(entry.Min) + ".." +
                             FormatReal(entry.Max) + " in steps of " + FormatReal(entry.Step) +
                             ", shown as " + DisplayAt(Index, entry.Min) + ".." +
                             DisplayAt(Index, entry.Max) + ": did you mean " + choices + "? (" +
                             Quoted(Text) + " is between steps)");
}

std::string TParamCatalog::Accepts(int Index) {
    const TParamEntry& entry = Entry(Index);
    if (!entry.Known)
        return "a number 0..1";
    const std::vector<TParamChoice>& choices = Choices(Index);
    if (!choices.empty()) {
        std::string names;
        for (std::size_t i = 0; i < choices.size() && i < 8; ++i)
            names += (i ? ", " : "") + choices[i].Name;
        if (choices.size() > 8)
            names += ", ... (" + std::to_string(choices.size()) + " names)";
        return "a choice: " + names + "; or a number " + FormatReal(entry.Min) + ".." +
               FormatReal(entry.Max);
    }
    std::string forms;
    for (const TUnitForm& form : kUnitForms)
        if (form.Kind == entry.Kind)
            forms +=
                std::string(forms.empty() ? ", or as the display shows it: " : ", ") + form.Example;
    return "a number " + FormatReal(entry.Min) + ".." + FormatReal(entry.Max) + forms;
}

} // namespace brindle::cli
