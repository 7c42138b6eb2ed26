#pragma once
// The file and directory dialogs of an export run as Qt dialogs: a save-file dialog for the output
// file and the log, and the "Select Directory" dialog for an output directory. The shell installs
// one with SetExportDialogs and supplies the export directory by overriding ExportDirectory.
#include <QString>
#include <string>

#include "glr/implschema.h"

class QFileDialog;
class QWidget;

// A filter of the form "Description|*.ext[|Description|*.ext...]" as Qt name filters
// ("Description (*.ext *.EXT)" joined by ";;"). The file system is case-sensitive, so each pattern
// matches its extension in lower and upper case; a "(...)" the description ends with is dropped, as
// the patterns follow it.
QString QtFileFilter(const std::string &Filter);

class TQtExportDialogs : public TExportDialogs {
public:
    // Opens the save-file dialog with the request's title, filter, default extension and initial
    // folder; overwriting an existing file is confirmed. True with FileName set on Save.
    bool SaveFile(const TSaveFileRequest &Request, std::string &FileName) override;
    // The "Select Directory" dialog at Directory (the empty directory when that cannot be shown).
    bool SelectDirectory(std::string &Directory) override;

    // The window the dialogs belong to: the active window, else none.
    static QWidget *DialogOwner();
    // The dialog SaveFile shows, set up from Request but not shown (object name "SaveDialog").
    static QFileDialog *MakeSaveDialog(const TSaveFileRequest &Request, QWidget *Owner);
};
