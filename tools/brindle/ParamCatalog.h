#pragma once
// What the command knows about the parameters of a loaded plug-in: names from the plug-in,
// real ranges, steps, defaults and descriptions from Brindle's constant parameter tables (only
// when the plug-in is Brindle), display texts and choice names asked of the plug-in itself.
//
// Values cross as real units (Min + normalised * (Max - Min)). A value text is read in real
// units or, where it cannot be mistaken, in the display's own words: a choice name ("Big1",
// "On"), a percentage of the range ("50%"), a frequency ("4.1 kHz", "440 Hz"), a gain in
// decibels ("-6 dB"), a time ("12 ms"), a pan position ("0.5 L"). A number in real units must
// lie on the parameter's grid (its minimum plus whole steps); a reading in the display's words
// goes to the nearest step, as the display shows only so many digits.

#include "tools/brindle/PluginHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brindle::cli {

struct TParamChoice {
    int Value; // real units
    std::string Name;
};

struct TParamEntry {
    int Index = 0;  // position in the plug-in's list
    int Number = 0; // the plug-in's own number of the parameter (VST index, CLAP id)
    std::string Name;
    // Real units are known for Brindle's parameters; for another plug-in the range is the
    // normalised 0..1 and nothing else is known.
    bool Known = false;
    double Min = 0.0;
    double Max = 1.0;
    double Step = 0.0; // 0 when unknown
    double Default = 0.0;
    std::int16_t Kind = -1; // display kind; -1 when unknown
    std::string Description;
};

class TParamCatalog {
public:
    // Reads the names of Host's parameters; Host must have been opened.
    explicit TParamCatalog(TPluginHost& Host);

    int Count() const { return int(Entries.size()); }
    const TParamEntry& Entry(int Index) const { return Entries.at(std::size_t(Index)); }
    bool IsBrindle() const { return Brindle; }
    TPluginHost& Host() const { return Plugin; }

    // Index of a parameter named by its index or its name (exact, else the only name equal
    // apart from letter case). Throws std::runtime_error naming the closest names otherwise.
    int Find(const std::string& Name) const;
    // Index of the parameter the plug-in numbers Number; -1 when it has none.
    int IndexOfNumber(int Number) const;
    // The names closest to Name (at most three), best first; empty when none is close.
    std::vector<std::string> Suggestions(const std::string& Name) const;

    double RealValue(int Index);
    double NormalizedValue(int Index);
    void SetReal(int Index, double Value);
    // The plug-in's display text of the current value.
    std::string Display(int Index);
    // The display text the parameter would show at real value Value (the value is restored).
    std::string DisplayAt(int Index, double Value);

    // The named values of a choice parameter (switches, lists, modes), asked of the plug-in
    // once; empty for other parameters.
    const std::vector<TParamChoice>& Choices(int Index);

    // Real value of the text Text for parameter Index (see the top of this file). Throws
    // std::runtime_error with one line saying what the parameter accepts.
    double ParseValue(int Index, const std::string& Text);
    // Value moved to the nearest step of the parameter's grid (Min + k * Step), within range.
    double Snapped(int Index, double Value) const;
    // The value forms a parameter accepts, for help texts ("0..1270 or 0%..100%").
    std::string Accepts(int Index);

private:
    // Value, read from Text in real units, when it lies on the parameter's grid; else throws
    // with the range, the step, the display's range and the nearest readings.
    double OnGrid(int Index, const std::string& Text, double Value);

    TPluginHost& Plugin;
    bool Brindle = false;
    std::vector<TParamEntry> Entries;
    std::vector<std::optional<std::vector<TParamChoice>>> ChoiceCache;
};

// Real value as short text: whole numbers without decimals, others with up to six digits.
std::string FormatReal(double Value);

} // namespace brindle::cli
