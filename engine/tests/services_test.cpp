/*
 * Exercises the replaceable shell and dialog services through which the engine talks to a user.
 * Tests that install their own object pass a pointer to a local and must set nullptr again before
 * it dies, since the setting is global. The recording shell logs calls in order, while the
 * headless dialogs answer from a script and keep what they were asked.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/services.h"

namespace {
// Start entries leave out Pos, so the log says nothing about the starting position.
struct RecordingShell : TShellServices {
    std::vector<std::string> log;
    void StartProgress(int32_t Min, int32_t Max, int32_t Pos, const std::string &Text) override
    {
        log.push_back("start " + std::to_string(Min) + ".." + std::to_string(Max) + " " + Text);
    }
    void EndProgress() override { log.push_back("end"); }
    void BeginBusy() override { log.push_back("busy"); }
    void EndBusy() override { log.push_back("idle"); }
};
} // namespace

TEST(Services, ScopesCloseAfterAnException)
{
    RecordingShell shell;
    SetShellServices(&shell);
    try {
        // Unwinding destroys the locals in reverse order, so the progress scope logs "end" before
        // the busy cursor logs "idle".
        TBusyCursor busy;
        TProgressScope progress(0, 10, 0, "Loading");
        throw std::runtime_error("x");
    } catch (const std::runtime_error &) {
    }
    SetShellServices(nullptr);
    EXPECT_EQ(shell.log, (std::vector<std::string>{"busy", "start 0..10 Loading", "end", "idle"}));
    ShellServices().UpdateCommands(); // the headless default does nothing
    EXPECT_FALSE(ShellServices().Terminating());
}

TEST(Services, HeadlessDialogsAnswerFromTheScript)
{
    THeadlessDialogs d;
    SetUserDialogs(&d);
    d.Answers = {mrYes};
    EXPECT_EQ(UserDialogs().MessageDlg("Save?", mtConfirmation, mbYesNoCancel), mrYes);
    // Script used up: the least changing answer that is offered.
    EXPECT_EQ(UserDialogs().MessageDlg("Save?", mtConfirmation, mbYesNoCancel), mrCancel);
    // Without a Cancel button the fallback is No, and with OK alone it is OK.
    EXPECT_EQ(UserDialogs().MessageDlg("Sure?", mtWarning, mbYesNo), mrNo);
    EXPECT_EQ(UserDialogs().MessageDlg("Done", mtInformation, mbOK), mrOk);
    ASSERT_EQ(d.Shown.size(), 4u);
    EXPECT_EQ(d.Shown[0].Text, "Save?");
    EXPECT_EQ(d.Shown[2].Type, mtWarning);

    // nullopt plays a cancelled query. The third query finds the script empty and is refused as
    // well; both refusals leave v as it was.
    d.Inputs = {std::string("new name"), std::nullopt};
    std::string v = "old";
    EXPECT_TRUE(UserDialogs().InputQuery("Rename", "Name:", v));
    EXPECT_EQ(v, "new name");
    EXPECT_FALSE(UserDialogs().InputQuery("Rename", "Name:", v));
    EXPECT_FALSE(UserDialogs().InputQuery("Rename", "Name:", v));
    EXPECT_EQ(v, "new name");
    // Refused queries are recorded too.
    EXPECT_EQ(d.Queried.size(), 3u);
    SetUserDialogs(nullptr);
}

TEST(Services, TwoListsFallBackOnAConfirmationBoxUnlessOverridden)
{
    // TwoListsDlg is not overridden, so the base class version runs and ends up in this
    // MessageDlg.
    struct Boxes : TUserDialogs {
        std::vector<TMessageRequest> Shown;
        int Answer = mrOk;
        int MessageDlg(const TMessageRequest &R) override
        {
            Shown.push_back(R);
            return Answer;
        }
        bool InputQuery(const std::string &, const std::string &, std::string &) override { return false; }
    } boxes;
    TTwoListsRequest r;
    r.Caption = "Replace 'A' by 'B'";
    r.Prompt1 = "Deleted:";
    r.List1 = {"O1", "O2"};
    r.Prompt2 = "Changed:";
    r.List2 = {"A"};
    EXPECT_EQ(boxes.TwoListsDlg(r), mrOk);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption, "Replace 'A' by 'B'");
    // Each prompt is followed by its items, joined by carriage returns, with an empty line between
    // the two groups.
    EXPECT_EQ(boxes.Shown[0].Text, "Deleted:\rO1\rO2\r\rChanged:\rA");
    EXPECT_EQ(boxes.Shown[0].Buttons, mbOKCancel);
    boxes.Answer = mrNo; // anything but OK cancels
    EXPECT_EQ(boxes.TwoListsDlg(r), mrCancel);
    // An information-only request offers just OK, as there is nothing to refuse.
    r.InfoOnly = true;
    boxes.TwoListsDlg(r);
    EXPECT_EQ(boxes.Shown.back().Buttons, mbOK);

    // The headless class answers TwoListsDlg from the same Answers script and keeps the request in
    // ShownLists instead of going through a message box. r still has InfoOnly set here.
    THeadlessDialogs headless;
    headless.Answers = {mrCancel};
    EXPECT_EQ(headless.TwoListsDlg(r), mrCancel);
    EXPECT_EQ(headless.TwoListsDlg(r), mrOk); // script used up
    ASSERT_EQ(headless.ShownLists.size(), 2u);
    EXPECT_EQ(headless.ShownLists[0].List1, r.List1);
}
