#pragma once
// The configuration object and its binary configuration file: environment options, the expression
// font, the default project options, the Tools menu, the toolbar layout, window placements, the
// recent projects, four file-dialog histories, the default diagram style and the print style.
//
// File layout, little endian:
//   int32 file size; signature (length 7 + "Tarvek "); int16 version 16;
//   20 option bytes; 6 GLR bytes; int16 FactDocTuples; int16 TableDocTuples; IGViewerShowPictures;
//   ExpressionFont (font record); int16 second version 16;
//   int16 N + N tool records (615 bytes); int16 N + N button records (65 bytes);
//   int16 N + N window records (10 bytes);
//   five string lists (RecentProjects, then the four histories);
//   DrawingStyle block; PrintStyle block; UsePrintStyle byte.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagram/core/drawingconfig.h"
#include "engine/streamhelpers.h"
#include "platform/exceptions.h"
#include "platform/stringlist.h"
#include "shell/settings/buttonobject.h"
#include "shell/settings/projectoptions.h"
#include "shell/settings/toolobject.h"
#include "shell/settings/windowobject.h"

// The signature or the first version of the file does not match (an old file); empty message.
class EOldConfigFile : public EStreamError {
public:
    EOldConfigFile() = default;
};

constexpr int16_t cfgCannotCreate = 1000;
constexpr int16_t cfgCannotSave = 1001;
constexpr int16_t cfgCorrupt = 1002;

// The text of a configuration error code ("" for an unknown code).
std::string ConfigErrorText(int16_t Code);

// Shows ConfigErrorText(Code) in an error box with one OK button (through UserDialogs()).
void ReportConfigError(int16_t Code);

class TConfig {
public:
    // Creates both styles with their defaults, the font and the lists; does not read the file.
    // IsWindows95 chooses the first default tool.
    explicit TConfig(std::string AFileName, bool IsWindows95 = false);
    TConfig(const TConfig &) = delete;
    TConfig &operator=(const TConfig &) = delete;

    std::string FileName;

    uint8_t GLRShowWarning = 1;
    uint8_t DesktopAutoActivate = 1;
    uint8_t AutoSaveDesktop = 1;
    uint8_t UndoAfterSave = 1;
    uint8_t ShowHints = 1;
    uint8_t ToolbarVisible = 1;
    uint8_t StatusLineVisible = 1;
    uint8_t ShowWelcome = 1;
    uint8_t DesktopAutoOpen = 1;
    uint8_t ProjectInfoVisible = 1;
    uint8_t IGViewerExpressionsVisible = 1;
    uint8_t ToolbarShowHints = 1;
    uint8_t ToolbarAlign = 1;           // 1 top, 2 bottom, 3 left, 4 right
    uint8_t QESpacesAsDots = 1;
    uint8_t QEPreserveCapital = 0;
    uint8_t QEAutoRoleAssign = 1;
    uint8_t QEEmptyExps = 0;            // carried in the file, always 0 while the program runs
    uint8_t QEConfirmExps = 1;
    uint8_t QEConfirmLabels = 0;
    uint8_t QEAutoSync = 0;
    TFont ExpressionFont;
    uint8_t GLRDatatypes = 1;
    uint8_t GLRClearPop = 0;
    uint8_t GLRAutoColFix = 0;
    uint8_t GLRAutoKey = 0;
    uint8_t ColumnNameAlgo = 0;         // 0 original object type, 1 current label type
    uint8_t GLRAutoSync = 0;
    int16_t FactDocTuples = 1;
    int16_t TableDocTuples = 1;
    uint8_t IGViewerShowPictures = 1;
    std::unique_ptr<TDrawingConfiguration> DrawingStyle;
    std::unique_ptr<TDrawingConfiguration> PrintStyle;
    uint8_t UsePrintStyle = 0;

    TStringList RecentProjects;
    TStringList AddFileHistory;         // Add File dialog
    TStringList SaveAsHistory;          // Save As dialog of a project entry
    TStringList OpenProjectHistory;     // Open Project dialog
    TStringList SaveProjectAsHistory;   // Save Project As dialog

    std::vector<std::unique_ptr<TButtonObject>> Buttons;  // toolbar layout in display order
    std::vector<std::unique_ptr<TToolObject>> Tools;      // Tools menu in menu order
    std::vector<std::unique_ptr<TWindowObject>> Windows;  // placements by window id

    // The toolbar's name for the button list.
    std::vector<std::unique_ptr<TButtonObject>> &ToolbarButtons() { return Buttons; }

    // True when the last Load found the file but could not open it; the settings in memory are
    // then defaults, and saving them on exit would replace the user's file.
    bool FileUnreadable = false;

    // Reads the file; never raises. Missing, unreadable or old file: defaults, nothing shown.
    // Any other failure: defaults and error 1002.
    void Load();
    // Writes the file atomically; the old file stays when anything fails. Reports 1000 when the
    // file cannot be created, 1001 when writing failed; other exceptions pass to the caller.
    void Save();

    // The file format. ReadFromStream replaces the lists' contents with the file's entries; it
    // raises EOldConfigFile for a foreign signature or first version and EStreamError (or a style
    // exception) for anything else that is wrong.
    void ReadFromStream(TStream &Stream);
    void WriteToStream(TStream &Stream) const;

    // Options, font, styles and tuple words to their defaults, the default Tools entries, empty
    // button, window and string lists. UsePrintStyle and FileName stay.
    void SetDefaults();

    // Negative id: nothing. Known id: Bounds becomes the stored rectangle, or for the ids whose low
    // byte is 6, 9 or 10 or 200..250 only the stored top-left corner (width and height kept).
    // Unknown id: a new entry with the current Bounds is appended.
    void GetWindowPlacement(int16_t WindowID, TWindowRect &Bounds);
    // Negative id: nothing. Else the entry of the id takes Bounds, or a new entry is appended.
    void SetWindowPlacement(int16_t WindowID, const TWindowRect &Bounds);

    // The eleven default project options, as a new project's root entry takes them.
    TProjectOptions DefaultProjectOptions() const;
    void SetDefaultProjectOptions(const TProjectOptions &Options);

    // Where errors go; defaults to ReportConfigError.
    std::function<void(int16_t Code)> OnError;

private:
    void ClearLists();
    bool isWindows95_ = false;
};

// ConfigDir + "/" + the program file name with its extension replaced by ".cfg".
std::string ConfigFileName(const std::string &ConfigDir, const std::string &ProgramName);

// The one configuration object, created at start-up after the options (InitAppConfig) and freed at
// exit without saving (DoneAppConfig). Null outside that span.
extern TConfig *AppConfig;
void InitAppConfig(const std::string &ConfigDir, const std::string &ProgramName, bool IsWindows95);
// The same from AppOptions' configuration directory and SystemInfo's program name and Windows flag.
void InitAppConfig();
void DoneAppConfig();
