// The editor in a host's X11 window, under a private Xvfb server: the child window's size, what
// it shows, pointer drags recorded by the host, repaints limited to the changed control, and
// opening and closing many times and with two instances at once. Skipped where Xvfb is missing.

#include "editor/EditorWindow.h"
#include "editor/EditorLayout.h"
#include "editor/ModalWindow.h"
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

#include "XServer.h"

namespace brindle {
namespace {

// Runs the editor inside real X11 windows on XServer's display. SetUp maps a fresh 1600 by 700
// parent and clears what the recording host fills: the edit opcodes in order and the last size the
// plugin asked the host for. Tests open editors with effEditOpen and the parent's id, drive them
// with effEditIdle, and read the child's attributes and pixels back from the server. They also
// send pointer events with XSendEvent and close through effEditClose. The zoom tests scale the
// window size, the picture and the pointer travel together, and two instances check their dialog
// owners apart.
std::vector<std::int32_t> EditOpcodes;
std::pair<int, int> SizeAsked{0, 0};

// Answers 1 to a resize and records its width and height, passed as index and value; logs only the
// three edit opcodes; everything else gets 0.
std::intptr_t recordingHost(vst::AEffect*, std::int32_t opcode, std::int32_t index,
                            std::intptr_t value, void*, float) {
    if (opcode == vst::audioMasterVersion)
        return 2400;
    if (opcode == vst::audioMasterSizeWindow) {
        SizeAsked = {index, int(value)};
        return 1;
    }
    if (opcode == vst::audioMasterAutomate || opcode == vst::audioMasterBeginEdit ||
        opcode == vst::audioMasterEndEdit)
        EditOpcodes.push_back(opcode);
    return 0;
}

// Returns -1 for an unknown name without failing, so callers check it where it matters.
int IndexOf(TBrindle& Plugin, std::string_view Name) {
    for (int i = 0; i < Plugin.ParamInfoCount(); ++i)
        if (Plugin.GetParamInfo(i)->Name.View() == Name)
            return i;
    return -1;
}

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the body but TearDown still runs, which is why TearDown tests
        // Dpy before destroying anything.
        if (!XServer::Dpy)
            GTEST_SKIP() << "no Xvfb";
        Dpy = XServer::Dpy;
        Parent = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1600, 700, 0, 0, 0);
        XMapWindow(Dpy, Parent);
        // Sync so the parent exists on the server before any editor is opened into it.
        XSync(Dpy, False);
        EditOpcodes.clear();
        SizeAsked = {0, 0};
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
    // The parent's X window id, carried in the void pointer the host passes to effEditOpen.
    void* ParentHandle() const { return reinterpret_cast<void*>(std::uintptr_t(Parent)); }
    // The window's pixels as the server holds them.
    TImage Screenshot(unsigned long Id, int Zoom = 100) {
        // Sync first, so drawing requests still queued on the client reach the server before the
        // pixels are read.
        XSync(Dpy, False);
        const int width = Zoomed(kEditorWidth, Zoom), height = Zoomed(kEditorHeight, Zoom);
        XImage* image =
            XGetImage(Dpy, Id, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        TImage shot(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Bits 23 to 16, 15 to 8 and 7 to 0 of the pixel value are taken as red, green and
                // blue.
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

    Display* Dpy = nullptr;
    Window Parent = 0;
};

// A drag of Travel window pixels upwards on the "Reverb Time" knob of an editor at Zoom, as the
// server would send it; answers the value it leaves.
float DragReverbTime(Display* Dpy, TBrindle& Plugin, int Zoom, int Travel) {
    const int time = IndexOf(Plugin, "Reverb Time");
    // The knob's rectangle is scaled by Zoom so the press lands on the zoomed knob.
    const TRect knob = ZoomedRect(Plugin.EditorTree().ControlOf(time)->Rect(), Zoom);
    const Window id = Plugin.OpenWindow()->WindowId();
    // Each event is sent straight to the editor's window, synced, then handled by one effEditIdle,
    // so press, motion and release are processed in that order.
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
        Plugin.dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    };
    // Centre of the knob in window pixels; motion and release both happen Travel pixels above it.
    const int x = (knob.Left + knob.Right) / 2, y = (knob.Top + knob.Bottom) / 2;
    send(ButtonPress, x, y);
    send(MotionNotify, x, y - Travel);
    send(ButtonRelease, x, y - Travel);
    return Plugin.getParameter(time);
}

TEST_F(EditorWindow, OpensAChildOfTheEditorsSizeShowingTheTree) {
    auto plugin = NewPlugin();
    // 1 means the child window was created inside the given parent.
    ASSERT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
    TEditorWindow* window = plugin->OpenWindow();
    ASSERT_NE(window, nullptr);
    plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(Dpy, window->WindowId(), &attributes));
    // The child takes the editor's unzoomed size.
    EXPECT_EQ(attributes.width, kEditorWidth);
    EXPECT_EQ(attributes.height, kEditorHeight);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree reports the child's parent, which must be the host's window; the children array
    // it allocates is freed at once.
    XQueryTree(Dpy, window->WindowId(), &root, &parent, &children, &count);
    XFree(children);
    EXPECT_EQ(parent, Parent);
    // Opening again keeps the one window.
    ASSERT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
    EXPECT_EQ(plugin->OpenWindow(), window);

    // Painted into the window, the server's pixels must equal a fresh PaintAll image exactly.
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
    // The bounding box of changed pixels stays within 30 pixels sideways and 20 vertically of the
    // knob, the margins of the headless repaint test.
    EXPECT_GE(box.Left, knob.Left - 30);
    EXPECT_LE(box.Right, knob.Right + 30);
    EXPECT_GE(box.Top, knob.Top - 20);
    EXPECT_LE(box.Bottom, knob.Bottom + 20);

    plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
    // After close OpenWindow returns null.
    EXPECT_EQ(plugin->OpenWindow(), nullptr);
}

TEST_F(EditorWindow, APointerDragOnAKnobIsRecordedBetweenBeginAndEndEdit) {
    auto plugin = NewPlugin();
    ASSERT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
    plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    const int time = IndexOf(*plugin, "Reverb Time");
    const float before = plugin->getParameter(time);
    DragReverbTime(Dpy, *plugin, 100, 20);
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
    // The second editor opens on rounds 0, 10, 20 and so on and closes on 9, 19, 29, so it stays
    // open across ten openings and closings of the first; both get idle every round, closed or
    // not.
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
    // No effEditIdle is ever sent, so the mark is still pending when the editor, then the plugin,
    // is closed and destroyed.
    plugin->setParameter(IndexOf(*plugin, "Reverb Time"), 0.2f);
    ASSERT_TRUE(plugin->EditorTreeIfBuilt()->Notices().Any());
    plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
    plugin->dispatcher(vst::effClose, 0, 0, nullptr, 0.0f);
    plugin.reset();
    EXPECT_EQ(TPostBack::Deliver(), 0);
}

TEST_F(EditorWindow, AParentThatDoesNotExistOpensNothing) {
    auto plugin = NewPlugin();
    // A handle that names no window on the server; open must answer 0 and keep no window.
    void* bogus = reinterpret_cast<void*>(std::uintptr_t(0x7ffffff0));
    EXPECT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, bogus, 0.0f), 0);
    EXPECT_EQ(plugin->OpenWindow(), nullptr);
}

