/*
 * Runs the `edit` verb: RunEdit loads the plug-in through TVstHost, sets it up from the command
 * line, opens its editor inside a THostWindow, then alternates event pumping with effEditIdle
 * until the window closes or --seconds run out. While the editor is open, the plug-in's calls to
 * the host arrive through host.OnCall, and AnswerHostCall answers them by resizing the window and,
 * with --log-host, printing one line per call. With --audio, a TEditAudio plays the loop through
 * the same host for as long as it exists. The window, the audio object and the OnCall lambda hold
 * references to locals of RunEdit, so the order of construction and teardown there matters.
 */
#include "tools/brindle/EditVerb.h"

#include "tools/brindle/AudioFile.h"
#include "tools/brindle/AudioOutput.h"
#include "tools/brindle/PresetSteps.h"
#include "tools/brindle/SettingOptions.h"
#include "tools/brindle/VstHost.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace brindle::cli {

namespace {

// A value from 0 up to 86400 (one day); when it is absent, RunEdit's loop ends only when the user
// closes the window.
const TOption kSecondsOption = {
    "--seconds", "S",      "close the window after S seconds (default: when the\nuser closes it)",
    true,        0.0,      86400.0,
    false,       "seconds"};

const TOption kAudioOption = {
    "--audio", nullptr,
    "play IN (an audio file), or the demo loop without IN,\nthrough the plug-in on the sound "
    "system that runs\n(JACK, ALSA or PulseAudio), over and over"};
const TOption kLogHostOption = {
    "--log-host", nullptr,
    "print the plug-in's calls to the host (begin-edit,\nautomate with the value read back, "
    "end-edit,\nsize-window, update-display with the program)\non stdout"};
const TOption kEditControllersOption = {"--controllers", nullptr,
                                        "open the controllers window (the controller map) as well"};

// The pause between two effEditIdle calls, which gives about 50 idle calls a second.
constexpr auto kIdlePeriod = std::chrono::milliseconds(20);
// The length of the demo loop that LoopToPlay asks MakeDemoLoop for, at 44100 Hz.
constexpr double kDemoSeconds = 8.0;
// The block size handed to TAudioOutput::Start, separate from the plug-in's own block size that
// TLoopFeeder uses.
constexpr unsigned kDeviceBlock = 512;

// Flushes after each line so that a reader on a pipe sees every host call as it happens rather
// than when the stdio buffer fills.
void LogLine(const char* Format, auto... Values) {
    std::printf(Format, Values...);
    std::fflush(stdout);
}

// The top-level window the editor lives in, on a display connection of the host's own.
class THostWindow {
public:
    // Opens a display connection owned by this window. The window starts at 400 x 400 and is
    // resized by Show once the editor reports its size. The title is set twice: XStoreName sets
    // the legacy name, and _NET_WM_NAME carries the UTF-8 text for window managers that read it.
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
        // Registering WM_DELETE_WINDOW turns the close button into a ClientMessage that Pump can
        // see, instead of the window manager cutting the connection. StructureNotifyMask makes a
        // DestroyNotify for this window arrive as well.
        DeleteAtom = XInternAtom(Dpy, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(Dpy, Id, &DeleteAtom, 1);
        XSelectInput(Dpy, Id, StructureNotifyMask);
    }
    // Destroys the window before closing the connection it was made on.
    ~THostWindow() {
        XDestroyWindow(Dpy, Id);
        XCloseDisplay(Dpy);
    }
    THostWindow(const THostWindow&) = delete;
    THostWindow& operator=(const THostWindow&) = delete;

