#pragma once
// The `info` verb: the plug-in's effect record, identity texts and capability answers.

#include "tools/brindle/Verb.h"

namespace brindle::cli {

extern const TVerb kInfoVerb;

} // namespace brindle::cli
