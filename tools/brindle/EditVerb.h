#pragma once
// The `edit` verb: a small standalone host that opens the plug-in's editor in a top-level X11
// window of its own, sized to the editor and titled with the plug-in's name, and runs the
// editor's idle loop until the window is closed.

#include "tools/brindle/Verb.h"

namespace brindle::cli {

extern const TVerb kEditVerb;

} // namespace brindle::cli
