#pragma once
// What the command tells the user about the plug-in's base folder before it loads the plug-in:
// the plug-in itself works on without a writable folder or a readable settings file, and says
// nothing.

#include <string>
#include <vector>

namespace brindle::cli {

// One line for each problem the plug-in will meet in its base folder (a folder that cannot be
// written, a settings file too large to be read); none when all is well.
std::vector<std::string> BaseFolderWarnings();

} // namespace brindle::cli
