// An LV2 host with a window: loads brindle.lv2 with the command's LV2 host (lilv), instantiates
// its X11 UI into an X11 window of its own with the features an LV2 host offers (ui:parent,
// instance-access, ui:resize, ui:touch, ui:idleInterface), calls the UI's idle and runs the
// plug-in on silence, as a DAW's plug-in window and audio thread do. It prints the window id and
// the size once the editor shows, then every touch and port write the UI makes, one line each,
// until its standard input closes. With --own-instance it offers no instance-access: the UI then
// gets every control port's value through port_event, as hosts send them, and each value it
// writes comes back the same way; --set SYMBOL=VALUE sets a port before the UI opens.
// Usage: lv2_editor_host BUNDLE.lv2 [--own-instance] [--set SYMBOL=VALUE]...

#include "EditorHostInput.h"
#include "tools/brindle/Lv2Host.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace brindle;
using test::StdinClosed;

int Fail(const std::string& message) {
    std::fprintf(stderr, "lv2_editor_host: %s\n", message.c_str());
    return 1;
}

struct TWindow {
    cli::TLv2Host* Host;
    int Width = 0, Height = 0;
    // Port writes to send back to the UI, as a host notifies a UI of its ports.
    std::vector<std::pair<std::uint32_t, float>> Echoes;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Fail("usage: lv2_editor_host BUNDLE.lv2 [--own-instance] [--set SYMBOL=VALUE]...");
    try {
        cli::TLv2Host host(argv[1], cli::THostOptions{});
        bool ownInstance = false;
        for (int i = 2; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--own-instance") {
                ownInstance = true;
            } else if (option == "--set" && i + 1 < argc) {
                const std::string setting = argv[++i];
                const std::size_t equals = setting.find('=');
                if (equals == std::string::npos)
                    return Fail("--set takes SYMBOL=VALUE");
                host.SetPortValue(setting.substr(0, equals), std::stof(setting.substr(equals + 1)));
            } else {
                return Fail("unknown option " + option);
            }
        }
        host.StartSession();
        void* library = dlopen(host.UiBinary().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        const auto find = library ? reinterpret_cast<const LV2UI_Descriptor* (*)(std::uint32_t)>(
                                        dlsym(library, "lv2ui_descriptor"))
                                  : nullptr;
        const LV2UI_Descriptor* ui = find ? find(0) : nullptr;
        if (!ui)
            return Fail("the plug-in has no LV2 UI");

        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return Fail("no X display");
        const Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
        XStoreName(display, window, "Brindle LV2 editor");
        XSync(display, False); // the UI opens a connection of its own: the window must exist
        TWindow state{&host, 0, 0, {}};
        LV2UI_Resize resize{&state, [](LV2UI_Feature_Handle handle, int width, int height) {
                                auto& s = *static_cast<TWindow*>(handle);
                                s.Width = width;
                                s.Height = height;
                                return 0;
                            }};
        LV2UI_Touch touch{&state, [](LV2UI_Feature_Handle, std::uint32_t port, bool grabbed) {
                              std::printf("touch %u %d\n", port, grabbed ? 1 : 0);
                          }};
        const LV2_Feature parentFeature{
            LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(window))};
        const LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, host.InstanceHandle()};
        const LV2_Feature resizeFeature{LV2_UI__resize, &resize};
        const LV2_Feature touchFeature{LV2_UI__touch, &touch};
        const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
        const LV2_Feature* withInstance[] = {&parentFeature, &instanceFeature, &resizeFeature,
                                             &touchFeature,  &idleFeature,     nullptr};
        const LV2_Feature* withoutInstance[] = {&parentFeature, &resizeFeature, &touchFeature,
                                                &idleFeature, nullptr};
        const LV2_Feature* const* features = ownInstance ? withoutInstance : withInstance;
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle handle = ui->instantiate(
            ui, host.Uri().c_str(), argv[1],
            [](LV2UI_Controller controller, std::uint32_t port, std::uint32_t size,
               std::uint32_t protocol, const void* buffer) {
                if (protocol != 0 || size != sizeof(float))
                    return;
                const float value = *static_cast<const float*>(buffer);
                auto& shown = *static_cast<TWindow*>(controller);
                shown.Host->SetPortValue(port, value);
                shown.Echoes.push_back({port, value});
                std::printf("write %u %g\n", port, double(value));
            },
            &state, &widget, features);
        const auto* idle = handle ? static_cast<const LV2UI_Idle_Interface*>(
                                        ui->extension_data(LV2_UI__idleInterface))
                                  : nullptr;
        if (!handle || !widget || !idle)
            return Fail("the UI did not open");
        // Every control port's value, as hosts send them once the UI is there.
        for (int i = 0; ui->port_event && i < host.ParamCount(); ++i) {
            const float value = host.PortValue(host.ParamPort(i));
            ui->port_event(handle, host.ParamPort(i), sizeof(float), 0, &value);
        }
        if (state.Width <= 0 || state.Height <= 0)
            return Fail("the UI asked for no size");
        XResizeWindow(display, window, unsigned(state.Width), unsigned(state.Height));
        XMapWindow(display, window);
        XSync(display, False);
        std::printf("window %lu size %dx%d\n", static_cast<unsigned long>(window), state.Width,
                    state.Height);
        std::fflush(stdout);

        std::vector<float> silence(512, 0.0f), outL(512), outR(512);
        float* in[2] = {silence.data(), silence.data()};
        float* out[2] = {outL.data(), outR.data()};
        while (!StdinClosed()) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
            }
            idle->idle(handle);
            for (const auto& [port, value] : std::vector(std::move(state.Echoes)))
                if (ui->port_event)
                    ui->port_event(handle, port, sizeof(float), 0, &value);
            state.Echoes.clear();
            host.Process(in, out, 512);
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        ui->cleanup(handle);
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    } catch (const std::exception& error) {
        return Fail(error.what());
    }
    return 0;
}
