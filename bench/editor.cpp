// Editor painting: the full gallery (every control kind and style of a theme, a full rebuild of
// both images) and one knob's partial repaint (background copy, knob, captions, window copy),
// each beside a plain fill of the same area measured in the same run. Then the whole editor of
// an instance at each zoom: a full repaint and one frame of a knob drag (pointer move, value to
// the instance, the knob's partial repaint through the postback channel), headless and, when an
// X display answers, through the editor's X11 window, beside a cairo fill of the whole editor
// image at the same zoom. The table at the end gives the ratios of the times and the frames per
// second.

#include "editor/EditorLayout.h"
#include "editor/EditorWindow.h"
#include "editor/Gallery.h"
#include "engine/Brindle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <X11/Xlib.h>

namespace {

using namespace brindle;

class TNullWindow : public TGUIWindow {
public:
    void ShowImage(const TImage&, const TRect&) override {}
    void ScreenOrigin(int& X, int& Y) const override { X = Y = 0; }
    TRect ScreenRect() const override { return {0, 0, 3840, 2160}; }
    void SetPointerPos(int, int) override {}
    void ShowPointer(bool) override {}
};

void GalleryPaint(benchmark::State& State) {
    TGallery gallery(int(State.range(0)));
    for (auto _ : State)
        benchmark::DoNotOptimize(&gallery.Paint());
}
BENCHMARK(GalleryPaint)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void GalleryAreaFill(benchmark::State& State) {
    TImage image(TGallery::kWidth, TGallery::kHeight);
    TSurface surface(image);
    for (auto _ : State) {
        surface.FillRect({0, 0, TGallery::kWidth, TGallery::kHeight}, {51, 51, 51});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GalleryAreaFill)->Unit(benchmark::kMicrosecond);

void KnobPartialRepaint(benchmark::State& State) {
    TGallery gallery(1);
    TNullWindow window;
    gallery.Body().GetWindow = [&window] { return &window; };
    gallery.Paint();
    TSPThemeGUIFader& knob = *gallery.FirstKnob;
    float& value = gallery.Values[std::size_t(knob.Tag)];
    for (auto _ : State) {
        value = value > 0.5f ? 0.25f : 0.75f;
        knob.Repaint(false);
    }
    State.counters["area"] = double(knob.PaintedRect.Width() * knob.PaintedRect.Height());
}
BENCHMARK(KnobPartialRepaint)->Unit(benchmark::kMicrosecond);

void KnobAreaFill(benchmark::State& State) {
    TGallery gallery(1);
    gallery.Paint();
    const TRect area = gallery.FirstKnob->PaintedRect;
    TImage image(TGallery::kWidth, TGallery::kHeight);
    TSurface surface(image);
    for (auto _ : State) {
        surface.FillRect(area, {51, 51, 51});
        benchmark::ClobberMemory();
    }
    State.counters["area"] = double(area.Width() * area.Height());
}
BENCHMARK(KnobAreaFill)->Unit(benchmark::kMicrosecond);

int ReverbTimeIndex(TBrindle& Plugin) {
    for (int i = 0; i < Plugin.ParamInfoCount(); ++i)
        if (Plugin.GetParamInfo(i)->Name.View() == "Reverb Time")
            return i;
    return 0;
}

// An instance with its editor tree at a zoom, shown in the null window or in a real one.
struct TEditorUnderTest {
    std::unique_ptr<TBrindle> Plugin = std::make_unique<TBrindle>();
    TNullWindow Null;
    Display* Dpy = nullptr;
    Window Parent = 0;
    bool Real = false;

    TEditorUnderTest(int Zoom, bool RealWindow) {
        Plugin->setAudioMaster(nullptr);
        Plugin->dispatcher(vst::effVendorSpecific, vst::kBrindleEditorZoomRequest, Zoom, nullptr,
                           0.0f);
        // A busy server may take a moment to answer.
        const bool display = RealWindow && std::getenv("DISPLAY");
        for (int attempt = 0; display && !Dpy && attempt < 50; ++attempt)
            if (!(Dpy = XOpenDisplay(nullptr)))
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (Dpy) {
            Parent = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1600, 700, 0, 0, 0);
            XMapWindow(Dpy, Parent);
            XSync(Dpy, False);
            Real = Plugin->dispatcher(vst::effEditOpen, 0, 0,
                                      reinterpret_cast<void*>(std::uintptr_t(Parent)), 0.0f) == 1;
            Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
        } else {
            TSPThemeGUIBody& body = Plugin->EditorTree().Body();
            body.GetWindow = [this] { return static_cast<TGUIWindow*>(&Null); };
            body.Attached = true;
        }
        Plugin->EditorTree().PaintAll();
    }
    ~TEditorUnderTest() {
        if (Real)
            Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
        else
            Plugin->EditorTree().Body().Attached = false;
        Plugin.reset();
        if (Dpy) {
            XDestroyWindow(Dpy, Parent);
            XCloseDisplay(Dpy);
        }
    }
    TSPThemeGUIBody& Body() { return Plugin->EditorTree().Body(); }
};

void FullRepaint(benchmark::State& State, bool RealWindow) {
    TEditorUnderTest editor(int(State.range(0)), RealWindow);
    if (RealWindow && !editor.Real) {
        State.SkipWithError("no X display");
        return;
    }
    for (auto _ : State) {
        editor.Body().BackgroundDirty = true;
        editor.Body().PaintWindow();
    }
    State.counters["fps"] =
        benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}

// One frame of a drag: the pointer moves a pixel up or down, the value goes to the instance and
// the knob repaints when the postback channel is delivered (as the editor's idle does).
void KnobDrag(benchmark::State& State, bool RealWindow) {
    TEditorUnderTest editor(int(State.range(0)), RealWindow);
    if (RealWindow && !editor.Real) {
        State.SkipWithError("no X display");
        return;
    }
    TBrindle& plugin = *editor.Plugin;
    const int index = ReverbTimeIndex(plugin);
    plugin.setParameter(index, 0.5f);
    const TRect knob = plugin.EditorTree().ControlOf(index)->Rect();
    const int x = (knob.Left + knob.Right) / 2, y = (knob.Top + knob.Bottom) / 2;
    bool handled = false;
    editor.Body().MouseDown(TMouseButton::Left, false, x, y, handled);
    int step = 1;
    for (auto _ : State) {
        editor.Body().MouseMove(false, x, y - step, handled);
        step = -step;
        editor.Body().Idle(0);
    }
    editor.Body().MouseUp(TMouseButton::Left, false, x, y, handled);
    State.counters["fps"] =
        benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}

void EditorFullRepaint(benchmark::State& State) {
    FullRepaint(State, false);
}
void EditorKnobDrag(benchmark::State& State) {
    KnobDrag(State, false);
}
void WindowFullRepaint(benchmark::State& State) {
    FullRepaint(State, true);
}
void WindowKnobDrag(benchmark::State& State) {
    KnobDrag(State, true);
}

// The reference: one cairo fill of the whole editor image at the zoom.
void EditorAreaFill(benchmark::State& State) {
    const int zoom = int(State.range(0));
    TImage image(Zoomed(kEditorWidth, zoom), Zoomed(kEditorHeight, zoom));
    TSurface surface(image, zoom);
    for (auto _ : State) {
        surface.FillRect({0, 0, kEditorWidth, kEditorHeight}, {51, 51, 51});
        benchmark::ClobberMemory();
    }
    State.counters["fps"] =
        benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(EditorAreaFill)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(EditorFullRepaint)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(EditorKnobDrag)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowFullRepaint)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowKnobDrag)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

