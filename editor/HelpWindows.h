#pragma once
// The two small windows only the plug-in menu and the learn click open: the quick help window
// (how to use the controls, a button to the web site) and the parameter details window (name,
// editor caption, index, description and the controllers mapped to one parameter).
// User-interface thread.

#include "editor/ModalWindow.h"

#include <functional>
#include <string>
#include <vector>

namespace brindle {

class TQuickHelpForm : public TModalWindow {
public:
    // OpenWebsite opens the web site and answers whether the browser started.
    explicit TQuickHelpForm(std::function<bool()> OpenWebsite);

    TButton* QuickButton1 = nullptr;
    TLabel* QuickLabel1 = nullptr;
    TMemo* QuickMemo1 = nullptr;

    // The memo's fixed text, one entry per line.
    static std::vector<std::string> HelpLines();
};

struct TParameterDetails {
    std::string Name;
    std::string Caption; // the caption of the parameter's control in the editor
    int Index = 0;
    // Display texts, in the units the host and `brindle params` show: the lowest and highest
    // values, the default and the value now; and the editor's steps from lowest to highest.
    std::string Lowest, Highest, Default, Current, Steps;
    std::string Description;
    std::vector<std::string> Mapped; // MappedControllerLines
};

class TParameterDetailsDlg : public TModalWindow {
public:
    explicit TParameterDetailsDlg(const TParameterDetails& Details);

    TLabel* lblName = nullptr;
    TLabel* lblGUiCaption = nullptr;
    TLabel* lblIndex = nullptr;
    TLabel* lblRange = nullptr;
    TLabel* lblValues = nullptr;
    TLabel* lblDetails = nullptr;
    TListBox* lbMapped = nullptr;
};

} // namespace brindle
