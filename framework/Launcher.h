#pragma once
// Opening web addresses and help pages in the desktop's own programs (xdg-open), as a child
// process that outlives the call. Tests replace the opener to see what would be opened.
// User-interface thread.

#include <functional>
#include <string>
#include <vector>

namespace brindle {

// Runs Argv (Argv[0] looked up in PATH) detached from this process. Answers false when the
// program could not be started, or when it ended with a failure within the first
// WaitMs milliseconds; a program still running then counts as started.
bool LaunchDetached(const std::vector<std::string>& Argv, int WaitMs = 1500);

// Runs Argv (looked up in PATH) and waits for it, collecting its standard output in Output;
// Idle runs about every 20 ms meanwhile. Answers the exit status, or -1 when it could not be
// started or did not end normally.
int RunAndCapture(const std::vector<std::string>& Argv, std::string& Output,
                  const std::function<void()>& Idle = {});
// Whether Program is found in PATH as an executable.
bool ProgramInPath(const std::string& Program);

// The process-wide opener of addresses and files: xdg-open unless replaced. Answers whether
// the opener started.
using TDocumentOpener = std::function<bool(const std::string& Address)>;
TDocumentOpener& DocumentOpener();
bool OpenDocument(const std::string& Address);

} // namespace brindle
