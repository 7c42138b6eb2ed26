// The primary key and column-fix editors: what they settle themselves, their dialogs' choices
// applied and cancelled, refused OKs with their warnings, and screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services.h"
#include "glr/forms/fcolumnfix.h"
#include "glr/forms/fprimarykey.h"
#include "glr/forms/glrdialogs.h"
#include "glr/forms/glrpreview.h"
#include "grammar/igqueries.h"
#include "grammar/igrules.h"
#include "grammar/tests/support/igfixture.h"
#include "grammar/valuetexts.h"
#include "platform/exceptions.h"
#include "ui/uitext.h"

namespace {

using namespace igfixture;
using Lines = std::vector<std::string>;

// Provides the QApplication for the dialogs. argc and argv are members because QApplication goes
// on using them after its constructor returns.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[20] = "keyeditors_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override
    {
        // With an application already there, app stays null and TearDown has nothing to delete.
        if (QCoreApplication::instance())
            return;
        app = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        // Deferred deletes are not delivered by processEvents() alone; they are sent here while
        // the application is still alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete app;
        app = nullptr;
    }
};
// Registered during static initialisation, before the tests run; googletest takes ownership of the
// object.
[[maybe_unused]] const auto *qtEnv = ::testing::AddGlobalTestEnvironment(new QtEnv);

void ProcessEvents()
{
    // A handled event may post further ones, so three rounds are made; a fixed number ends even
    // when events keep coming.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Creates the folder on each call; mkpath() also succeeds when it exists.
QString Shots()
{
    const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    return dir;
}

// Renders the grammar as text, a "[table]" line followed by one line for each record, so that two
// states can be compared with ==. The cancel tests use it to show that nothing at all is left
// behind, not just the fields they know of. The igExpCacheItems table is left out, so differences
// there do not count.
Lines Snapshot(TMG &G)
{
    Lines all;
    for (int16_t t = 0; t < G.TableCount(); ++t) {
        if (t == igExpCacheItems)
            continue;
        TMTable &table = *G.Tables(t);
        all.push_back("[" + table.Name + "]");
        for (int16_t i = 0; i < table.RecordCount(); ++i) {
            std::string line;
            // The bar goes before each column but the first, so an empty field still keeps its
            // place: three columns with an empty middle one give "a||c".
            for (int16_t c = 0; c < table.ColumnCount(); ++c)
                line += (c ? "|" : "") + table.Records(i)->GetFieldText(c);
            all.push_back(line);
        }
    }
    return all;
}

// Aims at the indicator at the left edge, since the middle of a wide check box or radio button may
// lie outside the part that reacts.
void ClickBox(QAbstractButton *B) { QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(8, B->height() / 2)); }

// Runs Drive on the modal dialog of type T as soon as it is shown.
template <class T> void WhenShown(std::function<void(T &)> Drive)
{
    // Has to be called before Execute, which blocks in the dialog's event loop; the timer fires
    // inside that loop. Drive is copied into the lambda because WhenShown has returned by then.
    // What Drive itself captures by reference must live until Execute ends.
    QTimer::singleShot(0, [Drive] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible()) {
                // Drive usually closes the dialog, so the search ends right after it and the
                // widget list is not used again.
                Drive(*d);
                return;
            }
        // Reached when no visible dialog of type T exists. If Execute settles everything without
        // asking, the timer fires later, at the latest in the ProcessEvents of TearDown, and the
        // test fails there.
        ADD_FAILURE() << "no dialog";
    });
}

// Packs a role number with the major part in the high 16 bits: R(2, 1) is 2 * 65536 + 1 = 131073,
// shown as "2.1", and R(2) is 131072, shown as "2". The shift is done unsigned so that a large
// major part does not overflow a signed int.
constexpr int32_t R(uint16_t Major, uint16_t Minor = 0) { return int32_t((uint32_t(Major) << 16) | Minor); }

// Base of both editor fixtures: an empty grammar that the derived SetUp fills, and headless
// dialogs that collect the messages in place of showing them.
class Editors : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        SetUserDialogs(&dialogs);
        g = TMG::Create();
    }
    void TearDown() override
    {
        // Pending events and deletes run while the grammar and the headless dialogs still exist;
        // only then is the global pointer to dialogs withdrawn.
        ProcessEvents();
        SetUserDialogs(nullptr);
    }
    Lines Messages()
    {
        Lines texts;
        for (const TMessageRequest &r : dialogs.Shown)
            texts.push_back(r.Text);
        return texts;
    }
    // The result of FindByNumber is used unchecked here and in Role, so the number must be one the
    // fixture has added.
    uint8_t Primary(uint16_t UC) { return g->UCs->FindByNumber(UC)->Primary; }
    TIntRole &Role(int32_t No) { return *g->Roles->FindByNumber(No); }
    // The name of the level added last, by which the tests see which editor made it. LevelNames
    // must not be empty.
    std::string Top() { return g->LevelNames.Strings(g->LevelNames.Count() - 1); }

    THeadlessDialogs dialogs;
    std::unique_ptr<TMG> g;
};

