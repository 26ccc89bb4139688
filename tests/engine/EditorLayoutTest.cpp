// The whole editor of one instance: every layout entry finds its parameter, the pages look like
// their reviewed pictures, a drag on a knob is recorded by the host between begin and end edit,
// and parameter changes reach exactly their controls through the postback channel.

#include "editor/EditorLayout.h"
#include "editor/EditorTestUtil.h"
#include "engine/Brindle.h"
#include "resources/Resources.h"
#include "tools/CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brindle {
namespace {

// Drives one TBrindle through its editor tree without a real window. A recording host callback
// collects begin-edit, automate and end-edit calls into a global list that SetUp clears.
// TPostBack, the shared postback channel, is emptied before and after each test, so a count never
// includes another test's records. Tests check that layout entries resolve to controls at fixed
// positions, and compare painted pages with golden PNGs and with the snapshot command's output.
// They also drive mouse events through the body, count change marks and pending postbacks, and
// match the rows of the help pages against the layout's control places.
struct THostCall {
    std::int32_t Opcode, Index;
    float Opt;
};
// Lives at namespace scope because recordingHost is a free function handed to setAudioMaster, so
// it has no fixture to write into; only recordingHost appends and only SetUp clears it.
std::vector<THostCall> HostCalls;

// Answers the version query with a fixed non-zero number and logs only the three edit opcodes,
// with their parameter index and value, in call order; every other opcode gets 0.
std::intptr_t recordingHost(vst::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t,
                            void*, float opt) {
    if (opcode == vst::audioMasterVersion)
        return 2400;
    if (opcode == vst::audioMasterAutomate || opcode == vst::audioMasterBeginEdit ||
        opcode == vst::audioMasterEndEdit)
        HostCalls.push_back({opcode, index, opt});
    return 0;
}

class EditorLayout : public ::testing::Test {
protected:
    void SetUp() override {
        HostCalls.clear();
        // Cleared before the plugin is built, so PendingCount and Deliver see only records made by
        // this test's instance.
        TPostBack::ClearAll();
        Plugin = std::make_unique<TBrindle>();
        Plugin->setAudioMaster(recordingHost);
    }
    void TearDown() override {
        // Window is declared after Plugin, so it is destroyed first; the body's getter is detached
        // here so that nothing run while the plugin is destroyed reaches a destroyed member
        // through the captured this.
        if (Window)
            Plugin->EditorTree().Body().GetWindow = nullptr;
        TPostBack::ClearAll();
    }
    // Shows the tree in a headless window, painted.
    test::THeadlessWindow& AttachWindow() {
        // Each call replaces the previous window; GetWindow captures this and reads Window on
        // every call, so the body always answers the current one.
        Window = std::make_unique<test::THeadlessWindow>(kEditorWidth, kEditorHeight);
        TSPThemeGUIBody& body = Plugin->EditorTree().Body();
        body.GetWindow = [this] { return Window.get(); };
        body.Attached = true;
        Plugin->EditorTree().PaintAll();
        return *Window;
    }

    // Linear search by exact name; an unknown name records a non-fatal failure and returns -1,
    // which callers may still pass on to ControlOf.
    int IndexOf(std::string_view Name) const {
        for (int i = 0; i < Plugin->ParamInfoCount(); ++i)
            if (Plugin->GetParamInfo(i)->Name.View() == Name)
                return i;
        ADD_FAILURE() << "no parameter " << Name;
        return -1;
    }

