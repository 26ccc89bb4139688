#include "engine/Brindle.h"

#include "editor/ControllersWindow.h"
#include "editor/EditorLayout.h"
#include "editor/EditorWindow.h"
#include "editor/Gallery.h"
#include "editor/ModalWindow.h"
#include "engine/ControllerMapHost.h"
#include "engine/EngineParams.h"
#include "framework/Folders.h"
#include "framework/OldBank.h"
#include "framework/Settings.h"
#include "framework/UserInterface.h"
#include "midimap/MappedLines.h"
#include "resources/Resources.h"

#include <algorithm>
#include <initializer_list>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <span>

namespace brindle {

namespace {

// A run of plug-in parameter indices, both ends included.
struct TIndexRun {
    int First;
    int Last;
};

struct TGroupRow {
    std::int32_t ID;
    const char* Name;
    std::initializer_list<TIndexRun> Members;
};

// The sub-preset groups, in definition order; members ascending as listed.
const TGroupRow kSubPresetGroups[] = {
    {10, "Reverb", {{22, 44}, {311, 312}}},
    {12, "Chorus", {{134, 162}}},
    {11, "Distortion", {{45, 83}, {325, 326}}},
    {13, "XFilter", {{163, 214}}},
    {15, "Phaser", {{84, 108}}},
    {14, "Delay", {{109, 133}}},
    {16, "Eq", {{215, 232}}},
    {17, "Fx", {{10, 300}}},
};

// Programs stored before this version predate parameters 325 and 326 (the distortion's last
// two), which then take their defaults.
constexpr int kDistortionExtrasVersion = 12;
constexpr int kDistortionExtras[] = {325, 326};

// Engine block: "GFXi", version, tuner note, tuner waveform; from version 2 also the current
// program. The bank form holds no current program otherwise, and hosts that reopen a project
// select program 0 before they hand the chunk back, so the sound a user had selected would be
// lost. Readers of version 1 read the first two values and stop, so older readers still load it.
constexpr const char* kEngineMagic = "GFXi";
constexpr std::int16_t kEngineBlockVersion = 2;
constexpr std::int16_t kCurrentProgramVersion = 2;

// The learn kind that shows a parameter's details instead of mapping it.
constexpr std::uint8_t kLearnDetails = 1;

} // namespace

TBrindle::TBrindle() {
    PluginName = kBrindleName;
    Title = kBrindleName;
    Description = "Multi effect unit with reverb, delay, chorus, flanger, filter and more.";
    // No public site: "Visit Website..." and the about text point at the help pages the plug-in
    // carries (written into the help folder when they are opened).
    AboutText = Description + " See " + HelpFilePath("brindle") +
                " for latest news and updates.\nBrindle: effects, editor and artwork by the "
                "Zentrope team; skins drawn with cairo, GIF images decoded by giflib.";
    VendorName = kBrindleVendor;
    FxVersion = 1;
    PlugKind = kPlugKindEffect;
    SetUniqueID('B', 'R', 'D', 'L');
    SetNumParams(kStandardParamCount + kEngineParamCount);
    EditorWidth = kBrindleEditorWidth;
    EditorHeight = kBrindleEditorHeight;
    HasEditorPanel = true;
}

TBrindle::~TBrindle() {
    Controllers.reset();
    if (EditorWindow)
        DetachDialogService();
    EditorWindow.reset();
    if (TEditorLayout* tree = Tree.exchange(nullptr))
        tree->BeginDestroy();
    TreeOwner.reset();
}

TEditorLayout& TBrindle::EditorTree() {
    if (!TreeOwner) {
        TEditorLink link;
        // The host's own path (never waits for a block); each press, choice or step is one
        // bracketed edit and one step of the history.
        link.SetValue = [this](int Index, float Value, bool Automated) {
            SetUserValue(Index, Value, Automated);
        };
        link.BeginEdit = [this](int Index) { BeginUserEdit(Index); };
        link.EndEdit = [this](int Index) { EndUserEdit(Index); };
        link.FillPluginMenu = [this](TMenuItem& Menu) { BuildMenu(Menu, true); };
        link.FillSubPresetMenu = [this](int Group, TMenuItem& Menu) {
            SubPresets.BuildGroupMenu(Group, Menu);
            RecordMenuCommands(Menu, TEditKind::SubPreset, true);
        };
        link.LearnClick = [this](int Index) { LearnClick(Index); };
        link.MappedControllers = [this](int Index) { return MappedControllers(Index); };
        link.Undo = [this] { UndoEdit(); };
        link.Redo = [this] { RedoEdit(); };
        link.CanUndo = [this] { return Edits.CanUndo(); };
        link.CanRedo = [this] { return Edits.CanRedo(); };
        link.ShowCompare = [this](int State) { ShowCompare(State); };
        link.CompareShown = [this] { return CompareShown(); };
        link.ProgramText = [this] { return ProgramText(); };
        link.FillProgramMenu = [this](TMenuItem& Menu) { FillProgramMenu(Menu); };
        link.StepProgram = [this](int Delta) { StepProgram(Delta); };
        TreeOwner =
            std::make_unique<TEditorLayout>(*this, std::move(link), SelectedTheme(), kBrindleName);
        TreeOwner->SetZoom(EditorZoom());
        Tree.store(TreeOwner.get());
    }
    return *TreeOwner;
}

int TBrindle::EditorZoom() const {
    return OwnZoom != 0 ? OwnZoom : GlobalOptions().EditorZoom.load();
}

void TBrindle::SetEditorZoom(int Percent) {
    if (!IsEditorZoom(Percent))
        return;
    TOrvaneSynthBase::SetEditorZoom(Percent);
    // A zoom the host or the command gave this instance gives way to the user's choice.
    if (OwnZoom != 0)
        OwnZoom = Percent;
}

bool TBrindle::FollowEditorZoom() {
    const int zoom = EditorZoom();
    EditorWidth = Zoomed(kBrindleEditorWidth, zoom);
    EditorHeight = Zoomed(kBrindleEditorHeight, zoom);
    TEditorLayout* tree = Tree.load();
    if (!tree || tree->Zoom() == zoom)
        return false;
    tree->SetZoom(zoom);
    if (EditorWindow)
        EditorWindow->FollowZoom();
    return true;
}

bool TBrindle::editGetRect(vst::ERect** Rect) {
    FollowEditorZoom();
    return TOrvaneSynthBase::editGetRect(Rect);
}

bool TBrindle::editOpen(void* Window) {
    FollowEditorZoom();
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
        EditorWindow->OnEditKey = [this](TEditKey Key) { HandleEditKey(Key); };
        EditorWindow->OnWheel = [this](int X, int Y, int Delta, bool Fine) {
            EditorTree().Wheel(X, Y, Delta, Fine);
        };
        AttachDialogService();
    }
    return TOrvaneSynthBase::editOpen(Window);
}

