/*
 * Draws a tool content into an image and sends client-pixel input to the hit zones that its last
 * painting left, painting again after each press, drag or wheel turn. TToolContentWidget places
 * the content in a modal window: it forwards pointer, wheel and key events, invalidates itself
 * after each one, and closes its owner with kResultOK once Done answers true. MakeToolWindow sizes
 * that window to the content's client area and gives the content the owner's zoom.
 */
#include "editor/ToolContent.h"

namespace brindle {

const TImage& TToolContent::PaintAll() {
    const int width = Zoomed(ClientWidth(), Zoom), height = Zoomed(ClientHeight(), Zoom);
    // A new image is made only when there is none or the zoomed client size has changed; otherwise
    // the old one is painted over.
    if (Picture.Empty() || Picture.Width() != width || Picture.Height() != height)
        Picture = TImage(width, height);
    TSurface surface(Picture, Zoom);
    PaintOn(surface);
    return Picture;
}

void TToolContent::PaintOn(TSurface& Surface) {
    TToolCanvas canvas(Surface);
    Paint(canvas);
    Zones = std::move(canvas.Zones);
}

void TToolContent::Press(int X, int Y, bool Double) {
    // A press that comes before any painting still finds its targets, because this paints first to
    // build the zones.
    if (Zones.empty())
        PaintAll();
    // A press on empty space, or on a zone without a Drag action, leaves later drags with nothing
    // to do.
    PressedDrag = nullptr;
    for (auto zone = Zones.rbegin(); zone != Zones.rend(); ++zone)
        if (zone->Area.Contains(X, Y)) {
            // The zone's actions outlive the next painting, which replaces the zones.
            PressedDrag = zone->Drag;
            const auto press = zone->Press;
            if (press)
                press(X, Y, Double);
            break;
        }
    // Painting after every press rebuilds the zones, so the next input sees any change the action
    // made to the model.
    PaintAll();
}

void TToolContent::Drag(int X, int Y) {
    if (!PressedDrag)
        return;
    const auto drag = PressedDrag;
    drag(X, Y);
    PaintAll();
}

void TToolContent::Release() {
    PressedDrag = nullptr;
}

void TToolContent::Wheel(int X, int Y, int Delta) {
    if (Zones.empty())
        PaintAll();
    // Only zones that have a Wheel action can match, so a turn passes through overlay zones that
    // lack one to the zone beneath.
    for (auto zone = Zones.rbegin(); zone != Zones.rend(); ++zone)
        if (zone->Area.Contains(X, Y) && zone->Wheel) {
            const auto wheel = zone->Wheel;
            wheel(Delta);
            break;
        }
    PaintAll();
}

namespace {

// The content as the one widget of its window, covering the client area: it takes every press,
// wheel turn and key, and closes the window once the content is done.
class TToolContentWidget : public TWidget {
public:
    explicit TToolContentWidget(TToolContent& Shown) : Content(Shown) {}

    void Paint(TSurface& Surface, bool) override { Content.PaintOn(Surface); }
    bool TakesFocus() const override { return true; }
    void MouseDown(int X, int Y, bool Double) override {
        Content.Press(X, Y, Double);
        Changed();
    }
    void MouseDrag(int X, int Y) override {
        Content.Drag(X, Y);
        Changed();
    }
    // A release only ends the drag, so nothing is invalidated.
    void MouseUp(int, int) override { Content.Release(); }
    void Wheel(int X, int Y, int Lines) override {
        Content.Wheel(X, Y, Lines);
        Changed();
    }
    bool Key(TKey Pressed, const std::string& Text) override {
        const bool used = Content.Key(Pressed, Text);
        Changed();
        return used;
    }
    bool Accelerator(char Letter) override {
        Content.Accelerator(Letter);
        Changed();
        // Every Alt+letter is reported as used, whether or not the content had a button for it.
        return true;
    }

private:
    void Changed() {
        Invalidate();
        // Owner can be null, so it is checked before Done can close the window.
        if (Content.Done() && Owner)
            Owner->Close(kResultOK);
    }

    TToolContent& Content;
};

} // namespace

std::unique_ptr<TModalWindow> MakeToolWindow(TToolContent& Content, bool Placed, int Left,
                                             int Top) {
    auto window = std::make_unique<TModalWindow>(Content.Title(), Content.ClientWidth(),
                                                 Content.ClientHeight());
    window->Placed = Placed;
    window->Left = Left, window->Top = Top;
    window->BesideOwner = true;
    window->AlwaysOnTop = true;
    window->ToolWindow = true;
    window->Colors = kToolPalette;
    window->Add<TToolContentWidget>({0, 0, Content.ClientWidth(), Content.ClientHeight()}, Content);
    window->OnClose = [&Content](int) { Content.CloseRequested(); };
    // An owner zoom that IsEditorZoom rejects falls back to 100 percent.
    Content.Zoom = IsEditorZoom(TModalWindow::OwnerZoom()) ? TModalWindow::OwnerZoom() : 100;
    return window;
}

} // namespace brindle
