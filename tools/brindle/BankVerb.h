#pragma once
// The `bank` verb: `brindle bank list [FILE.fxb]` prints the number and name of every program
// of a bank file, or of the factory bank the plug-in carries, marking the program the bank was
// saved with; `brindle bank export OUT.fxb` writes a bank (the factory bank, an .fxb or an old
// .pch, optionally changed) with the plug-in's own bank chunk.

#include "tools/brindle/Verb.h"

namespace brindle::cli {

extern const TVerb kBankVerb;

} // namespace brindle::cli
