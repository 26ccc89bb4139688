#include "host/lv2/Lv2Editor.h"

#include "editor/EditorWindow.h"
#include "engine/Brindle.h"
#include "host/FPUGuard.h"
#include "host/lv2/Lv2Plugin.h"
#include "host/lv2/Lv2Ports.h"

#include <lv2/instance-access/instance-access.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace brindle {

namespace {

// The editor of one plug-in instance. With instance-access it shows the instance itself: it
// reads the engine's own values and writes its edits to the host as port values. Without, it
// runs on an engine of its own that follows the host's port values (port_event) and hands
// whatever changes there (edits, and what the menus change: a program, a loaded file) to the
// host as port values, so the parameters reach the plug-in through the ports alone; what ports
// cannot carry (program names, the controller map) stays with the editor's engine.
class TLv2Editor : public ILv2EditorSink {
public:
    TLv2Editor(TLv2Plugin& Instance, LV2UI_Write_Function Write, LV2UI_Controller Controller,
               const LV2UI_Resize* Resize, const LV2UI_Touch* Touch)
        : Plugin(Instance), WritePort(Write), HostController(Controller), HostResize(Resize),
          HostTouch(Touch) {}
    // The editor on an instance of its own.
    TLv2Editor(std::unique_ptr<TLv2Plugin> Own, LV2UI_Write_Function Write,
               LV2UI_Controller Controller, const LV2UI_Resize* Resize, const LV2UI_Touch* Touch)
        : TLv2Editor(*Own, Write, Controller, Resize, Touch) {
        OwnInstance = std::move(Own);
        HostValues.resize(Plugin.ParamPortCount());
        for (std::size_t i = 0; i < HostValues.size(); ++i)
            HostValues[i] = PortValueOfParam(lv2::kFirstParamPort + std::uint32_t(i));
    }
    ~TLv2Editor() override {
        Plugin.AttachEditor(nullptr);
        if (Open)
            Engine().dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
    }
    TLv2Editor(const TLv2Editor&) = delete;
    TLv2Editor& operator=(const TLv2Editor&) = delete;

    // Opens the window in Parent; its id, or 0 when it did not open.
    unsigned long OpenIn(void* Parent) {
        Open = Engine().dispatcher(vst::effEditOpen, 0, 0, Parent, 0.0f) != 0;
        const auto* brindle = dynamic_cast<TBrindle*>(&Engine());
        const TEditorWindow* window = brindle ? brindle->OpenWindow() : nullptr;
        if (!Open || !window)
            return 0;
        Plugin.AttachEditor(this);
        vst::ERect* rect = nullptr;
        if (Engine().dispatcher(vst::effEditGetRect, 0, 0, &rect, 0.0f) && rect)
            ResizeEditor(rect->right - rect->left, rect->bottom - rect->top);
        return window->WindowId();
    }

    // The host's idle call: the window's events are pumped (which also prepares what the next
    // blocks may need), then the edits made since go to the host, and on the editor's own
    // engine what else changed there.
    int Idle() {
        if (Open)
            Engine().dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
        SendEdits();
        SendOwnChanges();
        return 0;
    }

    // The host's value of a port: the editor's own engine follows it.
    void PortEvent(std::uint32_t Port, float Value) {
        if (!OwnInstance || !Plugin.FollowPort(Port, Value))
            return;
        if (const std::size_t i = Port - lv2::kFirstParamPort; i < HostValues.size())
            HostValues[i] = PortValueOfParam(Port);
    }

    bool ResizeEditor(int Width, int Height) override {
        return HostResize && HostResize->ui_resize && Width > 0 && Height > 0 &&
               HostResize->ui_resize(HostResize->handle, Width, Height) == 0;
    }

private:
    TDSPPLuginX& Engine() { return Plugin.Engine(); }

    // The port value of the parameter a parameter port carries, as the editor's engine holds it.
    float PortValueOfParam(std::uint32_t Port) {
        const int index = Plugin.ParamAtPort(Port);
        return Plugin.PortValue(index, Engine().getParameter(index));
    }

