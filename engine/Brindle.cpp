#include "engine/Brindle.h"

#include "editor/EditorLayout.h"
#include "editor/EditorWindow.h"
#include "editor/Gallery.h"
#include "engine/EngineParams.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>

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

TBrindle::~TBrindle() {
    EditorWindow.reset();
    if (TEditorLayout* tree = Tree.exchange(nullptr))
        tree->BeginDestroy();
    TreeOwner.reset();
}

TEditorLayout& TBrindle::EditorTree() {
    if (!TreeOwner) {
        TEditorLink link;
        link.SetValue = [this](int Index, float Value, bool Automated) {
            {
                std::lock_guard lock(LockObject());
                SetParamNormalized(Index, Value);
            }
            if (Automated)
                CallHost(vst::audioMasterAutomate, Index, 0, nullptr, GetParamNormalized(Index));
        };
        link.BeginEdit = [this](int Index) {
            CallHost(vst::audioMasterBeginEdit, Index, 0, nullptr, 0.0f);
        };
        link.EndEdit = [this](int Index) {
            CallHost(vst::audioMasterEndEdit, Index, 0, nullptr, 0.0f);
        };
        TreeOwner =
            std::make_unique<TEditorLayout>(*this, std::move(link), kDefaultTheme, kBrindleName);
        Tree.store(TreeOwner.get());
    }
    return *TreeOwner;
}

bool TBrindle::editOpen(void* Window) {
    if (!Window)
        return TOrvaneSynthBase::editOpen(Window); // a host without a window: the size only
    if (!EditorWindow) {
        std::string error;
        EditorWindow = TEditorWindow::Open(
            EditorTree().Body(),
            static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(Window)), error);
        if (!EditorWindow) {
            std::fprintf(stderr, "%s: editor: %s\n", kBrindleName, error.c_str());
            return false;
        }
    }
    return TOrvaneSynthBase::editOpen(Window);
}

void TBrindle::editClose() {
    EditorWindow.reset();
    TOrvaneSynthBase::editClose();
}

void TBrindle::editIdle() {
    if (EditorWindow && EditorWindow->Closed())
        EditorWindow.reset();
    if (EditorWindow)
        EditorWindow->Idle();
    else
        TOrvaneSynthBase::editIdle();
}

void TBrindle::ParamChanged(int Index) {
    TOrvaneSynthBase::ParamChanged(Index);
    if (TEditorLayout* tree = Tree.load())
        tree->ParamChanged(Index);
}

void TBrindle::EndProgramChange() {
    TOrvaneSynthBase::EndProgramChange();
    if (TEditorLayout* tree = Tree.load(); tree && !ProgramChangeInProgress())
        tree->RefreshAll();
}

std::intptr_t TBrindle::vendorSpecific(std::int32_t Index, std::intptr_t Value, void* Ptr,
                                       float Opt) {
    std::string error;
    if (Index == vst::kBrindleSnapshotRequest && Ptr)
        return WriteGallerySnapshot(static_cast<const char*>(Ptr), int(Value), error) ? 1 : 0;
    if (Index == vst::kBrindleEditorThemeRequest) {
        if (Value < 0 || Value >= Themes().Count())
            return 0;
        EditorTree().ApplyTheme(int(Value));
        return 1;
    }
    if (Index != vst::kBrindleEditorSnapshotRequest || !Ptr)
        return TOrvaneSynthBase::vendorSpecific(Index, Value, Ptr, Opt);
    const int page = std::isfinite(Opt) ? int(Opt) : -1;
    if (Value < 0 || Value >= Themes().Count() || page < 0 || page >= TEditorLayout::kPageCount)
        return 0;
    TEditorLayout& tree = EditorTree();
    if (tree.Theme() != int(Value))
        tree.ApplyTheme(int(Value));
    tree.SelectPage(page);
    std::lock_guard paint(GuiLock());
    return tree.PaintAll().WritePng(static_cast<const char*>(Ptr)) ? 1 : 0;
}

} // namespace brindle
