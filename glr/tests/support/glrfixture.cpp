/*
 * Turns grammar tables into comparable text rows and acts as the program shell, so that GLR steps
 * run without a user. A TRecordingShell registers itself as the shell services and as Current,
 * through which the step windows count themselves and post their questions. A shown question makes
 * its window the shell's Open one; the next ProcessMessages clicks it, which takes one scripted
 * answer and signals the task of the window's Kind. The shell must therefore be alive whenever a
 * window is clicked.
 */
#include "glr/tests/support/glrfixture.h"

#include "grammar/valuetexts.h"

std::vector<std::string> Rows(TMTable &Table)
{
    std::vector<std::string> rows;
    for (int16_t i = 0; i < Table.RecordCount(); ++i) {
        TMRecord *r = Table.Records(i);
        std::string line;
        for (int16_t c = 0; c < Table.ColumnCount(); ++c) {
            if (c)
                line += "|";
            std::string text = r->GetFieldText(c);
            // Part texts show their blanks as middle dots.
            for (char &ch : text)
                if (ch == '\xB7')
                    ch = ' ';
            line += text;
        }
        rows.push_back(line);
    }
    return rows;
}

std::vector<std::string> Snapshot(TMG &G)
{
    std::vector<std::string> all;
    for (int16_t t = 0; t < G.TableCount(); ++t) {
        if (t == igExpCacheItems)
            continue;
        all.push_back("[" + G.Tables(t)->Name + "]");
        // The rows live in a temporary that the loop keeps alive, so its strings can be moved out.
        for (std::string &row : Rows(*G.Tables(t)))
            all.push_back(std::move(row));
    }
    return all;
}

namespace {
TRecordingShell *Current = nullptr;
}

TRecordingShell *CurrentShell() { return Current; }

class TScriptedStepWindow : public TGLRStepWindow {
public:
    TScriptedStepWindow(uint16_t AKind, TTaskManager &ATasks) : Kind(AKind), Tasks(ATasks)
    {
        if (Current)
            ++Current->WindowsMade;
    }
    ~TScriptedStepWindow() override
    {
        if (Current) {
            ++Current->WindowsFreed;
            // A window freed with its question open must not stay in Open, or the next
            // ProcessMessages would click a destroyed object.
            if (Current->Open == this)
                Current->Open = nullptr;
        }
    }
    void AskRole(int32_t RoleNo) override { question = "role " + RoleNumberToText(RoleNo); }
    void AskFactType(const std::string &Name) override { question = "type " + Name; }
    void ShowQuestion() override
    {
        if (!Current)
            return;
        Current->Questions.push_back(question);
        Current->Open = this;
    }
    uint8_t Answer() const override { return answer; }
    // A button: the next scripted answer (Cancel when the script is used up).
    void Click()
    {
        answer = 6;
        if (!Current->Answers.empty()) {
            answer = Current->Answers.front();
            Current->Answers.pop_front();
        }
        // Cleared before the signal, so that a question shown in response to it is not wiped out.
        Current->Open = nullptr;
        Tasks.SignalTask(Kind);
    }

    uint16_t Kind;
    TTaskManager &Tasks;

private:
    std::string question;
    uint8_t answer = 0;
};

TRecordingShell::TRecordingShell()
{
    Current = this;
    SetShellServices(this);
}

TRecordingShell::~TRecordingShell()
{
    SetShellServices(nullptr);
    Current = nullptr;
}

void TRecordingShell::StartProgress(int32_t Min, int32_t Max, int32_t Position, const std::string &Text)
{
    Calls.push_back("start " + std::to_string(Min) + ".." + std::to_string(Max) + " " + Text);
}

void TRecordingShell::ProcessMessages()
{
    if (Open)
        Open->Click();
}

std::unique_ptr<TGLRStepWindow> MakeScriptedStepWindow(uint16_t Kind, TMG &, TExpCache *, TTaskManager &TaskManager)
{
    return std::make_unique<TScriptedStepWindow>(Kind, TaskManager);
}
