#pragma once
// The framework's part of the plug-in menu: preset files and banks, the default bank, the
// controllers window, parameter defaults, the options kept per instance and globally, help and
// the about text. Built anew at each opening from the instance's state, so captions, ticks and
// the preset folder tree are always current. User-interface thread.
//
// Option items take no instance lock: the options are atomics and the settings file has its own
// lock. Choosing one stores the value and then tells the instance the options changed.

#include "framework/MenuItem.h"

namespace brindle {

class TDSPBasePlugin;

class TFrameworkMenu {
public:
    explicit TFrameworkMenu(TDSPBasePlugin& Owner) : Plugin(Owner) {}

    // Appends the framework's items to Root, after a separator when Root already holds some.
    void Build(TMenuItem& Root);
    // "Random Preset", the preset folder's banks, subfolders and presets, then the four file
    // commands.
    void BuildPresetFiles(TMenuItem& Item);

private:
    TDSPBasePlugin& Plugin;
};

} // namespace brindle
