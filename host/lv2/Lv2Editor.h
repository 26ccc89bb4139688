#pragma once
// The editor as an LV2 UI (ui:X11UI): the same window the VST 2.x entry opens, embedded into the
// host's window (ui:parent) and pumped by the host's idle calls (ui:idleInterface). It reaches
// the instance through instance-access; the edits it makes go to the host as port writes inside
// touch gestures (ui:touch), so the host records them as it records its own controls.

#include <lv2/ui/ui.h>

namespace brindle {

const LV2UI_Descriptor& Lv2EditorDescriptor();

} // namespace brindle
