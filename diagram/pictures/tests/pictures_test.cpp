// The diagram's pictures in the GLR windows and on the fact type documentation page: the real
// elements of the types, checked in the drawing and in the painted pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QCheckBox>
#include <QScrollArea>
#include <cmath>
#include <memory>
#include <string>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/elements/label.h"
#include "diagram/elements/relation.h"
#include "diagram/elements/role.h"
#include "diagram/pictures/pictures.h"
#include "glr/forms/fcolumnfix.h"
#include "glr/forms/fprimarykey.h"
#include "glr/forms/fstepbystep.h"
#include "glr/forms/glrpreview.h"
#include "glr/glrsteps.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "shell/forms/docwindows.h"
#include "ui/fbasic.h"

namespace {

struct QtEnv : ::testing::Environment {
    int argc = 1;
    char name[20] = "pictures_test";
    char *argv[2] = {name, nullptr};
    QApplication *app = nullptr;
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        app = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete app;
        app = nullptr;
    }
};
[[maybe_unused]] const auto *qtEnv = ::testing::AddGlobalTestEnvironment(new QtEnv);

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString Shots()
{
    const QString dir = QString::fromUtf8(ORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(dir);
    return dir;
}

QImage Grab(QWidget &w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

bool White(const QImage &img, int x, int y) { return img.pixel(x, y) == qRgb(255, 255, 255); }

// Some pixel of the rectangle (widget coordinates) is not white.
bool Painted(const QImage &img, const TDRect &r)
{
    for (int y = std::max(0, r.Top); y < std::min(img.height(), r.Bottom()); ++y)
        for (int x = std::max(0, r.Left); x < std::min(img.width(), r.Right()); ++x)
            if (!White(img, x, y))
                return true;
    return false;
}

TDRect Inner(const TDGraphicContainer &e) { return {e.Left + 2, e.Top + 2, e.Width - 4, e.Height - 4}; }

class Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        TDrawing::RegisterDiagramClasses();
        grammar = BuildSampleGrammar();
        InstallDiagramPictures();
    }
    void TearDown() override
    {
        ProcessEvents();
        SetGLRPreviewFactory(nullptr);
        DocDiagramHook() = TDocDiagramHook{};
    }
    std::unique_ptr<TMG> grammar;
};

TEST_F(Pictures, GroupingWindowShowsTheFactTypeAndThePlayerWithOnlyTheAskedRolesLine)
{
    TTaskManager tasks;
    auto *w = TFBasic::Create<TFormStepByStepGrouping>(nullptr, grammar.get(), nullptr, &tasks);
    w->show();
    w->AskRole(sample::HasNamePerson);
    ProcessEvents();
    auto *d = dynamic_cast<TDrawing *>(w->Preview->Widget());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isEnabled());
    EXPECT_EQ(d->Zoom, 44);
    EXPECT_EQ(d->Style.DisplayTuples, 0);
    EXPECT_EQ(d->Style.DisplayInterConstraints, 0);
    EXPECT_EQ(d->Style.FactNamePosition, 1);
    ASSERT_EQ(d->CountOTFTs(), 2);
    auto *fact = dynamic_cast<TDFact *>(d->FindOTFTByName("Person has Name"));
    auto *player = dynamic_cast<TDNomFact *>(d->FindOTFTByName("Person"));
    ASSERT_NE(fact, nullptr);
    ASSERT_NE(player, nullptr);
    const int middle = d->width() / 2;
    EXPECT_LE(fact->GetExtent().Right(), middle);
    EXPECT_GE(player->GetExtent().Left, middle);
    EXPECT_LT(fact->ElementCenterY(), d->height() / 2);
    // The asked role's box is last and highlighted; the other box keeps no line.
    TDRole *asked = fact->FindRole(sample::HasNamePerson);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(fact->Roles->LastRole(), asked);
    ASSERT_EQ(d->Relations->Lines.size(), 1u);
    EXPECT_EQ(d->Relations->Lines[0]->Player, player);
    EXPECT_EQ(d->Relations->LineOfRole(asked), d->Relations->Lines[0].get());

    const QImage img = Grab(*d);
    EXPECT_TRUE(img.save(Shots() + "/GroupingPreview.png"));
    EXPECT_EQ(img.pixel(asked->Left + 3, asked->Top + 3), qRgb(0, 255, 0)); // the highlight, beside the number
    EXPECT_TRUE(Painted(img, {player->Left, player->Top, player->Width, player->Height}));
    // Nothing is drawn across the middle line except the relation line's segments.
    EXPECT_TRUE(White(img, middle, 2));
    EXPECT_TRUE(White(img, 2, 2));
    EXPECT_TRUE(w->grab().save(Shots() + "/TFormStepByStepGroupingDiagram.png"));

    // Another role: the preview starts again.
    w->AskRole(sample::LivesInCountry);
    ASSERT_EQ(d->CountOTFTs(), 2);
    EXPECT_NE(d->FindOTFTByName("Person lives in Country"), nullptr);
    EXPECT_NE(d->FindOTFTByName("Country"), nullptr);
    delete w;
}

