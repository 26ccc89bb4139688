#pragma once
// The `bank` verb: `brindle bank list [FILE.fxb]` prints the number and name of every program
// of a bank file, or of the factory bank the plug-in carries.

#include "tools/brindle/Verb.h"

namespace brindle::cli {

extern const TVerb kBankVerb;

} // namespace brindle::cli
