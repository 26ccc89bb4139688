#pragma once
// The help pages the library carries, written into the help folder and opened in the desktop's
// viewer.

#include <string>

namespace brindle {

// Writes the help pages the library carries into Folder where one is missing or differs;
// false when one could not be written.
bool InstallHelpPages(const std::string& Folder);

// Opens the help pages at their contents (Topic empty) or at a topic page (a file name of the
// help folder; ".html" is added when it has no extension), writing the pages first. Answers
// whether the viewer started; a missing page or a viewer that does not start is shown as a
// message.
bool OpenHelp(const std::string& Topic);

} // namespace brindle
