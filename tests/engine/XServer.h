#pragma once
// A private Xvfb server (1920 x 1080, 24 bits) for the editor's window tests of this program,
// started once before the first test and stopped after the last; DISPLAY points at it. Where
// Xvfb is missing, Dpy stays null and the tests skip.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>

namespace brindle {

// A private X server for the whole suite.
class XServer : public ::testing::Environment {
public:
    static inline Display* Dpy = nullptr;
    static inline pid_t Pid = -1;

    void SetUp() override {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        // The server picks a free display itself and writes its number once it accepts
        // connections, so test programs running side by side never share one.
        int ready[2];
        if (pipe(ready) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            // The server dies with the test program, also when a sanitizer ends it early, and
            // holds none of its output: a server left behind would keep ctest waiting for the
            // test's output to end.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
                close(quiet);
            }
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                  "1920x1080x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (number.empty())
            return;
        const std::string display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        for (int attempt = 0; attempt < 100 && !Dpy; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Dpy = XOpenDisplay(display.c_str());
        }
    }
    void TearDown() override {
        if (Dpy)
            XCloseDisplay(Dpy);
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
    }
};

inline const auto* const kServer = ::testing::AddGlobalTestEnvironment(new XServer);

} // namespace brindle
