// Linked into every test program: points BRINDLE_HOME (presets, settings) at a folder inside the
// program's temporary folder before any test runs, so no test reads or writes the user's.

#include "TempFolder.h"

#include <cstdlib>

namespace {

const bool homeSet = [] {
    return setenv("BRINDLE_HOME", brindle::test::TempPath("home").c_str(), 1) == 0;
}();

} // namespace
