// The plug-in menu and its windows as a user meets them: `brindle edit` on the suite's Xvfb
// server, driven with xdotool. Opens the menu from "Menu...", walks to "Theme" > "Gray" and
// checks the re-skinned editor against the headless picture; opens "Quick Help..." and checks
// the window against its headless picture; saves a bank through the desktop file dialog.
// Skipped where Xvfb, xdotool or (for the file dialog) zenity is missing.

#include "TempFolder.h"
#include "editor/ControllersWindow.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTestUtil.h"
#include "editor/HelpWindows.h"
#include "editor/PopupWindow.h"
#include "engine/Brindle.h"
#include "engine/ControllerMapHost.h"
#include "framework/Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace brindle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::intptr_t quietHost(vst::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                        float) {
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

bool Have(const char* Program) {
    return std::system((std::string("command -v ") + Program + " >/dev/null 2>&1").c_str()) == 0;
}

void Xdotool(const std::string& Arguments) {
    ASSERT_EQ(std::system(("xdotool " + Arguments + " >/dev/null 2>&1").c_str()), 0) << Arguments;
}

// The first top-level window whose name is Name, or 0.
::Window FindWindow(Display* Dpy, const std::string& Name) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(Dpy, DefaultRootWindow(Dpy), &root, &parent, &children, &count);
    ::Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(Dpy, children[i], &name) && name) {
            if (Name == name && XGetWindowAttributes(Dpy, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

::Window WaitForWindow(Display* Dpy, const std::string& Name, bool Present = true) {
    for (int attempt = 0; attempt < 400; ++attempt) {
        XSync(Dpy, False);
        const ::Window window = FindWindow(Dpy, Name);
        if ((window != 0) == Present)
            return window ? window : 1;
        std::this_thread::sleep_for(25ms);
    }
    return 0;
}

// The screen's pixels of a rectangle as an image.
TImage Grab(Display* Dpy, const TRect& R) {
    XImage* shot = XGetImage(Dpy, DefaultRootWindow(Dpy), R.Left, R.Top, unsigned(R.Width()),
                             unsigned(R.Height()), AllPlanes, ZPixmap);
    TImage image(R.Width(), R.Height());
    if (!shot)
        return image;
    for (int y = 0; y < R.Height(); ++y)
        for (int x = 0; x < R.Width(); ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            image.SetPixel(
                x, y, {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel)});
        }
    XDestroyImage(shot);
    return image;
}

// Waits until the screen area shows Expected (or the time is up); answers the differing pixels.
int WaitForPicture(Display* Dpy, const TRect& Area, const TImage& Expected, TImage& Shot) {
    int differing = -1;
    for (int attempt = 0; attempt < 80 && differing != 0; ++attempt) {
        std::this_thread::sleep_for(50ms);
        Shot = Grab(Dpy, Area);
        differing = test::DifferingPixels(Shot, Expected);
    }
    return differing;
}

class MenuInBrindleEdit : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !Have("xdotool"))
            GTEST_SKIP() << "no X server or no xdotool";
        Dpy = XOpenDisplay(nullptr);
        if (!Dpy)
            GTEST_SKIP() << "no X server";
        Shots = test::TempPath("shots/");
        fs::create_directories(Shots);
        // The same editor, headless, for the layout and the expected pictures.
        Local = std::make_unique<TBrindle>();
        Local->setAudioMaster(quietHost);
        // The top bar names the program: the factory bank's first, which brindle.so carries
        // and this test program does not.
        Local->SetProgramName(0, "Default");
        Window = std::make_unique<test::THeadlessWindow>(kEditorWidth, kEditorHeight);
        Local->EditorTree().Body().GetWindow = [this] { return Window.get(); };
        Local->EditorTree().Body().Attached = true;
    }
    void TearDown() override {
        if (Child > 0) {
            kill(Child, SIGTERM);
            waitpid(Child, nullptr, 0);
            // Its windows go before the next test looks for its own.
            WaitForWindow(Dpy, kBrindleName, false);
        }
        if (Local)
            Local->EditorTree().Body().GetWindow = nullptr;
        if (Dpy)
            XCloseDisplay(Dpy);
    }
    // Starts `brindle edit` with the legacy theme and answers the editor's screen origin.
    bool StartEditor(const std::vector<std::string>& Environment = {}) {
        Child = fork();
        if (Child == 0) {
            for (const std::string& setting : Environment)
                putenv(const_cast<char*>(setting.c_str()));
            execl(BRINDLE_CLI_PATH, "brindle", "edit", "--theme", "0", "--seconds", "120",
                  "--plugin", BRINDLE_SO_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
        Editor = WaitForWindow(Dpy, kBrindleName);
        if (!Editor)
            return false;
        ::Window child = 0;
        XTranslateCoordinates(Dpy, Editor, DefaultRootWindow(Dpy), 0, 0, &OriginX, &OriginY,
                              &child);
        // The first paint of the editor.
        std::this_thread::sleep_for(300ms);
        return true;
    }
    TSPThemeGUIControl* Find(TSPThemeGUIPanel& Panel, std::string_view Caption) {
        for (TSPThemeGUIControl* child : Panel.Children) {
            if (child->Caption == Caption)
                return child;
            if (child->IsPanel())
                if (auto* found = Find(*static_cast<TSPThemeGUIPanel*>(child), Caption))
                    return found;
        }
        return nullptr;
    }
    void Click(int X, int Y) {
        Xdotool("mousemove " + std::to_string(X) + " " + std::to_string(Y));
        std::this_thread::sleep_for(100ms);
        Xdotool("click 1");
    }
    // Opens the plug-in menu and answers the view it shows (laid out as the popup lays it out).
    std::unique_ptr<TPopupMenuView> OpenMenu(TMenuItem& Root) {
        TSPThemeGUIControl* button = Find(Local->EditorTree().Body(), "Menu...");
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        Click(OriginX + button->AbsLeft + button->Width / 2,
              OriginY + button->AbsTop + button->Height / 2);
        EXPECT_NE(WaitForWindow(Dpy, "Brindle menu"), 0u);
        Local->BuildMenu(Root, true);
        const int screen = DefaultScreen(Dpy);
        return std::make_unique<TPopupMenuView>(
            Root, OriginX + button->AbsLeft, OriginY + button->AbsTop,
            TRect{0, 0, DisplayWidth(Dpy, screen), DisplayHeight(Dpy, screen)});
    }
    // Moves the pointer onto the item of the view's level with that caption (opening its
    // submenu in the view too) and answers its screen centre.
    std::pair<int, int> PointAt(TPopupMenuView& View, int Level, const std::string& Caption) {
        const TMenuPanel& panel = View.Panels()[std::size_t(Level)];
        for (int i = 0; i < panel.Menu->Count(); ++i)
            if (panel.Menu->Items[std::size_t(i)]->Caption == Caption) {
                const TRect r = panel.ItemRects[std::size_t(i)];
                const int x = panel.Bounds.Left + (r.Left + r.Right) / 2;
                const int y = panel.Bounds.Top + (r.Top + r.Bottom) / 2;
                View.PointerMove(x, y);
                Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
                std::this_thread::sleep_for(150ms);
                return {x, y};
            }
        ADD_FAILURE() << "no item " << Caption;
        return {0, 0};
    }

    Display* Dpy = nullptr;
    pid_t Child = -1;
    ::Window Editor = 0;
    int OriginX = 0, OriginY = 0;
    std::string Shots;
    std::unique_ptr<TBrindle> Local;
    std::unique_ptr<test::THeadlessWindow> Window;
};

TEST_F(MenuInBrindleEdit, ThemeGrayFromTheMenuReSkinsTheEditor) {
    ASSERT_TRUE(StartEditor());
    const TRect area{OriginX, OriginY, OriginX + kEditorWidth, OriginY + kEditorHeight};
    Local->EditorTree().ApplyTheme(0);
    TImage before;
    EXPECT_EQ(WaitForPicture(Dpy, area, Local->EditorTree().PaintAll(), before), 0);
    before.WritePng(Shots + "editor_before.png");

    TMenuItem root;
    auto view = OpenMenu(root);
    ASSERT_TRUE(view);
    PointAt(*view, 0, "Theme");
    ASSERT_EQ(view->Panels().size(), 2u);
    TImage menuShot = Grab(Dpy, view->Panels()[0].Bounds);
    menuShot.WritePng(Shots + "menu_open.png");
    // The menu on the screen is the view's picture (the "Theme" item highlighted); the open
    // submenu covers its right border.
    const TRect uncovered{0, 0, menuShot.Width() - TPopupMenuView::kBorder, menuShot.Height()};
    EXPECT_EQ(test::DifferingPixels(menuShot.Cut(uncovered), view->PaintPanel(0).Cut(uncovered)),
              0);
    PointAt(*view, 1, "Gray");
    Xdotool("click 1");
    EXPECT_NE(WaitForWindow(Dpy, "Brindle menu", false), 0u);
    Xdotool("mousemove 1020 760");

    Local->EditorTree().ApplyTheme(1);
    TImage after;
    EXPECT_EQ(WaitForPicture(Dpy, area, Local->EditorTree().PaintAll(), after), 0);
    after.WritePng(Shots + "editor_gray.png");
    EXPECT_GT(test::DifferingPixels(before, after), 1000);
}

TEST_F(MenuInBrindleEdit, QuickHelpWindowLooksLikeItsHeadlessPicture) {
    ASSERT_TRUE(StartEditor());
    TMenuItem root;
    auto view = OpenMenu(root);
    ASSERT_TRUE(view);
    PointAt(*view, 0, "Quick Help...");
    Xdotool("click 1");
    const ::Window help = WaitForWindow(Dpy, "Quick Help");
    ASSERT_NE(help, 0u);
    Xdotool("mousemove 1020 760");
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(Dpy, help, DefaultRootWindow(Dpy), 0, 0, &x, &y, &child);
    const int screen = DefaultScreen(Dpy);
    // Centred on the screen.
    EXPECT_EQ(x, (DisplayWidth(Dpy, screen) - 410) / 2);
    EXPECT_EQ(y, (DisplayHeight(Dpy, screen) - 394) / 2);
    TQuickHelpForm reference(nullptr);
    TImage shot;
    EXPECT_EQ(WaitForPicture(Dpy, {x, y, x + 410, y + 394}, reference.Render(), shot), 0);
    shot.WritePng(Shots + "quick_help.png");
    // Escape over the window (it takes the keyboard focus when it maps).
    Xdotool("mousemove " + std::to_string(x + 200) + " " + std::to_string(y + 200));
    Xdotool("key Escape");
    EXPECT_NE(WaitForWindow(Dpy, "Quick Help", false), 0u);
}

TEST_F(MenuInBrindleEdit, ControllersWindowFromTheMenuLooksLikeItsHeadlessPicture) {
    // No stored position (another test may have stored one).
    Settings().WriteInteger("CCMAPPINGSDLG", "LEFT", -10000);
    ASSERT_TRUE(StartEditor());
    TMenuItem root;
    auto view = OpenMenu(root);
    ASSERT_TRUE(view);
    PointAt(*view, 0, "Controllers");
    Xdotool("click 1");
    const std::string title = std::string(kBrindleName) + ":- Controller Map";
    const ::Window controllers = WaitForWindow(Dpy, title);
    ASSERT_NE(controllers, 0u);
    Xdotool("mousemove 1020 760");
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(Dpy, controllers, DefaultRootWindow(Dpy), 0, 0, &x, &y, &child);
    // No stored position yet: beside the editor, on its right, not over it.
    constexpr int kWidth = TControllersWindow::kWidth, kHeight = TControllersWindow::kHeight;
    EXPECT_EQ(x, OriginX + kEditorWidth + 8);
    EXPECT_EQ(y, OriginY);
    // The same instance state, headless: the default controller map in the "Standard" view.
    TControllerMapHost host(*Local);
    TControllersWindow reference(host);
    TImage shot;
    EXPECT_EQ(WaitForPicture(Dpy, {x, y, x + kWidth, y + kHeight}, reference.Render(), shot), 0);
    shot.WritePng(Shots + "controllers.png");
}

TEST_F(MenuInBrindleEdit, SaveBankThroughTheDesktopFileDialogWritesTheFile) {
    if (!Have("zenity"))
        GTEST_SKIP() << "no zenity";
    ASSERT_TRUE(StartEditor({"BRINDLE_FILE_DIALOG=zenity"}));
    const std::string path = test::TempPath("saved_by_zenity.fxb");
    fs::remove(path);
    TMenuItem root;
    auto view = OpenMenu(root);
    ASSERT_TRUE(view);
    PointAt(*view, 0, "Preset Files");
    PointAt(*view, 1, "Save Bank...");
    Xdotool("click 1");
    const ::Window dialog = WaitForWindow(Dpy, "Save Bank");
    ASSERT_NE(dialog, 0u) << "zenity did not show its dialog";
    std::this_thread::sleep_for(1500ms);
    // The name field holds the bank's name, selected: typing a whole path replaces it.
    Xdotool("mousemove --window " + std::to_string(dialog) + " 100 20");
    Xdotool("key --clearmodifiers ctrl+a");
    Xdotool("type --delay 20 '" + path + "'");
    std::this_thread::sleep_for(300ms);
    Xdotool("key Return");
    bool saved = false;
    for (int attempt = 0; attempt < 200 && !saved; ++attempt) {
        std::this_thread::sleep_for(50ms);
        saved = fs::exists(path) && fs::file_size(path) > 160;
    }
    ASSERT_TRUE(saved) << path;
    // A real bank, the one `brindle edit` held (brindle.so's factory bank): another instance
    // loads it.
    TBrindle check;
    check.setAudioMaster(quietHost);
    check.LoadBankFile(path);
    EXPECT_EQ(check.GetProgramName(1), "Hall Reverb");
}

} // namespace
} // namespace brindle
