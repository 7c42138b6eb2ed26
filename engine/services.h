#pragma once
// What core code needs of the application shell, as small interfaces that the user interface
// implements: the status line with its progress gauge, the command refresh, the busy cursor, message
// pumping during long operations, and the user dialogs (message boxes, confirmations, input
// queries). Each has a settable global instance and a headless default, so every operation runs
// without windows; in tests the dialog answers are scripted.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class TMDataBase;

// ---- Status line, progress, commands ----------------------------------------------------------

// A diagram designer window as step-by-step GLR sees it: its direct synchronisation with the
// grammar, and a state it remembers across a run.
class TDirectSyncWindow {
public:
    virtual ~TDirectSyncWindow() = default;
    virtual bool GetDirectUpdate() const = 0;
    virtual void SetDirectUpdate(bool On) = 0;
    bool RememberedDirectUpdate = false;
};

class TShellServices {
public:
    virtual ~TShellServices() = default;
    // Shows Text (cut to 30 characters by the shell) and a gauge from Min to Max at Position.
    virtual void StartProgress(int32_t Min, int32_t Max, int32_t Position, const std::string &Text) {}
    // Moves the gauge; a value outside Min..Max is ignored.
    virtual void SetProgress(int32_t Position) {}
    // Hides the gauge and empties the description. Callers call it in a finally block.
    virtual void EndProgress() {}
    virtual void SetStatusText(const std::string &Text) {}
    // Asks the main window to refresh the enabled state of its commands.
    virtual void UpdateCommands() {}
    // The grammar the IG viewer holds (nil when none): the main window keeps it as the active
    // repository and refreshes its caption and commands.
    virtual void SetActiveRepository(TMDataBase *DB) {}
    // The hourglass: nested calls; the previous cursor returns when the count drops to 0.
    virtual void BeginBusy() {}
    virtual void EndBusy() {}
    // Lets pending paint messages run during a long operation; user input is dropped meanwhile.
    virtual void ProcessPaintMessages() {}
    // True once the application has begun to terminate; long operations stop then.
    virtual bool Terminating() const { return false; }
    // Lets every pending message run, user input too: the wait for an answer of a non-modal window.
    virtual void ProcessMessages() {}
    // Waits until a message arrives, then lets every pending one run: the idle wait for an answer
    // of a non-modal window.
    virtual void WaitMessage() { ProcessMessages(); }
    // The diagram designer windows among the main window's MDI children, first child first.
    virtual std::vector<TDirectSyncWindow *> DiagramWindows() { return {}; }
    // The environment option GLRAutoSync: direct synchronisation off during step-by-step GLR.
    virtual bool GLRAutoSync() const { return false; }
};

// ---- User dialogs -------------------------------------------------------------------------------

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button set (bits).
using TMsgDlgButtons = uint16_t;
constexpr TMsgDlgButtons mbYes = 0x01;
constexpr TMsgDlgButtons mbNo = 0x02;
constexpr TMsgDlgButtons mbOK = 0x04;
constexpr TMsgDlgButtons mbCancel = 0x08;
constexpr TMsgDlgButtons mbAbort = 0x10;
constexpr TMsgDlgButtons mbRetry = 0x20;
constexpr TMsgDlgButtons mbIgnore = 0x40;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

struct TMessageRequest {
    std::string Text;
    TMsgDlgType Type = mtInformation;
    TMsgDlgButtons Buttons = mbOK;
    std::string Caption;    // empty: the dialog's own caption for Type
    int DefaultButton = 0;  // 0 the first button, 1 the second, ...
    int HelpContext = 0;
};

// A dialog with two prompted lists (what a change will delete or alter), "OK" and, unless InfoOnly,
// "Cancel".
struct TTwoListsRequest {
    std::string Caption;
    std::string Prompt1, Prompt2; // each at most 255 characters
    std::vector<std::string> List1, List2;
    bool InfoOnly = false;
    int HelpContext = 0;
    std::string OKCaption; // empty: "OK"
};

// A list to choose one item from: "Select" and "Cancel" in select mode, else a list to confirm.
struct TListChoiceRequest {
    std::string Caption;
    std::string Prompt;
    std::vector<std::string> Items;
    int Selected = 0; // the item selected at first, -1 none
    bool SelectMode = true;
    bool Maroon = false;
    int HelpContext = 0;
};

