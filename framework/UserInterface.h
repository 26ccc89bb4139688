#pragma once
// The one door through which the framework talks to the user: information messages,
// confirmations, choices between named buttons, name prompts and the open and save file
// dialogs. The editor installs windows behind it; without an editor (hosts that never open
// one, the command line, tests) the headless service records every request and answers from a
// script of answers, or with each request's default.
//
// Any thread that runs a user command or a loader; the headless service is thread-safe.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

// A file dialog: its title, default extension, filter ("Text(*.ext)|*.ext|...") and start.
struct TFileDialog {
    std::string Title;
    std::string DefaultExtension;
    std::string Filter;
    std::string InitialFolder;
    std::string InitialName;
    bool MustExist = false;       // open dialogs
    bool PromptOverwrite = false; // save dialogs
};

// An open dialog whose file must exist (Save false), or a save dialog proposing Name that asks
// before replacing a file (Save true), starting in Folder.
TFileDialog MakeFileDialog(std::string Title, std::string Extension, std::string Filter,
                           std::string Folder, bool Save, std::string Name = {});

class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // An information box with an OK button.
    virtual void ShowMessage(const std::string& Text) = 0;
    // A Yes/No confirmation; true for Yes.
    virtual bool Confirm(const std::string& Question) = 0;
    // A modal choice between named buttons; answers the index of the chosen one. The window
    // cannot be closed without a choice.
    virtual int Choose(const std::string& Title, const std::string& Text,
                       const std::vector<std::string>& Buttons, int DefaultButton) = 0;
    // A one-line text prompt; nothing when cancelled.
    virtual std::optional<std::string>
    PromptText(const std::string& Title, const std::string& Label, const std::string& Initial) = 0;
    // File dialogs; nothing when cancelled.
    virtual std::optional<std::string> OpenFile(const TFileDialog& Dialog) = 0;
    virtual std::optional<std::string> SaveFile(const TFileDialog& Dialog) = 0;
};

// One request the headless service received.
struct TUserRequest {
    enum TKind { Message, Confirmation, Choice, Prompt, OpenDialog, SaveDialog };
    TKind Kind;
    std::string Title; // choice, prompt and dialog titles
    std::string Text;  // message, question, choice text or prompt label
};

// Records every request; answers from the scripted answers in order, else with the request's
// default: OK, No, the default button, the initial text of a prompt, a cancelled dialog.
class THeadlessUserInterface : public TUserInterface {
public:
    void ShowMessage(const std::string& Text) override;
    bool Confirm(const std::string& Question) override;
    int Choose(const std::string& Title, const std::string& Text,
               const std::vector<std::string>& Buttons, int DefaultButton) override;
    std::optional<std::string> PromptText(const std::string& Title, const std::string& Label,
                                          const std::string& Initial) override;
    std::optional<std::string> OpenFile(const TFileDialog& Dialog) override;
    std::optional<std::string> SaveFile(const TFileDialog& Dialog) override;

    // Scripted answers, taken in order by the requests that expect one: "yes"/"no" for a
    // confirmation, a button caption for a choice, the text for a prompt, a path for a dialog;
    // "<cancel>" cancels a prompt or a dialog.
    void Script(std::vector<std::string> Answers);
    std::vector<TUserRequest> Requests() const;
    std::vector<std::string> Messages() const;
    void Clear();

    static constexpr const char* kCancel = "<cancel>";

private:
    std::optional<std::string> NextAnswer(TUserRequest Request);

    mutable std::mutex Mutex;
    std::deque<std::string> Answers;
    std::deque<TUserRequest> Log;
};

// Path with "." + Extension appended when its file name has none (what a dialog's default
// extension does).
std::string WithDefaultExtension(const std::string& Path, const std::string& Extension);

// The process-wide service: the headless one until an editor installs another.
TUserInterface& UserInterface();
// Installs Service (null goes back to the headless one); answers the previous one.
TUserInterface* InstallUserInterface(TUserInterface* Service);
THeadlessUserInterface& HeadlessUserInterface();

} // namespace brindle
