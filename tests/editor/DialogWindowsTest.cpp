// The plug-in's own dialogs without a display: message boxes, the name prompt, the file dialog
// of our own, the desktop dialogs' command lines, the quick help and parameter details windows.

#include "editor/DialogWindows.h"
#include "TempFolder.h"
#include "editor/HelpWindows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace brindle {
namespace {

namespace fs = std::filesystem;

// Scans the window's widgets in order and returns the first button whose caption matches exactly,
// or nullptr when none does; the dynamic_cast skips widgets that are not buttons, such as the
// text.
const TButton* FindButton(const TModalWindow& Window, const std::string& Caption) {
    for (const auto& widget : Window.Widgets())
        if (auto* button = dynamic_cast<const TButton*>(widget.get());
            button && button->Caption == Caption)
            return button;
    return nullptr;
}

TEST(DialogWindowsTest, MessageBoxButtonsAnswerTheirIndexAndTheTextFits) {
    const std::string text = "That is the plugin's factory bank. It will be replaced if or when "
                             "you upgrade the software. Are you sure you want to overwrite it?";
    // The last argument names the default button by its index, here 0 for "Yes". The text runs
    // well past one line, so the width bound below holds only if the box wraps the text instead of
    // widening.
    auto window = MakeMessageBox("Confirm", text, {"Yes", "No"}, 0);
    EXPECT_LE(window->Width, 480);
    ASSERT_NE(FindButton(*window, "Yes"), nullptr);
    ASSERT_NE(FindButton(*window, "No"), nullptr);
    EXPECT_TRUE(FindButton(*window, "Yes")->Default);
    // Every button lies inside the window, below the text.
    for (const char* caption : {"Yes", "No"}) {
        // Checked for both captions, so a second button placed beside the first cannot spill past
        // the right edge unnoticed.
        const TRect r = FindButton(*window, caption)->Bounds;
        EXPECT_GE(r.Left, 0);
        EXPECT_LE(r.Right, window->Width);
        EXPECT_LE(r.Bottom, window->Height);
    }
    // Each button closes the box with 100 plus its index in the caption list, so "No", the second
    // caption, answers 101.
    window->ClickButton("No");
    EXPECT_EQ(window->ModalResult(), 101);
    // A fresh box is needed because the first is already closed with 101. Enter picks the default
    // button, index 0, which answers 100.
    auto again = MakeMessageBox("Confirm", text, {"Yes", "No"}, 0);
    again->PressKey(TKey::Enter);
    EXPECT_EQ(again->ModalResult(), 100);
}

TEST(DialogWindowsTest, PromptStartsWithTheInitialTextAndOkKeepsTheEdit) {
    // MakePromptWindow fills this with the window's own text field, so the pointer is usable only
    // while that window lives.
    TTextField* field = nullptr;
    auto window = MakePromptWindow("Save Sub Preset", "Name...", "Hall", field);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(window->Focus(), field);
    // The typed "s" lands after "Hall", which shows the cursor starts at the end of the initial
    // text.
    window->PressKey(TKey::Char, "s");
    window->PressKey(TKey::Enter);
    EXPECT_EQ(window->ModalResult(), kResultOK);
    EXPECT_EQ(field->Text, "Halls");
    // This reassigns field to the new window's text field.
    auto cancelled = MakePromptWindow("Save Sub Preset", "Name...", "Hall", field);
    cancelled->PressKey(TKey::Escape);
    EXPECT_EQ(cancelled->ModalResult(), kResultCancel);
}

TEST(DialogWindowsTest, DesktopDialogCommandLines) {
    TFileDialog dialog;
    dialog.Title = "Save Bank";
    dialog.DefaultExtension = "fxb";
    dialog.Filter = "VST Program Files(*.fxb)|*.fxb|Old Tovera Bank(*.pch)|*.pch";
    dialog.InitialFolder = "/home/u/Presets";
    dialog.InitialName = "Default Bank";
    dialog.PromptOverwrite = true;
    // For zenity, folder and name join into one --filename path, and a save adds --save.
    // PromptOverwrite adds --confirm-overwrite, and each "description|pattern" pair of the filter
    // becomes its own --file-filter with " | " between the halves.
    EXPECT_EQ(FileDialogCommand("zenity", dialog, true),
              (std::vector<std::string>{"zenity", "--file-selection", "--title=Save Bank",
                                        "--filename=/home/u/Presets/Default Bank", "--save",
                                        "--confirm-overwrite",
                                        "--file-filter=VST Program Files(*.fxb) | *.fxb",
                                        "--file-filter=Old Tovera Bank(*.pch) | *.pch"}));
    // kdialog takes the title as a separate argument, and an open uses --getopenfilename. The
    // filter turns each pair around to "pattern|description", one pair per line, and no overwrite
    // option appears for an open.
    EXPECT_EQ(FileDialogCommand("kdialog", dialog, false),
              (std::vector<std::string>{"kdialog", "--title", "Save Bank", "--getopenfilename",
                                        "/home/u/Presets/Default Bank",
                                        "*.fxb|VST Program Files(*.fxb)\n*.pch|Old Tovera "
                                        "Bank(*.pch)"}));
    // A tool with no known command line gives an empty vector.
    EXPECT_TRUE(FileDialogCommand("xterm", dialog, false).empty());
}

class FileDialogWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so each test gets its own files. The
        // trailing slash lets paths be built by plain concatenation, as in Folder + "Sub/".
        Folder = test::TempPath(
            "dialog_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/");
        fs::create_directories(Folder + "Sub");
        // b.fxb is written before a.fxb, so the sorted listing below cannot come from creation
        // order. notes.txt is there to be left out by the *.fxb filter.
        std::ofstream(Folder + "b.fxb") << "x";
        std::ofstream(Folder + "a.fxb") << "x";
        std::ofstream(Folder + "notes.txt") << "x";
        std::ofstream(Folder + "Sub/inner.fxb") << "x";
        Dialog.Title = "Open Bank";
        Dialog.DefaultExtension = "fxb";
        Dialog.Filter = "VST Program Files(*.fxb)|*.fxb";
        Dialog.InitialFolder = Folder;
    }
    std::string Folder;
    TFileDialog Dialog;
};