TEST_F(Pictures, ReducingWindowShowsTheTypeInTheMiddle)
{
    TTaskManager tasks;
    auto *w = TFBasic::Create<TFormStepByStepReducing>(nullptr, grammar.get(), nullptr, &tasks);
    w->show();
    w->AskFactType("Person lives in Country");
    ProcessEvents();
    auto *d = dynamic_cast<TDrawing *>(w->Preview->Widget());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->CountOTFTs(), 1);
    TDOTFT *e = d->FindOTFTByName("Person lives in Country");
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->ElementCenterX(), d->width() / 2, d->Geometry().GridX);
    const QImage img = Grab(*d);
    EXPECT_TRUE(img.save(Shots() + "/ReducingPreview.png"));
    auto *f = dynamic_cast<TDFact *>(e);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Painted(img, {f->Roles->Left, f->Roles->Top, f->Roles->Width, 2}));
    delete w;
}

// Visit has two UCs and none primary: the editor lists it and shows it with its three players.
TEST_F(Pictures, PrimaryKeyEditorShowsTheTypeWithItsPlayersAndFollowsTheTickedKey)
{
    using namespace igfixture;
    auto g = TMG::Create();
    g->SuspendChecks();
    for (const char *label : {"Nr", "Name", "Code"})
        AddOFType(*g, label, 3);
    AddOFType(*g, "Visit", 1);
    auto R = [](int a, int b) { return int32_t(uint32_t(a) << 16 | uint32_t(b)); };
    AddRole(*g, R(2, 0), "Visit", "Nr");
    AddRole(*g, R(2, 1), "Visit", "Code");
    AddRole(*g, R(2, 2), "Visit", "Name");
    AddUC(*g, 2, 0);
    AddUCPart(*g, 2, R(2, 2));
    AddUCPart(*g, 2, R(2, 1));
    AddUC(*g, 3, 0);
    AddUCPart(*g, 3, R(2, 0));
    AddUCPart(*g, 3, R(2, 1));
    g->ResumeChecks(true);

    auto *dlg = new TFormPrimaryKeyEditor(nullptr, g.get(), nullptr);
    dlg->show();
    ProcessEvents();
    auto *d = dynamic_cast<TDrawing *>(dlg->Preview->Widget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Zoom, 49);
    EXPECT_EQ(d->Style.UCNumbersOnTop, 1);
    EXPECT_EQ(d->Style.DisplayExpressions, 0);
    ASSERT_EQ(d->CountOTFTs(), 4);
    auto *visit = dynamic_cast<TDFact *>(d->FindOTFTByName("Visit"));
    ASSERT_NE(visit, nullptr);
    for (const char *p : {"Nr", "Code", "Name"}) {
        TDOTFT *e = d->FindOTFTByName(p);
        ASSERT_NE(e, nullptr) << p;
        EXPECT_LT(e->ElementCenterY(), visit->ElementCenterY()) << p;
        EXPECT_NE(dynamic_cast<TDLabel *>(e), nullptr) << p;
    }
    EXPECT_EQ(d->Relations->Lines.size(), 3u);
    const QImage img = Grab(*d);
    EXPECT_TRUE(img.save(Shots() + "/PrimaryKeyPreview.png"));
    // The role boxes' frames and a player's circle are painted; the page's corner is not.
    for (int i = 1; i <= visit->Roles->Count; ++i) {
        TDRole *b = visit->Roles->AtPosition(i);
        EXPECT_FALSE(White(img, b->Left, b->Top + b->Height / 2)) << i;
    }
    TDOTFT *nr = d->FindOTFTByName("Nr");
    EXPECT_TRUE(Painted(img, {nr->Left, nr->Top, nr->Width, nr->Height}));
    EXPECT_TRUE(White(img, 1, d->height() - 2));
    EXPECT_TRUE(dlg->grab().save(Shots() + "/TFormPrimaryKeyEditorDiagram.png"));

    // Ticking UC 2 makes it primary; the element follows and keeps its place.
    const int x = visit->ElementCenterX();
    ASSERT_FALSE(dlg->KeyBoxes.empty());
    dlg->KeyBoxes[1].first->click();
    ProcessEvents();
    EXPECT_EQ(g->UCs->FindByNumber(2)->Primary, 1);
    visit = dynamic_cast<TDFact *>(d->FindOTFTByName("Visit"));
    ASSERT_NE(visit, nullptr);
    EXPECT_EQ(visit->ElementCenterX(), x);
    delete dlg;
}

