#pragma once
// Shared pieces of the interpreter tests: the application object, a private folder, small memory
// databases written as files, and the main window with scripted dialogs.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/mdbdatabase.h"
#include "engine/mdbgeneric.h"
#include "engine/services.h"
#include "interpreter/mainform.h"

void ProcessEvents();

// A fresh private folder, removed with its contents at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string File(const std::string &Name) const { return path_ + "/" + Name; }
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

std::string ReadBytes(const std::string &Path);
void WriteBytes(const std::string &Path, const std::string &Bytes);

struct TestColumnDef {
    uint8_t Type;
    std::string Name;
    bool AllowEmpty = true;
};

// A table with the given columns, unique index 0 over the first column, records from texts.
TMTable *AddTestTable(TMDataBase &Db, const std::string &Name, const std::vector<TestColumnDef> &Columns,
                      const std::vector<std::vector<std::string>> &Rows, bool Validate = true);
void AddTestRelation(TMDataBase &Db, bool ForeignKey, int16_t Child, int16_t Parent, int16_t ChildCol,
                     int16_t ParentCol);
// The database's stream.
std::string StoreBytes(TMDataBase &Db);

// A shop: Customer (Id, Name, Member yes/no) with two rows, Order (No, Customer) with one row
// referring to a customer, and the foreign key between them.
std::unique_ptr<TMDataBase> ShopDatabase(const std::string &Name = "Shop");

// The main window with scripted answers for its open dialog and population warning.
class TTestMainForm : public TInterpreterMainForm {
public:
    using TInterpreterMainForm::TInterpreterMainForm;
    std::deque<std::string> OpenAnswers; // "" cancels
    int OpenDialogs = 0;
    std::deque<int> WarningAnswers;      // mrOk View, mrCancel Clear
    int Warnings = 0;

protected:
    bool ExecuteOpenDialog(std::string &Path) override;
    int ShowPopulationWarning() override;
};

// Headless dialogs for one test.
class ScriptedDialogs {
public:
    ScriptedDialogs() { SetUserDialogs(&Dialogs); }
    ~ScriptedDialogs() { SetUserDialogs(nullptr); }
    THeadlessDialogs Dialogs;
    std::vector<std::string> Texts() const;
};