void TBrindle::editClose() {
    if (EditorWindow)
        DetachDialogService();
    EditorWindow.reset();
    // The controllers window stays open without the editor, headless: its X11 part goes.
    if (Controllers && Controllers->OnScreen())
        Controllers.reset();
    TOrvaneSynthBase::editClose();
}

void TBrindle::editIdle() {
    ForgetHistoryAfterHostLoad();
    if (EditorWindow && EditorWindow->Closed()) {
        DetachDialogService();
        EditorWindow.reset();
    }
    // A zoom chosen while the editor shows: the host's window follows the new size.
    if (EditorWindow && FollowEditorZoom())
        CallHost(vst::audioMasterSizeWindow, EditorWidth, EditorHeight, nullptr, 0.0f);
    if (Controllers) {
        Controllers->Idle();
        if (Controllers->Closed())
            Controllers.reset();
    }
    if (EditorWindow) {
        LoadReport().ShowNotices(); // what loads by the host had to say, shown here
        EditorWindow->Idle();
        return;
    }
    if (TEditorLayout* tree = Tree.load())
        tree->DeliverNotices();
    TOrvaneSynthBase::editIdle();
}

std::vector<std::string> TBrindle::MappedControllers(int Index) const {
    std::vector<std::string> lines;
    Midi().ReadMap([&](const TParamCtrlMap& Map) { lines = MappedControllerLines(Map, Index); });
    if (lines.size() == 1 && lines.front() == kNoControllersMapped)
        lines.clear();
    return lines;
}

void TBrindle::LearnClick(int Index) {
    if (LearnKind == kLearnDetails)
        ShowParameterDetails(Index);
    else
        MapParameterToController(Index, LearnKind);
}

void TBrindle::ShowControllersWindow() {
    if (Controllers) {
        Controllers->BringToFront();
        return;
    }
    EditorTree(); // the layout gives the parameters their short names
    if (!MapHost) {
        MapHost = std::make_unique<TControllerMapHost>(*this);
        MapHost->RecordChange = [this](const std::function<void()>& Change) {
            TEditStep step;
            step.Kind = TEditKind::ControllerMap;
            step.What = "Controller Map";
            step.StateBefore = ControllerMapBlock();
            Change();
            step.StateAfter = ControllerMapBlock();
            Edits.Record(std::move(step));
            HistoryChanged();
        };
    }
    Controllers = std::make_unique<TControllersWindow>(*MapHost);
    // On the screen only beside an open editor: a host without one has no display to offer.
    if (EditorWindow) {
        // Beside the editor and at its zoom whoever asks: the menu (inside the editor's own
        // events, which set the same) or a host's request between them.
        TDialogOwnerScope owner(EditorWindow->WindowId(), TModalWindow::ModalIdle(),
                                EditorWindow->Zoom());
        std::string error;
        if (!Controllers->ShowOnScreen(error))
            std::fprintf(stderr, "%s: controllers window: %s\n", kBrindleName, error.c_str());
        else if (TModalWindow* shell = Controllers->Window())
            shell->OnEditKey = [this](TEditKey Key) { HandleEditKey(Key); };
    }
}

