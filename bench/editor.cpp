// Editor painting: the full gallery (every control kind and style of a theme, a full rebuild of
// both images) and one knob's partial repaint (background copy, knob, captions, window copy),
// each beside a plain fill of the same area measured in the same run. The table at the end
// gives the ratios of CPU times.

#include "editor/Gallery.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace brindle;

class TNullWindow : public TGUIWindow {
public:
    void ShowImage(const TImage&, const TRect&) override {}
    void ScreenOrigin(int& X, int& Y) const override { X = Y = 0; }
    TRect ScreenRect() const override { return {0, 0, 1920, 1080}; }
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

// Prints the usual console output, then the ratios to the fills.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& run : Runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                Microseconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }

    void PrintTable() const {
        std::printf("\n%-22s %12s %-16s %8s\n", "paint", "us", "reference", "ratio");
        Row("GalleryPaint/0", "GalleryAreaFill");
        Row("GalleryPaint/1", "GalleryAreaFill");
        Row("GalleryPaint/2", "GalleryAreaFill");
        Row("GalleryPaint/3", "GalleryAreaFill");
        Row("GalleryPaint/4", "GalleryAreaFill");
        Row("KnobPartialRepaint", "KnobAreaFill");
    }

private:
    void Row(const std::string& Name, const std::string& Reference) const {
        const auto it = Microseconds.find(Name), ref = Microseconds.find(Reference);
        if (it == Microseconds.end() || ref == Microseconds.end() || ref->second <= 0)
            return;
        std::printf("%-22s %12.2f %-16s %8.1f\n", Name.c_str(), it->second, Reference.c_str(),
                    it->second / ref->second);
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
