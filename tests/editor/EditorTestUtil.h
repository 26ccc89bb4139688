#pragma once
// A headless window for control-tree tests: keeps what the tree shows in its own image and
// records the shown rectangles and pointer moves.

#include "editor/ThemeGUI.h"

#include <vector>

namespace brindle::test {

class THeadlessWindow : public TGUIWindow {
public:
    THeadlessWindow(int Width, int Height) : Screen(Width, Height) {}

    void ShowImage(const TImage& Source, const TRect& Area) override {
        TSurface(Screen).CopyFrom(Source, Area);
        Shown.push_back(Area);
    }
    void ScreenOrigin(int& X, int& Y) const override { X = OriginX, Y = OriginY; }
    TRect ScreenRect() const override { return {0, 0, 1920, 1080}; }
    void SetPointerPos(int X, int Y) override { PointerX = X, PointerY = Y; }
    void ShowPointer(bool Visible) override { PointerVisible = Visible; }

    TImage Screen;
    std::vector<TRect> Shown;
    int OriginX = 100, OriginY = 200;
    int PointerX = 0, PointerY = 0;
    bool PointerVisible = true;
};

// Pixels of A and B (same size) whose channels differ by more than Tolerance.
inline int DifferingPixels(const TImage& A, const TImage& B, int Tolerance = 0,
                           TRect* Bounds = nullptr) {
    int count = 0;
    TRect box = TRect{};
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x) {
            const TColor a = A.PixelAt(x, y), b = B.PixelAt(x, y);
            if (std::abs(a.R - b.R) > Tolerance || std::abs(a.G - b.G) > Tolerance ||
                std::abs(a.B - b.B) > Tolerance) {
                ++count;
                box.Grow({x, y, x + 1, y + 1});
            }
        }
    if (Bounds)
        *Bounds = box;
    return count;
}

} // namespace brindle::test