TEST_F(EditorWindow, ZoomedEditorsScaleTheWindowThePictureAndThePointer) {
    for (const int zoom : {150, 200}) {
        SCOPED_TRACE(zoom);
        auto plain = NewPlugin();
        auto zoomed = NewPlugin();
        const int time = IndexOf(*plain, "Reverb Time");
        ASSERT_GE(time, 0);
        const float start = plain->getParameter(time);
        // The zoom request goes through effVendorSpecific before opening and answers 1.
        ASSERT_EQ(zoomed->dispatcher(vst::effVendorSpecific, vst::kBrindleEditorZoomRequest, zoom,
                                     nullptr, 0.0f),
                  1);
        ASSERT_EQ(plain->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
        ASSERT_EQ(zoomed->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
        zoomed->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
        const Window id = zoomed->OpenWindow()->WindowId();
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(Dpy, id, &attributes));
        // Window size is the editor size times zoom / 100, integer division, e.g. 1158 by 471 at
        // 150 in the resize test.
        EXPECT_EQ(attributes.width, kEditorWidth * zoom / 100);
        EXPECT_EQ(attributes.height, kEditorHeight * zoom / 100);
        vst::ERect* rect = nullptr;
        // effEditGetRect writes a pointer to the plugin's rectangle into rect; its size must equal
        // the window's.
        zoomed->dispatcher(vst::effEditGetRect, 0, 0, &rect, 0.0f);
        EXPECT_EQ(rect->right - rect->left, attributes.width);
        EXPECT_EQ(rect->bottom - rect->top, attributes.height);

        // Raised above the plain editor, the zoomed one shows its whole zoomed picture.
        XRaiseWindow(Dpy, id);
        zoomed->EditorTree().Body().PaintWindow();
        const TImage shown = Screenshot(id, zoom);
        TRect box{};
        EXPECT_EQ(Differing(shown, zoomed->EditorTree().PaintAll(), &box), 0);

        // The same drag in editor pixels moves both knobs alike, whatever the zoom.
        for (const int travel : {6, 20}) {
            // travel * zoom / 100 window pixels is the same editor distance, e.g. 6 at zoom 150
            // becomes 9, and the two resulting values must be exactly equal.
            const float expected = DragReverbTime(Dpy, *plain, 100, travel);
            EXPECT_EQ(DragReverbTime(Dpy, *zoomed, zoom, travel * zoom / 100), expected) << travel;
        }
        EXPECT_GT(plain->getParameter(time), start);

        // A value from the host repaints the zoomed knob's rectangle only.
        const TImage before = Screenshot(id, zoom);
        zoomed->setParameter(time, 0.05f);
        for (int i = 0; i < 3; ++i)
            zoomed->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
        ASSERT_GT(Differing(before, Screenshot(id, zoom), &box), 0);
        const TRect knob = ZoomedRect(zoomed->EditorTree().ControlOf(time)->Rect(), zoom);
        // The margin scales with zoom, 45 at 150 and 60 at 200, and is used both sideways and
        // vertically.
        const int margin = 30 * zoom / 100;
        EXPECT_GE(box.Left, knob.Left - margin);
        EXPECT_LE(box.Right, knob.Right + margin);
        EXPECT_GE(box.Top, knob.Top - margin);
        EXPECT_LE(box.Bottom, knob.Bottom + margin);
        plain->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
        zoomed->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
    }
}

TEST_F(EditorWindow, AZoomChosenWhileOpenResizesTheWindowAndAsksTheHost) {
    auto plugin = NewPlugin();
    ASSERT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
    plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    // Before any zoom change the host has never been asked to resize.
    EXPECT_EQ(SizeAsked, std::pair(0, 0));
    plugin->dispatcher(vst::effVendorSpecific, vst::kBrindleEditorZoomRequest, 150, nullptr, 0.0f);
    plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    // By the time the next idle returns, the host has been asked for 150% of the editor size and
    // the window itself has that size.
    EXPECT_EQ(SizeAsked, std::pair(1158, 471));
    XWindowAttributes attributes{};
    XSync(Dpy, False);
    ASSERT_TRUE(XGetWindowAttributes(Dpy, plugin->OpenWindow()->WindowId(), &attributes));
    EXPECT_EQ(attributes.width, 1158);
    EXPECT_EQ(attributes.height, 471);
    TRect box{};
    EXPECT_EQ(Differing(Screenshot(plugin->OpenWindow()->WindowId(), 150),
                        plugin->EditorTree().PaintAll(), &box),
              0);
    plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
}

} // namespace
} // namespace brindle

