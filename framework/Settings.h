#pragma once
// The settings file shared by every instance (System/DSPXVSTSettings.ini), the four global
// options read from it once per process, and the per-instance options with the rules that
// combine them.
//
// The file is an INI file read and written with GLib's GKeyFile, which keeps sections, keys and
// comments it does not know. Every write replaces the file at once (written safely, see
// FileIO.h). When the file cannot be opened, parsed or written, reads answer their defaults and
// the options keep working for the running process.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace brindle {

// Section and key names of the settings file.
namespace settings {
inline constexpr const char* kVST = "VST";
inline constexpr const char* kModResolution = "GPROCMODRES";
inline constexpr const char* kTempoSync = "GTEMPOSYNCOPT";
inline constexpr const char* kResetMode = "RESETCCXMODE";
inline constexpr const char* kTheme = "SPGUITHEME";
// Ours: the editor's zoom in percent (100, 150 or 200).
inline constexpr const char* kEditorZoom = "BRINDLEEDITORZOOM";
// Ours: the oversampling factor new instances (and banks saved without one) take: 1, 2 or 4.
inline constexpr const char* kOversample = "BRINDLEOVERSAMPLE";
inline constexpr const char* kBrowsePresets = "BROWSEPRESETS";
inline constexpr const char* kDefaultBanks = "DEFAULTFXBBANKS";
inline constexpr const char* kDefaultBankAttempt = "DEFAULTFXBBANKATTEMPT";
inline constexpr const char* kControllerMaps = "CCMAPS";
inline constexpr const char* kCurrentDir = "CURRENTDIR";
} // namespace settings

class TSettingsFile {
public:
    // Larger files are not read (defaults apply; LastError says why).
    static constexpr long kMaxFileSize = 1024 * 1024;

    TSettingsFile();
    ~TSettingsFile();

    // Closes the open file, if any, and opens Path. A missing file is an empty one (created on
    // the first write); an unreadable, corrupt or oversized one gives defaults, and the first
    // write keeps it beside the new one as Path + ".corrupt".
    void Open(const std::string& Path);
    void Close();
    bool IsOpen() const;
    const std::string& Path() const { return FilePath; }
    // The reason of the last failed read or write, or empty.
    std::string LastError() const;

    std::string ReadString(const std::string& Section, const std::string& Key,
                           const std::string& Default) const;
    int ReadInteger(const std::string& Section, const std::string& Key, int Default) const;
    bool ReadBool(const std::string& Section, const std::string& Key, bool Default) const;
    // Each write replaces the file on disk; false when it could not be written (the value is
    // still kept for the running process).
    bool WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
    bool WriteInteger(const std::string& Section, const std::string& Key, int Value);
    bool WriteBool(const std::string& Section, const std::string& Key, bool Value);

private:
    bool Flush();

    struct TKeyFile;
    mutable std::mutex Mutex;
    std::unique_ptr<TKeyFile> File;
    std::string FilePath;
    std::string Error;
    bool Corrupt = false;
};

// The process-wide settings file.
TSettingsFile& Settings();
// Opens the settings file of the base folder (every instance creation does this).
void OpenSettings();

// How the theme options are stored: the instance's option 0 (use the global option), 1 (the
// default theme) or 2 + n (theme n); the global option 100 (the default theme) or 101 + n.
namespace theme_setting {
enum TThemeSetting : int {
    UseGlobal = 0,
    LocalDefault = 1,
    FirstLocal = 2,
    GlobalDefault = 100,
    FirstGlobal = 101,
};
inline constexpr int kThemeCount = 5; // themes n = 0..4
inline constexpr int kLastLocal = FirstLocal + kThemeCount - 1;
inline constexpr int kLastGlobal = FirstGlobal + kThemeCount - 1;
} // namespace theme_setting

// Global options, read by the audio thread without a lock.
struct TGlobalOptions {
    static constexpr int kForceAllTo1ms = 255;
    std::atomic<int> ModResolution{1};                    // 1..12 ms, or 255
    std::atomic<int> TempoSync{2};                        // 1..6
    std::atomic<int> ResetMode{1};                        // 1..3
    std::atomic<int> Theme{theme_setting::GlobalDefault}; // 100..105
    std::atomic<int> EditorZoom{100};                     // 100, 150 or 200 (percent)
    std::atomic<int> Oversample{1};                       // 1, 2 or 4
};
TGlobalOptions& GlobalOptions();
// Reads the "VST" keys of the global options; a value outside its option's range gives the
// option's default.
void ReadGlobalOptions(const TSettingsFile& File, TGlobalOptions& Options);
// ReadGlobalOptions of the settings file into the globals at the first call in a process; later
// calls do nothing.
void ReadGlobalOptionsOnce();

// The four options each instance keeps in its bank chunk; 0 means "use the global option".
// Atomic: the menus set them on the editor's thread, a bank load that arrives during a block
// sets them at the next block, and the audio thread and the editor read them at any time.
struct TInstanceOptions {
    std::atomic<std::int16_t> ResetMode{0};     // 1 before, 2 after program change, 3 leave as is
    std::atomic<std::uint8_t> Theme{0};         // 1..6
    std::atomic<std::uint8_t> TempoSync{0};     // 1..6
    std::atomic<std::uint8_t> ModResolution{0}; // 1..12 ms
    // Not in the options block of the chunk but in a block of its own after the engine's.
    std::atomic<std::uint8_t> Oversample{0}; // 1, 2 or 4 (the nonlinear stages' rate factor)

    TInstanceOptions() = default;
    TInstanceOptions(int Reset, int ThemeNumber, int Sync, int Resolution);
    // Field by field: each one is read and written whole, the four together are not one value.
    TInstanceOptions(const TInstanceOptions& Other);
    TInstanceOptions& operator=(const TInstanceOptions& Other);

    // 1 when the global value forces 1 ms; else the instance's value when set, else the
    // global one. Computed on each call, so it follows every change of either value.
    int EffectiveModResolution() const;
    int EffectiveResetMode() const;
    int EffectiveTempoSync() const;
    int EffectiveTheme() const;
    int EffectiveOversample() const;

    // The per-instance option commands of the plug-in menu. A value outside an option's range
    // selects "use the global option"; for tempo sync it also puts the global option back to 2,
    // and every tempo-sync or modulation-resolution choice writes the global value to the file.
    void ChooseResetMode(int Value);
    void ChooseTheme(int Value);
    void ChooseTempoSync(int Value);
    void ChooseModResolution(int Value);
    // 1, 2 or 4; anything else selects the global default.
    void ChooseOversample(int Value);
};

// Option commands of the plug-in menu, as plain operations. The global ones write the settings
// file (when one is open) and apply to every instance at once.
void SetGlobalModResolution(int Value);
void SetGlobalTempoSync(int Value);
void SetGlobalResetMode(int Value);
void SetGlobalTheme(int Value);
// The editor's zoom for every instance: 100, 150 or 200 (percent); other values change nothing
// and answer false. Open editors follow at their next idle.
bool SetGlobalEditorZoom(int Percent);
// The zoom a stored value stands for: 100, 150 or 200, anything else 100.
int ValidEditorZoom(int Percent);
// An oversampling factor as stored: 1, 2 or 4 as they are, anything else 0 (none given).
int ValidOversample(int Factor);

} // namespace brindle
