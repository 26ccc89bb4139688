#include "engine/Brindle.h"

#include "editor/Gallery.h"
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

std::intptr_t TBrindle::vendorSpecific(std::int32_t Index, std::intptr_t Value, void* Ptr,
                                       float Opt) {
    if (Index != vst::kBrindleSnapshotRequest || !Ptr)
        return TOrvaneSynthBase::vendorSpecific(Index, Value, Ptr, Opt);
    std::string error;
    return WriteGallerySnapshot(static_cast<const char*>(Ptr), int(Value), error) ? 1 : 0;
}

} // namespace brindle
