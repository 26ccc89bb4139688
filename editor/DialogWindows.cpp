/*
 * Builds and runs the small modal windows of the X11 user-interface service. Message boxes and the
 * name prompt are laid out from the dialog font and the constants below, and returned unshown so
 * that ShowModal or a headless test can drive them; message-box buttons close with 100 plus their
 * index. File dialogs first settle on a program: the environment variable overrides
 * FileDialogProgram, and "auto" searches PATH. A chosen desktop program runs with a command line
 * built from the parsed filter, while the idle hook keeps the modal windows pumping. When that
 * program cannot start, TFileDialogWindow takes over; its ShowFolder fills the listing and its
 * Accept checks the name, asking and telling through the service's Confirm and ShowMessage.
 */
#include "editor/DialogWindows.h"

#include "framework/ByteStream.h"
#include "framework/Launcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace brindle {

namespace {

namespace fs = std::filesystem;

constexpr const char* kMessageTitle = "Brindle";
constexpr int kButtonWidth = 75, kButtonHeight = 25, kButtonGap = 8, kMargin = 12;
constexpr int kMaxTextWidth = 440;

// One pixel more than the font's text height; a message box's text area is its wrapped line count
// times this.
int LineHeight() {
    return TextHeight(DialogFont()) + 1;
}

// "Text(*.a)|*.a|Other(*.b;*.c)|*.b;*.c" as (description, patterns) pairs.
std::vector<std::pair<std::string, std::vector<std::string>>> ParseFilter(const std::string& F) {
    // Splits on '|' into parts; an empty filter gives no parts, and a trailing '|' gives an empty
    // last part. For example, "Text(*.a)|*.a|Other(*.b;*.c)|*.b;*.c" gives four parts.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= F.size() && !F.empty()) {
        std::size_t end = F.find('|', start);
        if (end == std::string::npos)
            end = F.size();
        parts.push_back(F.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    // Parts are read as (description, pattern list) pairs, so an odd last part is dropped; the
    // check end > p skips the empty patterns that ";;" or a trailing ';' would give.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> patterns;
        std::size_t p = 0;
        const std::string& list = parts[i + 1];
        while (p <= list.size()) {
            std::size_t end = list.find(';', p);
            if (end == std::string::npos)
                end = list.size();
            if (end > p)
                patterns.push_back(list.substr(p, end - p));
            p = end + 1;
        }
        filters.emplace_back(parts[i], patterns);
    }
    return filters;
}

// "*" and "*.*" match every name. "*.ext" compares the name's tail with ".ext" case-insensitively,
// so "Bank.FXB" matches "*.fxb". Any other pattern must equal the name exactly, since no other
// wildcards are handled.
bool MatchesPattern(const std::string& Name, const std::string& Pattern) {
    if (Pattern == "*" || Pattern == "*.*")
        return true;
    if (Pattern.rfind("*.", 0) == 0) {
        const std::string extension = LowerCase(Pattern.substr(1));
        return Name.size() >= extension.size() &&
               LowerCase(Name.substr(Name.size() - extension.size())) == extension;
    }
    return Name == Pattern;
}

// An empty folder becomes "./", so that the result always ends in '/' and a file name can be
// appended.
std::string WithSlash(std::string Folder) {
    if (Folder.empty())
        Folder = ".";
    if (Folder.back() != '/')
        Folder += '/';
    return Folder;
}

// The folder (the current directory when InitialFolder is empty) with a slash, then InitialName;
// the desktop dialogs receive it as their starting path.
std::string StartPath(const TFileDialog& Dialog) {
    std::string path = WithSlash(Dialog.InitialFolder.empty() ? fs::current_path().string()
                                                              : Dialog.InitialFolder);
    if (!Dialog.InitialName.empty())
        path += Dialog.InitialName;
    return path;
}

// The returned callback looks up TModalWindow::ModalIdle each time it runs, not once, and calls it
// only when it is set.
std::function<void()> IdleHook() {
    return [] {
        if (TModalWindow::ModalIdle())
            TModalWindow::ModalIdle()();
    };
}

} // namespace

