#pragma once
// The test editor hosts run until their standard input closes (the script holds it open).

#include <poll.h>
#include <unistd.h>

namespace brindle::test {

// True once standard input has closed; never waits.
inline bool StdinClosed() {
    pollfd fd{0, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0)
        return false;
    char buffer[64];
    return read(0, buffer, sizeof buffer) <= 0;
}

} // namespace brindle::test
