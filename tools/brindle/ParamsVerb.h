#pragma once
// The `params` verb: every parameter of the plug-in, or one in full.

#include "tools/brindle/Verb.h"

namespace brindle::cli {

extern const TVerb kParamsVerb;

} // namespace brindle::cli