void TBrindle::MapParameterToController(int Parameter, std::uint8_t Type) {
    ShowControllersWindow();
    Controllers->Model().MapParameterToController(Parameter, Type);
}

void TBrindle::CloseControllersWindow() {
    Controllers.reset();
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
    if (Index == vst::kBrindleEditorZoomRequest) {
        if (Value != 0 && !IsEditorZoom(int(Value)))
            return 0;
        OwnZoom = int(Value);
        if (!EditorWindow)
            FollowEditorZoom();
        return 1;
    }
    if (Index == vst::kBrindleEditorThemeRequest) {
        if (Value < 0 || Value >= Themes().Count())
            return 0;
        EditorTree().ApplyTheme(int(Value));
        return 1;
    }
    if (Index == vst::kBrindleControllersSnapshotRequest && Ptr)
        return WriteControllersSnapshot(static_cast<const char*>(Ptr), int(Value),
                                        std::isfinite(Opt) ? int(Opt) : 0)
                   ? 1
                   : 0;
    if (Index == vst::kBrindleImportOldBankRequest && Ptr && Value > 0) {
        const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(Ptr),
                                                  std::size_t(Value));
        const std::optional<TOldBank> bank = ReadOldBank(bytes);
        if (!bank)
            return 0;
        if (!bank->Whole)
            return -1;
        PresetFiles().ImportOldBankStream(bytes);
        return 1;
    }
    if (Index == vst::kBrindleShowControllersRequest) {
        ShowControllersWindow();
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

bool TBrindle::WriteControllersSnapshot(const std::string& Path, int View, int Row) {
    if (View < 0 || View > int(TControllersView::AllMappings))
        return false;
    EditorTree();
    if (!MapHost)
        MapHost = std::make_unique<TControllerMapHost>(*this);
    TControllersWindow window(*MapHost);
    window.Model().SetView(TControllersView(View));
    if (Row < 0 || Row >= int(window.Model().Rows().size()))
        return false;
    window.Model().SelectRow(Row);
    return window.Render().WritePng(Path);
}

void TBrindle::RegisterSubPresetGroups() {
    if (!SubPresets.Groups().empty())
        return;
    for (const TGroupRow& row : kSubPresetGroups) {
        SubPresets.AddSubPresetGroup(row.ID, row.Name);
        for (const TIndexRun& run : row.Members)
            for (int index = run.First; index <= run.Last; ++index)
                SubPresets.AddGroupParam(row.ID, index);
    }
}

void TBrindle::WriteEngineBlock(TByteWriter& Stream) const {
    Stream.Raw(kEngineMagic);
    Stream.I16(kEngineBlockVersion);
    Stream.I32(GetTuner().Note);
    Stream.I32(GetTuner().Wave);
    Stream.I32(GetCurrentProgram());
    // The A/B compare states follow as a block of their own, which older readers never reach.
    const std::vector<float> live = CurrentValues();
    std::lock_guard lock(CompareMutex);
    WriteCompareBlock(Stream, Compare, live);
}

void TBrindle::ReadCompareStates(TByteReader& Stream) {
    const TCompareRead read = ReadCompareBlock(Stream, std::size_t(std::max(NumParams, 0)));
    {
        // An older chunk without the block (or a refused block): both states are the loaded
        // program until the user stores another.
        std::lock_guard lock(CompareMutex);
        Compare = read.State.value_or(TCompareState{});
    }
    if (!read.Error.empty())
        LoadReport().Message(PluginName + ": " + read.Error +
                             "; the program loaded, and A and B both hold it.");
    if (TEditorLayout* tree = Tree.load())
        tree->RefreshAll(); // the A and B buttons follow (from any thread)
}

std::function<void()> TBrindle::ReadEngineBlock(TByteReader& Stream) {
    if (!Stream.Expect(kEngineMagic)) {
        ReadCompareStates(Stream);
        return {};
    }
    std::int16_t version = 0;
    std::int32_t note = 0, wave = 0;
    if (!Stream.I16(version) || !Stream.I32(note)) {
        ReadCompareStates(Stream);
        return {};
    }
    const bool hasWave = Stream.I32(wave);
    std::int32_t program = -1;
    if (!(version >= kCurrentProgramVersion && hasWave && Stream.I32(program)))
        program = -1;
    ReadCompareStates(Stream);
    // A note outside MIDI's range would put the tone beyond any audible (or finite) frequency.
    note = std::clamp(note, 0, 127);
    return [this, note, wave, hasWave, program] {
        GetTuner().SetNote(note);
        if (hasWave)
            GetTuner().SetWaveform(wave);
        if (IsProgramIndex(program))
            SetProgram(program);
    };
}

void TBrindle::ProgramLoaded(int Index, int Version) {
    if (Version < kDistortionExtrasVersion)
        for (int param : kDistortionExtras)
            SetParamDefault(Index, param);
}

std::span<const std::uint8_t> TBrindle::FactoryBank() const {
    return FindResource("FACTORYBANKFXB");
}

} // namespace brindle
