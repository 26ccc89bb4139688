#include "engine/Brindle.h"

#include "engine/EngineParams.h"

namespace brindle {

TBrindle::TBrindle() {
    PluginName = kBrindleName;
    Title = kBrindleName;
    Description = "Multi effect unit with reverb, delay, chorus, flanger, filter and more.";
    WebSite = "https://zentrope.example/brindle/";
    VendorName = kBrindleVendor;
    FxVersion = 1;
    PlugKind = kPlugKindEffect;
    SetUniqueID('B', 'R', 'D', 'L');
    SetNumParams(kEngineParamOffset + kEngineParamCount);
    EditorWidth = kBrindleEditorWidth;
    EditorHeight = kBrindleEditorHeight;
    HasEditorPanel = true;
}

TBrindle::~TBrindle() = default;

} // namespace brindle
