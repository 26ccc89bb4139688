/*
 * Fills the test hook table with functions that resolve an effect record to its TDSPPLuginX
 * instance and forward to its MIDI control, menu, options or load report. When the record belongs
 * to no such instance, each hook gives 0, false or an empty result instead. The table is armed on
 * the first call of TestHooks and shared by every instance afterwards.
 */
#include "host/TestHooks.h"

#ifdef BRINDLE_TEST_HOOKS

#include "framework/MenuItem.h"
#include "framework/Settings.h"
#include "framework/UserInterface.h"
#include "host/PluginX.h"
#include "midimap/MidiSettings.h"

namespace brindle {

namespace {

// The dynamic_cast yields null for instances of other classes, which every hook checks.
TDSPPLuginX* Plugin(vst::AEffect* Effect) {
    return dynamic_cast<TDSPPLuginX*>(AudioEffect::FromEffect(Effect));
}

void ArmMidiHooks(TMidiTestHooks& hooks) {
    hooks.ReadMapBlock = [](vst::AEffect* e, const std::uint8_t* data, std::size_t size) {
        TDSPPLuginX* p = Plugin(e);
        return p ? p->Midi().ReadMapBlock({data, size}) : 0;
    };
    hooks.WriteMapBlock = [](vst::AEffect* e, std::vector<std::uint8_t>* stream) {
        TDSPPLuginX* p = Plugin(e);
        return p ? p->Midi().WriteMapBlock(*stream) : 0;
    };
    hooks.SaveMapFile = [](vst::AEffect* e, const char* path) {
        std::string error;
        TDSPPLuginX* p = Plugin(e);
        // The error text is dropped; the hook reports success only.
        return p && p->Midi().SaveMapFile(path, error);
    };
    hooks.LoadMapFile = [](vst::AEffect* e, const char* path) {
        std::string error;
        TDSPPLuginX* p = Plugin(e);
        return p && p->Midi().LoadMapFile(path, error);
    };
    hooks.BuildFullMap = [](vst::AEffect* e) {
        if (TDSPPLuginX* p = Plugin(e))
            p->Midi().BuildFullMap(p->NumParams);
    };
    hooks.ResetMap = [](vst::AEffect* e) {
        if (TDSPPLuginX* p = Plugin(e))
            p->ResetControllerMap();
    };
    hooks.ControllerState = [](vst::AEffect* e, TMidiControllerState* copy) {
        TDSPPLuginX* p = Plugin(e);
        if (!p)
            return false;
        // The controller state changes on the audio thread or under the lock, so copying under the
        // lock gives a consistent snapshot.
        p->Lock();
        *copy = p->Midi().State();
        p->Unlock();
        return true;
    };
    hooks.SetResetModes = [](vst::AEffect* e, int instance, int global) {
        if (TDSPPLuginX* p = Plugin(e))
            p->Options.ChooseResetMode(instance);
        // The global mode is applied even without a plug-in instance, and values outside 1..3
        // leave it unchanged.
        if (global >= 1 && global <= 3)
            GlobalOptions().ResetMode = global;
    };
    hooks.DroppedEvents = [](vst::AEffect* e) {
        TDSPPLuginX* p = Plugin(e);
        return p ? p->Midi().DroppedEvents() : std::uint64_t(0);
    };
}

void ArmOptionHooks(TTestHooks& hooks) {
    hooks.ChooseMenuItem = [](vst::AEffect* e, const char* const* path, int depth) {
        TDSPPLuginX* p = Plugin(e);
        if (!p)
            return false;
        TMenuItem root;
        p->BuildMenu(root, false);
        TMenuItem* item = &root;
        // Walks the captions one level at a time and stops at the first caption with no matching
        // child.
        for (int i = 0; i < depth && item; ++i)
            item = item->Child(path[i]);
        // A depth of zero or less leaves the walk at the root, which is not an item to choose.
        if (!item || item == &root)
            return false;
        item->Choose();
        return true;
    };
    hooks.UserRequests = [] { return HeadlessUserInterface().Requests().size(); };
    hooks.TakeLoadNotices = [](vst::AEffect* e) {
        TDSPPLuginX* p = Plugin(e);
        return p ? p->LoadReport().TakeNotices() : std::vector<std::string>();
    };
    hooks.RereadGlobalOptions = [] {
        OpenSettings();
        ReadGlobalOptions(Settings(), GlobalOptions());
    };
}

} // namespace

TTestHooks& TestHooks() {
    static TTestHooks hooks;
    // The function-local static runs both arm functions exactly once, even with concurrent first
    // calls.
    static const bool armed = (ArmMidiHooks(hooks.Midi), ArmOptionHooks(hooks), true);
    (void)armed;
    return hooks;
}

} // namespace brindle

#endif
