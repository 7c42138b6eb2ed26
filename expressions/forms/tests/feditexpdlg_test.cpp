// Editing an expression type in its dialog: what it shows, OK rewriting the parts, Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "engine/services.h"
#include "expressions/expcache.h"
#include "expressions/forms/expedbx.h"
#include "expressions/forms/feditexpdlg.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "support/uitest.h"
#include "ui/uitext.h"

namespace {

using namespace sample;

// Collects the parts of one expression by calling FindNextOfExpression with the same search object
// until it returns null. Each row joins field 1, field 2 and the literal text with bars, so
// "2||lives in" has an empty second field. A text holding just the byte 0xFF becomes empty, as in
// "1|4|".
std::vector<std::string> PartRows(TMG &G, uint16_t Code)
{
    std::vector<std::string> rows;
    TMSearchObj s;
    while (TIntExpPart *p = G.ExpParts->FindNextOfExpression(s, Code))
        rows.push_back(p->GetFieldText(1) + "|" + p->GetFieldText(2) + "|" + (p->Text == "\xFF" ? "" : p->Text));
    return rows;
}

class EditExpressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        SetUserDialogs(&Dialogs);
        Cache = std::make_unique<TExpCache>();
        G = BuildSampleGrammar();
    }
    // The grammar is released before the cache, the reverse of their creation, and the global
    // dialog pointer is cleared before the Dialogs member it refers to goes away.
    void TearDown() override
    {
        G.reset();
        Cache.reset();
        SetUserDialogs(nullptr);
    }
    // Runs the operation on F2; Drive works the dialog while it is shown.
    void Edit(std::function<void(TFEditExpressionDlg &)> Drive)
    {
        // Queued before the call below, which does not return while the modal dialog is open; the
        // timer fires inside the dialog's own event loop. Drive therefore has to close the dialog,
        // or the test hangs.
        QTimer::singleShot(0, [Drive] {
            auto *d = qobject_cast<TFEditExpressionDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            Drive(*d);
        });
        EditExpressionType(G.get(), Cache.get(), G->OFTypes->FindByName("Person lives in Country"), LivesInExp);
    }
    THeadlessDialogs Dialogs;
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
};

TEST_F(EditExpressionTest, ShowsThePartsAndOKRewritesThem)
{
    Edit([](TFEditExpressionDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Edit expression type: F2 (Person lives in Country)");
        EXPECT_EQ(d.lblPrompt->text(), "Modify the expression type:");
        EXPECT_EQ(d.eExpression->DisplayText(), "<Person>lives in<Country>");
        EXPECT_FALSE(d.eExpression->MayDeleteExpParts);
        EXPECT_EQ(d.eExpression->MaxLength(), 255);
        // Typed at the end: a literal run after the last placeholder.
        d.eExpression->setFocus();
        // Caret positions count display characters, part texts included: 8 for "<Person>", 8 for
        // "lives in" and 9 for "<Country>" put the end at 25.
        d.eExpression->SetCaretPosition(int(d.eExpression->DisplayText().size()), true);
        QTest::keyClicks(d.eExpression, " now");
        QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(d.grab().save(dir + "/feditexpdlg.png"));
        d.btnOK->click();
    });
    // The blank typed before "now" is kept in the new fourth row.
    EXPECT_EQ(PartRows(*G, LivesInExp), (std::vector<std::string>{"1|4|", "2||lives in", "3|4.1|", "4|| now"}));
    // The whole rewrite is one undo level, so a single Undo brings back all three rows.
    ASSERT_EQ(G->Level, 1);
    EXPECT_EQ(G->LevelNames.Strings(0), "Edit F2");
    G->Undo();
    EXPECT_EQ(PartRows(*G, LivesInExp), (std::vector<std::string>{"1|4|", "2||lives in", "3|4.1|"}));
}

TEST_F(EditExpressionTest, CancelChangesNothing)
{
    Edit([](TFEditExpressionDlg &d) {
        QTest::keyClicks(d.eExpression, "xyz");
        d.btnCancel->click();
    });
    EXPECT_EQ(PartRows(*G, LivesInExp), (std::vector<std::string>{"1|4|", "2||lives in", "3|4.1|"}));
    // No undo level may remain after Cancel, not even an empty one.
    EXPECT_EQ(G->Level, 0);
}

} // namespace