    void SendEdits() {
        TLv2Plugin::TEdit edit{};
        while (Plugin.NextEdit(edit)) {
            if (edit.Kind == TLv2Plugin::TEdit::Value) {
                WritePort(HostController, edit.Port, sizeof(float), 0, &edit.PortValue);
                if (const std::size_t i = edit.Port - lv2::kFirstParamPort; i < HostValues.size())
                    HostValues[i] = edit.PortValue;
            } else if (HostTouch && HostTouch->touch) {
                HostTouch->touch(HostTouch->handle, edit.Port,
                                 edit.Kind == TLv2Plugin::TEdit::Begin);
            }
        }
    }

    // On the editor's own engine: every parameter whose value differs from the host's port
    // value goes to the host (the edits above came first and are the host's already).
    void SendOwnChanges() {
        for (std::size_t i = 0; OwnInstance && i < HostValues.size(); ++i) {
            const std::uint32_t port = lv2::kFirstParamPort + std::uint32_t(i);
            const float value = PortValueOfParam(port);
            if (value == HostValues[i])
                continue;
            HostValues[i] = value;
            WritePort(HostController, port, sizeof(float), 0, &value);
        }
    }

    TLv2Plugin& Plugin;
    LV2UI_Write_Function WritePort;
    LV2UI_Controller HostController;
    const LV2UI_Resize* HostResize;
    const LV2UI_Touch* HostTouch;
    bool Open = false;
    std::unique_ptr<TLv2Plugin> OwnInstance; // the editor's own engine, without instance-access
    std::vector<float> HostValues;           // the host's port values, by parameter port
};

std::unique_ptr<TDSPPLuginX> CreateOwnEngine() {
    return std::make_unique<TBrindle>();
}

// The editor's own instance: the same engine as the plug-in's, never run. The rate only sets
// the tempo-related displays until the host's values arrive.
constexpr double kOwnInstanceRate = 48000.0;

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* PluginUri, const char*,
                         LV2UI_Write_Function Write, LV2UI_Controller Controller,
                         LV2UI_Widget* Widget, const LV2_Feature* const* Features) {
    // The editor shows the instance itself where the host offers instance-access, otherwise an
    // instance of its own that follows the ports; without a parent window there is nothing to
    // show.
    auto* plugin =
        static_cast<TLv2Plugin*>(const_cast<void*>(FeatureData(Features, LV2_INSTANCE_ACCESS_URI)));
    void* parent = const_cast<void*>(FeatureData(Features, LV2_UI__parent));
    if (!parent || !Write || !Widget || !PluginUri || std::strcmp(PluginUri, lv2::kPluginUri) != 0)
        return nullptr;
    TFPUGuard guard;
    try {
        const auto* resize = static_cast<const LV2UI_Resize*>(FeatureData(Features, LV2_UI__resize));
        const auto* touch = static_cast<const LV2UI_Touch*>(FeatureData(Features, LV2_UI__touch));
        auto editor =
            plugin ? std::make_unique<TLv2Editor>(*plugin, Write, Controller, resize, touch)
                   : std::make_unique<TLv2Editor>(
                         std::make_unique<TLv2Plugin>(kOwnInstanceRate, Features, CreateOwnEngine),
                         Write, Controller, resize, touch);
        const unsigned long window = editor->OpenIn(parent);
        if (!window)
            return nullptr;
        *Widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(window));
        return editor.release();
    } catch (...) {
        return nullptr;
    }
}

const LV2UI_Idle_Interface kIdle = {[](LV2UI_Handle handle) {
    return Guarded(0, [&] { return static_cast<TLv2Editor*>(handle)->Idle(); });
}};

const LV2UI_Descriptor kDescriptor = {
    lv2::kUiUri,
    &Instantiate,
    [](LV2UI_Handle handle) { Guarded([&] { delete static_cast<TLv2Editor*>(handle); }); },
    // With instance-access the editor shows the engine's own values, which the port values
    // only follow; on its own instance it follows the ports.
    [](LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format,
       const void* buffer) {
        if (format != 0 || size != sizeof(float) || !buffer)
            return;
        Guarded([&] {
            TFPUGuard guard;
            static_cast<TLv2Editor*>(handle)->PortEvent(port, *static_cast<const float*>(buffer));
        });
    },
    [](const char* uri) -> const void* {
        return uri && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &kIdle : nullptr;
    },
};

} // namespace

const LV2UI_Descriptor& Lv2EditorDescriptor() {
    return kDescriptor;
}

} // namespace brindle