std::unique_ptr<TModalWindow> MakeMessageBox(const std::string& Title, const std::string& Text,
                                             const std::vector<std::string>& Buttons,
                                             int DefaultButton) {
    // Width: the wider of the widest wrapped line and the button row, plus two margins. With two
    // buttons the row is 2*75+8 = 158, so a narrower text still gives 182. Height: margin, text,
    // margin, button, margin.
    const TFont font = DialogFont();
    int textWidth = 0;
    for (const std::string& line : WrapText(Text, font, kMaxTextWidth))
        textWidth = std::max(textWidth, TextWidth(font, line));
    const std::vector<std::string> lines = WrapText(Text, font, kMaxTextWidth);
    // Counted as at least one, so that an empty Buttons list still gives a non-negative row width
    // and a valid clamp range.
    const int count = int(std::max<std::size_t>(1, Buttons.size()));
    const int buttonsWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    const int width = std::max(textWidth, buttonsWidth) + 2 * kMargin;
    const int textHeight = int(lines.size()) * LineHeight();
    const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
    auto window = std::make_unique<TModalWindow>(Title, width, height);
    TLabel& label =
        window->AddLabel({kMargin, kMargin, width - kMargin, kMargin + textHeight}, Text);
    label.WordWrap = true;
    // Starts the button row so that it is centred in the window.
    int x = (width - buttonsWidth) / 2;
    const int y = kMargin + textHeight + kMargin;
    for (int i = 0; i < int(Buttons.size()); ++i) {
        // Each button closes the window with its index + 100, so 0 stays "no choice".
        TButton& button = window->AddButton({x, y, x + kButtonWidth, y + kButtonHeight},
                                            Buttons[std::size_t(i)], 100 + i);
        button.Default = i == DefaultButton;
        if (i == DefaultButton)
            window->SetFocus(&button);
        x += kButtonWidth + kButtonGap;
    }
    // Closing the window without a button picks the default, clamped into the range; DefaultButton
    // 5 with two buttons gives 101, and an empty Buttons list gives 100.
    window->CloseResult = 100 + std::clamp(DefaultButton, 0, count - 1);
    return window;
}

// Field is set to the text field that the window owns, so it is valid only while the returned
// window lives.
std::unique_ptr<TModalWindow> MakePromptWindow(const std::string& Title, const std::string& Label,
                                               const std::string& Initial, TTextField*& Field) {
    const int width = 300, height = 100;
    auto window = std::make_unique<TModalWindow>(Title, width, height);
    window->AddLabel({kMargin, 10, width - kMargin, 26}, Label);
    Field = &window->Add<TTextField>({kMargin, 28, width - kMargin, 49});
    Field->SetText(Initial);
    TButton& ok = window->AddButton({width - 2 * kButtonWidth - kButtonGap - kMargin, 62,
                                     width - kButtonWidth - kButtonGap - kMargin, 87},
                                    "OK", kResultOK);
    ok.Default = true;
    window
        ->AddButton({width - kButtonWidth - kMargin, 62, width - kMargin, 87}, "Cancel",
                    kResultCancel)
        .Cancel = true;
    window->SetFocus(Field);
    return window;
}

std::vector<std::string> FileDialogCommand(const std::string& Program, const TFileDialog& Dialog,
                                           bool Save) {
    // zenity gets one --file-filter argument per filter, as "description | pat pat". kdialog gets
    // all filters in one argument, with "pat pat|description" lines joined by newlines, added
    // after the start path only when there is at least one filter. Any other program gets an empty
    // command.
    const auto filters = ParseFilter(Dialog.Filter);
    std::vector<std::string> command;
    if (Program == "zenity") {
        command = {"zenity", "--file-selection", "--title=" + Dialog.Title,
                   "--filename=" + StartPath(Dialog)};
        if (Save) {
            command.push_back("--save");
            if (Dialog.PromptOverwrite)
                command.push_back("--confirm-overwrite");
        }
        for (const auto& [description, patterns] : filters) {
            std::string filter = "--file-filter=" + description + " |";
            for (const std::string& pattern : patterns)
                filter += " " + pattern;
            command.push_back(filter);
        }
    } else if (Program == "kdialog") {
        std::string filter;
        for (const auto& [description, patterns] : filters) {
            if (!filter.empty())
                filter += "\n";
            for (std::size_t i = 0; i < patterns.size(); ++i)
                filter += (i ? " " : "") + patterns[i];
            filter += "|" + description;
        }
        command = {"kdialog", "--title", Dialog.Title,
                   Save ? "--getsavefilename" : "--getopenfilename", StartPath(Dialog)};
        if (!filter.empty())
            command.push_back(filter);
    }
    return command;
}

