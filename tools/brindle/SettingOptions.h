#pragma once
// The options that set parameters by name or index: --set NAME=VALUE in real units or the
// display's words, --set-norm NAME=V normalised. `render` and `bank export` take them.

#include "tools/brindle/CommandLine.h"
#include "tools/brindle/ParamCatalog.h"

#include <string>

namespace brindle::cli {

extern const TOption kSetOption;
extern const TOption kSetNormOption;
// Both, for option lists.
extern const TOption* const kSettingOptions[2];

// Applies one NAME=VALUE; throws with one line when the name, the value or its range is wrong.
void ApplySetting(TParamCatalog& Params, const std::string& Text, bool Normalized);
// Applies every --set and --set-norm of Line, in the order given.
void ApplySettings(const TCommandLine& Line, TParamCatalog& Params);

} // namespace brindle::cli
