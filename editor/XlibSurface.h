#pragma once
// A window's own connection to the X server, and the cairo surface that draws into the window.
// cairo keeps one device per display connection; releasing the surface finishes that device, so
// nothing of it outlives the display the window closes.

#include <X11/Xlib.h>
#include <cairo.h>

#include <string>

namespace brindle {

inline void ReleaseXlibSurface(cairo_surface_t*& Surface) {
    if (!Surface)
        return;
    cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(Surface));
    cairo_surface_destroy(Surface);
    Surface = nullptr;
    if (device) {
        cairo_device_finish(device);
        cairo_device_destroy(device);
    }
}

// Every window of the plug-in opens a display connection of its own, so it never shares one
// with the host's toolkit or with another window's thread.
struct TXlibConnection {
    Display* Dpy = nullptr;
    cairo_surface_t* Surface = nullptr;

    TXlibConnection() = default;
    TXlibConnection(const TXlibConnection&) = delete;
    TXlibConnection& operator=(const TXlibConnection&) = delete;
    // The surface first, then the connection; a window still open is the derived type's to end.
    ~TXlibConnection() {
        ReleaseSurface();
        if (Dpy)
            XCloseDisplay(Dpy);
    }

    // Opens the display of DISPLAY; false with Error set when there is none.
    bool OpenDisplay(std::string& Error) {
        Dpy = XOpenDisplay(nullptr);
        if (!Dpy)
            Error = "cannot open the X display";
        return Dpy != nullptr;
    }
    void ReleaseSurface() { ReleaseXlibSurface(Surface); }
    // Copies a whole picture into the window (its top left at the window's) and sends it.
    void ShowPicture(cairo_surface_t* Picture) {
        if (!Surface)
            return;
        cairo_t* cr = cairo_create(Surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, Picture, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(Surface);
        XFlush(Dpy);
    }
};

} // namespace brindle