namespace brindle {
namespace {

// What a dialog opened while an editor handles its events would stay above: the owner the
// editor's idle sets on its thread.
unsigned long OwnerDuringIdle(TBrindle& plugin) {
    // Wraps body.OnIdle for a single effEditIdle: the wrapper reads OwnerWindow while the idle
    // runs, then calls the original handler, which is put back afterwards, so the next call wraps
    // the original again.
    unsigned long seen = 0;
    TSPThemeGUIBody& body = plugin.EditorTree().Body();
    std::function<void()> deliver = body.OnIdle;
    // Captures seen and deliver by reference; both outlive the wrapper, which is replaced before
    // this function returns.
    body.OnIdle = [&] {
        seen = TModalWindow::OwnerWindow();
        if (deliver)
            deliver();
    };
    plugin.dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    body.OnIdle = deliver;
    return seen;
}

TEST_F(EditorWindow, EachInstancesDialogsStayAboveItsOwnEditorWhateverTheOtherDoes) {
    auto first = NewPlugin();
    auto second = NewPlugin();
    ASSERT_EQ(first->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
    ASSERT_EQ(second->dispatcher(vst::effEditOpen, 0, 0, ParentHandle(), 0.0f), 1);
    const unsigned long firstWindow = first->OpenWindow()->WindowId();
    const unsigned long secondWindow = second->OpenWindow()->WindowId();
    // Distinct ids are needed, or the owner checks could not tell the two instances apart.
    ASSERT_NE(firstWindow, secondWindow);
    EXPECT_EQ(OwnerDuringIdle(*first), firstWindow);
    EXPECT_EQ(OwnerDuringIdle(*second), secondWindow);
    // Closing the second editor leaves the first one's dialogs with their owner.
    second->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(OwnerDuringIdle(*first), firstWindow);
    // Outside any editor's events nothing owns a dialog.
    EXPECT_EQ(TModalWindow::OwnerWindow(), 0ul);
    first->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
}

} // namespace
} // namespace brindle