// The documentation page's diagram is the diagram's own elements in the page's hidden drawing.
TEST_F(Pictures, DocumentationPageDrawsTheTypeAndItsPlayers)
{
    auto *page = new TDocFacttype(nullptr, grammar.get(), nullptr);
    page->resize(700, 900);
    page->SetOTFT("Person lives in Country");
    page->show();
    ProcessEvents();
    auto *d = page->findChild<TDrawing *>();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->Zoom, 75);
    EXPECT_EQ(d->Style.FactNamePosition, 2);
    EXPECT_EQ(d->Style.DisplayTuples, 1);
    EXPECT_EQ(d->Style.DisplayVCs, 0);
    EXPECT_EQ(d->Style.NrOfTuples, page->NrOfTuples);
    ASSERT_EQ(d->CountOTFTs(), 3);
    auto *fact = dynamic_cast<TDFact *>(d->FindOTFTByName("Person lives in Country"));
    ASSERT_NE(fact, nullptr);
    const int z = 75, h = z / 2, step = z - 1;
    EXPECT_NEAR(fact->ElementCenterY(), 300, h / 2);
    // Players: role 1 at the lower, role 2 at the higher row, one step apart from the element's
    // left (the drawing's grid rounds the places).
    TDOTFT *person = d->FindOTFTByName("Person"), *country = d->FindOTFTByName("Country");
    ASSERT_NE(person, nullptr);
    ASSERT_NE(country, nullptr);
    EXPECT_NEAR(person->ElementCenterY(), 300 - std::lround(h * 3.5), h / 2);
    EXPECT_NEAR(country->ElementCenterY(), 300 - 5 * h, h / 2);
    EXPECT_NEAR(country->ElementCenterX() - person->ElementCenterX(), step, h / 2);
    EXPECT_EQ(d->Relations->Lines.size(), 2u);

    // Painted at the drawing's own coordinates on the page.
    const QImage img = Grab(*page);
    EXPECT_TRUE(img.save(Shots() + "/TDocFacttypeDiagram.png"));
    for (int i = 1; i <= fact->Roles->Count; ++i) {
        TDRole *b = fact->Roles->AtPosition(i);
        EXPECT_FALSE(White(img, b->Left, b->Top + b->Height / 2)) << i;
    }
    EXPECT_TRUE(Painted(img, Inner(*person)));
    int l, t, r, b;
    page->GetExtent(l, t, r, b);
    const TDRect e = d->GetExtent();
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{e.Left, e.Top, e.Right(), e.Bottom()}));

    // Elsewhere (printer, preview) through the print transform: its top left at the point given,
    // one drawing pixel at the page's device factor.
    QImage sheet(1400, 900, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        DocDiagramHook().Paint(*page, p, 60, 40, 1.0);
    }
    EXPECT_TRUE(sheet.save(Shots() + "/TDocFacttypeDiagramPrinted.png"));
    int x1 = sheet.width(), y1 = sheet.height(), x2 = -1, y2 = -1;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (!White(sheet, x, y)) {
                x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
            }
    const double f = 2 * 37 / 75.0;
    // The painted pixels lie within the scaled extent and fill most of it (the extent holds the
    // parts' empty margins too).
    EXPECT_GE(x1, 58);
    EXPECT_GE(y1, 38);
    EXPECT_LE(x2, 60 + f * (r - l) + 6); // text measured at the device font size
    EXPECT_LE(y2, 40 + f * (b - t) + 6);
    EXPECT_GT(x2 - x1, 0.85 * f * (r - l));
    EXPECT_GT(y2 - y1, 0.85 * f * (b - t));

    // A label type alone at (4 Z, 150); nothing for a name the grammar does not know.
    page->SetOTFT("Code");
    page->GetExtent(l, t, r, b);
    ASSERT_EQ(d->CountOTFTs(), 1);
    TDOTFT *code = d->FindOTFTByName("Code");
    ASSERT_NE(code, nullptr);
    EXPECT_NEAR(code->ElementCenterX(), 4 * z, h / 2);
    EXPECT_NEAR(code->ElementCenterY(), 150, h / 2);
    page->SetOTFT("Planet");
    page->GetExtent(l, t, r, b);
    EXPECT_EQ(d->CountOTFTs(), 0);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{0, 0, 0, 0}));
    delete page;
}

