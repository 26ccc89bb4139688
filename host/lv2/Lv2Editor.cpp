#include "host/lv2/Lv2Editor.h"

#include "editor/EditorWindow.h"
#include "engine/Brindle.h"
#include "host/FPUGuard.h"
#include "host/lv2/Lv2Plugin.h"
#include "host/lv2/Lv2Ports.h"

#include <lv2/instance-access/instance-access.h>

#include <algorithm>
#include <cstring>

namespace brindle {

namespace {

class TLv2Editor : public ILv2EditorSink {
public:
    TLv2Editor(TLv2Plugin& Instance, LV2UI_Write_Function Write, LV2UI_Controller Controller,
               const LV2UI_Resize* Resize, const LV2UI_Touch* Touch)
        : Plugin(Instance), WritePort(Write), HostController(Controller), HostResize(Resize),
          HostTouch(Touch) {}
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

    // The host's idle call: the edits made since go to the host, then the window's events are
    // pumped (which also prepares what the next blocks may need).
    int Idle() {
        TLv2Plugin::TEdit edit{};
        while (Plugin.NextEdit(edit)) {
            if (edit.Kind == TLv2Plugin::TEdit::Value)
                WritePort(HostController, edit.Port, sizeof(float), 0, &edit.PortValue);
            else if (HostTouch && HostTouch->touch)
                HostTouch->touch(HostTouch->handle, edit.Port,
                                 edit.Kind == TLv2Plugin::TEdit::Begin);
        }
        if (Open)
            Engine().dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
        return 0;
    }

    bool ResizeEditor(int Width, int Height) override {
        return HostResize && HostResize->ui_resize && Width > 0 && Height > 0 &&
               HostResize->ui_resize(HostResize->handle, Width, Height) == 0;
    }

private:
    TDSPPLuginX& Engine() { return Plugin.Engine(); }

    TLv2Plugin& Plugin;
    LV2UI_Write_Function WritePort;
    LV2UI_Controller HostController;
    const LV2UI_Resize* HostResize;
    const LV2UI_Touch* HostTouch;
    bool Open = false;
};

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* PluginUri, const char*,
                         LV2UI_Write_Function Write, LV2UI_Controller Controller,
                         LV2UI_Widget* Widget, const LV2_Feature* const* Features) {
    // The editor is the instance's own: without instance-access or a parent window there is
    // nothing to show.
    auto* plugin =
        static_cast<TLv2Plugin*>(const_cast<void*>(FeatureData(Features, LV2_INSTANCE_ACCESS_URI)));
    void* parent = const_cast<void*>(FeatureData(Features, LV2_UI__parent));
    if (!plugin || !parent || !Write || !Widget || !PluginUri ||
        std::strcmp(PluginUri, lv2::kPluginUri) != 0)
        return nullptr;
    TFPUGuard guard;
    try {
        auto editor = std::make_unique<TLv2Editor>(
            *plugin, Write, Controller,
            static_cast<const LV2UI_Resize*>(FeatureData(Features, LV2_UI__resize)),
            static_cast<const LV2UI_Touch*>(FeatureData(Features, LV2_UI__touch)));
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
    // The editor shows the engine's own values, which the port values only follow.
    [](LV2UI_Handle, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {},
    [](const char* uri) -> const void* {
        return uri && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &kIdle : nullptr;
    },
};

} // namespace

const LV2UI_Descriptor& Lv2EditorDescriptor() {
    return kDescriptor;
}

} // namespace brindle