// ---- primary keys

// Person: one UC, settled without asking. Visit: two UCs without a primary one. Loan: two UCs on
// optional roles.
class PrimaryKeys : public Editors {
protected:
    void SetUp() override
    {
        Editors::SetUp();
        TMG &G = *g;
        // The grammar is incomplete while its parts are added one by one, for instance a UC before
        // its roles, so the checks wait until everything is in place.
        G.SuspendChecks();
        for (const char *label : {"Nr", "Name", "Code"})
            AddOFType(G, label, ofkLabelType);
        AddOFType(G, "Person", ofkFactType);
        AddOFType(G, "Visit", ofkFactType);
        AddOFType(G, "Loan", ofkFactType);
        AddRole(G, R(1), "Person", "Nr");
        AddRole(G, R(1, 1), "Person", "Name");
        AddRole(G, R(2), "Visit", "Nr");
        AddRole(G, R(2, 1), "Visit", "Code");
        AddRole(G, R(2, 2), "Visit", "Name");
        // Both of Loan's roles are optional, so neither of its UCs is free of optional roles. This
        // is the case in which generating keys has to take all candidates.
        AddRole(G, R(3), "Loan", "Nr")->Optional = 1;
        AddRole(G, R(3, 1), "Loan", "Code")->Optional = 1;
        // The remaining roles are made mandatory explicitly, so the choice of keys does not depend
        // on what AddRole leaves in Optional.
        for (int32_t r : {R(1), R(1, 1), R(2), R(2, 1), R(2, 2)})
            Role(r).Optional = 0;
        AddUC(G, 1, 0);
        AddUCPart(G, 1, R(1));
        // UC 2 and UC 3 share role 2.1, but only UC 3 has role 2, the lowest of Visit. That puts
        // UC 3 before UC 2 among the candidates, so an order by UC number would show up as a
        // failure.
        AddUC(G, 2, 0);
        AddUCPart(G, 2, R(2, 2));
        AddUCPart(G, 2, R(2, 1));
        AddUC(G, 3, 0);
        AddUCPart(G, 3, R(2));
        AddUCPart(G, 3, R(2, 1));
        AddUC(G, 4, 0);
        AddUCPart(G, 4, R(3));
        AddUC(G, 5, 0);
        AddUCPart(G, 5, R(3, 1));
        G.ResumeChecks(true);
    }
};

TEST_F(PrimaryKeys, CandidatesAndGeneratedKeys)
{
    // Visit's roles in number order: role 2 meets UC 3, role 2.1 meets UC 2.
    EXPECT_EQ(TFormPrimaryKeyEditor::CandidateUCs(*g, "Visit"), (std::vector<uint16_t>{3, 2}));
    // A label type is no fact type with roles of its own, so it has no candidates.
    EXPECT_EQ(TFormPrimaryKeyEditor::CandidateUCs(*g, "Nr"), (std::vector<uint16_t>{}));
    const int16_t level = g->Level;
    // With true as the last argument the keys are generated and no dialog opens.
    TFormPrimaryKeyEditor::Execute(*g, nullptr, true);
    EXPECT_EQ(g->Level, level + 1);
    EXPECT_EQ(Top(), "Primary Key Editor");
    EXPECT_TRUE(dialogs.Shown.empty());
    // The single intra UC without asking; the first candidate without optional roles; every
    // candidate when each has one.
    EXPECT_EQ(Primary(1), 1);
    // The candidates of Visit are {3, 2}. UC 3 comes first and covers the mandatory roles 2 and
    // 2.1, so it is taken and UC 2 stays at 0.
    EXPECT_EQ(Primary(3), 1);
    EXPECT_EQ(Primary(2), 0);
    EXPECT_EQ(Primary(4), 1);
    EXPECT_EQ(Primary(5), 1);
    // Back at zero, so Execute has closed every update it opened.
    EXPECT_EQ(g->UpdateCount, 0);
    for (const char *t : {"Person", "Visit", "Loan"})
        EXPECT_TRUE(TFormPrimaryKeyEditor::HasValidKey(*g, t, true)) << t;
    // The last argument tells whether a key on optional roles counts. Loan has only such keys:
    // valid with true, not valid with false.
    EXPECT_FALSE(TFormPrimaryKeyEditor::HasValidKey(*g, "Loan", false));
    EXPECT_FALSE(TFormPrimaryKeyEditor::HasValidKey(*g, "Nr", true));
    // A name that is not in the grammar gives false and no exception.
    EXPECT_FALSE(TFormPrimaryKeyEditor::HasValidKey(*g, "Planet", true));
    // One Undo takes back the keys of all three types, because the editor made them in one level.
    g->Undo();
    for (uint16_t uc : {1, 2, 3, 4, 5})
        EXPECT_EQ(Primary(uc), 0);
}

