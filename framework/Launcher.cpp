/*
 * Starts external programs with fork and execvp. LaunchDetached goes through an intermediate child
 * that watches the program briefly. RunAndCapture reads the program's standard output through a
 * pipe. The document opener, which calls xdg-open by default, is kept in a static that can be
 * replaced.
 */
#include "framework/Launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace brindle {

namespace {

// The child's exit codes: the grandchild ended badly, or could not be started.
constexpr int kFailed = 3;
// The poll interval in milliseconds, used both for the child's waits and for the pipe reads.
constexpr int kStepMs = 20;

} // namespace

bool LaunchDetached(const std::vector<std::string>& Argv, int WaitMs) {
    if (Argv.empty())
        return false;
    // Prepared before fork: the children only make async-signal-safe calls.
    std::vector<char*> args;
    for (const std::string& arg : Argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The child starts the program and reports how it went; the program is left to init,
        // so no zombie stays behind in the host.
        const pid_t program = fork();
        if (program < 0)
            _exit(kFailed);
        if (program == 0) {
            execvp(args[0], args.data());
            _exit(127);
        }
        const timespec step{0, kStepMs * 1000000L};
        // With WaitMs at 100 the child checks five times, 20 ms apart. A program still running
        // after that counts as started.
        for (int waited = 0; waited < WaitMs; waited += kStepMs) {
            int status = 0;
            if (waitpid(program, &status, WNOHANG) == program)
                _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kFailed);
            nanosleep(&step, nullptr);
        }
        // The child exits here, leaving the still-running program to init.
        _exit(0);
    }
    int status = 0;
    pid_t reaped = -1;
    // Retries only on interrupts. The child ends within about WaitMs, so this wait is short.
    while ((reaped = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    // A host that ignores SIGCHLD reaps for us: the outcome is then unknown, taken as started.
    if (reaped < 0)
        return true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunAndCapture(const std::vector<std::string>& Argv, std::string& Output,
                  const std::function<void()>& Idle) {
    if (Argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& arg : Argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int pipeEnds[2];
    // O_CLOEXEC keeps both pipe ends out of the executed program. The stdout copy made by dup2
    // does not carry the flag, so only the write end the program needs survives. Once the program
    // exits, the read end sees end of file.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return -1;
    }
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    for (;;) {
        pollfd descriptor{pipeEnds[0], POLLIN, 0};
        // Every 20 ms without data, Idle runs, so the caller can keep its interface alive during
        // long runs.
        const int ready = poll(&descriptor, 1, kStepMs);
        if (ready > 0) {
            const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
            if (got > 0) {
                Output.append(buffer, std::size_t(got));
                continue;
            }
            // End of file, or any read error other than an interrupt, ends the loop.
            if (got == 0 || errno != EINTR)
                break;
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        if (Idle)
            Idle();
    }
    close(pipeEnds[0]);
    int status = 0;
    pid_t reaped = -1;
    while ((reaped = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        if (Idle)
            Idle();
    }
    // A host that ignores SIGCHLD leaves no status: output counts as success.
    if (reaped < 0)
        return Output.empty() ? 1 : 0;
    if (!WIFEXITED(status))
        return -1;
    // Exit code 127, which a failed execvp produces, is returned as -1; every other exit code is
    // returned as it is.
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

bool ProgramInPath(const std::string& Program) {
    const char* path = std::getenv("PATH");
    if (!path || Program.empty())
        return false;
    std::string folders = path;
    std::size_t start = 0;
    // Empty PATH entries mean the current folder. For example, "/bin::" tests "/bin/P", then "./P"
    // twice, and the loop ends once start passes the end of the string.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string candidate =
            (end > start ? folders.substr(start, end - start) : std::string(".")) + "/" + Program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

TDocumentOpener& DocumentOpener() {
    // The opener is returned by reference so that it can be replaced; OpenDocument refuses when it
    // is empty.
    static TDocumentOpener opener = [](const std::string& Address) {
        return LaunchDetached({"xdg-open", Address});
    };
    return opener;
}

bool OpenDocument(const std::string& Address) {
    return DocumentOpener() && DocumentOpener()(Address);
}

} // namespace brindle
