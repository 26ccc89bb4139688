// `brindle edit` as a user sees it, under a private Xvfb server driven by xdotool: the window's
// size, a screenshot of it (ImageMagick import) against the headless snapshot, a real pointer
// drag on a knob reported to the host as begin, automate and end edits, the same drag at 200 %
// zoom, the drag undone and redone by the keys, the menu and the top bar's buttons, a program
// picked from the top bar's selector and undone, and --audio without a sound device or without
// RtAudio. Skipped where Xvfb, xdotool or import is missing.

#include "editor/EditorLayout.h"
#include "editor/PopupWindow.h"
#include "engine/Brindle.h"
#include "tools/CliRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "XServer.h"

#include <X11/Xutil.h>

namespace brindle {
namespace {

const char* const kTitle = "Brindle V 1.01";

std::string Output(const std::string& Command) {
    std::string text;
    if (FILE* pipe = popen(Command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

bool Run(const std::string& Command) {
    return std::system((Command + " >/dev/null 2>&1").c_str()) == 0;
}

bool HaveTools() {
    return Run("command -v xdotool") && Run("command -v import");
}

// One `brindle edit` running in the background with its log in a file.
class TEditRun {
public:
    explicit TEditRun(const std::vector<std::string>& Options) {
        std::string command = "env";
        AddArgument(command, "BRINDLE_HOME=" + TempPath("home"));
        AddArgument(command, BRINDLE_CLI_PATH);
        AddArgument(command, "edit");
        for (const std::string& option : Options)
            AddArgument(command, option);
        command += " --plugin " + Quote(BRINDLE_SO_PATH) + " --seconds 300 --log-host >" +
                   Quote(LogPath) + " 2>" + Quote(ErrPath) + " </dev/null & echo $!";
        Pid = std::stoi(Output(command));
    }
    ~TEditRun() {
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
        std::filesystem::remove(LogPath);
        std::filesystem::remove(ErrPath);
    }
    TEditRun(const TEditRun&) = delete;
    TEditRun& operator=(const TEditRun&) = delete;

    std::vector<std::string> Log() const { return Lines(ReadFile(LogPath)); }
    std::string Errors() const { return ReadFile(ErrPath); }
    // Waits until the log holds a line starting with Text (or the program ended).
    bool WaitFor(const std::string& Text) const {
        for (int attempt = 0; attempt < 600; ++attempt) {
            for (const std::string& line : Log())
                if (line.rfind(Text, 0) == 0)
                    return true;
            if (waitpid(Pid, nullptr, WNOHANG) == Pid)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The top-level window's id.
    std::string Window() const {
        std::stringstream ids(Output("xdotool search --name '^" + std::string(kTitle) + "$'"));
        std::string id;
        ids >> id;
        return id;
    }

private:
    std::string LogPath = TempPath("edit.log"), ErrPath = TempPath("edit.err");
    pid_t Pid = -1;
};

TImage ScreenshotOf(const std::string& Window) {
    const std::string path = TempPath("shot.png");
    Run("import -window " + Window + " png:" + Quote(path));
    TImage image = TImage::ReadPng(path);
    std::filesystem::remove(path);
    return image;
}

TImage Snapshot(int Zoom) {
    const std::string path = TempPath("snapshot.png");
    const TRun run =
        RunCli({"snapshot", "--plugin", BRINDLE_SO_PATH, "--zoom", std::to_string(Zoom), path});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    TImage image = TImage::ReadPng(path);
    std::filesystem::remove(path);
    return image;
}

int DifferentPixels(const TImage& A, const TImage& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return -1;
    int count = 0;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            count += A.PixelAt(x, y) == B.PixelAt(x, y) ? 0 : 1;
    return count;
}

// The window's picture once the editor painted it (it paints at its first idle calls).
TImage SettledScreenshot(const std::string& Window, const TImage& Expected) {
    TImage shot;
    for (int attempt = 0; attempt < 100; ++attempt) {
        shot = ScreenshotOf(Window);
        if (DifferentPixels(shot, Expected) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return shot;
}

struct TKnob {
    int Index;
    TRect Rect;
};

TKnob ReverbTime() {
    TBrindle probe;
    probe.setAudioMaster(nullptr);
    for (int i = 0; i < probe.ParamInfoCount(); ++i)
        if (probe.GetParamInfo(i)->Name.View() == "Reverb Time") {
            probe.EditorTree().PaintAll();
            return {i, probe.EditorTree().ControlOf(i)->Rect()};
        }
    return {-1, {}};
}

struct TEdit {
    std::string Kind;
    int Index;
    double Value;
};

std::vector<TEdit> EditsOf(const std::vector<std::string>& Log) {
    std::vector<TEdit> edits;
    for (const std::string& line : Log) {
        std::stringstream words(line);
        TEdit edit{};
        double sent = 0.0;
        words >> edit.Kind >> edit.Index;
        if (edit.Kind == "automate")
            words >> sent >> edit.Value;
        if (edit.Kind == "begin-edit" || edit.Kind == "automate" || edit.Kind == "end-edit")
            edits.push_back(edit);
    }
    return edits;
}

// Drags the knob Travel window pixels upwards with the real pointer; answers the edits the host
// was told of and the value read back at the last of them.
std::vector<TEdit> Drag(TEditRun& Edit, const std::string& Window, const TRect& Knob, int Zoom,
                        int Travel) {
    const TRect shown = ZoomedRect(Knob, Zoom);
    const int x = (shown.Left + shown.Right) / 2, y = (shown.Top + shown.Bottom) / 2;
    EXPECT_TRUE(Run("xdotool mousemove --window " + Window + " " + std::to_string(x) + " " +
                    std::to_string(y) + " mousedown 1 sleep 0.3 mousemove_relative -- 0 " +
                    std::to_string(-Travel) + " sleep 0.3 mouseup 1"));
    EXPECT_TRUE(Edit.WaitFor("end-edit"));
    return EditsOf(Edit.Log());
}

class EditCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XServer::Dpy || !HaveTools())
            GTEST_SKIP() << "no Xvfb, xdotool or ImageMagick";
    }
};

TEST_F(EditCommand, OpensTheEditorsWindowShowingTheSnapshotAndReportsADrag) {
    const TKnob knob = ReverbTime();
    ASSERT_GE(knob.Index, 0);
    const float before = TBrindle().getParameter(knob.Index);
    TEditRun edit({});
    ASSERT_TRUE(edit.WaitFor(std::string(kTitle) + ": editor 772 x 314")) << edit.Errors();
    const std::string window = edit.Window();
    ASSERT_FALSE(window.empty());
    const std::string geometry = Output("xdotool getwindowgeometry --shell " + window);
    EXPECT_NE(geometry.find("WIDTH=772\n"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=314\n"), std::string::npos) << geometry;
    const TImage expected = Snapshot(100);
    EXPECT_EQ(DifferentPixels(SettledScreenshot(window, expected), expected), 0);

    const std::vector<TEdit> edits = Drag(edit, window, knob.Rect, 100, 12);
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().Kind, "begin-edit");
    EXPECT_EQ(edits.back().Kind, "end-edit");
    for (const TEdit& e : edits)
        EXPECT_EQ(e.Index, knob.Index) << e.Kind;
    for (std::size_t i = 1; i + 1 < edits.size(); ++i) {
        EXPECT_EQ(edits[i].Kind, "automate");
        if (i > 1) {
            EXPECT_GE(edits[i].Value, edits[i - 1].Value);
        }
    }
    EXPECT_GT(edits[edits.size() - 2].Value, before);
    // The knob shows the new value.
    EXPECT_GT(DifferentPixels(ScreenshotOf(window), expected), 0);
}

TEST_F(EditCommand, AtDoubleZoomTheWindowDoublesAndTwiceTheTravelMovesAlike) {
    const TKnob knob = ReverbTime();
    ASSERT_GE(knob.Index, 0);
    const int travel = 10;
    double plain = 0.0;
    {
        TEditRun edit({});
        ASSERT_TRUE(edit.WaitFor(std::string(kTitle) + ": editor")) << edit.Errors();
        const std::vector<TEdit> edits = Drag(edit, edit.Window(), knob.Rect, 100, travel);
        ASSERT_GE(edits.size(), 3u);
        plain = edits[edits.size() - 2].Value;
    }
    TEditRun edit({"--zoom", "200"});
    ASSERT_TRUE(edit.WaitFor(std::string(kTitle) + ": editor 1544 x 628")) << edit.Errors();
    const std::string window = edit.Window();
    const std::string geometry = Output("xdotool getwindowgeometry --shell " + window);
    EXPECT_NE(geometry.find("WIDTH=1544\n"), std::string::npos) << geometry;
    const TImage expected = Snapshot(200);
    EXPECT_EQ(DifferentPixels(SettledScreenshot(window, expected), expected), 0);
    const std::vector<TEdit> edits = Drag(edit, window, knob.Rect, 200, 2 * travel);
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits[edits.size() - 2].Value, plain);
}

// The screen position of a window's top-left corner.
std::pair<int, int> ScreenOrigin(const std::string& Window) {
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(XServer::Dpy, std::stoul(Window), DefaultRootWindow(XServer::Dpy), 0, 0,
                          &x, &y, &child);
    return {x, y};
}

// The screen centre of item Index of a popup menu opened at (X, Y) holding Menu's items.
std::pair<int, int> MenuItemCentre(TMenuItem& Menu, int X, int Y, int Index) {
    const int screen = DefaultScreen(XServer::Dpy);
    const TPopupMenuView view(
        Menu, X, Y,
        TRect{0, 0, DisplayWidth(XServer::Dpy, screen), DisplayHeight(XServer::Dpy, screen)});
    const TMenuPanel& panel = view.Panels().front();
    const TRect r = panel.ItemRects[std::size_t(Index)];
    return {panel.Bounds.Left + (r.Left + r.Right) / 2, panel.Bounds.Top + (r.Top + r.Bottom) / 2};
}

void ClickAt(std::pair<int, int> Point) {
    EXPECT_TRUE(Run("xdotool mousemove " + std::to_string(Point.first) + " " +
                    std::to_string(Point.second) + " sleep 0.3 click 1"));
}

// The editor's pixel (X, Y) on the screen.
std::pair<int, int> OnScreen(const std::string& Window, int X, int Y) {
    const auto [x, y] = ScreenOrigin(Window);
    return {x + X, y + Y};
}

std::pair<int, int> Centre(const std::string& Window, const TRect& R) {
    return OnScreen(Window, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
}

// Waits until the log holds Count edits; answers them.
std::vector<TEdit> WaitForEdits(const TEditRun& Edit, std::size_t Count) {
    std::vector<TEdit> edits;
    for (int attempt = 0; attempt < 200; ++attempt) {
        edits = EditsOf(Edit.Log());
        if (edits.size() >= Count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return edits;
}

// The three edits after the first From: begin, automate and end of Index, the value read back.
void ExpectBracketed(const std::vector<TEdit>& Edits, std::size_t From, int Index, double Value,
                     const char* Route) {
    ASSERT_EQ(Edits.size(), From + 3) << Route;
    EXPECT_EQ(Edits[From].Kind, "begin-edit") << Route;
    EXPECT_EQ(Edits[From + 1].Kind, "automate") << Route;
    EXPECT_NEAR(Edits[From + 1].Value, Value, 1e-6) << Route;
    EXPECT_EQ(Edits[From + 2].Kind, "end-edit") << Route;
    for (std::size_t i = From; i < Edits.size(); ++i)
        EXPECT_EQ(Edits[i].Index, Index) << Route;
}

// What the top bar and the menu of a fresh editor place where.
struct TTopBar {
    TRect Menu, Program, Undo, Redo;
};

TTopBar TopBarPlaces() {
    TBrindle probe;
    probe.setAudioMaster(nullptr);
    TEditorLayout& tree = probe.EditorTree();
    tree.PaintAll();
    using TItem = TEditorLayout::TTopBarItem;
    TTopBar bar{};
    bar.Program = tree.TopBarControl(TItem::Program)->Rect();
    bar.Undo = tree.TopBarControl(TItem::Undo)->Rect();
    bar.Redo = tree.TopBarControl(TItem::Redo)->Rect();
    const std::function<TSPThemeGUIControl*(TSPThemeGUIPanel&)> find =
        [&](TSPThemeGUIPanel& Panel) -> TSPThemeGUIControl* {
        for (TSPThemeGUIControl* child : Panel.Children) {
            if (child->Caption == "Menu...")
                return child;
            if (child->IsPanel())
                if (auto* found = find(*static_cast<TSPThemeGUIPanel*>(child)))
                    return found;
        }
        return nullptr;
    };
    bar.Menu = find(tree.Body())->Rect();
    return bar;
}

TEST_F(EditCommand, ADragIsUndoneAndRedoneByTheKeysTheMenuAndTheButtons) {
    const TKnob knob = ReverbTime();
    ASSERT_GE(knob.Index, 0);
    const TTopBar bar = TopBarPlaces();
    TBrindle fresh; // the factory bank's first program, as `brindle edit` starts
    fresh.setAudioMaster(nullptr);
    const double before = fresh.getParameter(knob.Index);
    TEditRun edit({});
    ASSERT_TRUE(edit.WaitFor(std::string(kTitle) + ": editor 772 x 314")) << edit.Errors();
    const std::string window = edit.Window();
    ASSERT_FALSE(window.empty());
    const std::vector<TEdit> drag = Drag(edit, window, knob.Rect, 100, 12);
    ASSERT_GE(drag.size(), 3u);
    const double dragged = drag[drag.size() - 2].Value;
    ASSERT_GT(dragged, before);

    // The menu as it opens from "Menu...": "Undo Reverb Time" and "Redo Reverb Time" lead it.
    TBrindle local;
    local.setAudioMaster(nullptr);
    TMenuItem menu;
    local.BuildMenu(menu, true);
    const auto [menuX, menuY] = OnScreen(window, bar.Menu.Left, bar.Menu.Top);
    const auto menuButton = Centre(window, bar.Menu);
    struct TRoute {
        const char* Name;
        std::function<void()> Undo, Redo;
    };
    const TRoute routes[] = {
        {"keys", [] { EXPECT_TRUE(brindle::Run("xdotool key ctrl+z")); },
         [] { EXPECT_TRUE(brindle::Run("xdotool key ctrl+shift+z")); }},
        {"Ctrl+Y", [] { EXPECT_TRUE(brindle::Run("xdotool key ctrl+z")); },
         [] { EXPECT_TRUE(brindle::Run("xdotool key ctrl+y")); }},
        {"menu",
         [&] {
             ClickAt(menuButton);
             ClickAt(MenuItemCentre(menu, menuX, menuY, 0));
         },
         [&] {
             ClickAt(menuButton);
             ClickAt(MenuItemCentre(menu, menuX, menuY, 1));
         }},
        {"buttons", [&] { ClickAt(Centre(window, bar.Undo)); },
         [&] { ClickAt(Centre(window, bar.Redo)); }},
    };
    std::size_t count = drag.size();
    for (const TRoute& route : routes) {
        // Keys go to the window under the pointer.
        EXPECT_TRUE(brindle::Run("xdotool mousemove --window " + window + " 400 100"));
        route.Undo();
        ExpectBracketed(WaitForEdits(edit, count + 3), count, knob.Index, before, route.Name);
        EXPECT_TRUE(brindle::Run("xdotool mousemove --window " + window + " 400 100"));
        route.Redo();
        ExpectBracketed(WaitForEdits(edit, count + 6), count + 3, knob.Index, dragged, route.Name);
        count += 6;
    }
}

TEST_F(EditCommand, AProgramPickedFromTheSelectorIsUndoneByCtrlZ) {
    const TTopBar bar = TopBarPlaces();
    TEditRun edit({});
    ASSERT_TRUE(edit.WaitFor(std::string(kTitle) + ": editor 772 x 314")) << edit.Errors();
    const std::string window = edit.Window();
    ASSERT_FALSE(window.empty());
    TBrindle local;
    local.setAudioMaster(nullptr);
    TMenuItem programs;
    local.FillProgramMenu(programs);
    ClickAt(Centre(window, bar.Program));
    const auto [x, y] = OnScreen(window, bar.Program.Left, bar.Program.Bottom);
    ClickAt(MenuItemCentre(programs, x, y, 4));
    ASSERT_TRUE(edit.WaitFor("update-display program 4")) << edit.Errors();
    EXPECT_TRUE(brindle::Run("xdotool mousemove --window " + window + " 400 100 key ctrl+z"));
    EXPECT_TRUE(edit.WaitFor("update-display program 0"));
    // The wheel over the selector steps to the next program.
    const auto selector = Centre(window, bar.Program);
    EXPECT_TRUE(brindle::Run("xdotool mousemove " + std::to_string(selector.first) + " " +
                             std::to_string(selector.second) + " sleep 0.2 click 5"));
    EXPECT_TRUE(edit.WaitFor("update-display program 1"));
}

TEST_F(EditCommand, AudioWithoutADeviceSaysSoAndKeepsTheEditor) {
    if (std::filesystem::exists("/dev/snd"))
        GTEST_SKIP() << "this machine has sound cards";
    const TRun run = RunCli({"edit", "--plugin", BRINDLE_SO_PATH, "--audio", "--seconds", "1"},
                            {"PULSE_SERVER=unix:/nonexistent", "JACK_NO_START_SERVER=1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> errors = Lines(run.Err);
    ASSERT_EQ(errors.size(), 1u) << run.Err;
    EXPECT_EQ(errors[0], "brindle edit: no audio output device (no JACK, ALSA or PulseAudio "
                         "device answered); the editor runs without sound");
    EXPECT_NE(run.Out.find("editor 772 x 314"), std::string::npos) << run.Out;
}

// RtAudio is opened when --audio starts the sound. Where it cannot be (an empty file in its place)
// that is the one line, and the editor opens all the same.
TEST_F(EditCommand, AudioWithoutRtAudioSaysSoAndKeepsTheEditor) {
    const std::string folder = TempPath("no_rtaudio");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/librtaudio.so.6").close();
    const TRun run = RunCli({"edit", "--plugin", BRINDLE_SO_PATH, "--audio", "--seconds", "1"},
                            {"LD_LIBRARY_PATH=" + folder});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> errors = Lines(run.Err);
    ASSERT_EQ(errors.size(), 1u) << run.Err;
    const std::string start =
        "brindle edit: the audio output did not start: " + folder + "/librtaudio.so.6: ";
    EXPECT_EQ(errors[0].rfind(start, 0), 0u) << errors[0];
    EXPECT_TRUE(errors[0].ends_with("; the editor runs without sound")) << errors[0];
    EXPECT_NE(run.Out.find("editor 772 x 314"), std::string::npos) << run.Out;
}

} // namespace
} // namespace brindle
