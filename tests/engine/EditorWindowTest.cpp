// The editor in a host's X11 window, under a private Xvfb server: the child window's size, what
// it shows, pointer drags recorded by the host, repaints limited to the changed control, and
// opening and closing many times and with two instances at once. Skipped where Xvfb is missing.

#include "editor/EditorWindow.h"
#include "editor/EditorLayout.h"
#include "engine/Brindle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib defines macros (None, Status, Bool) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace brindle {
namespace {

std::vector<std::int32_t> EditOpcodes;

std::intptr_t recordingHost(vst::AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                            float) {
    if (opcode == vst::audioMasterVersion)
        return 2400;
    if (opcode == vst::audioMasterAutomate || opcode == vst::audioMasterBeginEdit ||
        opcode == vst::audioMasterEndEdit)
        EditOpcodes.push_back(opcode);
    return 0;
}

// A private X server for the whole suite.
class XServer : public ::testing::Environment {
public:
    static inline Display* Dpy = nullptr;
    static inline pid_t Pid = -1;

    void SetUp() override {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        const std::string display = ":" + std::to_string(40 + getpid() % 200);
        Pid = fork();
        if (Pid == 0) {
            execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        setenv("DISPLAY", display.c_str(), 1);
        for (int attempt = 0; attempt < 100 && !Dpy; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Dpy = XOpenDisplay(display.c_str());
        }
    }
    void TearDown() override {
        if (Dpy)
            XCloseDisplay(Dpy);
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
    }
};

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new XServer);

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XServer::Dpy)
            GTEST_SKIP() << "no Xvfb";
        Dpy = XServer::Dpy;
        Parent = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 800, 400, 0, 0, 0);
        XMapWindow(Dpy, Parent);
        XSync(Dpy, False);
        EditOpcodes.clear();
        TPostBack::ClearAll();
    }
    void TearDown() override {
        if (Dpy) {
            XDestroyWindow(Dpy, Parent);
            XSync(Dpy, False);
        }
    }
    static std::unique_ptr<TBrindle> NewPlugin() {
        auto plugin = std::make_unique<TBrindle>();
        plugin->setAudioMaster(recordingHost);
        return plugin;
    }
    void* ParentHandle() const { return reinterpret_cast<void*>(std::uintptr_t(Parent)); }
    // The window's pixels as the server holds them.
    TImage Screenshot(unsigned long Id) {
        XSync(Dpy, False);
        XImage* image = XGetImage(Dpy, Id, 0, 0, kEditorWidth, kEditorHeight, AllPlanes, ZPixmap);
        TImage shot(kEditorWidth, kEditorHeight);
        for (int y = 0; y < kEditorHeight; ++y)
            for (int x = 0; x < kEditorWidth; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                shot.SetPixel(x, y,
                              TColor{std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
            }
        XDestroyImage(image);
        return shot;
    }
    static int Differing(const TImage& A, const TImage& B, TRect* Box) {
        int count = 0;
        *Box = TRect{10000, 10000, -1, -1};
        for (int y = 0; y < A.Height(); ++y)
            for (int x = 0; x < A.Width(); ++x) {
                const TColor a = A.PixelAt(x, y), b = B.PixelAt(x, y);
                if (a.R != b.R || a.G != b.G || a.B != b.B) {
                    ++count;
                    Box->Left = std::min(Box->Left, x), Box->Top = std::min(Box->Top, y);
                    Box->Right = std::max(Box->Right, x + 1);
                    Box->Bottom = std::max(Box->Bottom, y + 1);
                }
            }
        return count;
    }
    static int IndexOf(TBrindle& Plugin, std::string_view Name) {
        for (int i = 0; i < Plugin.ParamInfoCount(); ++i)
            if (Plugin.GetParamInfo(i)->Name.View() == Name)
                return i;
        return -1;
    }

    Display* Dpy = nullptr;
    Window Parent = 0;
};

TEST_F(EditorWindow, OpensAChildOfTheEditorsSizeShowingTheTree) {
    auto plugin = NewPlugin();
    ASSERT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
    TEditorWindow* window = plugin->OpenWindow();
    ASSERT_NE(window, nullptr);
    plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(Dpy, window->WindowId(), &attributes));
    EXPECT_EQ(attributes.width, kEditorWidth);
    EXPECT_EQ(attributes.height, kEditorHeight);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(Dpy, window->WindowId(), &root, &parent, &children, &count);
    XFree(children);
    EXPECT_EQ(parent, Parent);
    // Opening again keeps the one window.
    ASSERT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
    EXPECT_EQ(plugin->OpenWindow(), window);

    plugin->EditorTree().Body().PaintWindow();
    const TImage shown = Screenshot(window->WindowId());
    TRect box{};
    EXPECT_EQ(Differing(shown, plugin->EditorTree().PaintAll(), &box), 0);

    // A value set by the host repaints the knob's rectangle only.
    const int time = IndexOf(*plugin, "Reverb Time");
    plugin->setParameter(time, 0.1f);
    for (int i = 0; i < 3; ++i)
        plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    const TImage after = Screenshot(window->WindowId());
    ASSERT_GT(Differing(shown, after, &box), 0);
    const TRect knob = plugin->EditorTree().ControlOf(time)->Rect();
    EXPECT_GE(box.Left, knob.Left - 30);
    EXPECT_LE(box.Right, knob.Right + 30);
    EXPECT_GE(box.Top, knob.Top - 20);
    EXPECT_LE(box.Bottom, knob.Bottom + 20);

    plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(plugin->OpenWindow(), nullptr);
}