constexpr const char* kEditorFrames[] = {"EditorFullRepaint", "EditorKnobDrag", "WindowFullRepaint",
                                         "WindowKnobDrag"};

// Prints the usual console output, then the ratios to the fills (and frames per second) of CPU
// times, of wall-clock times for the frames through the X11 window.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& run : Runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                // The X server works in a process of its own: the window's frames count in
                // wall-clock time.
                Microseconds[run.benchmark_name()] = run.benchmark_name().rfind("Window", 0) == 0
                                                         ? run.GetAdjustedRealTime()
                                                         : run.GetAdjustedCPUTime();
    }

    void PrintTable() const {
        std::printf("\n%-24s %12s %10s %-18s %8s\n", "paint", "us", "fps", "reference", "ratio");
        Row("GalleryPaint/0", "GalleryAreaFill");
        Row("GalleryPaint/1", "GalleryAreaFill");
        Row("GalleryPaint/2", "GalleryAreaFill");
        Row("GalleryPaint/3", "GalleryAreaFill");
        Row("GalleryPaint/4", "GalleryAreaFill");
        Row("KnobPartialRepaint", "KnobAreaFill");
        for (const int zoom : kZoomSteps)
            for (const char* name : kEditorFrames)
                Row(std::string(name) + "/" + std::to_string(zoom),
                    "EditorAreaFill/" + std::to_string(zoom));
    }

private:
    void Row(const std::string& Name, const std::string& Reference) const {
        const auto it = Microseconds.find(Name), ref = Microseconds.find(Reference);
        if (it == Microseconds.end() || ref == Microseconds.end() || ref->second <= 0)
            return;
        std::printf("%-24s %12.2f %10.0f %-18s %8.1f\n", Name.c_str(), it->second, 1e6 / it->second,
                    Reference.c_str(), it->second / ref->second);
    }

    std::map<std::string, double> Microseconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