// UC 3 gives Visit a key and UC 4 gives Loan one, even though its role is optional; Person's
// single UC is settled unasked. No WhenShown is set up, so a dialog opened by mistake would wait
// for an answer that never comes.
TEST_F(PrimaryKeys, NothingToAskShowsNoDialog)
{
    TMG &G = *g;
    G.SuspendChecks();
    G.UCs->FindByNumber(3)->Primary = 1;
    G.UCs->FindByNumber(4)->Primary = 1;
    G.ResumeChecks(true);
    TFormPrimaryKeyEditor::Execute(*g, nullptr, false);
    EXPECT_EQ(Primary(1), 1);
    EXPECT_EQ(Top(), "Primary Key Editor");
}

TEST_F(PrimaryKeys, DialogRefusesATypeWithoutKeyThenAcceptsTheTickedKeys)
{
    Lines listed, boxes;
    bool stayed = false;
    // This body runs inside Execute below. It stores what it sees in the locals above, which are
    // checked once Execute has returned.
    WhenShown<TFormPrimaryKeyEditor>([&](TFormPrimaryKeyEditor &d) {
        for (int i = 0; i < d.lbOTFTs->count(); ++i)
            listed.push_back(FromQ(d.lbOTFTs->item(i)->text()));
        // The list holds Loan and Visit; Person is missing because its only UC needs no choice.
        d.lbOTFTs->setCurrentRow(1); // Visit
        // KeyBoxes follows the selected type, in the order of CandidateUCs. An " x" marks a ticked
        // box; none is ticked yet.
        for (auto &b : d.KeyBoxes)
            boxes.push_back(FromQ(b.first->text()) + (b.first->isChecked() ? " x" : ""));
        // The type and its three players above it, each once.
        auto *preview = dynamic_cast<TEmptyGLRPreview *>(d.Preview);
        // Visit and its players Nr, Code and Name make four.
        EXPECT_EQ(preview->Placed.size(), 4u);
        EXPECT_EQ(preview->Placed[0].Name, "Visit");
        for (size_t i = 1; i < preview->Placed.size(); ++i)
            EXPECT_LT(preview->Placed[i].Y, preview->Placed[0].Y);
        EXPECT_TRUE(d.grab().save(Shots() + "/TFormPrimaryKeyEditor.png"));
        ClickBox(d.KeyBoxes[1].first); // UC 2
        // Ticking a key redraws the one type it belongs to.
        EXPECT_EQ(preview->Resynced, (Lines{"Visit"}));
        // Loan has no primary UC yet.
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        // A refused OK must leave the dialog open; stayed carries that out of the lambda.
        stayed = d.isVisible();
        // Two primary UCs are accepted.
        d.lbOTFTs->setCurrentRow(0);
        // With row 0 selected the boxes are those of Loan, so the same indexes now mean UC 4 and
        // UC 5.
        ClickBox(d.KeyBoxes[0].first);
        ClickBox(d.KeyBoxes[1].first);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    TFormPrimaryKeyEditor::Execute(*g, nullptr, false);
    EXPECT_EQ(listed, (Lines{"Loan", "Visit"}));
    EXPECT_EQ(boxes, (Lines{"UC 3", "UC 2"}));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Messages(), (Lines{"Object type / fact type Loan has no valid primary key. Please select the preferred "
                                 "key(s) or use the Generate button for automatic primary key generation."}));
    EXPECT_EQ(dialogs.Shown[0].Type, mtWarning);
    // Person never appeared in the list, yet its UC is primary after OK as well.
    EXPECT_EQ(Primary(1), 1);
    EXPECT_EQ(Primary(2), 1);
    EXPECT_EQ(Primary(3), 0);
    EXPECT_EQ(Primary(4), 1);
    EXPECT_EQ(Primary(5), 1);
    EXPECT_EQ(Top(), "Primary Key Editor");
}

TEST_F(PrimaryKeys, GenerateInTheDialogThenCancelTakesEverythingBack)
{
    // Taken before Execute, so it also covers Person's UC, which the editor settles without
    // asking.
    const Lines before = Snapshot(*g);
    const int16_t level = g->Level;
    Lines afterGenerate;
    WhenShown<TFormPrimaryKeyEditor>([&](TFormPrimaryKeyEditor &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Primary Key Editor"));
        EXPECT_EQ(d.property("helpContext").toInt(), 2227);
        EXPECT_FALSE(d.btnHelp->isVisible());
        QTest::mouseClick(d.btnAutoGenerate, Qt::LeftButton);
        for (auto &b : d.KeyBoxes)
            afterGenerate.push_back(FromQ(b.first->text()) + (b.first->isChecked() ? " x" : ""));
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    // Cancel leaves Execute by an EAbort, so a caller does not go on as if the keys had been
    // chosen.
    EXPECT_THROW(TFormPrimaryKeyEditor::Execute(*g, nullptr, false), EAbort);
    // Loan is shown: both its UCs became primary.
    EXPECT_EQ(afterGenerate, (Lines{"UC 4 x", "UC 5 x"}));
    EXPECT_EQ(Snapshot(*g), before);
    EXPECT_EQ(g->Level, level);
    // The exception must not leave an update open, or later changes would be nested in it.
    EXPECT_EQ(g->UpdateCount, 0);
}

// ---- column fixes

// Marriage: two roles played by Nr; Pair: two roles played by Name; Person: no conflict.
class ColumnFixes : public Editors {
protected:
    // A column takes its name from the role's player, so two roles of one fact type with the same
    // player clash. Role 2.2 of Marriage and both roles of Person have a name to themselves and
    // must stay out of the editor.
    void SetUp() override
    {
        Editors::SetUp();
        TMG &G = *g;
        G.SuspendChecks();
        AddOFType(G, "Nr", ofkLabelType);
        AddOFType(G, "Name", ofkLabelType);
        AddOFType(G, "Person", ofkFactType);
        AddOFType(G, "Marriage", ofkFactType);
        AddOFType(G, "Pair", ofkFactType);
        AddRole(G, R(1), "Person", "Nr");
        AddRole(G, R(1, 1), "Person", "Name");
        AddRole(G, R(2), "Marriage", "Nr");
        AddRole(G, R(2, 1), "Marriage", "Nr");
        AddRole(G, R(2, 2), "Marriage", "Name");
        AddRole(G, R(3), "Pair", "Name");
        AddRole(G, R(3, 1), "Pair", "Name");
        G.ResumeChecks(true);
    }
    // Gives the fix and its type as "fix/type", with "-" for a null fix. "A/1" is a prefix, making
    // ANr; "1/2" is a postfix, making Nr1; "-/0" is no fix.
    std::string Fix(int32_t No)
    {
        const TIntRole &r = Role(No);
        return (r.ColumnFix == NullStringValue ? std::string("-") : r.ColumnFix) + "/" +
               std::to_string(r.ColumnFixType);
    }
    // One line per listed role: its text and the number of its picture. In the tests below 1
    // stands for a role that still needs a fix, 0 for one that has its fix, and 2 for one where a
    // fix is only preferred.
    Lines Texts(TFormColumnFixEditor &D)
    {
        Lines t;
        for (int i = 0; i < int(D.Items.size()); ++i)
            t.push_back(D.ItemText(i) + " " + std::to_string(D.ItemPicture(i)));
        return t;
    }
};

// Each role is tested against the names as they are at that moment. Role 2 clashes and becomes
// Nr1; role 2.1 is then the only Nr left and gets no fix. Pair goes the same way with role 3.
TEST_F(ColumnFixes, AutomaticFixesTestEachRoleInTurn)
{
    TFormColumnFixEditor::Execute(*g, nullptr, true);
    EXPECT_EQ(Fix(R(2)), "1/2");
    EXPECT_EQ(Fix(R(2, 1)), "-/0");
    EXPECT_EQ(Fix(R(3)), "1/2");
    EXPECT_EQ(Fix(R(3, 1)), "-/0");
    EXPECT_FALSE(g->Roles->AnyColumnNameConflict());
    EXPECT_EQ(Top(), "Column Fix Editor");
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_EQ(g->UpdateCount, 0);

    // Without a conflict nothing happens at all.
    const int16_t level = g->Level;
    // Even with the dialog allowed, a grammar without conflicts returns at once and adds no level.
    TFormColumnFixEditor::Execute(*g, nullptr, false);
    EXPECT_EQ(g->Level, level);
}

// A dialog freed while it is shown with the focus in the fix edit: leaving the edit does not run
// its handler on the half-destroyed dialog.
TEST_F(ColumnFixes, FreedWhileShownWithTheFocusInTheEdit)
{
    // The dialog is built directly and not through Execute, so the test opens the atomic action
    // itself.
    g->BeginAtomicAction("Test");
    auto *d = new TFormColumnFixEditor(nullptr, g.get(), nullptr);
    d->show();
    // A widget gets the keyboard focus only in an active window, so the window is activated and
    // the events are processed before setFocus().
    d->activateWindow();
    ProcessEvents();
    d->EditColumnFix->setFocus();
    // The typed letter is a change not yet stored, so a handler run on leaving the edit would have
    // something to write.
    QTest::keyClicks(d->EditColumnFix, "B");
    ProcessEvents();
    delete d;
    ProcessEvents();
    // Getting here without a crash is the whole result.
    SUCCEED();
}

TEST_F(ColumnFixes, DialogListsPicturesAndStoresTypedFixes)
{
    g->BeginAtomicAction("Test");
    TFormColumnFixEditor d(nullptr, g.get(), nullptr);
    d.show();
    ProcessEvents();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Column Fix Editor"));
    EXPECT_EQ(d.property("helpContext").toInt(), 2203);
    EXPECT_EQ(d.EditColumnFix->maxLength(), 60);
    // Only the clashing roles are listed: role 2.2 of Marriage and the roles of Person are absent.
    EXPECT_EQ(Texts(d), (Lines{"2: Nr 1", "2.1: Nr 1", "3: Name 1", "3.1: Name 1"}));
    // The first role is shown: no fix, Postfix checked and disabled.
    EXPECT_EQ(d.lbRoles->currentRow(), 0);
    EXPECT_EQ(FromQ(d.lblRoleNr->text()), "2");
    EXPECT_EQ(FromQ(d.lblPartOf->text()), "Marriage");
    EXPECT_EQ(FromQ(d.lblPlayedBy->text()), "Nr");
    EXPECT_EQ(FromQ(d.pnlOTFT->text()), "OTFT Marriage");
    EXPECT_TRUE(d.rbPostFix->isChecked());
    // A kind means nothing without a fix, so the choice stays disabled while the edit is empty.
    EXPECT_FALSE(d.rbPostFix->isEnabled());
    auto *preview = dynamic_cast<TEmptyGLRPreview *>(d.Preview);
    ASSERT_NE(preview, nullptr);
    // Nr plays two roles of Marriage but is placed once.
    EXPECT_EQ(preview->Placed.size(), 3u); // Marriage, Nr, Name
    EXPECT_EQ(preview->SelectedRole, R(2));
    EXPECT_EQ(preview->ZoomUnit(), 61);
    EXPECT_TRUE(d.grab().save(Shots() + "/TFormColumnFixEditor.png"));

    // Typing enables the kinds; leaving the edit stores the fix and updates the list at once: role
    // 2.1 lost its conflict without a fix of its own and is now only preferred.
    QTest::keyClicks(d.EditColumnFix, "A");
    EXPECT_TRUE(d.rbPreFix->isEnabled());
    // The click takes the focus out of the edit and picks the kind, so both the fix "A" and the
    // type 1 are stored by it.
    ClickBox(d.rbPreFix);
    EXPECT_EQ(Fix(R(2)), "A/1");
    EXPECT_EQ(Texts(d), (Lines{"2: ANr 0", "2.1: Nr 2", "3: Name 1", "3.1: Name 1"}));
    EXPECT_EQ(preview->Resynced.back(), "Marriage");
    // Another role of the same fact type keeps the preview and selects its box.
    d.lbRoles->setCurrentRow(1);
    EXPECT_EQ(preview->Placed.size(), 3u);
    EXPECT_EQ(preview->SelectedRole, R(2, 1));
    // The edit shows the fix of the selected role itself: "A" belongs to role 2, and role 2.1 has
    // none.
    EXPECT_EQ(d.EditColumnFix->text(), QString());
    // Back on role 2: its fix and kind are shown; an empty edit stores no fix and type 0.
    d.lbRoles->setCurrentRow(0);
    EXPECT_EQ(d.EditColumnFix->text(), QStringLiteral("A"));
    EXPECT_TRUE(d.rbPreFix->isChecked());
    d.EditColumnFix->clear();
    EXPECT_FALSE(d.rbPreFix->isEnabled());
    // clear() does not move the focus, so the handler for leaving the edit is called directly.
    d.EditColumnFixExit();
    EXPECT_EQ(Fix(R(2)), "-/0");
    // Without its prefix role 2 is Nr again, which brings back the conflict of role 2.1 too.
    EXPECT_EQ(Texts(d), (Lines{"2: Nr 1", "2.1: Nr 1", "3: Name 1", "3.1: Name 1"}));

    // A Replace fix on role 2 settles Marriage; OK is refused while Pair still has its conflict.
    d.EditColumnFix->setText(QStringLiteral("Husband"));
    // Replace drops the player's name: role 2 becomes Husband and role 2.1 keeps Nr for itself.
    // Roles 3 and 3.1 are untouched and still both Name.
    ClickBox(d.rbReplaceFix);
    EXPECT_EQ(Role(R(2)).ColumnFixType, cftReplace);
    d.btnOKClick();
    EXPECT_EQ(Messages(), (Lines{"Not all conflicting roles have column fixes. Please enter the required column "
                                 "fixes or use the Generate button for automatic column fix generation."}));
    EXPECT_EQ(dialogs.Shown[0].Type, mtWarning);
    EXPECT_NE(d.result(), QDialog::Accepted);
    // The refusal only warns: the dialog has no Accepted result and stays open for the missing
    // fixes.
    EXPECT_TRUE(d.isVisible());
}

TEST_F(ColumnFixes, GenerateTreatsEveryRequiredRoleThenOKKeepsTheFixes)
{
    Lines texts;
    WhenShown<TFormColumnFixEditor>([&](TFormColumnFixEditor &d) {
        // Generate works from the roles that were marked as required when it starts, unlike the
        // automatic run, which tests each role again. So role 2.1 gets a fix although role 2 has
        // already become Nr1.
        QTest::mouseClick(d.btnAutoGenerate, Qt::LeftButton);
        texts = Texts(d);
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
    });
    TFormColumnFixEditor::Execute(*g, nullptr, false);
    // Both roles were required: the second, without a fix, goes on to "2".
    EXPECT_EQ(texts, (Lines{"2: Nr1 0", "2.1: Nr2 0", "3: Name1 0", "3.1: Name2 0"}));
    // Fix "1" would give Nr1, which role 2 has taken, so the number goes up to 2. OK then stores
    // nothing further and the generated fixes stay.
    EXPECT_EQ(Fix(R(2, 1)), "2/2");
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_EQ(Top(), "Column Fix Editor");
}

TEST_F(ColumnFixes, CancelTakesEveryFixBack)
{
    // The text of the whole grammar before the editor starts, against which the state after Cancel
    // is compared.
    const Lines before = Snapshot(*g);
    const int16_t level = g->Level;
    WhenShown<TFormColumnFixEditor>([&](TFormColumnFixEditor &d) {
        QTest::keyClicks(d.EditColumnFix, "X");
        // Stores the typed "X" before Generate runs, so Cancel has to take back a fix entered by
        // hand as well as generated ones.
        d.EditColumnFixExit();
        QTest::mouseClick(d.btnAutoGenerate, Qt::LeftButton);
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    // As with the key editor, Cancel comes out as an EAbort, after the changes are undone.
    EXPECT_THROW(TFormColumnFixEditor::Execute(*g, nullptr, false), EAbort);
    EXPECT_EQ(Snapshot(*g), before);
    EXPECT_EQ(g->Level, level);
    EXPECT_EQ(g->UpdateCount, 0);
}

// The GLR window's environment runs the editors by the project options.
TEST_F(ColumnFixes, EnvironmentRunsTheEditorsByTheOptions)
{
    TGLRDialogsEnvironment env;
    // With this option set, EditColumnFixes assigns the fixes without a dialog. No WhenShown is
    // needed, and the conflicts of Marriage and Pair are gone when the call returns.
    env.AutoColumnFixes = true;
    env.EditColumnFixes(*g, nullptr);
    EXPECT_FALSE(g->Roles->AnyColumnNameConflict());
    EXPECT_TRUE(dialogs.Shown.empty());
}

} // namespace