TEST_F(EditorWindow, APointerDragOnAKnobIsRecordedBetweenBeginAndEndEdit) {
    auto plugin = NewPlugin();
    ASSERT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
    plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    const int time = IndexOf(*plugin, "Reverb Time");
    const TRect knob = plugin->EditorTree().ControlOf(time)->Rect();
    const float before = plugin->getParameter(time);
    // The events a server sends for a drag, as the window would receive them.
    const Window id = plugin->OpenWindow()->WindowId();
    auto send = [&](int type, int x, int y) {
        XEvent event{};
        event.type = type;
        event.xbutton.window = id;
        event.xbutton.display = Dpy;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent(Dpy, id, False, 0, &event);
        XSync(Dpy, False);
        plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    };
    const int x = (knob.Left + knob.Right) / 2, y = (knob.Top + knob.Bottom) / 2;
    send(ButtonPress, x, y);
    send(MotionNotify, x, y - 20);
    send(ButtonRelease, x, y - 20);
    EXPECT_GT(plugin->getParameter(time), before);
    ASSERT_GE(EditOpcodes.size(), 3u);
    EXPECT_EQ(EditOpcodes.front(), vst::audioMasterBeginEdit);
    EXPECT_EQ(EditOpcodes.back(), vst::audioMasterEndEdit);
    for (std::size_t i = 1; i + 1 < EditOpcodes.size(); ++i)
        EXPECT_EQ(EditOpcodes[i], vst::audioMasterAutomate);
    plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
}

TEST_F(EditorWindow, OpensAndClosesAHundredTimesAndTwoAtOnce) {
    auto first = NewPlugin();
    auto second = NewPlugin();
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(first->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
        if (round % 10 == 0) {
            ASSERT_EQ(second->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
        }
        first->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
        second->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
        first->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
        if (round % 10 == 9)
            second->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
    }
    EXPECT_EQ(first->OpenWindow(), nullptr);
    EXPECT_EQ(second->OpenWindow(), nullptr);
}

TEST_F(EditorWindow, AHostThatNeverIdlesStillClosesAndPendingRecordsDie) {
    auto plugin = NewPlugin();
    ASSERT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
    plugin->setParameter(IndexOf(*plugin, "Reverb Time"), 0.2f);
    ASSERT_GT(TPostBack::PendingCount(), 0);
    plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
    plugin->dispatcher(vst::effClose, 0, 0, nullptr, 0.0f);
    plugin.reset();
    EXPECT_EQ(TPostBack::Deliver(), 0);
}

TEST_F(EditorWindow, AParentThatDoesNotExistOpensNothing) {
    auto plugin = NewPlugin();
    void* bogus = reinterpret_cast<void*>(std::uintptr_t(0x7ffffff0));
    EXPECT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, bogus, 0.0f), 0);
    EXPECT_EQ(plugin->OpenWindow(), nullptr);
}

} // namespace
} // namespace brindle