    std::unique_ptr<TBrindle> Plugin;
    std::unique_ptr<test::THeadlessWindow> Window;
};

TEST_F(EditorLayout, EveryParameterButTheHiddenOnesHasItsControl) {
    TEditorLayout& tree = Plugin->EditorTree();
    // MissingParams counts layout entries whose parameter was not found; the loop then gathers the
    // parameters left without a control.
    EXPECT_EQ(tree.MissingParams(), 0);
    std::vector<std::string> without;
    for (int i = 0; i < Plugin->ParamInfoCount(); ++i)
        if (!tree.ControlOf(i))
            without.emplace_back(Plugin->GetParamInfo(i)->Name.View());
    // Solo, the five reserved parameters and the reset have no control.
    EXPECT_EQ(without.size(), 7u);
    EXPECT_NE(std::find(without.begin(), without.end(), "Solo"), without.end());
    EXPECT_NE(std::find(without.begin(), without.end(), "FX Reset"), without.end());
}

TEST_F(EditorLayout, ControlsSitWhereTheLayoutPutsThem) {
    TEditorLayout& tree = Plugin->EditorTree();
    tree.PaintAll(); // controls learn their size from their look when painted
    // The second paint after selecting a page lets that page's controls learn their sizes as well.
    tree.SelectPage(7);
    tree.PaintAll();
    struct TCase {
        const char* Name;
        int Left, Top, Width, Height;
    };
    // Positions are written as panel origin plus offset inside the panel, e.g. Reverb Time at 1 +
    // 90 = 91 left and 160 + 48 = 208 top, a 48 by 48 knob.
    const TCase cases[] = {
        {"Reverb Time", 1 + 90, 160 + 48, 48, 48},     // big knob on the Reverb page
        {"Volume", 1 + 8, 1 + 16, 46, 12},             // small value box on the top bar
        {"FxPower", 1 + 148, 34 + 2, 18, 18},          // switch on the effect bar
        {"Limiter Attack", 658 + 8, 164 + 95, 30, 30}, // knob on the limiter panel
    };
    for (const TCase& c : cases) {
        // Names the failing case in the output, since all four share the same expectations.
        SCOPED_TRACE(c.Name);
        const TSPThemeGUIControl* control = tree.ControlOf(IndexOf(c.Name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->AbsLeft, c.Left);
        EXPECT_EQ(control->AbsTop, c.Top);
        EXPECT_EQ(control->Width, c.Width);
        EXPECT_EQ(control->Height, c.Height);
    }
    // Matrix entry 10: column 1, row 1.
    const TSPThemeGUIControl* amount = tree.ControlOf(IndexOf("FXMod Amt10"));
    ASSERT_NE(amount, nullptr);
    // Derived the same way: 65 + 207 + 61 = 333 left and 162 + 108 = 270 top.
    EXPECT_EQ(amount->AbsLeft, 65 + 207 + 61);
    EXPECT_EQ(amount->AbsTop, 162 + 108);
}

std::string GoldenPath(int Theme, const char* Page) {
    // Golden images live in the source tree, named by theme and page, e.g. theme 3 and page FXMod
    // give golden/editor_theme3_FXMod.png; the snapshot tests read the same files.
    return std::string(BRINDLE_SOURCE_DIR) + "/tests/engine/golden/editor_theme" +
           std::to_string(Theme) + "_" + Page + ".png";
}

TEST_F(EditorLayout, EveryPageMatchesItsGoldenImageInTwoThemes) {
    TEditorLayout& tree = Plugin->EditorTree();
    for (int theme : {1, 3}) {
        // The theme is applied once, before any of its pages is selected and painted.
        tree.ApplyTheme(theme);
        for (int page = 0; page < TEditorLayout::kPageCount; ++page) {
            const char* name = vst::kBrindleEditorPages[page];
            SCOPED_TRACE(std::string(name) + " theme " + std::to_string(theme));
            // SelectPage answers false for a page it cannot show, which stops this theme's loop.
            ASSERT_TRUE(tree.SelectPage(page));
            const TImage& painted = tree.PaintAll();
            const TImage golden = TImage::ReadPng(GoldenPath(theme, name));
            // An empty image means the file is missing or unreadable; the message tells how to
            // make one with the command-line tool.
            ASSERT_FALSE(golden.Empty())
                << "missing " << GoldenPath(theme, name) << " (make it with: brindle snapshot "
                << "FILE --theme " << theme << " --page " << name << ", look at it, keep it)";
            ASSERT_EQ(painted.Width(), kEditorWidth);
            ASSERT_EQ(painted.Height(), kEditorHeight);
            // At most one pixel in a thousand may differ, e.g. 242 for a 772 by 314 editor, the
            // size that the 1158 by 471 window at zoom 150 implies.
            EXPECT_LE(test::DifferingPixels(painted, golden, 24),
                      kEditorWidth * kEditorHeight / 1000);
        }
    }
}

TEST_F(EditorLayout, SnapshotCommandPaintsAPageThroughThePlugin) {
    // Runs the command against the built shared library, not the in-process plugin, so this checks
    // the path a user of the tool takes.
    const std::string out = TempPath("fxmod.png");
    const TRun run =
        RunCli({"snapshot", out, "--theme", "3", "--page", "FXMod", "--plugin", BRINDLE_SO_PATH});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const TImage written = TImage::ReadPng(out);
    ASSERT_FALSE(written.Empty());
    // The FXMod page at theme 3 must be pixel for pixel the golden file that the in-process test
    // accepts within a tolerance.
    EXPECT_EQ(test::DifferingPixels(written, TImage::ReadPng(GoldenPath(3, "FXMod"))), 0);
    std::remove(out.c_str());
    // An unknown page name is a usage error: exit code 2 and a message naming --page.
    const TRun badPage =
        RunCli({"snapshot", out, "--page", "Flanger", "--plugin", BRINDLE_SO_PATH});
    EXPECT_EQ(badPage.ExitCode, 2);
    EXPECT_NE(badPage.Err.find("--page needs a page name"), std::string::npos) << badPage.Err;
}

TEST_F(EditorLayout, SnapshotShowsTheWholeChoiceNameSoNeighbouringChoicesDiffer) {
    // Two choices that differ only in their last letter, painted through the command.
    TImage pictures[2];
    // Paints the Distortion page twice, with the left type set to two names that differ only in
    // their last character.
    for (int n = 1; n <= 2; ++n) {
        const std::string out = TempPath("tubescream" + std::to_string(n) + ".png");
        const TRun run =
            RunCli({"snapshot", out, "--page", "Distortion", "--set",
                    "Dist Type Left=TubeScream" + std::to_string(n), "--plugin", BRINDLE_SO_PATH});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        pictures[n - 1] = TImage::ReadPng(out);
        ASSERT_FALSE(pictures[n - 1].Empty());
        std::remove(out.c_str());
    }
    // The box of the left type shows the difference, and nothing else changes.
    TEditorLayout& tree = Plugin->EditorTree();
    AttachWindow();
    // The in-process tree supplies only the control's rectangle; the pictures themselves come from
    // the command.
    ASSERT_TRUE(tree.SelectPage(2));
    tree.PaintAll();
    const TRect box = tree.ControlOf(IndexOf("Dist Type Left"))->Rect();
    TRect changed{};
    // Tolerance 0, so any change counts; changed receives the bounding box with Right and Bottom
    // one past the last differing pixel, hence the - 1 in the second Contains.
    EXPECT_GT(test::DifferingPixels(pictures[0], pictures[1], 0, &changed), 0);
    EXPECT_TRUE(box.Contains(changed.Left, changed.Top) &&
                box.Contains(changed.Right - 1, changed.Bottom - 1))
        << changed.Left << "," << changed.Top << ".." << changed.Right << "," << changed.Bottom;
}

TEST_F(EditorLayout, DraggingAKnobIsAutomationBetweenBeginAndEndEdit) {
    TEditorLayout& tree = Plugin->EditorTree();
    TSPThemeGUIBody& body = tree.Body();
    AttachWindow();
    const int time = IndexOf("Reverb Time");
    const float before = Plugin->getParameter(time);
    const TSPThemeGUIControl& knob = *tree.ControlOf(time);
    // Press point 24 pixels into the knob, the centre of the 48-pixel knob in the layout test.
    const int x = knob.AbsLeft + 24, y = knob.AbsTop + 24;
    bool handled = false;
    body.MouseDown(TMouseButton::Left, false, x, y, handled);
    // Three moves to the same point 10 pixels above the press; upward motion must raise the value.
    for (int step = 1; step <= 3; ++step) {
        handled = false;
        body.MouseMove(false, x, y - 10, handled);
    }
    handled = false;
    body.MouseUp(TMouseButton::Left, false, x, y - 10, handled);
    const float after = Plugin->getParameter(time);
    EXPECT_GT(after, before);

    // At least begin, one automate and end: the first and last must be begin and end edit,
    // everything between automates, and every call carries the knob's index.
    ASSERT_GE(HostCalls.size(), 3u);
    EXPECT_EQ(HostCalls.front().Opcode, vst::audioMasterBeginEdit);
    EXPECT_EQ(HostCalls.back().Opcode, vst::audioMasterEndEdit);
    for (std::size_t i = 1; i + 1 < HostCalls.size(); ++i)
        EXPECT_EQ(HostCalls[i].Opcode, vst::audioMasterAutomate);
    for (const THostCall& call : HostCalls)
        EXPECT_EQ(call.Index, time);
    // The last automate before end edit must carry the value the parameter holds after release.
    EXPECT_FLOAT_EQ(HostCalls[HostCalls.size() - 2].Opt, after);
}

TEST_F(EditorLayout, ParameterChangesRepaintOnlyTheirControlOnce) {
    TEditorLayout& tree = Plugin->EditorTree();
    test::THeadlessWindow& window = AttachWindow();
    // Records made while attaching are delivered first, so PendingCount starts from zero.
    TPostBack::Deliver();
    const int time = IndexOf("Reverb Time");
    // Twenty values from 0 to 0.95 in steps of 0.05, all before any delivery.
    for (int i = 0; i < 20; ++i)
        Plugin->setParameter(time, 0.05f * float(i));
    // Twenty changes are one mark, and nothing waits in the shared channel.
    TChangeMarks& notices = tree.Notices();
    EXPECT_TRUE(notices.Any());
    EXPECT_EQ(TPostBack::PendingCount(), 0);
    // Forget the attach paint, so only the coming repaint is counted.
    window.Shown.clear();
    tree.DeliverNotices(); // the mark asks the control for one repaint
    EXPECT_FALSE(notices.Any());
    EXPECT_EQ(TPostBack::PendingCount(), 1);
    TPostBack::Deliver(); // the control repaints
    const TRect knob = tree.ControlOf(time)->Rect();
    ASSERT_EQ(window.Shown.size(), 1u);
    const TRect shown = window.Shown[0];
    // The one repaint must cover the knob and reach at most 30 pixels sideways and 20 up or down
    // beyond it.
    EXPECT_LE(shown.Left, knob.Left);
    EXPECT_LE(shown.Top, knob.Top);
    EXPECT_GE(shown.Right, knob.Right);
    EXPECT_GE(shown.Bottom, knob.Bottom);
    EXPECT_GE(shown.Left, knob.Left - 30);
    EXPECT_LE(shown.Right, knob.Right + 30);
    EXPECT_GE(shown.Top, knob.Top - 20);
    EXPECT_LE(shown.Bottom, knob.Bottom + 20);
    // A parameter without a control repaints nothing.
    window.Shown.clear();
    // Solo has no control, as the first test requires, so its mark must produce no repaint.
    Plugin->setParameter(IndexOf("Solo"), 1.0f);
    tree.DeliverNotices();
    TPostBack::Deliver();
    EXPECT_TRUE(window.Shown.empty());
}

TEST_F(EditorLayout, AProgramChangeMarksOneRefreshAndNoSingleRepaints) {
    TEditorLayout& tree = Plugin->EditorTree();
    TPostBack::Deliver();
    // Program 3 is chosen through the dispatcher, then one 64-sample block is processed in place
    // before the marks are read.
    Plugin->dispatcher(vst::effSetProgram, 0, 3, nullptr, 0.0f);
    std::vector<float> l(64), r(64);
    float* io[2] = {l.data(), r.data()};
    Plugin->processReplacing(io, io, 64);
    // A whole refresh, however many parameters the program changed.
    int singles = 0;
    // Take answers true for a whole refresh and calls the per-control callback for each single
    // mark; none may be there.
    const bool all = tree.Notices().Take([&](int) { ++singles; });
    EXPECT_TRUE(all);
    EXPECT_EQ(singles, 0);
    EXPECT_EQ(TPostBack::PendingCount(), 0);
}

TEST_F(EditorLayout, BeatMenuItemFourSetsBothDelayLengthsTo120) {
    TEditorLayout& tree = Plugin->EditorTree();
    // Item 4 must switch the delay unit to 1.0 and set both lengths to 120 within 0.001.
    tree.ChooseBeat(4);
    EXPECT_DOUBLE_EQ(Plugin->GetParamReal(IndexOf("DlyTimeUnit")), 1.0);
    EXPECT_NEAR(Plugin->GetParamReal(IndexOf("DlyL")), 120.0, 1e-3);
    EXPECT_NEAR(Plugin->GetParamReal(IndexOf("DlyR")), 120.0, 1e-3);
}

TEST_F(EditorLayout, ClosingWithPendingRecordsDeliversNone) {
    TEditorLayout& tree = Plugin->EditorTree();
    Plugin->setParameter(IndexOf("Reverb Time"), 0.3f);
    tree.RefreshAll();
    // A mark is pending when the plugin is destroyed; Deliver afterwards returns 0, so destruction
    // drops this instance's records from the shared channel.
    ASSERT_TRUE(tree.Notices().Any());
    Plugin.reset();
    EXPECT_EQ(TPostBack::Deliver(), 0);
}

// The help page of every editor page lists exactly the controls the editor shows there: the
// parameter of every row, in the layout's order, and the caption the control shows (its
// parameter's name where it shows none).
TEST_F(EditorLayout, HelpPagesListExactlyTheControlsOfTheirPage) {
    TEditorLayout& tree = Plugin->EditorTree();
    // Keyed by help page; the first loop makes an entry for every panel, so a page is checked even
    // if it holds no control.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> expected;
    for (const layout::TPanelPlace& panel : layout::PanelPlaces())
        expected[panel.HelpPage];
    for (const layout::TPlace& place : layout::ControlPlaces()) {
        const int index = IndexOf(place.Name);
        const TSPThemeGUIControl* control = index >= 0 ? tree.ControlOf(index) : nullptr;
        ASSERT_NE(control, nullptr) << place.Name;
        // Pairs are appended in ControlPlaces order, the caption falling back to the name when the
        // control shows none.
        expected[std::string(layout::HelpPageOf(place.Panel))].emplace_back(
            place.Name, control->Caption.empty() ? place.Name : control->Caption);
    }
    ASSERT_EQ(expected.size(), 11u); // top bar, effect bar, seven unit pages, FX and FXMod
    // Text between Open (from At on) and the next Close; At moves past it.
    const auto between = [](const std::string& text, std::size_t& at, std::string_view open,
                            std::string_view close) {
        // Each call starts at at and leaves it on the close marker, so successive calls read a
        // row's fields in order: name, bold caption, then the next cell.
        const std::size_t start = text.find(open, at) + open.size();
        at = text.find(close, start);
        return text.substr(start, at - start);
    };
    for (const auto& [page, controls] : expected) {
        SCOPED_TRACE(page);
        const auto bytes = FindResource("help/" + page + ".html");
        const std::string html(bytes.begin(), bytes.end());
        std::vector<std::pair<std::string, std::string>> listed;
        // The search resumes where the last read stopped, so each row is read once.
        for (std::size_t at = html.find("<tr data-param=\""); at != std::string::npos;
             at = html.find("<tr data-param=\"", at)) {
            std::string name = between(html, at, "<tr data-param=\"", "\"");
            std::string caption = between(html, at, "<td><b>", "</b>");
            // The cell after the caption must have text, a description for that control.
            EXPECT_NE(between(html, at, "<td>", "</td>"), "") << name;
            listed.emplace_back(std::move(name), std::move(caption));
        }
        // Names and captions must match in count and order.
        EXPECT_EQ(listed, controls);
        // No placeholder comment for a control may be left in the page.
        EXPECT_EQ(html.find("<!-- control"), std::string::npos);
    }
    // The reverb page once described controls it does not have.
    const auto reverb = FindResource("help/reverb.html");
    const std::string text(reverb.begin(), reverb.end());
    EXPECT_EQ(text.find("Chn"), std::string::npos);
    EXPECT_EQ(text.find("plates"), std::string::npos);
}

} // namespace
} // namespace brindle
