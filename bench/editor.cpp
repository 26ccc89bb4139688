// Editor painting: the full gallery and one knob's partial repaint, each beside a plain fill of
// the same area in the same run (compare the times as ratios).

#include "editor/Gallery.h"

#include <benchmark/benchmark.h>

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
BENCHMARK(GalleryPaint)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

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

} // namespace
