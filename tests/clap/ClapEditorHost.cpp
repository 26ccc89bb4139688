// A CLAP host with a window: loads a .clap file with the command's CLAP host, sizes the
// plug-in's editor to a zoom step through the gui extension, embeds it into an X11 window of its
// own and runs the plug-in's timers, as a DAW's plug-in window does. It prints the window id
// and the size once the editor shows, and every gesture and value the plug-in sends, one line
// each, until its standard input closes.
// Usage: clap_editor_host PLUGIN.clap [ZOOM]

#include "EditorHostInput.h"
#include "tools/brindle/ClapHost.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace brindle;
using test::StdinClosed;

int Fail(const std::string& message) {
    std::fprintf(stderr, "clap_editor_host: %s\n", message.c_str());
    return 1;
}

const char* EventName(std::uint16_t type) {
    switch (type) {
    case clap::kEventParamGestureBegin:
        return "begin";
    case clap::kEventParamGestureEnd:
        return "end";
    default:
        return "event";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Fail("usage: clap_editor_host PLUGIN.clap [ZOOM]");
    const int zoom = argc > 2 ? std::atoi(argv[2]) : 100;
    try {
        cli::TClapHost host(argv[1], cli::THostOptions{});
        const auto* gui = host.Extension<clap::clap_plugin_gui>(clap::kExtGui);
        const clap::clap_plugin* plugin = &host.Plugin();
        if (!gui || !gui->is_api_supported(plugin, clap::kWindowApiX11, false))
            return Fail("the plug-in has no embedded X11 editor");
        if (!gui->create(plugin, clap::kWindowApiX11, false))
            return Fail("gui.create failed");
        std::uint32_t width = 0, height = 0;
        if (!gui->get_size(plugin, &width, &height))
            return Fail("gui.get_size failed");
        if (zoom != 100) {
            std::uint32_t w = width * std::uint32_t(zoom) / 100,
                          h = height * std::uint32_t(zoom) / 100;
            if (!gui->can_resize(plugin) || !gui->adjust_size(plugin, &w, &h) ||
                !gui->set_size(plugin, w, h))
                return Fail("the editor does not take the size of zoom " + std::to_string(zoom));
            width = w;
            height = h;
        }

        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return Fail("no X display");
        const Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        XStoreName(display, window, "Brindle CLAP editor");
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = int(width);
        hints.min_height = hints.max_height = int(height);
        XSetWMNormalHints(display, window, &hints);
        XMapWindow(display, window);
        XSync(display, False);

        clap::clap_window parent{};
        parent.api = clap::kWindowApiX11;
        parent.x11 = window;
        if (!gui->set_parent(plugin, &parent) || !gui->show(plugin))
            return Fail("gui.set_parent failed");
        std::printf("window %lu size %ux%u timers %zu fds %zu\n",
                    static_cast<unsigned long>(window), width, height, host.Timers().size(),
                    host.WatchedFds().size());
        std::fflush(stdout);

        while (!StdinClosed()) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
            }
            host.RunMainThreadCallback();
            host.RunReadyFds();
            host.RunTimers();
            // Edits made in the editor reach the host through params.flush.
            host.ClearSentEvents();
            host.FlushParams();
            for (const auto& sent : host.SentEvents()) {
                if (sent.Type == clap::kEventParamValue)
                    std::printf("value %u %g\n", sent.Id, sent.Value);
                else
                    std::printf("%s %u\n", EventName(sent.Type), sent.Id);
            }
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(
                host.Timers().empty() ? 30 : host.Timers().front().PeriodMs));
        }
        gui->destroy(plugin);
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return 0;
}
