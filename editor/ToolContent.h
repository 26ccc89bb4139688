#pragma once
// What a tool window shows (the controllers window, the target dialog, the calculator): a fixed
// client size, a title, a painting drawn anew from its model with the tool widgets
// (ToolWidgets.h), and reactions to input. The content needs no display: tests paint it and
// drive it headless; on the screen it is the one widget of a TModalWindow, whose shell brings
// it the pointer, the wheel and the keys. User-interface thread.

#include "editor/ModalWindow.h"
#include "editor/ToolWidgets.h"

#include <functional>
#include <memory>
#include <string>

namespace brindle {

class TToolContent {
public:
    virtual ~TToolContent() = default;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual std::string Title() const = 0;
    // Paints the whole client area; the canvas collects the hit zones of what was drawn.
    virtual void Paint(TToolCanvas& Canvas) = 0;
    // A key pressed, as the dialogs take keys (TKey::Char with its Text for printable keys).
    // True when the content used it; Escape that no content used closes the window.
    virtual bool Key(TKey /*Key*/, const std::string& /*Text*/) { return false; }
    // Alt with a letter: the button whose caption underlines it (as in "&Ok").
    virtual void Accelerator(char /*Letter*/) {}
    // The window closes when this answers true.
    virtual bool Done() const { return false; }
    // The user closed the window.
    virtual void CloseRequested() {}

    // Paints into a fresh image of the client size (Zoom percent of it) and keeps the zones for
    // the next press.
    const TImage& PaintAll();
    // Paints onto Surface (at its zoom) and keeps the zones for the next press.
    void PaintOn(TSurface& Surface);
    // The zoom the content shows at; input stays in client pixels.
    int Zoom = 100;
    // Input in client pixels, routed to the zones of the last painting.
    void Press(int X, int Y, bool Double);
    void Drag(int X, int Y);
    void Release();
    void Wheel(int X, int Y, int Delta);
    const TImage& Image() const { return Picture; }

private:
    TImage Picture;
    std::vector<THitZone> Zones;
    std::function<void(int, int)> PressedDrag;
};

// A window showing Content: at (Left, Top) on the screen when Placed, else beside the editor
// whose events open it, else centred; at that editor's zoom; staying above other windows. The
// window closes when the content is done, and the content hears when the user closes it.
// Content must outlive the window.
std::unique_ptr<TModalWindow> MakeToolWindow(TToolContent& Content, bool Placed = false,
                                             int Left = 0, int Top = 0);

} // namespace brindle