TEST_F(FileDialogWindow, ListsFoldersThenMatchingFilesAndOpensByDoubleClick) {
    Dialog.MustExist = true;
    TFileDialogWindow window(Dialog, false);
    // The list shows the parent entry first, then folders with a trailing slash, then the files
    // the filter passes, sorted by name.
    EXPECT_EQ(window.Files->Lines, (std::vector<std::string>{"../", "Sub/", "a.fxb", "b.fxb"}));
    // Into the subfolder and back.
    window.Files->Select(1);
    // Activating a folder entry enters it and lists it afresh instead of closing the dialog.
    window.Files->OnActivate();
    EXPECT_EQ(window.Folder(), Folder + "Sub/");
    EXPECT_EQ(window.Files->Lines, (std::vector<std::string>{"../", "inner.fxb"}));
    window.Files->Select(0);
    window.Files->OnActivate();
    EXPECT_EQ(window.Folder(), Folder);
    window.Files->Select(3);
    // Selecting a file copies its name into the name field without choosing it yet.
    EXPECT_EQ(window.Name->Text, "b.fxb");
    // Activating a file acts like accepting its name: the window closes, and Chosen gives the full
    // path.
    window.Files->OnActivate();
    EXPECT_TRUE(window.IsClosed());
    EXPECT_EQ(window.Chosen(), Folder + "b.fxb");
}

TEST_F(FileDialogWindow, OpenRefusesAMissingFileAndAddsTheDefaultExtension) {
    Dialog.MustExist = true;
    TFileDialogWindow window(Dialog, false);
    std::vector<std::string> told;
    // Tell receives the messages the window would show the user, so the test can count them.
    window.Tell = [&](const std::string& Text) { told.push_back(Text); };
    window.Name->SetText("missing");
    // With MustExist set, a name that matches no file keeps the window open and tells the user
    // exactly once.
    window.Accept();
    EXPECT_FALSE(window.IsClosed());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("File not found."), std::string::npos);
    // "a" has no extension, so the default one is added, giving a.fxb, which exists.
    window.Name->SetText("a");
    window.Accept();
    EXPECT_EQ(window.Chosen(), Folder + "a.fxb");
}

TEST_F(FileDialogWindow, SaveAsksBeforeReplacingAFile) {
    Dialog.PromptOverwrite = true;
    for (const bool replace : {false, true}) {
        TFileDialogWindow window(Dialog, true);
        int asked = 0;
        // Ask answers the overwrite question with the loop's value and counts how often it is
        // asked.
        window.Ask = [&](const std::string&) {
            ++asked;
            return replace;
        };
        // "a" becomes a.fxb, which the fixture wrote, so saving it must ask first.
        window.Name->SetText("a");
        window.Accept();
        EXPECT_EQ(asked, 1);
        // Refusing keeps the window open for another name; accepting closes it.
        EXPECT_EQ(window.IsClosed(), replace);
        if (!replace) {
            // The extension is added here too, giving "new one.fxb", which does not exist.
            window.Name->SetText("new one");
            window.Accept();
            EXPECT_EQ(asked, 1); // a new file needs no question
        }
        EXPECT_TRUE(window.IsClosed());
        EXPECT_EQ(window.Chosen(), Folder + (replace ? "a.fxb" : "new one.fxb"));
    }
}

