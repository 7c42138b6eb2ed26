// The documentation windows' titles for no grammar, nothing selected, a grammar that is not
// lexicalised and a shown fact type, and the IG viewer's hooks that create and feed them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest/QTest>

#include "expressions/forms/fexprvw.h"
#include "grammar/igrecords.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "shell/forms/docwindows.h"
#include "support/shelltest.h"
#include "ui/uiservices.h"

namespace {

class TFrame : public TMDIFrame {
public:
    TFrame()
    {
        main.resize(800, 600);
        main.setCentralWidget(area = new QMdiArea);
        SetMDIFrame(this);
    }
    ~TFrame() override { SetMDIFrame(nullptr); }
    QMdiArea *MDIClient() override { return area; }
    QWidget *FrameWindow() override { return &main; }
    QMainWindow main;
    QMdiArea *area;
};

// Label types Nr and Name; fact type "Nr has Name" with both roles played by label types.
std::unique_ptr<TMG> LexicalGrammar()
{
    using namespace igfixture;
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    g->SuspendChecks();
    AddOFType(*g, "Nr", 3, "numeric");
    AddOFType(*g, "Name", 3);
    AddOFType(*g, "Nr has Name", 1);
    AddRole(*g, 1 << 16, "Nr has Name", "Nr");
    AddRole(*g, (1 << 16) | 1, "Nr has Name", "Name");
    return g;
}

TIntOFType *Find(TMG &G, const std::string &Name)
{
    for (int16_t i = 0; i < G.OFTypes->RecordCount(); ++i) {
        auto *r = static_cast<TIntOFType *>(G.OFTypes->Records(i));
        if (r->Name == Name)
            return r;
    }
    return nullptr;
}

QString Title(QWidget *W) { return W->findChild<QLabel *>("pnlTitle")->text(); }

TEST(DocumentationWindows, TitlesFollowGrammarAndSelection)
{
    TFrame frame;
    std::unique_ptr<TMG> sample = BuildSampleGrammar();
    std::unique_ptr<TMG> lexical = LexicalGrammar();

    auto *ft = TFBasic::Create<TFormFacttypeDocumentation>(&frame.main, nullptr, nullptr);
    EXPECT_EQ(FormFacttypeDocumentation, ft);
    EXPECT_EQ(ft->WindowID, 4);
    EXPECT_EQ(ft->PrintTitle, "OTFT Documentation");
    ft->ShowOTFT(Find(*sample, "Person"));
    EXPECT_EQ(Title(ft), QStringLiteral("No IG active"));
    ft->SetGrammar(sample.get());
    EXPECT_EQ(Title(ft), QStringLiteral("Nothing to display"));
    ft->ShowOTFT(Find(*sample, "Person"));
    EXPECT_EQ(Title(ft), QStringLiteral("Person (nominalized fact type)"));
    EXPECT_EQ(ft->ShownName, "Person");

    auto *td = TFBasic::Create<TFormTableDocumentation>(&frame.main, sample.get(), nullptr);
    EXPECT_EQ(FormTableDocumentation, td);
    EXPECT_EQ(td->WindowID, 11);
    EXPECT_FALSE(td->Lexicalized);
    td->ShowTable(Find(*sample, "Person has Name"));
    EXPECT_EQ(Title(td),
              QStringLiteral("Cannot display Table Documentation because the active IG is not lexicalized"));
    td->SetGrammar(nullptr);
    EXPECT_EQ(Title(td), QStringLiteral("No IG active"));
    td->SetGrammar(lexical.get());
    EXPECT_TRUE(td->Lexicalized);
    EXPECT_EQ(Title(td), QStringLiteral("Nothing to display"));
    td->ShowTable(Find(*lexical, "Nr")); // a label type has no table
    EXPECT_EQ(Title(td), QStringLiteral("Nothing to display"));
    EXPECT_TRUE(td->ShownName.empty());
    td->ShowTable(Find(*lexical, "Nr has Name"));
    EXPECT_EQ(Title(td), QStringLiteral("Table Nr has Name"));
    frame.main.show();
    td->show();
    QTest::qWait(30);
    td->MDIFrameWindow()->grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/table-documentation.png"));

    delete ft->MDIFrameWindow();
    delete td->MDIFrameWindow();
    EXPECT_EQ(FormFacttypeDocumentation, nullptr);
    EXPECT_EQ(FormTableDocumentation, nullptr);
}

TEST(DocumentationWindows, HooksCreateOnceAndFeedBoth)
{
    TFrame frame;
    std::unique_ptr<TMG> lexical = LexicalGrammar();
    InstallDocumentationHooks();
    TIGViewerHooks &h = IGViewerHooks();
    h.ShowTableDocumentation(lexical.get(), nullptr);
    TFormTableDocumentation *td = FormTableDocumentation;
    ASSERT_NE(td, nullptr);
    h.ShowTableDocumentation(lexical.get(), nullptr);
    EXPECT_EQ(FormTableDocumentation, td);
    h.ShowFactTypeDocumentation(lexical.get(), nullptr);
    ASSERT_NE(FormFacttypeDocumentation, nullptr);
    EXPECT_EQ(frame.area->subWindowList().size(), 2);

    h.UpdateDocumentationWindows(Find(*lexical, "Nr"));
    EXPECT_EQ(Title(FormFacttypeDocumentation), QStringLiteral("Nr (label type)"));
    EXPECT_EQ(Title(td), QStringLiteral("Nothing to display"));
    h.SetTableDocGrammar(nullptr);
    h.SetFactTypeDocGrammar(nullptr);
    EXPECT_EQ(Title(td), QStringLiteral("No IG active"));
    EXPECT_EQ(Title(FormFacttypeDocumentation), QStringLiteral("No IG active"));
    delete FormFacttypeDocumentation->MDIFrameWindow();
    delete td->MDIFrameWindow();
}

} // namespace
