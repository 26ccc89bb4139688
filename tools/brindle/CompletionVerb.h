#pragma once
// The `completion` verb: a shell completion script for the verbs, their options and the
// parameter names, generated from the verb and option tables.

#include "tools/brindle/Verb.h"

namespace brindle::cli {

extern const TVerb kCompletionVerb;

} // namespace brindle::cli
