#pragma once
// A gallery of every control kind and style of one theme, painted headless: the picture behind
// `brindle snapshot`, the golden images of the tests and the painting benchmark.

#include "editor/ThemeGUI.h"

#include <memory>
#include <string>
#include <vector>

namespace brindle {

class TGallery {
public:
    static constexpr int kWidth = 772;
    static constexpr int kHeight = 470;

    explicit TGallery(int Theme);

    TSPThemeGUIBody& Body() { return *GalleryBody; }
    // Value shown by a gallery control (by its Tag), changed by user gestures.
    std::vector<float> Values;
    // The first knob of the gallery (for partial repaints).
    TSPThemeGUIFader* FirstKnob = nullptr;

    // Paints everything into the body's Composite image.
    const TImage& Paint();

private:
    std::unique_ptr<TSPThemeGUIBody> GalleryBody;
    template <typename T>
    T* Add(TSPThemeGUIPanel* Parent, int X, int Y, int Style, float Value,
           const std::string& Caption);
};

// Writes the gallery of theme Theme (0..4) to a PNG file; false with a reason on failure.
bool WriteGallerySnapshot(const std::string& Path, int Theme, std::string& Error);

} // namespace brindle
