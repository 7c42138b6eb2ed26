#pragma once
// The user dialogs of the running program: message boxes and input queries as Qt dialogs.
#include "engine/services.h"

class TQtUserDialogs : public TUserDialogs {
public:
    int MessageDlg(const TMessageRequest &Request) override;
    bool InputQuery(const std::string &Caption, const std::string &Prompt, std::string &Value) override;
    // The two-list and one-list dialogs of the window framework.
    int TwoListsDlg(const TTwoListsRequest &Request) override;
    bool ChooseFromList(const TListChoiceRequest &Request, int &Index) override;
    using TUserDialogs::MessageDlg;
};
