/*
 * Connects option lookups and the text block editor to the shell's project manager, configuration
 * and editor window. InstallSettingHooks registers one options object and two callbacks, and
 * RemoveSettingHooks takes them out again. Values are read anew at each query, so a project opened
 * or closed later counts at once.
 */
#include "shell/forms/settinghooks.h"

#include "diagram/elements/infoblock.h"
#include "diagram/forms/configdialog.h"
#include "expressions/classify.h"
#include "shell/forms/mainform.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/texteditor.h"
#include "shell/settings/config.h"

namespace {

class TShellQEOptions : public TQEOptions {
public:
    bool QEPreserveCapital() const override
    {
        return Pick(&TProjectOptions::QEPreserveCapital, &TConfig::QEPreserveCapital, TQEOptions::QEPreserveCapital());
    }
    bool QEAutoRoleAssign() const override
    {
        return Pick(&TProjectOptions::QEAutoRoleAssign, &TConfig::QEAutoRoleAssign, TQEOptions::QEAutoRoleAssign());
    }
    bool QEConfirmExps() const override
    {
        return Pick(&TProjectOptions::QEConfirmExps, &TConfig::QEConfirmExps, TQEOptions::QEConfirmExps());
    }
    bool QEConfirmLabels() const override
    {
        return Pick(&TProjectOptions::QEConfirmLabels, &TConfig::QEConfirmLabels, TQEOptions::QEConfirmLabels());
    }
    // This option and QESpacesAsDots skip Pick: they come from the configuration alone, whatever
    // project is open.
    bool QEAutoSync() const override { return AppConfig ? AppConfig->QEAutoSync != 0 : TQEOptions::QEAutoSync(); }
    bool QESpacesAsDots() const override
    {
        return AppConfig ? AppConfig->QESpacesAsDots != 0 : TQEOptions::QESpacesAsDots();
    }

private:
    // The open project's option, else the configuration's default for new projects.
    static bool Pick(uint8_t TProjectOptions::*Project, uint8_t TConfig::*Config, bool Default)
    {
        // The member pointers let one function serve four options. With a project open, its 0 wins
        // over a 1 in the configuration; Default counts only when there is neither a project root
        // nor a configuration.
        if (ProjectManager && ProjectManager->HasProject())
            if (TProjectRootNode *root = ProjectManager->RootNode())
                return root->ProjectOptions.*Project != 0;
        return AppConfig ? AppConfig->*Config != 0 : Default;
    }
};

TShellQEOptions &ShellQEOptions()
{
    static TShellQEOptions options;
    return options;
}

} // namespace

void InstallSettingHooks()
{
    SetQEOptions(&ShellQEOptions());
    ConfiguredDrawingStyle = []() -> const TDrawingConfiguration * {
        return AppConfig ? AppConfig->DrawingStyle.get() : nullptr;
    };
    TextBlockEditor = [](const std::string &Title, std::vector<std::string> &Lines) {
        // The editor works on its own lines, and the caller's are replaced only after Execute
        // succeeds, so a cancelled edit leaves them as they were.
        TFormTextEditor editor(MainForm, Title, "");
        editor.SetLines(Lines);
        if (!editor.Execute())
            return false;
        Lines = editor.Lines();
        return true;
    };
}

void RemoveSettingHooks()
{
    // Another options object registered in the meantime is left in place.
    if (&QEOptions() == &ShellQEOptions())
        SetQEOptions(nullptr);
    ConfiguredDrawingStyle = nullptr;
    TextBlockEditor = nullptr;
}
