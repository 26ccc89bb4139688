#pragma once
// The `snapshot` verb: asks the plug-in to paint its whole editor (one notebook page) or its
// gallery of every control kind and style of one theme into a PNG file, headless.

#include "tools/brindle/Verb.h"

namespace brindle::cli {

extern const TVerb kSnapshotVerb;

} // namespace brindle::cli
