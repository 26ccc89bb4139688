#pragma once
// The user-interface service on X11: message boxes, Yes/No questions, choices between named
// buttons and the name prompt as small modal windows of our own; open and save file dialogs
// through the desktop's own dialog (zenity, else kdialog) run as a child process, else a simple
// file dialog of our own. Installed while an editor window is open. User-interface thread.

#include "editor/ModalWindow.h"
#include "framework/UserInterface.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

// The windows, built but not shown: tests render them and drive them headless.
std::unique_ptr<TModalWindow> MakeMessageBox(const std::string& Title, const std::string& Text,
                                             const std::vector<std::string>& Buttons,
                                             int DefaultButton);
std::unique_ptr<TModalWindow> MakePromptWindow(const std::string& Title, const std::string& Label,
                                               const std::string& Initial, TTextField*& Field);

// The desktop file dialog's command line for Dialog (Save: a save dialog), for "zenity" or
// "kdialog"; empty for any other program.
std::vector<std::string> FileDialogCommand(const std::string& Program, const TFileDialog& Dialog,
                                           bool Save);

// Our own file dialog: a folder listing (subfolders, then the files matching the filter),
// a file name field, OK and Cancel.
class TFileDialogWindow : public TModalWindow {
public:
    TFileDialogWindow(const TFileDialog& Dialog, bool Save);

    // The folder shown (ends in '/').
    const std::string& Folder() const { return Current; }
    void ShowFolder(const std::string& Folder);
    // The chosen path once closed with OK.
    const std::string& Chosen() const { return Path; }
    // Confirms the name field: opens a folder, or checks and accepts a file. Asks through
    // Ask (overwrite) and tells through Tell (missing file).
    void Accept();
    std::function<bool(const std::string&)> Ask;
    std::function<void(const std::string&)> Tell;

    TListBox* Files = nullptr;
    TTextField* Name = nullptr;
    TLabel* FolderLabel = nullptr;

private:
    TFileDialog Options;
    bool Saving;
    std::string Current;
    std::string Path;
    std::vector<std::string> Patterns; // "*.fxb" ...
};

class TX11UserInterface : public TUserInterface {
public:
    // File dialogs: "auto" (zenity, kdialog, then our own), "zenity", "kdialog" or "own";
    // BRINDLE_FILE_DIALOG sets it for a process.
    std::string FileDialogProgram = "auto";

    void ShowMessage(const std::string& Text) override;
    bool Confirm(const std::string& Question) override;
    int Choose(const std::string& Title, const std::string& Text,
               const std::vector<std::string>& Buttons, int DefaultButton) override;
    std::optional<std::string> PromptText(const std::string& Title, const std::string& Label,
                                          const std::string& Initial) override;
    std::optional<std::string> OpenFile(const TFileDialog& Dialog) override;
    std::optional<std::string> SaveFile(const TFileDialog& Dialog) override;

private:
    std::optional<std::string> FileDialog(const TFileDialog& Dialog, bool Save);
};

} // namespace brindle