// ---- Our own file dialog ----

TFileDialogWindow::TFileDialogWindow(const TFileDialog& Dialog, bool Save)
    : TModalWindow(Dialog.Title, 420, 330), Options(Dialog), Saving(Save) {
    // The patterns of all filters go into one list, so the listing shows files matching any of
    // them; the "Files of type" label shows only the text before the first '|'.
    for (const auto& filter : ParseFilter(Dialog.Filter))
        for (const std::string& pattern : filter.second)
            Patterns.push_back(pattern);
    FolderLabel = &AddLabel({kMargin, 8, 408, 24}, "");
    Files = &Add<TListBox>({kMargin, 28, 408, 240});
    AddLabel({kMargin, 250, 90, 266}, "File name:");
    Name = &Add<TTextField>({90, 247, 408, 268});
    Name->SetText(Dialog.InitialName);
    AddLabel({kMargin, 276, 408, 292},
             "Files of type: " + Dialog.Filter.substr(0, Dialog.Filter.find('|')));
    TButton& ok =
        AddButton({408 - 2 * kButtonWidth - kButtonGap, 298, 408 - kButtonWidth - kButtonGap, 323},
                  Save ? "Save" : "Open");
    ok.Default = true;
    ok.OnClick = [this] { Accept(); };
    AddButton({408 - kButtonWidth, 298, 408, 323}, "Cancel", kResultCancel).Cancel = true;
    // Selecting a folder line (ending in '/') leaves the name field as it is; a file line is
    // copied into it.
    Files->OnSelect = [this] {
        if (Files->Selected < 0)
            return;
        const std::string& line = Files->Lines[std::size_t(Files->Selected)];
        if (line.empty() || line.back() != '/')
            Name->SetText(line);
    };
    // Activating any line, "../" and folders included, puts it in the name field and accepts it,
    // so that Accept opens the folder.
    Files->OnActivate = [this] {
        if (Files->Selected < 0)
            return;
        Name->SetText(Files->Lines[std::size_t(Files->Selected)]);
        Accept();
    };
    // The error_code overloads keep filesystem failures from throwing; a start that is not a
    // directory falls back to the current directory.
    std::error_code error;
    const std::string start =
        Dialog.InitialFolder.empty() ? fs::current_path(error).string() : Dialog.InitialFolder;
    ShowFolder(fs::is_directory(start, error) ? start : fs::current_path(error).string());
    SetFocus(Name);
}

