/*
 * Routes what a state load reports either to the user-interface service at once or, while a
 * TUnattended scope lives on the calling thread, into a bounded list of notices that is also
 * echoed to the error stream. A thread-local depth counter tracks nested scopes, so the thread
 * stays unattended until its outermost scope ends. TakeNotices hands the list over under the
 * mutex, and ShowNotices then shows each notice through the user-interface service.
 */
#include "framework/LoadReport.h"

#include "framework/UserInterface.h"

#include <cstdio>
#include <utility>

namespace brindle {

namespace {

// Host loads running on this thread (they may nest: a default bank read inside a host call).
thread_local int UnattendedDepth = 0;

} // namespace

TLoadReport::TUnattended::TUnattended() {
    ++UnattendedDepth;
}

TLoadReport::TUnattended::~TUnattended() {
    --UnattendedDepth;
}

bool TLoadReport::Unattended() {
    return UnattendedDepth > 0;
}

void TLoadReport::Message(const std::string& Text) {
    if (Unattended())
        Keep(Text);
    else
        UserInterface().ShowMessage(Text);
}

int TLoadReport::Choose(const std::string& Title, const std::string& Text,
                        const std::vector<std::string>& Buttons, int DefaultButton) {
    if (!Unattended())
        return UserInterface().Choose(Title, Text, Buttons, DefaultButton);
    // An out-of-range DefaultButton, such as -1, or 2 with two buttons, gives an empty choice in
    // the notice and is still returned unchanged.
    const std::string choice = DefaultButton >= 0 && std::size_t(DefaultButton) < Buttons.size()
                                   ? Buttons[std::size_t(DefaultButton)]
                                   : std::string();
    Keep(Title + ": \"" + choice + "\" was chosen without asking, as the host loaded the state.");
    return DefaultButton;
}

void TLoadReport::Keep(std::string Text) {
    // Without a Source the prefix is "load".
    const std::string name = Source ? *Source : std::string("load");
    // Text that already begins with the name and ": " is printed unchanged, so the prefix is not
    // doubled. The stored notice is always the text as given, without a prefix.
    if (Text.starts_with(name + ": "))
        std::fprintf(stderr, "%s\n", Text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", name.c_str(), Text.c_str());
    // Only the list is guarded; printing happens before the lock.
    std::lock_guard lock(Mutex);
    // At 16 notices the oldest is dropped, so the list always holds the newest 16.
    if (Notices.size() == kMaxNotices)
        Notices.erase(Notices.begin());
    Notices.push_back(std::move(Text));
}

std::vector<std::string> TLoadReport::TakeNotices() {
    std::lock_guard lock(Mutex);
    return std::exchange(Notices, {});
}

void TLoadReport::ShowNotices() {
    for (const std::string& text : TakeNotices())
        UserInterface().ShowMessage(text);
}

} // namespace brindle
