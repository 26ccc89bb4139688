/*
 * Looks up engine parameter rows by plug-in index or by name, turns real values into what the
 * parameter-changed hook hands on, and builds the engine's own display texts. EngineParamDisplay
 * tries its cases in a fixed order: an unreadable value, then the two modulation selector kinds,
 * then the row's target against the override table. Any other case returns nothing so the
 * framework's text is used. Every table is constant, so calls need no order.
 */
#include "engine/EngineParams.h"

#include "engine/EngineParamTable.h"
#include "framework/ParamDisplay.h"

#include <cmath>

namespace brindle {

namespace {

using namespace param_table;

// Display texts of the engine's own selectors.
constexpr std::array<std::string_view, 7> kSourceNames = {
    "---", "FXLFO1", "FXLFO2", "FXLFO3", "FXLFO4", "FXLFO5", "FXLFO6",
};
constexpr std::array<std::string_view, 5> kClipModeNames = {"No Clip", "Pre", "Post", "Pre-+",
                                                            "Post-+"};
constexpr std::array<std::string_view, 2> kProcessTypeNames = {"Series", "Parallel"};
constexpr std::array<std::string_view, 1> kClipTypeNames = {"Linear"};
constexpr std::array<std::string_view, 2> kChannelModeNames = {"LeftRight", "Left"};

// Highest modulation destination number that exists; the selectors accept up to 256.
constexpr int kLastDestination = 133;

// Rows whose display is the engine's own, found by their target: a name list, or (without
// names) the decimal number for 0..LastNumber; other values show empty text.
struct TDisplayOverride {
    TParamTarget Target;
    std::span<const std::string_view> Names;
    int LastNumber;
};

// Searched in order and the first matching target wins. Rows without names show numbers, so
// OrderIndex shows "0".."6".
constexpr TDisplayOverride kDisplayOverrides[] = {
    {OrderIndex, {}, 6},
    {SetClipMode, kClipModeNames, -1},
    {ProcessType, kProcessTypeNames, -1},
    {SetChannelSwitch, kClipTypeNames, -1},
    {ChannelMode, kChannelModeNames, -1},
    {SetCombCount, {}, 8},
    {SetAllpassCount, {}, 4},
};

// Destination names come from the lookup and may be longer than the display keeps.
std::string Cut(std::string text) {
    if (text.size() > kDisplayTextLength)
        text.resize(kDisplayTextLength);
    return text;
}

std::string OverrideText(const TDisplayOverride& entry, double value) {
    if (!entry.Names.empty())
        return std::string(NameAt(entry.Names, value));
    // Rounds to nearest under the default rounding mode, so 6.4 gives "6" for OrderIndex while 7
    // gives empty text.
    const double n = std::nearbyint(value);
    return n >= 0.0 && n <= entry.LastNumber ? FormatFixed(n, 0) : std::string();
}

std::string DestinationText(double value, const TDestinationNameLookup& destinationName) {
    const double n = std::nearbyint(value);
    // An empty lookup gives empty text rather than nothing, so the framework's text is still not
    // shown.
    if (!(n >= 0.0 && n <= kLastDestination) || !destinationName)
        return {};
    return Cut(destinationName(int(n)));
}

} // namespace

std::span<const TEngineParamDesc, kEngineParamCount> EngineParams() {
    return kEngineParams;
}

const TEngineParamDesc* FindEngineParam(int index) {
    const int number = EngineNumberOf(index);
    // EngineNumberOf has already checked the range, so the indexing stays inside the table.
    return number < 0 ? nullptr : &kEngineParams[std::size_t(number)];
}

int FindEngineParamIndex(std::string_view name) {
    // Linear scan that returns the first match, so a repeated name resolves to its lowest engine
    // number.
    for (int number = 0; number < kEngineParamCount; ++number)
        if (kEngineParams[std::size_t(number)].Name == name)
            return PluginIndexOf(number);
    return -1;
}

double ConvertParamValue(TParamConversion conversion, double realValue) {
    switch (conversion) {
    case B:
        // 0.6 rounds to 1 and gives 1.0, while 2 gives 0.0.
        return std::nearbyint(realValue) == 1.0 ? 1.0 : 0.0;
    case I:
        return std::nearbyint(realValue);
    case H:
        return realValue;
    case M:
        return realValue * 0.001;
    case P:
        return realValue * 0.005;
    case D:
        return realValue * 0.1;
    case E:
        return realValue / 68.0;
    case G:
        return GainCurve(realValue * 0.001);
    case N:
        return 10.0 * NoteToFrequency(realValue);
    case Special:
        break;
    }
    return realValue;
}

std::optional<std::string> EngineParamDisplay(int index, std::int16_t kind, double value,
                                              const TDestinationNameLookup& destinationName) {
    // Checked first so a NaN never reaches the rounding and range tests below.
    if (std::isnan(value))
        return std::string("---");
    // Selectors are matched by kind before any row lookup, so they apply at any index.
    if (kind == display_kind::ModSource)
        return std::string(NameAt(kSourceNames, value));
    if (kind == display_kind::ModDestination)
        return DestinationText(value, destinationName);
    const TEngineParamDesc* row = FindEngineParam(index);
    if (!row)
        return std::nullopt;
    for (const TDisplayOverride& entry : kDisplayOverrides)
        if (entry.Target == row->Target)
            return OverrideText(entry, value);
    return std::nullopt;
}

} // namespace brindle