// Shown again, the same elements stay; a new role of the type brings its player.
TEST_F(Pictures, DocumentationPictureFollowsTheGrammar)
{
    auto *page = new TDocFacttype(nullptr, grammar.get(), nullptr);
    page->resize(700, 900);
    page->SetOTFT("Person has Name");
    int l, t, r, b;
    page->GetExtent(l, t, r, b);
    auto *d = page->findChild<TDrawing *>();
    ASSERT_NE(d, nullptr);
    TDOTFT *fact = d->FindOTFTByName("Person has Name");
    ASSERT_NE(fact, nullptr);
    EXPECT_EQ(d->CountOTFTs(), 3);
    page->SetOTFT("Person has Name");
    page->GetExtent(l, t, r, b);
    EXPECT_EQ(d->FindOTFTByName("Person has Name"), fact);

    grammar->SuspendChecks();
    igfixture::AddRole(*grammar, (3 << 16) | 2, "Person has Name", "Country");
    grammar->ResumeChecks(true);
    page->SetOTFT("Person has Name");
    page->GetExtent(l, t, r, b);
    ASSERT_EQ(d->CountOTFTs(), 4);
    auto *f = dynamic_cast<TDFact *>(d->FindOTFTByName("Person has Name"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Roles->Count, 3);
    EXPECT_NE(d->FindOTFTByName("Country"), nullptr);
    EXPECT_EQ(d->Relations->Lines.size(), 3u);
    delete page;
}

// Two roles of Visit played by Nr: the column-fix editor shows the type, its players, and the
// listed role's box selected.
TEST_F(Pictures, ColumnFixEditorSelectsTheListedRolesBox)
{
    using namespace igfixture;
    auto g = TMG::Create();
    g->SuspendChecks();
    AddOFType(*g, "Nr", 3);
    AddOFType(*g, "Code", 3);
    AddOFType(*g, "Visit", 1);
    auto R = [](int a, int b) { return int32_t(uint32_t(a) << 16 | uint32_t(b)); };
    AddRole(*g, R(2, 0), "Visit", "Nr");
    AddRole(*g, R(2, 1), "Visit", "Nr");
    AddRole(*g, R(2, 2), "Visit", "Code");
    g->ResumeChecks(true);

    auto *dlg = new TFormColumnFixEditor(nullptr, g.get(), nullptr);
    dlg->show();
    ProcessEvents();
    auto *d = dynamic_cast<TDrawing *>(dlg->Preview->Widget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Zoom, 61);
    EXPECT_EQ(d->Style.FactNamePosition, 2);
    ASSERT_EQ(d->CountOTFTs(), 3);
    auto *visit = dynamic_cast<TDFact *>(d->FindOTFTByName("Visit"));
    ASSERT_NE(visit, nullptr);
    ASSERT_EQ(d->RoleSelection.Count(), 1);
    TDRole *box = visit->FindRole(R(2, 0));
    EXPECT_EQ(static_cast<TDRoleBox *>(box), d->RoleSelection.Role(0));
    const QImage img = Grab(*d);
    EXPECT_TRUE(img.save(Shots() + "/ColumnFixPreview.png"));
    EXPECT_EQ(img.pixel(box->Left + 3, box->Top + 3), qRgb(0, 255, 0));
    TDRole *other = visit->FindRole(R(2, 2));
    EXPECT_TRUE(White(img, other->Left + 3, other->Top + 3));
    EXPECT_TRUE(dlg->grab().save(Shots() + "/TFormColumnFixEditorDiagram.png"));

    // The next role of the same type: the element stays, the selection moves.
    dlg->lbRoles->setCurrentRow(1);
    ProcessEvents();
    EXPECT_EQ(d->FindOTFTByName("Visit"), visit);
    ASSERT_EQ(d->RoleSelection.Count(), 1);
    EXPECT_EQ(static_cast<TDRoleBox *>(visit->FindRole(R(2, 1))), d->RoleSelection.Role(0));
    // Closed before it is freed, as after its modal showing: the column-fix edit loses the focus
    // while the dialog is whole.
    dlg->hide();
    ProcessEvents();
    delete dlg;
}

} // namespace
