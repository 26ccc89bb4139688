#include "editor/TopBarControls.h"

#include "editor/ThemePaint.h"

namespace brindle {

namespace {

TColor Blend(TColor A, TColor B) {
    return {std::uint8_t((A.R + B.R) / 2), std::uint8_t((A.G + B.G) / 2),
            std::uint8_t((A.B + B.B) / 2)};
}

// A button face of any size: the procedural look as the theme paints it; a skin image's look
// as its middle colour with its edge colour for a frame.
TColor PaintFace(const TSPThemeControlStyle& Style, TSurface& Surface, const TRect& R) {
    if (Style.Procedural || !Style.HasBitmap()) {
        Style.PaintStyle(Surface, R);
        return Style.FillColor;
    }
    const TImage& skin = Style.Bitmap;
    const TColor face = skin.PixelAt(skin.Width() / 2, skin.Height() / 2);
    Surface.FillRect(R, face);
    Surface.FrameRect(R, skin.PixelAt(0, skin.Height() / 2));
    return face;
}

} // namespace

TTopBarButton::TTopBarButton(TSPThemeGUIPanel* Owner, int X, int Y, int W, int H)
    : TSPThemeGUIButton(Owner) {
    Layer = 2; // repainted alone when its text or state changes
    StyleIndex = 1;
    Left = std::int16_t(X);
    Top = std::int16_t(Y);
    Width = std::int16_t(W);
    Height = std::int16_t(H);
}

void TTopBarButton::Paint(TSurface& Surface) {
    const TRect r = Rect();
    if (!ThemeControl) {
        TSPThemeGUIControl::Paint(Surface);
        return;
    }
    // The pressed look of "Menu..." (light face, dark text); a state not shown (A or B) takes
    // the released face. The text always in the pressed look's font, greyed when disabled.
    const TSPThemeControlStyle& text = ThemeControl->SecondaryStyle;
    const bool up = IsDown && !IsDown();
    const TColor face =
        PaintFace(up ? ThemeControl->PrimaryStyle : ThemeControl->SecondaryStyle, Surface, r);
    Surface.SelectFont(text.Font);
    Surface.SetTextColor(Enabled() ? text.Font.Color : Blend(text.Font.Color, face));
    TRect inside = TextFromLeft ? TRect{r.Left + 3, r.Top, r.Right - 3, r.Bottom} : r;
    Surface.PushClip(r);
    PlaceText(Surface, inside, true, TextFromLeft ? 0 : 1, 1, CaptionText());
    Surface.PopClip();
    PaintedRect = r;
}

void TTopBarButton::Click(TMouseButton Button) {
    if (Enabled())
        TSPThemeGUIButton::Click(Button);
}

TProgramSelector::TProgramSelector(TSPThemeGUIPanel* Owner, int X, int Y, int W, int H)
    : TTopBarButton(Owner, X, Y, W, H) {
    TextFromLeft = true;
}

void TProgramSelector::Click(TMouseButton /*Button*/) {
    if (!Root)
        return;
    TPopupMenu& menu = Root->PopupMenu;
    menu.Recreate();
    if (OnFillMenu)
        OnFillMenu(menu.Root);
    int originX = 0, originY = 0;
    if (TGUIWindow* window = Window())
        window->ScreenOrigin(originX, originY);
    menu.Popup(originX + AbsLeft, originY + AbsTop + Height);
}

} // namespace brindle