class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;
    // Shows the message and returns the modal result of the button chosen.
    virtual int MessageDlg(const TMessageRequest &Request) = 0;
    // Asks for a text; true with Value changed on OK, false with Value unchanged on Cancel.
    virtual bool InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value) = 0;
    // Shows the two lists and returns mrOk or mrCancel. Unless overridden, a confirmation message
    // box with both prompts, each followed by its lines.
    virtual int TwoListsDlg(const TTwoListsRequest &Request)
    {
        TMessageRequest r;
        r.Caption = Request.Caption;
        r.Type = mtConfirmation;
        r.Buttons = Request.InfoOnly ? mbOK : mbOKCancel;
        r.HelpContext = Request.HelpContext;
        r.Text = Request.Prompt1;
        for (const std::string &line : Request.List1)
            r.Text += "\r" + line;
        r.Text += "\r\r" + Request.Prompt2;
        for (const std::string &line : Request.List2)
            r.Text += "\r" + line;
        return MessageDlg(r) == mrOk ? mrOk : mrCancel;
    }
    // Shows the list; true with Index the chosen item on OK, false on Cancel. Unless overridden,
    // Cancel.
    virtual bool ChooseFromList(const TListChoiceRequest &Request, int &Index) { return false; }

    int MessageDlg(const std::string &Text, TMsgDlgType Type, TMsgDlgButtons Buttons, int HelpContext = 0)
    {
        TMessageRequest r;
        r.Text = Text;
        r.Type = Type;
        r.Buttons = Buttons;
        r.HelpContext = HelpContext;
        return MessageDlg(r);
    }
    void ShowMessage(const std::string &Text) { MessageDlg(Text, mtInformation, mbOK); }
};

// Without a user: every request is recorded; the answers come from a script, first in first out.
// With the script used up a message box answers the first of OK, Cancel, No, Yes that it offers
// (the choice that changes least), and an input query is cancelled.
class THeadlessDialogs : public TUserDialogs {
public:
    std::deque<int> Answers;
    std::deque<std::optional<std::string>> Inputs; // nullopt: Cancel
    std::vector<TMessageRequest> Shown;
    std::vector<std::string> Queried; // prompts
    std::vector<TTwoListsRequest> ShownLists;
    std::deque<int> Choices; // the item index, -1: Cancel
    std::vector<TListChoiceRequest> ShownChoices;

    int MessageDlg(const TMessageRequest &Request) override
    {
        Shown.push_back(Request);
        if (!Answers.empty()) {
            int a = Answers.front();
            Answers.pop_front();
            return a;
        }
        if (Request.Buttons & mbOK)
            return mrOk;
        if (Request.Buttons & mbCancel)
            return mrCancel;
        if (Request.Buttons & mbNo)
            return mrNo;
        if (Request.Buttons & mbYes)
            return mrYes;
        return mrCancel;
    }
    bool InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value) override
    {
        Queried.push_back(Prompt);
        if (Inputs.empty())
            return false;
        std::optional<std::string> v = std::move(Inputs.front());
        Inputs.pop_front();
        if (!v)
            return false;
        Value = *v;
        return true;
    }
    // Answers from the same script as the message boxes; with the script used up, OK.
    int TwoListsDlg(const TTwoListsRequest &Request) override
    {
        ShownLists.push_back(Request);
        if (!Answers.empty()) {
            int a = Answers.front();
            Answers.pop_front();
            return a;
        }
        return mrOk;
    }
    // The next scripted choice; with the script used up, Cancel.
    bool ChooseFromList(const TListChoiceRequest &Request, int &Index) override
    {
        ShownChoices.push_back(Request);
        if (Choices.empty())
            return false;
        int c = Choices.front();
        Choices.pop_front();
        if (c < 0 || c >= int(Request.Items.size()))
            return false;
        Index = c;
        return true;
    }
    using TUserDialogs::MessageDlg;
};

// ---- Global instances ---------------------------------------------------------------------------

namespace services_detail {
inline TShellServices DefaultShell;
inline THeadlessDialogs DefaultDialogs;
inline TShellServices *Shell = nullptr;
inline TUserDialogs *Dialogs = nullptr;
} // namespace services_detail

// The current instances; the headless defaults until the user interface sets its own.
inline TShellServices &ShellServices()
{
    return services_detail::Shell ? *services_detail::Shell : services_detail::DefaultShell;
}
inline TUserDialogs &UserDialogs()
{
    return services_detail::Dialogs ? *services_detail::Dialogs : services_detail::DefaultDialogs;
}
// nullptr restores the default. The caller keeps ownership and resets before freeing.
inline void SetShellServices(TShellServices *S) { services_detail::Shell = S; }
inline void SetUserDialogs(TUserDialogs *D) { services_detail::Dialogs = D; }

// The hourglass for a scope.
class TBusyCursor {
public:
    TBusyCursor() { ShellServices().BeginBusy(); }
    ~TBusyCursor() { ShellServices().EndBusy(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

// StartProgress now, EndProgress when the scope ends, also after an exception.
class TProgressScope {
public:
    TProgressScope(int32_t Min, int32_t Max, int32_t Position, const std::string &Text)
    {
        ShellServices().StartProgress(Min, Max, Position, Text);
    }
    ~TProgressScope() { ShellServices().EndProgress(); }
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;
};
