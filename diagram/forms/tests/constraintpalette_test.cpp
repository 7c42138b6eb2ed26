// The constraint palette: its buttons follow the active designer and the active grammar, and a
// click reaches the active designer's command or nobody.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "diagram/forms/constraintpalette.h"

namespace {

// Checks a palette whose state comes from outside: it asks its host through three callbacks for
// the active designer, for an open grammar and to run the subset constraint editor. A recording
// designer and a small host stand in for the main window. The tests change the host, call
// UpdateButtons and read the buttons, or click and read what was recorded. The callbacks point
// into the host, so each test that binds one deletes the palette before the host goes out of
// scope. The QApplication is created once for the run, ahead of any widget.
struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[24] = "diagram_forms_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override { app = new QApplication(argc, argv); }
    void TearDown() override
    {
        QApplication::processEvents();
        delete app;
    }
};
const auto *env = ::testing::AddGlobalTestEnvironment(new QtEnv);

struct Designer : TDConstraintCommands {
    // Reported as ReadOnly; the palette then has to disable the diagram buttons although a
    // designer is active.
    bool Detached = false;
    // Names in the order of arrival, so a test can check both which command ran and that none ran
    // twice.
    std::vector<std::string> Calls;
    bool ReadOnly() const override { return Detached; }
    void CreateUC() override { Calls.push_back("CreateUC"); }
    void CreateTC() override { Calls.push_back("CreateTC"); }
    void EditUCs() override { Calls.push_back("EditUCs"); }
    void EditTCs() override { Calls.push_back("EditTCs"); }
    void EditVC() override { Calls.push_back("EditVC"); }
};

// The main window's side: which child is active and whether a grammar is open.
struct Host {
    Designer designer;
    enum { None, DesignerActive, OtherChild } active = None;
    bool ig = false;
    int scRuns = 0;
    void Bind(TFormConstraints *p)
    {
        // Hands out the designer only while it is the active child; no child and a child of
        // another kind both come out as null. The value is computed on each call, so a change of
        // active is seen without binding again.
        p->ActiveDesigner = [this]() -> TDConstraintCommands * { return active == DesignerActive ? &designer : nullptr; };
        p->HasActiveIG = [this] { return ig; };
        p->EditSubsetConstraints = [this] { ++scRuns; };
    }
};

// The subset constraint button is left out, since it depends on the grammar and not on a designer.
std::vector<QToolButton *> DiagramButtons(TFormConstraints *p)
{
    return {p->btnUC, p->btnTC, p->btnEditUCs, p->btnEditTCs, p->btnEditVC};
}

TEST(FormConstraints, FormAndButtonsAtStart)
{
    auto *p = TFBasic::Create<TFormConstraints>(nullptr);
    // Creating the form sets the global pointer, and deleting it at the end of the test has to
    // clear it again.
    EXPECT_EQ(FormConstraints, p);
    EXPECT_EQ(p->windowTitle(), "Constraints");
    EXPECT_EQ(p->WindowID, 204);
    EXPECT_EQ(p->property("helpContext").toInt(), 2207);
    EXPECT_EQ(p->PanelRoll_UpAndDown->objectName(), "PanelRoll_UpAndDown");
    struct {
        QToolButton *b;
        const char *tip, *status;
        // State right after creation, before any callback is bound or UpdateButtons is called, so
        // it need not follow the rules tested further on.
        bool enabled;
    } table[] = {
        {p->btnUC, "Unicity Constraint", "Create an unicity constraint.", true},
        {p->btnTC, "Totality Constraint", "Create a totality constraint.", true},
        {p->btnEditUCs, "Edit UCs", "Edit the properties of UCs.", false},
        {p->btnEditTCs, "Edit TCs", "Edit the properties of TCs.", true},
        {p->btnEditVC, "Edit VC", "Edit the value constraint.", true},
        {p->btnSCEditor, "SC Editor", "Edit the subset constraints.", false},
    };
    // Starts below 0 so that a first button at x = 0 still counts as being to the right.
    int left = -1;
    for (const auto &row : table) {
        EXPECT_EQ(row.b->toolTip(), row.tip);
        EXPECT_EQ(row.b->statusTip(), row.status);
        EXPECT_EQ(row.b->isEnabled(), row.enabled) << row.tip;
        EXPECT_EQ(row.b->size(), QSize(27, 27));
    }
    p->show();
    // The panel is unrolled and pending events are run first, so the positions read below come
    // from a finished layout.
    p->SetRolledUp(false);
    QApplication::processEvents();
    for (const auto &row : table) {
        EXPECT_GT(row.b->x(), left) << "one row, left to right";
        left = row.b->x();
    }
    const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(p->grab().save(dir + "/FormConstraints.png"));
    delete p;
    EXPECT_EQ(FormConstraints, nullptr);
}

