/*
 * Implements the headless user-interface service and the process-wide switch between it and an
 * installed one. Each headless request passes through NextAnswer, which logs it into a bounded
 * deque under the mutex and takes the next scripted answer; each request kind then turns a missing
 * or unmatched answer into its default. UserInterface answers the installed service, or the
 * headless singleton while none is installed.
 */
#include "framework/UserInterface.h"

#include <atomic>

namespace brindle {

namespace {

// Null while no service is installed. Atomic so that installing and looking up from different
// threads does not race.
std::atomic<TUserInterface*> InstalledService{nullptr};

// The log keeps the most recent requests only, so a long session cannot grow it without end.
constexpr std::size_t kLogLimit = 1000;

// Callers hold Mutex. At the limit the oldest entry goes first, so the 1001st request drops the
// first one logged.
void Append(std::deque<TUserRequest>& log, TUserRequest request) {
    if (log.size() >= kLogLimit)
        log.pop_front();
    log.push_back(std::move(request));
}

} // namespace

// The front answer is taken whatever its kind, so the script must follow the order of requests.
// One lock covers logging and taking, so concurrent requests consume answers in turn.
std::optional<std::string> THeadlessUserInterface::NextAnswer(TUserRequest Request) {
    std::lock_guard lock(Mutex);
    Append(Log, std::move(Request));
    if (Answers.empty())
        return std::nullopt;
    std::string answer = std::move(Answers.front());
    Answers.pop_front();
    return answer;
}

void THeadlessUserInterface::ShowMessage(const std::string& Text) {
    std::lock_guard lock(Mutex);
    Append(Log, {TUserRequest::Message, "", Text});
}

bool THeadlessUserInterface::Confirm(const std::string& Question) {
    const auto answer = NextAnswer({TUserRequest::Confirmation, "", Question});
    // Only "yes" or "Yes" confirms; any other answer, or none, means No.
    return answer && (*answer == "yes" || *answer == "Yes");
}

int THeadlessUserInterface::Choose(const std::string& Title, const std::string& Text,
                                   const std::vector<std::string>& Buttons, int DefaultButton) {
    const auto answer = NextAnswer({TUserRequest::Choice, Title, Text});
    // The answer must equal a caption exactly; an unmatched caption gives DefaultButton, as no
    // answer does.
    if (answer)
        for (std::size_t i = 0; i < Buttons.size(); ++i)
            if (Buttons[i] == *answer)
                return int(i);
    return DefaultButton;
}

std::optional<std::string> THeadlessUserInterface::PromptText(const std::string& Title,
                                                              const std::string& Label,
                                                              const std::string& Initial) {
    const auto answer = NextAnswer({TUserRequest::Prompt, Title, Label});
    // Without an answer the prompt is accepted with Initial, unlike a dialog, which is then
    // cancelled.
    if (!answer)
        return Initial;
    if (*answer == kCancel)
        return std::nullopt;
    return answer;
}

std::optional<std::string> THeadlessUserInterface::OpenFile(const TFileDialog& Dialog) {
    const auto answer = NextAnswer({TUserRequest::OpenDialog, Dialog.Title, Dialog.Filter});
    if (!answer || *answer == kCancel)
        return std::nullopt;
    return answer;
}

std::optional<std::string> THeadlessUserInterface::SaveFile(const TFileDialog& Dialog) {
    const auto answer = NextAnswer({TUserRequest::SaveDialog, Dialog.Title, Dialog.Filter});
    if (!answer || *answer == kCancel)
        return std::nullopt;
    return answer;
}

void THeadlessUserInterface::Script(std::vector<std::string> Scripted) {
    std::lock_guard lock(Mutex);
    // Replaces any answers still unused instead of appending to them; the log is kept.
    Answers.assign(Scripted.begin(), Scripted.end());
}

std::vector<TUserRequest> THeadlessUserInterface::Requests() const {
    std::lock_guard lock(Mutex);
    return {Log.begin(), Log.end()};
}

std::vector<std::string> THeadlessUserInterface::Messages() const {
    std::lock_guard lock(Mutex);
    std::vector<std::string> texts;
    for (const TUserRequest& request : Log)
        if (request.Kind == TUserRequest::Message)
            texts.push_back(request.Text);
    return texts;
}

void THeadlessUserInterface::Clear() {
    std::lock_guard lock(Mutex);
    Answers.clear();
    Log.clear();
}

TFileDialog MakeFileDialog(std::string Title, std::string Extension, std::string Filter,
                           std::string Folder, bool Save, std::string Name) {
    TFileDialog dialog;
    dialog.Title = std::move(Title);
    dialog.DefaultExtension = std::move(Extension);
    dialog.Filter = std::move(Filter);
    dialog.InitialFolder = std::move(Folder);
    dialog.InitialName = std::move(Name);
    dialog.MustExist = !Save;
    dialog.PromptOverwrite = Save;
    return dialog;
}

std::string WithDefaultExtension(const std::string& Path, const std::string& Extension) {
    // Only '/' separates folders. A dot anywhere in the last component counts as an extension:
    // "a.b/name" gains ".spi", "x.tar" stays. An empty Extension, or a path ending in '/', is
    // returned as is.
    const std::size_t slash = Path.find_last_of('/');
    const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
    if (Extension.empty() || name.empty() || name.find('.') != std::string::npos)
        return Path;
    return Path + "." + Extension;
}

THeadlessUserInterface& HeadlessUserInterface() {
    static THeadlessUserInterface service;
    return service;
}

TUserInterface& UserInterface() {
    TUserInterface* service = InstalledService.load();
    return service ? *service : HeadlessUserInterface();
}

TUserInterface* InstallUserInterface(TUserInterface* Service) {
    TUserInterface* previous = InstalledService.exchange(Service);
    // A previous null maps to the headless service, so the answer is never null and can be
    // installed again to restore it.
    return previous ? previous : &HeadlessUserInterface();
}

} // namespace brindle
