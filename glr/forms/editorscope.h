#pragma once
// What the key and column-fix editors hold while they run: the grammar's update bracket, the
// hourglass and the progress gauge, all ended however the editor ends. After a cancel the update
// ends without announcing the changes that were taken back.
#include "engine/services.h"
#include "engine/mdbdatabase.h"

class TEditorScope {
public:
    explicit TEditorScope(TMDataBase &ADB) : DB(ADB)
    {
        DB.BeginUpdate();
        ShellServices().BeginBusy();
    }
    ~TEditorScope()
    {
        try {
            if (Cancelled)
                DB.EndUpdateSilent();
            else
                DB.EndUpdate();
        } catch (...) {
            // the cursor and the gauge are restored in any case
        }
        RestoreCursor();
        ShellServices().EndProgress();
    }
    TEditorScope(const TEditorScope &) = delete;
    TEditorScope &operator=(const TEditorScope &) = delete;

    // The normal cursor while a dialog is shown.
    void RestoreCursor()
    {
        if (busy_) {
            busy_ = false;
            ShellServices().EndBusy();
        }
    }

    TMDataBase &DB;
    bool Cancelled = false;

private:
    bool busy_ = true;
};