void TFileDialogWindow::ShowFolder(const std::string& FolderPath) {
    std::error_code error;
    // weakly_canonical folds "../" and relative parts, so Current is a normalized path with a
    // trailing slash.
    Current = WithSlash(fs::weakly_canonical(FolderPath, error).string());
    FolderLabel->Text = Current;
    std::vector<std::string> folders, files;
    // The listing stops at the first iteration error; names starting with '.' are left out.
    for (fs::directory_iterator it(Current, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        if (it->is_directory(error)) {
            folders.push_back(name + "/");
            continue;
        }
        if (Patterns.empty() ||
            std::any_of(Patterns.begin(), Patterns.end(),
                        [&](const std::string& p) { return MatchesPattern(name, p); }))
            files.push_back(name);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    // "../" leads the list everywhere except at the root; the selection and the scroll position
    // are reset before the new lines go in.
    if (Current != "/")
        lines.push_back("../");
    lines.insert(lines.end(), folders.begin(), folders.end());
    lines.insert(lines.end(), files.begin(), files.end());
    Files->Selected = -1;
    Files->TopLine = 0;
    Files->SetLines(lines);
    RequestPaint();
}

void TFileDialogWindow::Accept() {
    std::string name = Name->Text;
    // A blank name does nothing; a relative name is resolved against the folder shown.
    if (TrimBlanks(name).empty())
        return;
    const std::string target = name[0] == '/' ? name : Current + name;
    std::error_code error;
    // A folder name opens that folder and clears the field, instead of closing the dialog.
    if (fs::is_directory(target, error)) {
        ShowFolder(target);
        Name->SetText("");
        return;
    }
    // By default the path goes through WithDefaultExtension; only an open dialog whose typed name
    // exists keeps that name unchanged.
    std::string path = WithDefaultExtension(target, Options.DefaultExtension);
    // An open dialog takes the name as typed when that file exists.
    if (!Saving && fs::exists(target, error))
        path = target;
    // When Tell is unset, a missing file is refused silently.
    if (Options.MustExist && !fs::exists(path, error)) {
        if (Tell)
            Tell(path + "\nFile not found.");
        return;
    }
    // When Ask is unset, a save over an existing file is refused, because the condition then
    // holds.
    if (Saving && Options.PromptOverwrite && fs::exists(path, error) &&
        !(Ask && Ask(path + " already exists.\nDo you want to replace it?")))
        return;
    Path = path;
    Close(kResultOK);
}

// ---- The service ----

void TX11UserInterface::ShowMessage(const std::string& Text) {
    // A non-empty Error after ShowModal means that the window could not be shown.
    auto window = MakeMessageBox(kMessageTitle, Text, {"OK"}, 0);
    window->ShowModal();
    // Without a display the text still reaches the user's terminal.
    if (!window->Error.empty())
        std::fprintf(stderr, "%s: %s\n", kMessageTitle, Text.c_str());
}

bool TX11UserInterface::Confirm(const std::string& Question) {
    // Yes is the default (result 100). No is marked as the cancel button, and closing gives 101,
    // so only Yes returns true.
    auto window = MakeMessageBox("Confirm", Question, {"Yes", "No"}, 0);
    window->CloseResult = 101; // closing the window answers No
    for (const auto& widget : window->Widgets())
        if (auto* button = dynamic_cast<TButton*>(widget.get()); button && button->Caption == "No")
            button->Cancel = true;
    return window->ShowModal() == 100;
}

int TX11UserInterface::Choose(const std::string& Title, const std::string& Text,
                              const std::vector<std::string>& Buttons, int DefaultButton) {
    // The window cannot be closed without a choice: closing it shows it again.
    for (;;) {
        auto window = MakeMessageBox(Title, Text, Buttons, DefaultButton);
        // Closing gives -1, which is below 100, so the loop builds the window again. A window
        // error returns DefaultButton as given, without clamping.
        window->CloseResult = -1;
        const int result = window->ShowModal();
        if (result >= 100)
            return result - 100;
        if (!window->Error.empty())
            return DefaultButton;
    }
}

std::optional<std::string> TX11UserInterface::PromptText(const std::string& Title,
                                                         const std::string& Label,
                                                         const std::string& Initial) {
    TTextField* field = nullptr;
    auto window = MakePromptWindow(Title, Label, Initial, field);
    // The field pointer is read while the window still owns the field.
    if (window->ShowModal() != kResultOK)
        return std::nullopt;
    return field->Text;
}

std::optional<std::string> TX11UserInterface::FileDialog(const TFileDialog& Dialog, bool Save) {
    // Any program other than "zenity" or "kdialog", "own" included, goes straight to the dialog of
    // our own.
    std::string program = FileDialogProgram;
    if (const char* chosen = std::getenv("BRINDLE_FILE_DIALOG"); chosen && *chosen)
        program = chosen;
    if (program == "auto")
        program = ProgramInPath("zenity") ? "zenity" : ProgramInPath("kdialog") ? "kdialog" : "own";
    if (program == "zenity" || program == "kdialog") {
        std::string output;
        const int status =
            RunAndCapture(FileDialogCommand(program, Dialog, Save), output, IdleHook());
        // A negative status means the program did not run. Otherwise, trailing line breaks are
        // stripped; a non-zero exit or an empty answer counts as cancelled, and a save answer
        // receives the default extension.
        if (status >= 0) {
            while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
                output.pop_back();
            if (status != 0 || output.empty())
                return std::nullopt;
            return Save ? WithDefaultExtension(output, Dialog.DefaultExtension) : output;
        }
        // The program could not run: our own dialog takes over.
    }
    TFileDialogWindow window(Dialog, Save);
    // The overwrite question and the missing-file notice appear as this service's own message
    // boxes.
    window.Ask = [this](const std::string& Question) { return Confirm(Question); };
    window.Tell = [this](const std::string& Text) { ShowMessage(Text); };
    if (window.ShowModal() != kResultOK)
        return std::nullopt;
    return window.Chosen();
}

std::optional<std::string> TX11UserInterface::OpenFile(const TFileDialog& Dialog) {
    return FileDialog(Dialog, false);
}

std::optional<std::string> TX11UserInterface::SaveFile(const TFileDialog& Dialog) {
    return FileDialog(Dialog, true);
}

} // namespace brindle
