#pragma once
// The `render` verb: runs an audio file (or the built-in demo loop) through a plug-in loaded as
// a host loads it, and writes the result.

namespace brindle::cli {

extern const char* const kRenderUsage;
extern const char* const kRenderSummary;
extern const char* const kRenderDetails;

// Parses the arguments after the verb and renders; answers the exit status (0 success,
// 1 failure with one line on stderr, 2 usage error).
int RunRenderCommand(int argc, char** argv);

} // namespace brindle::cli
