#include "tools/brindle/EditVerb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace brindle::cli {

namespace {

const TOption kEditThemeOption = {"--theme",
                                  "N",
                                  "editor theme 0 to 4 (default: the plug-in's own)",
                                  true,
                                  0.0,
                                  4.0,
                                  true,
                                  "a theme number, 0 to 4"};
const TOption kSecondsOption = {
    "--seconds",
    "S",
    "close the window after S seconds (default: when the\nuser closes it)",
    true,
    0.0,
    86400.0,
    false,
    "seconds, 0 to 86400"};

const TOption kEditControllersOption = {
    "--controllers", nullptr, "open the controllers window (the controller map) as well"};

constexpr auto kIdlePeriod = std::chrono::milliseconds(20);

// The top-level window the editor lives in, on a display connection of the host's own.
class THostWindow {
public:
    explicit THostWindow(const std::string& Title) {
        Dpy = XOpenDisplay(nullptr);
        if (!Dpy)
            throw THostError("cannot open the X display (is DISPLAY set?)");
        const int screen = DefaultScreen(Dpy);
        Id = XCreateSimpleWindow(Dpy, RootWindow(Dpy, screen), 0, 0, 400, 400, 0,
                                 BlackPixel(Dpy, screen), BlackPixel(Dpy, screen));
        XStoreName(Dpy, Id, Title.c_str());
        const Atom utf8 = XInternAtom(Dpy, "UTF8_STRING", False);
        XChangeProperty(Dpy, Id, XInternAtom(Dpy, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(Title.data()), int(Title.size()));
        DeleteAtom = XInternAtom(Dpy, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(Dpy, Id, &DeleteAtom, 1);
        XSelectInput(Dpy, Id, StructureNotifyMask);
    }
    ~THostWindow() {
        XDestroyWindow(Dpy, Id);
        XCloseDisplay(Dpy);
    }
    THostWindow(const THostWindow&) = delete;
    THostWindow& operator=(const THostWindow&) = delete;

    // Fixed size: the editor does not resize.
    void Show(int Width, int Height) {
        XResizeWindow(Dpy, Id, unsigned(Width), unsigned(Height));
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = Width;
        hints->min_height = hints->max_height = Height;
        XSetWMNormalHints(Dpy, Id, hints);
        XFree(hints);
        XMapWindow(Dpy, Id);
        XFlush(Dpy);
    }
    // False once the user asked the window manager to close the window.
    bool Pump() {
        while (XPending(Dpy) > 0) {
            XEvent event;
            XNextEvent(Dpy, &event);
            if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == DeleteAtom)
                return false;
            if (event.type == DestroyNotify && event.xdestroywindow.window == Id)
                return false;
        }
        return true;
    }
    void* Handle() const { return reinterpret_cast<void*>(std::uintptr_t(Id)); }

private:
    Display* Dpy = nullptr;
    Window Id = 0;
    Atom DeleteAtom = 0;
};

int RunEdit(const TCommandLine& Line) {
    TPluginHost host(Line.PluginPath(), Line.Host());
    host.Open();
    if (!(host.Effect().flags & vst::effFlagsHasEditor))
        throw THostError(host.Path() + " has no editor");
    if (const auto theme = Line.Number(kEditThemeOption))
        host.Dispatch(vst::effVendorSpecific, vst::kBrindleEditorThemeRequest,
                      std::intptr_t(*theme));
    std::string name = host.Text(vst::effGetEffectName);
    if (name.empty())
        name = host.Text(vst::effGetProductString);
    THostWindow window(name);
    if (host.Dispatch(vst::effEditOpen, 0, 0, window.Handle()) == 0)
        throw THostError(host.Path() + ": the editor did not open");
    vst::ERect* rect = nullptr;
    host.Dispatch(vst::effEditGetRect, 0, 0, &rect);
    const int width = rect ? rect->right - rect->left : 400;
    const int height = rect ? rect->bottom - rect->top : 400;
    window.Show(width, height);
    if (Line.Has(kEditControllersOption))
        host.Dispatch(vst::effVendorSpecific, vst::kBrindleShowControllersRequest);
    std::printf("%s: editor %d x %d\n", name.c_str(), width, height);
    std::fflush(stdout);

    const auto seconds = Line.Number(kSecondsOption);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(std::int64_t(seconds.value_or(0.0) * 1000.0));
    while (window.Pump()) {
        host.Dispatch(vst::effEditIdle);
        if (seconds && std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(kIdlePeriod);
    }
    host.Dispatch(vst::effEditClose);
    return kExitSuccess;
}

const TOption* const kEditOptions[] = {&kEditThemeOption, &kSecondsOption,
                                       &kEditControllersOption, &kPluginOption,
                                       &kHostVersionOption};

} // namespace

const TVerb kEditVerb = {
    "edit",
    "edit [OPTIONS]",
    "open the plug-in's editor in a window of its own",
    "Loads the plug-in as a host does and opens its editor in a top-level X11 window titled "
    "with the plug-in's name and sized to the editor, then runs the editor until the window is "
    "closed (or --seconds have passed). With --controllers the controllers window opens beside it. Needs an X server (DISPLAY).",
    kEditOptions,
    0,
    0,
    RunEdit,
};

} // namespace brindle::cli