    // Fixed size: only the editor resizes it (a zoom change).
    void Show(int Width, int Height) {
        // Setting min and max hints to the same size stops the window manager from letting the
        // user resize the window; a new size can come only from Show or Resize.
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
    void Resize(int Width, int Height) {
        Show(Width, Height);
        // Resize comes from inside the plug-in's size-window call, so XSync waits until the server
        // has applied the new size before the call returns to the plug-in.
        XSync(Dpy, False);
    }
    // False once the user asked the window manager to close the window.
    bool Pump() {
        // Drains only the events already queued, never blocking, so the idle loop in RunEdit keeps
        // its pace when no events arrive.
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
    // effEditOpen takes the parent window as a pointer, so the X window id is carried as a
    // pointer-sized integer.
    void* Handle() const { return reinterpret_cast<void*>(std::uintptr_t(Id)); }

private:
    Display* Dpy = nullptr;
    Window Id = 0;
    Atom DeleteAtom = 0;
};

// The plug-in's calls the window and the log answer.
std::intptr_t AnswerHostCall(TVstHost& Host, THostWindow& Window, bool Log, std::int32_t Opcode,
                             std::int32_t Index, std::intptr_t Value, float Opt) {
    // Returns 1 for each opcode it handles and 0 for any other opcode, so the plug-in sees
    // unsupported requests refused.
    switch (Opcode) {
    case vst::audioMasterSizeWindow:
        if (Log)
            LogLine("size-window %d %d\n", int(Index), int(Value));
        // Sizes of zero, negative values or sizes above 8192 on either side are refused with 0 and
        // leave the window as it is. A request of 600 x 400 resizes it and returns 1.
        if (Index <= 0 || Value <= 0 || Index > 8192 || Value > 8192)
            return 0;
        Window.Resize(int(Index), int(Value));
        return 1;
    case vst::audioMasterBeginEdit:
        if (Log)
            LogLine("begin-edit %d\n", int(Index));
        return 1;
    case vst::audioMasterAutomate:
        if (Log)
            LogLine("automate %d %.6f %.6f\n", int(Index), double(Opt),
                    double(Host.GetParameter(Index)));
        return 1;
    case vst::audioMasterEndEdit:
        if (Log)
            LogLine("end-edit %d\n", int(Index));
        return 1;
    case vst::audioMasterUpdateDisplay:
        if (Log)
            LogLine("update-display program %d\n", int(Host.Dispatch(vst::effGetProgram)));
        return 1;
    default:
        return 0;
    }
}

// What --audio plays: IN, or the demo loop without it; nothing without --audio.
AudioData LoopToPlay(const TCommandLine& Line) {
    // Returns an empty AudioData without --audio. With --audio it returns IN when it is given, or
    // the 8-second demo loop at 44100 Hz otherwise.
    if (!Line.Has(kAudioOption))
        return {};
    return Line.Arguments.empty() ? MakeDemoLoop(44100, kDemoSeconds)
                                  : ReadAudioFile(Line.Arguments[0]);
}

// The sound of --audio: the loop through the plug-in on the first device found, from
// construction to destruction. Without a device the editor still opens; the reason is one line
// on stderr.
class TEditAudio {
public:
    // The captureless lambda converts to TLoopFeeder's plain function pointer, and the host
    // travels as the context pointer. The feeder therefore calls ProcessReplacing on this same
    // host from the audio callback. The loop is played at its own sample rate, which RunEdit also
    // gives the plug-in.
    TEditAudio(const AudioData& Loop, int BlockSize, TVstHost& Host)
        : Feeder(
              Loop.Interleaved, Loop.Channels, BlockSize,
              [](void* Context, float** Inputs, float** Outputs, std::int32_t Frames) {
                  static_cast<TVstHost*>(Context)->ProcessReplacing(Inputs, Outputs, Frames);
              },
              &Host) {
        std::string message;
        // A failed start is not an error: it prints the reason on stderr, and the editor runs on
        // without sound.
        if (Output.Start(Feeder, unsigned(Loop.SampleRate), kDeviceBlock, message))
            std::printf("audio: %s\n", message.c_str());
        else
            std::fprintf(stderr, "brindle edit: %s; the editor runs without sound\n",
                         message.c_str());
        std::fflush(stdout);
    }
    // Stops the device before the members are destroyed, so the audio callback can no longer reach
    // Feeder once it goes away.
    ~TEditAudio() { Output.Stop(); }
    TEditAudio(const TEditAudio&) = delete;
    TEditAudio& operator=(const TEditAudio&) = delete;

private:
    TLoopFeeder Feeder;
    TAudioOutput Output;
};

int RunEdit(const TCommandLine& Line) {
    // IN is an audio file, so it is rejected unless --audio will play it.
    if (!Line.Arguments.empty() && !Line.Has(kAudioOption))
        throw std::runtime_error("an input file plays only with --audio");
    const AudioData loop = LoopToPlay(Line);
    THostOptions options = Line.Host();
    // The plug-in runs at the loop's rate, so playback needs no resampling.
    options.SampleRate = float(loop.SampleRate); // the loop's rate, 44100 without one
    TVstHost host(Line.PluginPath(), options);
    host.Open();
    // The check runs after Open because it reads the flags from the effect record.
    if (!(host.Effect().flags & vst::effFlagsHasEditor))
        throw THostError(host.Path() + " has no editor");
    TParamCatalog params(host);
    PrepareSound(Line, params);
    if (const auto theme = Line.Number(kThemeOption))
        host.Dispatch(vst::effVendorSpecific, vst::kBrindleEditorThemeRequest,
                      std::intptr_t(*theme));
    ApplyZoomOption(Line, host);
    std::string name = host.Text(vst::effGetEffectName);
    if (name.empty())
        name = host.Text(vst::effGetProductString);
    THostWindow window(name);
    const bool log = Line.Has(kLogHostOption);
    // The lambda captures the window by reference, which is why the window is built before it. It
    // is cleared again at the end, before the window is destroyed.
    host.OnCall = [&host, &window, log](std::int32_t Opcode, std::int32_t Index,
                                        std::intptr_t Value, float Opt) {
        return AnswerHostCall(host, window, log, Opcode, Index, Value, Opt);
    };
    // Declared after the window and the host, so it is destroyed first: the sound stops while the
    // host it calls still exists. StartSession comes before the feeder can call ProcessReplacing.
    std::unique_ptr<TEditAudio> audio;
    if (Line.Has(kAudioOption)) {
        host.StartSession();
        audio = std::make_unique<TEditAudio>(loop, options.BlockSize, host);
    }
    if (host.Dispatch(vst::effEditOpen, 0, 0, window.Handle()) == 0)
        throw THostError(host.Path() + ": the editor did not open");
    // effEditGetRect writes a pointer to the plug-in's rectangle. If no pointer comes back, the
    // window keeps 400 x 400. A rectangle with left 0, top 0, right 500 and bottom 300 gives 500 x
    // 300.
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
    // With --seconds 2.5 the loop ends 2500 ms from now. Without the option the deadline equals
    // now, but the `seconds &&` test below never looks at it.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(std::int64_t(seconds.value_or(0.0) * 1000.0));
    // One turn handles pending X events, gives the editor one idle call, checks the deadline and
    // then sleeps for kIdlePeriod.
    while (window.Pump()) {
        host.Dispatch(vst::effEditIdle);
        if (seconds && std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(kIdlePeriod);
    }
    // The editor closes before OnCall is cleared, so calls made while it closes still reach the
    // window.
    host.Dispatch(vst::effEditClose);
    host.OnCall = nullptr;
    return kExitSuccess;
}

// The options the edit verb accepts.
const TOption* const kEditOptions[] = {
    &kThemeOption,       &kZoomOption,     &kAudioOption,   &kEditControllersOption,
    &kLogHostOption,     &kSecondsOption,  &kProgramOption, &kFxbOption,
    &kFxpOption,         &kSetOption,      &kSetNormOption, &kPluginOption,
    &kHostVersionOption, &kBlockSizeOption};

} // namespace

const TVerb kEditVerb = {
    "edit",
    "edit [OPTIONS] [IN]",
    "open the plug-in's editor in a window of its own",
    "Loads the plug-in as a host does and opens its editor in a top-level X11 window titled "
    "with the plug-in's name and sized to the editor, then runs the editor until the window is "
    "closed (or --seconds have passed). --zoom shows it 1.5 or 2 times larger. With --audio "
    "it plays IN (or the demo loop) through the plug-in over and over on the sound system that "
    "runs; without an audio device it says so in one line and the editor opens all the same. "
    "With --controllers the controllers window opens beside it. --program, --fxb, --fxp and "
    "--set set the plug-in up first, as render does, so the editor opens on that sound. Needs "
    "an X server (DISPLAY).",
    kEditOptions,
    0,
    1,
    RunEdit,
};

} // namespace brindle::cli