TEST(FormConstraints, ButtonsFollowTheActiveWindow)
{
    auto *p = TFBasic::Create<TFormConstraints>(nullptr);
    Host host;
    host.Bind(p);
    struct {
        int active;
        bool detached, ig;
        // Diagram buttons need an active designer that isn't read-only; the subset constraint
        // button follows ig alone. So an active but detached designer with a grammar open gives
        // false and true.
        bool diagramButtons, scEditor;
    } cases[] = {
        {Host::None, false, false, false, false},
        {Host::None, false, true, false, true},         // an IG viewer open, no diagram active
        {Host::OtherChild, false, true, false, true},   // another kind of window active
        {Host::DesignerActive, false, true, true, true},
        {Host::DesignerActive, true, true, false, true}, // read-only designer
        {Host::DesignerActive, false, false, true, false},
    };
    for (const auto &c : cases) {
        // The enum has no name, so decltype is the way to turn the table's int back into its type.
        host.active = decltype(host.active)(c.active);
        host.designer.Detached = c.detached;
        host.ig = c.ig;
        p->UpdateButtons();
        for (QToolButton *b : DiagramButtons(p))
            EXPECT_EQ(b->isEnabled(), c.diagramButtons) << b->objectName().toStdString() << " case " << c.active;
        EXPECT_EQ(p->btnSCEditor->isEnabled(), c.scEditor);
    }
    delete p;
}

TEST(FormConstraints, ClicksReachTheActiveDesignerOnly)
{
    auto *p = TFBasic::Create<TFormConstraints>(nullptr);
    Host host;
    host.Bind(p);
    host.active = Host::DesignerActive;
    host.ig = true;
    // Needed before the clicks: two of the buttons start disabled, and a disabled button ignores
    // the mouse.
    p->UpdateButtons();
    p->show();
    for (QToolButton *b : DiagramButtons(p))
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(host.designer.Calls, (std::vector<std::string>{"CreateUC", "CreateTC", "EditUCs", "EditTCs", "EditVC"}));
    QTest::mouseClick(p->btnSCEditor, Qt::LeftButton);
    EXPECT_EQ(host.scRuns, 1);

    // Another kind of window became active since the last refresh: the handlers do nothing.
    host.active = Host::OtherChild;
    p->btnUCClick();
    p->btnTCClick();
    p->btnEditUCsClick();
    p->btnEditTCsClick();
    p->btnEditVCClick();
    EXPECT_EQ(host.designer.Calls.size(), 5u);
    // The subset constraint editor needs no designer, only the grammar.
    p->btnSCEditorClick();
    EXPECT_EQ(host.scRuns, 2);
    // The grammar is asked for again in the same way: with ig false the count stays at 2.
    host.ig = false;
    p->btnSCEditorClick();
    EXPECT_EQ(host.scRuns, 2);
    delete p;
}

TEST(FormConstraints, ShownOnceAndMadeAnewAfterClosing)
{
    TFormConstraints *a = ShowConstraintPalette(nullptr);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(ShowConstraintPalette(nullptr), a);
    // Closing frees it.
    a->close();
    // Closing only schedules the deletion. No event loop runs in the test that would carry it out,
    // so the deferred delete is delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FormConstraints, nullptr);
    TFormConstraints *b = ShowConstraintPalette(nullptr);
    // Compared with null and not with a, because the new palette may be placed at the address the
    // old one had.
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(FormConstraints, b);
    delete b;
}

} // namespace
