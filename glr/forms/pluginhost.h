#pragma once
// What the Plug-in Modules dialog hands to the rest of the program after a run: the output file for
// the project and its opening, the saved log file for the text editor, and a plug-in's help file.
// The shell sets its own with SetPluginHost; the default adds nothing to a project, opens the log
// in the desktop's text editor and shows the help file with the desktop's viewer.
#include <string>

class TPluginHost {
public:
    virtual ~TPluginHost() = default;
    // The project manager's AddOutputFile(FileName, pkOutputFile, false). When it gives an entry,
    // the entry's "Execute with" becomes ExecuteWith (the plug-in's SPAWNWHENREADY program), the
    // project window shows the new properties and the result is true; false when no entry was added.
    virtual bool AddOutputFile(const std::string &FileName, const std::string &ExecuteWith) { return false; }
    // The project manager's RunOutputFile on the entry AddOutputFile has just added for FileName:
    // opens it with its program (for a ".mdf" file without one, the interpreter).
    virtual void RunOutputFile(const std::string &FileName) {}
    // Shows a saved log file in the text editor ("NOTEPAD" and the file name).
    virtual void ShowLogFile(const std::string &FileName);
    // Shows the contents of a plug-in's help file; the program's own help file stays its help file.
    virtual void ShowHelpContents(const std::string &HelpFile);
};

TPluginHost &PluginHost();
// nullptr restores the default. The caller keeps ownership and resets before freeing.
void SetPluginHost(TPluginHost *Host);
