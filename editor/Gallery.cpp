/*
 * Builds a fixed body for one theme: a row of nine captioned surface panels, then a controls panel
 * with knobs, sliders, switches, buttons, value boxes, labels and one control with style -1. Add
 * creates each control with a Tag that indexes Values, so GetValue and OnValueChange read and
 * write the gallery's own vector. Paint marks the background dirty and rebuilds on each call,
 * returning the body's Composite. WriteGallerySnapshot checks the theme index, paints once and
 * writes a PNG.
 */
#include "editor/Gallery.h"

#include <cstdio>

namespace brindle {

template <typename T>
T* TGallery::Add(TSPThemeGUIPanel* Parent, int X, int Y, int Style, float Value,
                 const std::string& Caption) {
    auto* control = new T(Parent);
    control->Left = std::int16_t(X);
    control->Top = std::int16_t(Y);
    control->StyleIndex = std::int16_t(Style);
    control->Caption = Caption;
    // Tag is the index of the value pushed next: the first control gets 0, and the 43 controls
    // made here get 0 to 42.
    control->Tag = std::int16_t(Values.size());
    Values.push_back(Value);
    // The closures capture this, so they read and write this gallery's Values through the
    // control's Tag.
    control->GetValue = [this](TSPThemeGUIControl& C) { return Values[std::size_t(C.Tag)]; };
    control->OnValueChange = [this](TSPThemeGUIControl& C, float& V) {
        Values[std::size_t(C.Tag)] = V;
    };
    return control;
}

TGallery::TGallery(int Theme) : GalleryBody(std::make_unique<TSPThemeGUIBody>()) {
    TSPThemeGUIBody& body = *GalleryBody;
    body.Width = kWidth;
    body.Height = kHeight;
    body.Attached = true;

    // The nine surfaces as captioned panels.
    for (int i = 0; i < 9; ++i) {
        auto* panel = new TSPThemeGUIPanel(&body, "Surface " + std::to_string(i));
        // Panels sit 85 pixels apart: the ninth starts at 6 + 8·85 = 686 and ends at 767, inside
        // kWidth 772.
        panel->AbsLeft = std::int16_t(6 + i * 85);
        panel->AbsTop = 6;
        panel->Width = 81;
        panel->Height = 40;
        panel->StyleIndex = std::int16_t(i);
    }

    // A panel of controls on the theme's default surface.
    auto* controls = new TSPThemeGUIPanel(&body, "Controls");
    controls->AbsLeft = 6;
    controls->AbsTop = 52;
    // The panel fills the body below the surface row with 6-pixel margins: top 52 = 6 + 40 + 6,
    // width 760, height 412, ending at 464.
    controls->Width = kWidth - 12;
    controls->Height = kHeight - 58;
    controls->StyleIndex = 0;
    controls->FrameOnly = false;

    // Knobs: three styles at the minimum, the middle and the maximum.
    const float knobValues[3] = {0.0f, 0.5f, 1.0f};
    for (int style = 0; style < 3; ++style)
        for (int i = 0; i < 3; ++i) {
            // Nine knobs share one row, 82 apart, at x = 16 + (3·style + i)·82; the last one
            // starts at 672.
            auto* knob = Add<TSPThemeGUIFader>(controls, 16 + (style * 3 + i) * 82, 34, style,
                                               knobValues[i], "Knob " + std::to_string(style));
            // FirstKnob is the style-0 knob at the minimum, the first one made.
            if (!FirstKnob)
                FirstKnob = knob;
        }
    // Sliders: vertical and horizontal, three styles each.
    for (int style = 0; style < 3; ++style) {
        // Vertical sliders take 0.25, 0.5 and 0.75; horizontal ones take 0.2, 0.5 and 0.8.
        auto* vertical = Add<TSPThemeGUIFader>(controls, 20 + style * 50, 130, style,
                                               0.25f + 0.25f * float(style), "Fader");
        vertical->Slider = true;
        vertical->Width = 10;
        vertical->Height = 90;
        auto* horizontal = Add<TSPThemeGUIFader>(controls, 230, 130 + style * 30, style,
                                                 0.2f + 0.3f * float(style), "Horz");
        horizontal->Slider = horizontal->Horizontal = true;
        horizontal->Width = 110;
        horizontal->Height = 8;
    }
    // Switches, off and on.
    for (int style = 0; style < 3; ++style)
        for (int on = 0; on < 2; ++on)
            Add<TSPThemeGUISwitch>(controls, 420 + (style * 2 + on) * 52, 132, style, float(on),
                                   on ? "On" : "Off");
    // Buttons: plain (up look) and popup (down look).
    for (int style = 0; style < 3; ++style) {
        Add<TSPThemeGUIButton>(controls, 420 + style * 108, 200, style, 0, "Button");
        Add<TSPThemeGUIPopupButton>(controls, 420 + style * 108, 232, style, 0, "Popup");
    }
    // Value boxes, off and on, with their value texts, three styles per row.
    const int boxWidths[6] = {46, 60, 42, 64, 60, 80};
    for (int style = 0, x = 16; style < 6; ++style) {
        if (style == 3)
            x = 16;
        for (int on = 0; on < 2; ++on) {
            // Styles 0 to 2 go on row 270 and styles 3 to 5 on row 314, with x reset at style 3.
            // For style 0 the off box is at 16 and the on box at 72, then x = 128 + 12 = 140 for
            // style 1.
            auto* box = Add<TSPThemeGUISwitch>(controls, x, style < 3 ? 270 : 314, style, float(on),
                                               on ? "Value" : "Box");
            box->ValueBoxLook = true;
            x += boxWidths[style] + 10;
        }
        x += 12;
    }
    // Labels and a control without a theme control.
    for (int style = 0; style < 3; ++style) {
        auto* label = Add<TSPThemeGUILabel>(controls, 16 + style * 190, 360, style, 0,
                                            "Label " + std::to_string(style));
        label->Width = 180;
        label->Height = style == 2 ? 40 : 26;
    }
    auto* missing = Add<TSPThemeGUIFader>(controls, 600, 364, -1, 0.5f, "");
    missing->Width = 110;
    missing->Height = 20;

    body.SetTheme(Theme);
    body.SetStyleIndex(3);
    body.Resolve();
}

const TImage& TGallery::Paint() {
    TSPThemeGUIBody& body = *GalleryBody;
    // BackgroundDirty is set on every call, so each Paint rebuilds the background as well as the
    // controls.
    body.BackgroundDirty = true;
    body.Rebuild();
    return body.Composite;
}

bool WriteGallerySnapshot(const std::string& Path, int Theme, std::string& Error) {
    // The check runs against Themes().Count(); with five themes, theme 7 yields "theme 7 does not
    // exist (0 to 4)".
    if (Theme < 0 || Theme >= Themes().Count()) {
        Error = "theme " + std::to_string(Theme) + " does not exist (0 to " +
                std::to_string(Themes().Count() - 1) + ")";
        return false;
    }
    TGallery gallery(Theme);
    if (!gallery.Paint().WritePng(Path)) {
        Error = "cannot write " + Path;
        return false;
    }
    return true;
}

} // namespace brindle
