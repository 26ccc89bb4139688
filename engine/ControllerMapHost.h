#pragma once
// The controller windows' door to an instance: its parameter set, its controller map (edits go
// through the MIDI control, which hands every rebuilt map to the audio thread), the map files
// and the help pages. User-interface thread.

#include "editor/ControllersModel.h"
#include "host/PluginX.h"

namespace brindle {

class TControllerMapHost : public IControllerMapHost {
public:
    explicit TControllerMapHost(TDSPPLuginX& Plugin) : Instance(Plugin) {}

    const TDSPBasePlugin& Plugin() const override { return Instance; }
    void EditMap(const std::function<void(TParamCtrlMap&)>& Edit) override;
    void ReadMap(const std::function<void(const TParamCtrlMap&)>& Read) const override;
    void ResetControllerMap() override;
    void BuildFullControllerMap() override;
    bool LoadMapFile(const std::filesystem::path& Path, std::string& Error) override;
    bool SaveMapFile(const std::filesystem::path& Path, std::string& Error) override;
    void OpenHelp(const std::string& Topic) override;

    // Opens a help page; by default the page of the help folder in the desktop's browser.
    std::function<void(const std::string& Topic)> HelpOpener;
    // Runs each change of the map (an edit, a reset, a full map, a loaded file), so the
    // instance can keep it as one step of its edit history; none: the change runs alone.
    std::function<void(const std::function<void()>& Change)> RecordChange;

private:
    void Change(const std::function<void()>& Run);

    TDSPPLuginX& Instance;
};

} // namespace brindle