TEST(HelpWindowsTest, QuickHelpHasThePartsSizesAndClosesOnlyWhenTheBrowserStarted) {
    for (const bool starts : {false, true}) {
        int opened = 0;
        // The callback launches the browser; it counts its calls and returns whether the browser
        // started.
        TQuickHelpForm form([&] {
            ++opened;
            return starts;
        });
        EXPECT_EQ(form.Title, "Quick Help");
        EXPECT_EQ(form.Width, 410);
        EXPECT_EQ(form.Height, 394);
        EXPECT_EQ(form.QuickButton1->Bounds, (TRect{8, 8, 401, 34}));
        EXPECT_EQ(form.QuickButton1->Caption, "See internet for more info and updates...");
        EXPECT_EQ(form.QuickLabel1->Text, "How to use the controls...");
        EXPECT_EQ(form.QuickMemo1->Bounds, (TRect{8, 60, 401, 385}));
        // Text holds the 27 source lines as given, while Lines, read below, holds what the memo
        // shows after wrapping.
        const auto& lines = form.QuickMemo1->Text;
        ASSERT_EQ(lines.size(), 27u);
        EXPECT_EQ(lines[0], "All knobs and value faders can be adjusted by selecting the control ");
        EXPECT_EQ(lines[20], "\"MIDI CC Reset Mode\" item. ");
        EXPECT_EQ(lines[25], "");
        EXPECT_TRUE(form.QuickMemo1->ScrollBarShown());
        // Shown wrapped to the memo's width, every word kept.
        const auto words = [](const std::vector<std::string>& Lines) {
            std::string all;
            for (const std::string& line : Lines)
                for (char c : line)
                    if (c != ' ')
                        all += c;
            return all;
        };
        EXPECT_EQ(words(form.QuickMemo1->Lines), words(lines));
        EXPECT_GE(form.QuickMemo1->Lines.size(), lines.size());
        form.ClickButton("See internet for more info and updates...");
        EXPECT_EQ(opened, 1);
        // Only a started browser closes the form, with kResultOK; if the launch fails, the form
        // stays open with kResultNone.
        EXPECT_EQ(form.IsClosed(), starts);
        EXPECT_EQ(form.ModalResult(), starts ? kResultOK : kResultNone);
    }
}

TEST(HelpWindowsTest, ParameterDetailsLinesAreCutToTheirLengths) {
    TParameterDetails details;
    details.Name = "Reverb Time";
    details.Caption = "Time";
    details.Index = 23;
    details.Description = std::string(200, 'd');
    details.Mapped = {"Controller - 7 (Int)", "Pitchbend"};
    details.Lowest = "0.000";
    details.Highest = "1.000";
    details.Steps = "127";
    details.Default = "0.787";
    details.Current = "0.500";
    TParameterDetailsDlg dialog(details);
    EXPECT_EQ(dialog.Title, "Parameter Details");
    EXPECT_EQ(dialog.Width, 360);
    EXPECT_EQ(dialog.Height, 298);
    EXPECT_EQ(dialog.lblRange->Text, "Range: 0.000 to 1.000 in 127 steps");
    EXPECT_EQ(dialog.lblValues->Text, "Default: 0.787    Now: 0.500");
    EXPECT_EQ(dialog.lblName->Text, "Parameter Name: Reverb Time");
    EXPECT_EQ(dialog.lblGUiCaption->Text, "GUI Caption: Time");
    EXPECT_EQ(dialog.lblIndex->Text, "Parameter Index: 23");
    // "Details: " is 9 characters, so a length of 105 keeps the first 96 of the 200 description
    // characters.
    EXPECT_EQ(dialog.lblDetails->Text.size(), 105u);
    EXPECT_EQ(dialog.lblDetails->Text.rfind("Details: ddd", 0), 0u);
    EXPECT_EQ(dialog.lbMapped->Lines, details.Mapped);
    EXPECT_EQ(dialog.lbMapped->Bounds, (TRect{8, 181, 353, 289}));
    details.Name = std::string(60, 'n');
    details.Caption = std::string(60, 'c');
    TParameterDetailsDlg longer(details);
    // "Parameter Name: " is 16 characters, so 40 keeps 24 of the 60 name characters; "GUI Caption:
    // " is 13 characters, so 45 keeps 32 of the 60 caption characters.
    EXPECT_EQ(longer.lblName->Text.size(), 40u);
    EXPECT_EQ(longer.lblGUiCaption->Text.size(), 45u);
}

} // namespace
} // namespace brindle
