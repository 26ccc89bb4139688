#pragma once
// What reading the state tells the user: its messages ("Invalid program for ...") and its
// questions (how to convert an old bank's controllers).
//
// A load the user starts from the plug-in's own menu runs on the user-interface thread: it asks
// and shows at once, through the user-interface service. A load the host starts (its set-chunk,
// the default bank an instance starts with) may run on any of the host's threads while the host
// waits for it, so it never waits for a user: a question takes its default answer, the one that
// keeps the data as loaded, and every message is kept as a notice. Notices go to the error stream
// at once and wait for an open editor to show them on the user-interface thread.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace brindle {

class TLoadReport {
public:
    // Loads this thread runs while a scope lives are the host's: nothing asks or waits.
    class TUnattended {
    public:
        TUnattended();
        ~TUnattended();
        TUnattended(const TUnattended&) = delete;
        TUnattended& operator=(const TUnattended&) = delete;
    };
    // Whether the calling thread runs a host's load now.
    static bool Unattended();

    // The notices in the error stream start with *Name (the plug-in's name).
    explicit TLoadReport(const std::string* Name = nullptr) : Source(Name) {}

    // Shown now, or kept as a notice.
    void Message(const std::string& Text);
    // The index of the chosen button: asked now, or DefaultButton without asking, kept as a
    // notice saying what was chosen.
    int Choose(const std::string& Title, const std::string& Text,
               const std::vector<std::string>& Buttons, int DefaultButton);

    // The notices kept since the last call, oldest first; at most kMaxNotices, the newest.
    std::vector<std::string> TakeNotices();
    // Shows the kept notices through the user-interface service. User-interface thread.
    void ShowNotices();
    static constexpr std::size_t kMaxNotices = 16;

private:
    void Keep(std::string Text);

    const std::string* Source;
    std::mutex Mutex;
    std::vector<std::string> Notices;
};

} // namespace brindle
