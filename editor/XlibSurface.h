#pragma once
// Ending a cairo surface that draws into an X11 window. cairo keeps one device per display
// connection; it is finished here, so nothing of it outlives the display the window closes.

#include <cairo.h>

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

} // namespace brindle
