/*
 * Turns the --set and --set-norm options into parameter changes. Both options accept only text
 * that holds an '='. ApplySettings walks every occurrence on the line in the order given and hands
 * each one to ApplySetting, with a flag telling which option it came from. A real-unit value goes
 * through the catalog's parser to SetReal, while a normalised value is parsed as a plain number,
 * checked against 0..1 and sent straight to the host.
 */
#include "tools/brindle/SettingOptions.h"

#include <stdexcept>
#include <string_view>

namespace brindle::cli {

namespace {

bool IsAssignment(std::string_view text) {
    return text.find('=') != std::string_view::npos;
}

} // namespace

const TOption kSetOption = {.Name = "--set",
                            .Value = "NAME=VALUE",
                            .Help = "set a parameter (name or index) in its real units, or as its\n"
                                    "display shows it: \"Reverb Mode=Big1\", \"Reverb Mix=50%\",\n"
                                    "\"FxPower=On\" (`brindle params NAME` says what it takes);\n"
                                    "repeatable",
                            .Needs = "NAME=VALUE",
                            .Check = IsAssignment};
const TOption kSetNormOption = {.Name = "--set-norm",
                                .Value = "NAME=V",
                                .Help =
                                    "set a parameter (name or index) normalised, 0..1; repeatable",
                                .Needs = "NAME=VALUE",
                                .Check = IsAssignment};
const TOption* const kSettingOptions[2] = {&kSetOption, &kSetNormOption};

void ApplySetting(TParamCatalog& Params, const std::string& Text, bool Normalized) {
    // The option's check guarantees an '=' here, and only the first one splits, so "A=B=C" names A
    // with the value "B=C".
    const std::size_t eq = Text.find('=');
    const std::string name = Text.substr(0, eq), value = Text.substr(eq + 1);
    const int index = Params.Find(name);
    if (!Normalized) {
        Params.SetReal(index, Params.ParseValue(index, value));
        return;
    }
    double number = 0.0;
    if (!ParseNumber(value, number))
        throw std::runtime_error("'" + value + "' is not a number (" + name + ")");
    // The bounds themselves pass, so 0 and 1 are accepted, while "Mix=1.5" throws.
    if (number < 0.0 || number > 1.0)
        throw std::runtime_error(name + " = " + value + " is out of the normalised range 0..1");
    Params.Host().SetParameter(index, float(number));
}

void ApplySettings(const TCommandLine& Line, TParamCatalog& Params) {
    for (const auto& [option, text] : Line.All(kSettingOptions))
        ApplySetting(Params, text, option == &kSetNormOption);
}

} // namespace brindle::cli
