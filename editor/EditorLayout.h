#pragma once
// The editor of one plug-in instance: the control tree of the whole 772 x 314 editor (top bar,
// effect bar, the eight unit pages with their sub-pages, one control per displayed parameter),
// built once from the instance's parameter set. Controls read their values from the parameter
// model and write them back through the link the instance gives (under its lock, reported to
// the host as automation during a drag, bracketed by begin/end edit). Parameter changes from any
// thread reach the controls only through the postback channel. User-interface thread, except
// ParamChanged and RefreshAll, which any thread may call.

#include "editor/EditorPlaces.h"
#include "editor/ThemeGUI.h"
#include "framework/BasePlugin.h"
#include "framework/ChangeMarks.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// What the editor asks of its plug-in instance and host.
struct TEditorLink {
    // Stores a normalised value; Automated: the user drags it, so the host records it.
    std::function<void(int Index, float Value, bool Automated)> SetValue;
    std::function<void(int Index)> BeginEdit;
    std::function<void(int Index)> EndEdit;
    // Fills the "Menu..." button's menu (nothing when empty).
    std::function<void(TMenuItem& Menu)> FillPluginMenu;
    // Fills a "Preset" button's menu with the sub-presets of a unit group.
    std::function<void(int Group, TMenuItem& Menu)> FillSubPresetMenu;
    // The MIDI controllers mapped to parameter Index, one line each (empty: none).
    std::function<std::vector<std::string>(int Index)> MappedControllers;
    // A press on parameter Index's control while MIDI learn was armed.
    std::function<void(int Index)> LearnClick;
    // The top bar's commands: undo and redo (greyed while they have nothing to do), the A/B
    // compare states (Show 0 or 1; Shown answers the one shown), and the program selector.
    std::function<void()> Undo, Redo;
    std::function<bool()> CanUndo, CanRedo;
    std::function<void(int State)> ShowCompare;
    std::function<int()> CompareShown;
    std::function<std::string()> ProgramText;
    std::function<void(TMenuItem& Menu)> FillProgramMenu;
    std::function<void(int Delta)> StepProgram;
};

inline constexpr int kEditorWidth = 772;
inline constexpr int kEditorHeight = 314;

class TEditorLayout {
public:
    // Pages SelectPage shows: the seven unit pages 0..6, then 7 and 8, the "FX" and "FXMod"
    // sub-pages of the FX Out page.
    static constexpr int kPageCount = 9;

    TEditorLayout(TDSPBasePlugin& Plugin, TEditorLink Link, int Theme, std::string Title);
    ~TEditorLayout();
    TEditorLayout(const TEditorLayout&) = delete;
    TEditorLayout& operator=(const TEditorLayout&) = delete;

    TSPThemeGUIBody& Body() { return *TreeBody; }
    // The control of a parameter, or none.
    TSPThemeGUIControl* ControlOf(int Index) const;
    // Shows page N (see kPageCount); false when there is none.
    bool SelectPage(int N);
    // Any thread, the audio thread included: marks the parameter's control for a repaint
    // (nothing during program changes). No heap, no lock; repeats coalesce.
    void ParamChanged(int Index);
    // Any thread: marks the whole tree for a refresh.
    void RefreshAll();
    // What was marked since the last call becomes repaint requests. User-interface thread: the
    // body's idle runs it, and the instance's idle when no window is open.
    void DeliverNotices();
    // The marks not yet delivered.
    TChangeMarks& Notices() { return Marks; }
    // Re-skins the tree with theme N and refreshes it.
    void ApplyTheme(int N);
    int Theme() const { return ThemeNumber; }
    // Sets the zoom (100, 150 or 200 %; anything else changes nothing) the images are painted
    // at; the next paint rebuilds them. False when Percent is not a zoom.
    bool SetZoom(int Percent);
    int Zoom() const;
    // Paints the whole tree (as the window shows it) and answers the composite image.
    const TImage& PaintAll();
    // Sets Destroying: every later message is ignored.
    void BeginDestroy();

    // A wheel turn of Delta steps (> 0 towards the user) at editor pixel (X, Y): the program
    // selector steps programs, a value control moves by its wheel step (Fine: its smallest
    // step), one edit per turn. False when nothing under the pointer takes the wheel.
    bool Wheel(int X, int Y, int Delta, bool Fine = false);
    // The top bar's command buttons and program selector repaint (their state changed).
    void RefreshTopBar();
    // The top bar's controls by what they do, for tests and pictures.
    enum class TTopBarItem { Program, Undo, Redo, A, B };
    TSPThemeGUIControl* TopBarControl(TTopBarItem Item) const;

    // The "Beat" menu choice n (1..24): delay time unit 1 and both delay lengths 30 n.
    void ChooseBeat(int N);
    // Number of parameters whose name the layout lists but the parameter set lacks.
    int MissingParams() const { return Missing; }

private:
    void BuildPanels(const std::string& Title);
    void BuildControls();
    void BuildButtons();
    void BuildTopBarCommands();
    TSPThemeGUIControl* MakeControl(int Index, int Code, TSPThemeGUIPanel* Panel);
    // The hint of a parameter's control: its description, full name and value, controllers.
    std::string HintOf(TSPThemeGUIControl& Control);

    TDSPBasePlugin& Plugin;
    TEditorLink Link;
    int ThemeNumber = 0;
    bool Destroying = false;
    int Missing = 0;
    TChangeMarks Marks;
    std::unique_ptr<TSPThemeGUIBody> TreeBody;
    std::vector<TSPThemeGUIPanel*> Panels;
    std::vector<TSPThemeGUIControl*> Controls; // per parameter index
    std::vector<TSPThemeGUIControl*> TopBar;   // by TTopBarItem
};

} // namespace brindle
