// The documentation windows: titles, hooks, the texts each page collects from a small grammar, the
// pages drawn offscreen and checked at chosen pixels, and printing to a PDF file.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest/QTest>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "expressions/forms/fexprvw.h"
#include "grammar/igrecords.h"
#include "grammar/igqueries.h"
#include "grammar/tests/support/igfixture.h"
#include "shell/forms/docwindows.h"
#include "support/shelltest.h"
#include "ui/uiservices.h"
#include "ui/printpreview.h"
#include "ui/uitext.h"
#include "expressions/expcache.h"

namespace {

// Stands in for the application's main window, so that document windows can open without the
// shell. It registers itself as the MDI frame for as long as it lives, so a test declares it
// before it creates a window and deletes its windows before the frame goes out of scope.
class TFrame : public TMDIFrame {
public:
    TFrame()
    {
        main.resize(800, 600);
        // The main window takes ownership of the area as its central widget, so the raw pointer is
        // never deleted here and is valid as long as main is.
        main.setCentralWidget(area = new QMdiArea);
        SetMDIFrame(this);
    }
    // The destructor body runs before the members are destroyed, so the registration is gone
    // before main and its area are.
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
    // A role number carries the fact type's number in its upper 16 bits and the role's index in
    // the lower 16: 1 << 16 is role 1 and (1 << 16) | 1 is role 1.1.
    AddRole(*g, 1 << 16, "Nr has Name", "Nr");
    AddRole(*g, (1 << 16) | 1, "Nr has Name", "Name");
    return g;
}

// Walks the records in order and returns the first one whose name matches exactly, or null. The
// record belongs to the grammar, so the pointer must not outlive it.
TIntOFType *Find(TMG &G, const std::string &Name)
{
    for (int16_t i = 0; i < G.OFTypes->RecordCount(); ++i) {
        auto *r = static_cast<TIntOFType *>(G.OFTypes->Records(i));
        if (r->Name == Name)
            return r;
    }
    return nullptr;
}

// Reads the caption through the label's object name. The result of findChild is used unchecked, so
// W must have a child label called pnlTitle.
QString Title(QWidget *W) { return W->findChild<QLabel *>("pnlTitle")->text(); }

// Follows the title through its states: no grammar, a grammar without a selection, a grammar that
// has no tables to show, and a shown type. The order of the calls matters, because setting a
// grammar drops what was selected before.
TEST(DocumentationWindows, TitlesFollowGrammarAndSelection)
{
    TFrame frame;
    std::unique_ptr<TMG> sample = BuildSampleGrammar();
    std::unique_ptr<TMG> lexical = LexicalGrammar();

    // Created without a grammar, so the first ShowOTFT has nothing to look in and the title stays
    // at "No IG active".
    auto *ft = TFBasic::Create<TFormFacttypeDocumentation>(&frame.main, nullptr, nullptr);
    EXPECT_EQ(FormFacttypeDocumentation, ft);
    EXPECT_EQ(ft->WindowID, 4);
    EXPECT_EQ(ft->PrintTitle, "OTFT Documentation");
    ft->ShowOTFT(Find(*sample, "Person"));
    EXPECT_EQ(Title(ft), QStringLiteral("No IG active"));
    // The Person passed before this call is not remembered: with the grammar set, the page starts
    // empty until ShowOTFT is called again.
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
    // Lexicalized is worked out anew for each grammar set: false for the sample above, true for
    // this one, whose fact type has label types in both roles.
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
    // Runs the event loop for 30 ms so that the shown window is laid out and painted before it is
    // grabbed. The picture is for looking at; no check reads it.
    QTest::qWait(30);
    td->MDIFrameWindow()->grab().save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/table-documentation.png"));

    // Deleting the MDI frame window takes the document window with it, which clears the global
    // pointer. It has to happen here: locals are destroyed in reverse order, so the grammars would
    // otherwise go while the windows still refer to them.
    delete ft->MDIFrameWindow();
    delete td->MDIFrameWindow();
    EXPECT_EQ(FormFacttypeDocumentation, nullptr);
    EXPECT_EQ(FormTableDocumentation, nullptr);
}

// Goes through the hooks that the IG viewer calls instead of creating the windows directly. A
// second request must find the existing window through its global pointer and not open another.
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
    // Three show calls, two windows: the repeated table request added none.
    EXPECT_EQ(frame.area->subWindowList().size(), 2);

    // One call updates both windows, and each judges the selection for itself: a label type has a
    // fact type page but no table.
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


// ---------------------------------------------------------------------------------------------
// The table page

using Lines = std::vector<std::string>;

// A lexicalised grammar: fact type "Person" with roles 1 Name (optional), 1.1 Nr and 1.2 Code;
// "Visit" with roles 2 Nr and 2.1 Code. UC 1 (primary) on 1.1, UC 2 on 1.1 and 1.2, UC 3 on 1.2,
// UC 4 (primary) on 2; SC 1 from 2 to 1.1 (a foreign key), SC 2 from 2.1 to 1.2. VC 1 on Code
// with NL and BE, VC 2 on Name without values. Three persons; tuple 2 has no name, tuple 3 no code.
constexpr int32_t PName = 1 << 16, PNr = (1 << 16) | 1, PCode = (1 << 16) | 2;
// Same numbering as above: 2 << 16 is 131072 and is shown as 2, and 131073 is shown as 2.1.
constexpr int32_t VNr = 2 << 16, VCode = (2 << 16) | 1;

// Builds the grammar described above in dependency order: types before the roles they play, roles
// before the constraints and cells that refer to them. Checks are suspended meanwhile, because a
// constraint exists for a moment without its parts.
std::unique_ptr<TMG> TableGrammar()
{
    using namespace igfixture;
    InitGrammarTestEnvironment();
    std::unique_ptr<TMG> g = TMG::Create();
    TMG &G = *g;
    G.SuspendChecks();
    AddOFType(G, "Nr", 3, "numeric");
    AddOFType(G, "Code", 3, "char");
    AddOFType(G, "Name", 3, "char");
    AddOFType(G, "Person", 1);
    AddOFType(G, "Visit", 1);
    AddRole(G, PName, "Person", "Name")->Optional = 1;
    AddRole(G, PNr, "Person", "Nr")->Optional = 0;
    AddRole(G, PCode, "Person", "Code")->Optional = 0;
    AddRole(G, VNr, "Visit", "Nr")->Optional = 0;
    AddRole(G, VCode, "Visit", "Code")->Optional = 0;
    AddExpression(G, 0x8001, "Person");
    // The parts are numbered in reading order. A part with a role number is a slot for that role's
    // player, the others carry fixed text, so the page reads "<Nr> is called <Name> from <Code>."
    AddExpPart(G, 0x8001, 1, PNr, "");
    AddExpPart(G, 0x8001, 2, int32_t(0x80000001), " is called ");
    AddExpPart(G, 0x8001, 3, PName, "");
    AddExpPart(G, 0x8001, 4, int32_t(0x80000001), " from ");
    AddExpPart(G, 0x8001, 5, PCode, "");
    // The last argument is the primary flag. It decides which column comes first on the page and
    // which subsets count as foreign keys.
    AddUC(G, 1, 1);
    AddUCPart(G, 1, PNr);
    AddUC(G, 2, 0);
    AddUCPart(G, 2, PNr);
    AddUCPart(G, 2, PCode);
    AddUC(G, 3, 0);
    AddUCPart(G, 3, PCode);
    AddUC(G, 4, 1);
    AddUCPart(G, 4, VNr);
    // This subset ends in role 1.1, which primary UC 1 covers, and so is listed as a foreign key.
    // The next one ends in 1.2, which is unique through UC 3 but not primary, and is listed among
    // the other subsets.
    AddSCPart(G, 1, VNr, PNr);
    AddSCPart(G, 2, VCode, PCode);
    AddVC(G, 1, "Code");
    // NL is added before BE while the page is expected to show "{ BE, NL }", so the test notices
    // when values come out in insertion order.
    AddVCValue(G, 1, "NL");
    AddVCValue(G, 1, "BE");
    AddVC(G, 2, "Name");
    const char *names[] = {"Ann", "", "Carl"}, *codes[] = {"NL", "BE", nullptr};
    // Tuples count from 1 and the arrays from 0. A missing value gets no cell at all: an empty
    // string marks it for names, a null pointer for codes. So tuple 2 has the cells 2 and BE, and
    // tuple 3 has 3 and Carl.
    for (uint16_t t = 1; t <= 3; ++t) {
        AddCell(G, PNr, t, std::to_string(t));
        if (*names[t - 1])
            AddCell(G, PName, t, names[t - 1]);
        if (codes[t - 1])
            AddCell(G, PCode, t, codes[t - 1]);
    }
    G.ResumeChecks(true);
    // Building the grammar is not an edit by the user, so it starts out unmodified.
    G.SetModified(false);
    return g;
}

// Paints the widget into a picture of fixed size without needing it on screen. The white fill
// gives untouched pixels a known colour, so a check for white means that nothing was drawn there.
// Whatever lies beyond W by H is cut off.
QImage Render(QWidget &Page, int W, int H)
{
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(Qt::white);
    Page.render(&img);
    return img;
}

// A threshold instead of exact black, so a line may be drawn in a dark grey or softened slightly.
// The title bar's grey of 238 is far above it.
bool Dark(QRgb C) { return qGray(C) < 100; }

// Gives each test its own cache and a freshly built grammar, since tests change constraints and
// aliases. The grammar is released before the cache.
class TableDocumentation : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = TableGrammar();
    }
    void TearDown() override
    {
        // The printer state source is global: a test's fake printer would otherwise still be in
        // force for the next test.
        SetPrinterStateSource(nullptr);
        G.reset();
        Cache.reset();
    }
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
};

// Checks the collected texts without drawing. Person covers column order, gaps and uniqueness
// bars, Visit covers the subsets, and the primary flags are then removed to show what they did to
// the order.
TEST_F(TableDocumentation, CollectsColumnsKeysAndConstraints)
{
    TDocTable page(nullptr, G.get(), Cache.get());
    // Must be set before SetTable, which collects the sample rows.
    page.NrOfTuples = 3;
    page.SetTable("Person");
    EXPECT_EQ(page.Title, "Person");
    // The primary-key role first, the others in role-number order.
    EXPECT_EQ(page.ColumnNames, (Lines{"Nr", "Name", "Code"}));
    EXPECT_EQ(page.Headers, (Lines{"(Nr)", "(Name)", "(Code)"}));
    // Domains keep the role-number order.
    EXPECT_EQ(page.Domains, (Lines{"Name = char", "Nr = numeric", "Code = char"}));
    // A value constraint without values loses its opening brace by the trimming rule.
    EXPECT_EQ(page.DomainConstraints, (Lines{"Name =  }", "Code = { BE, NL }"}));
    // The population moves with its column; optional gaps are "-", mandatory ones "xx".
    EXPECT_EQ(page.Columns[0], (Lines{"1", "2", "3"}));
    EXPECT_EQ(page.Columns[1], (Lines{"Ann", "-", "Carl"}));
    EXPECT_EQ(page.Columns[2], (Lines{"NL", "BE", "xx"}));
    ASSERT_EQ(page.UCBars.size(), 3u);
    EXPECT_EQ(page.UCBars[0].Text, "(Nr)");
    EXPECT_TRUE(page.UCBars[0].Objects[0].Primary);
    // The bar covers Nr and Code, the first and third columns, with Name between them, so its
    // roles need not be neighbours.
    EXPECT_EQ(page.UCBars[1].Text, "(Nr, Code)");
    EXPECT_EQ(page.UCBars[1].Objects.size(), 2u);
    EXPECT_FALSE(page.UCBars[1].Objects[1].Primary);
    EXPECT_EQ(page.Expressions, (Lines{"F1:  \"<Nr> is called <Name> from <Code>.\""}));
    // Subsets are listed on the page of their from-roles only.
    EXPECT_TRUE(page.ForeignKeys.empty());
    EXPECT_TRUE(page.OtherSubsets.empty());

    page.SetTable("Visit");
    EXPECT_EQ(page.ColumnNames, (Lines{"Nr", "Code"}));
    EXPECT_EQ(page.ForeignKeys, (Lines{"Visit (Nr) -->-- Person (Nr)"}));
    EXPECT_EQ(page.OtherSubsets, (Lines{"Visit (Code) -->-- Person (Code)"}));
    EXPECT_TRUE(page.Columns[0].empty()); // Visit has no population

    // Without a primary UC the role-number order stays.
    G->UCs->FindByNumber(4)->Primary = 0;
    // Visit looks the same with or without its primary UC, because role 2 is the lowest number
    // anyway. Person below shows the difference: Nr (1.1) falls back behind Name (1).
    page.SetTable("Visit");
    EXPECT_EQ(page.ColumnNames, (Lines{"Nr", "Code"}));
    G->UCs->FindByNumber(1)->Primary = 0;
    page.SetTable("Person");
    EXPECT_EQ(page.ColumnNames, (Lines{"Name", "Nr", "Code"}));

    // An empty name selects no table, and the lists filled for Person must be emptied.
    page.SetTable("");
    EXPECT_TRUE(page.Roles.empty());
    EXPECT_TRUE(page.Domains.empty());
    EXPECT_TRUE(page.UCBars.empty());
}

// Compares the measured layout with the same sums done by hand from the font metrics, so it holds
// for whatever font is installed. The later half replaces the screen by a fake printer.
TEST_F(TableDocumentation, LayoutWidensColumnsForALongTitleAndFitsThePage)
{
    TDocTable page(nullptr, G.get(), Cache.get());
    page.NrOfTuples = 3;
    // The alias replaces the name in the title only; the table is still looked up as "Visit".
    G->OFTypes->FindByName("Visit")->Alias = "A very long display name for the visits of persons";
    page.SetTable("Visit");
    EXPECT_EQ(page.Title, "A very long display name for the visits of persons");
    double scale = 1.0;
    // The second argument asks for fit to page, the third selects the screen instead of the
    // printer. The scale is passed by reference and may come back changed.
    page.ComputeMetrics(scale, false, true);
    QFontMetrics fm(page.OwnFont(), &page);
    // Neighbouring columns share one border pixel, hence the minus 1 for two columns.
    int sum = page.ColumnWidths[0] + page.ColumnWidths[1] - 1;
    int title = static_cast<int>(std::nearbyint(page.Factor * fm.horizontalAdvance(ToQ(page.Title))));
    ASSERT_LT(sum, title);
    // The shortfall is divided over both columns, with 2 added to each to make up for the
    // rounding. With columns of 101 together and a title of 300: 199 / 2 + 2 = 101 each, and the
    // table becomes 303 wide.
    EXPECT_EQ(page.ExtraColumnWidth, (title - sum) / 2 + 2);
    EXPECT_EQ(page.TableWidth, 2 * page.ExtraColumnWidth + sum);

    // A printer page: 40-pixel margins at 96 dots per inch scaled to the printer, and Fit to page
    // scales the table to the page width.
    SetPrinterStateSource([] {
        TPrinterState s;
        s.Installed = true;
        s.PageSize = QSize(2480, 3508);
        s.DpiX = 300;
        return s;
    });
    scale = 1.0;
    page.ComputeMetrics(scale, false, false);
    // 40 * 300 / 96 = 125.
    EXPECT_EQ(page.Margin, 125);
    EXPECT_DOUBLE_EQ(page.Factor, 300 / 96.0);
    // Taken at scale 1, as the fit below is the page width divided by this full width, both
    // margins included.
    int before = 2 * page.Margin + page.TableWidth;
    page.ComputeMetrics(scale, true, false);
    EXPECT_DOUBLE_EQ(scale, 2480.0 / before);
    scale = 0.01;
    // A scale below the lower limit is raised to 0.1, and the caller's variable receives the
    // raised value.
    page.ComputeMetrics(scale, false, false);
    EXPECT_DOUBLE_EQ(scale, 0.1);
}

// Checks single pixels at places computed from the page's own measures, so the test does not
// depend on the font size. The offsets repeat the drawing's arithmetic, integer divisions
// included; a change to the drawing has to be made here too.
TEST_F(TableDocumentation, PageDrawsSchemaBarsAndSamples)
{
    TFrame frame;
    auto *td = TFBasic::Create<TFormTableDocumentation>(&frame.main, G.get(), Cache.get());
    td->DocTable->NrOfTuples = 3;
    td->ShowTable(Find(*G, "Person"));
    EXPECT_EQ(Title(td), QStringLiteral("Table Person"));
    TDocTable &page = *td->DocTable;
    QImage img = Render(page, 700, 700);
    img.save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/table-documentation-page.png"));
    int x = page.Margin, top = page.SchemaTop;
    ASSERT_GT(top, 0);
    // Three pixels inside the corner, clear of the border lines.
    EXPECT_EQ(img.pixel(x + 3, top + 3), qRgb(238, 238, 238)); // title bar
    EXPECT_TRUE(Dark(img.pixel(x, top + page.HeaderHeight / 2)));
    EXPECT_TRUE(Dark(img.pixel(x + page.TableWidth - 1, top + page.HeaderHeight / 2)));
    // The first column's frame below the title bar, and its neighbour's shared border.
    int colTop = top + page.HeaderHeight - 1;
    // The drawn width includes the extra width that a long title adds to each column.
    int w0 = page.ColumnWidths[0] + page.ExtraColumnWidth;
    EXPECT_TRUE(Dark(img.pixel(x, colTop + page.LineHeight)));
    EXPECT_TRUE(Dark(img.pixel(x + w0 - 1, colTop + page.LineHeight)));
    EXPECT_EQ(img.pixel(x + w0 / 2, colTop + 1), qRgb(255, 255, 255));
    // UC 3 lies on the third column alone: its bar has an arrow tip at both ends.
    int x2 = x + page.ColumnWidths[0] + page.ColumnWidths[1] + 2 * page.ExtraColumnWidth - 2;
    // The third column starts 2 pixels before the sum of the widths, one for each shared border:
    // after columns of 100 and 80 without extra width it starts at x + 178.
    int w2 = page.ColumnWidths[2] + page.ExtraColumnWidth;
    int lh0 = page.LineHeight, q = lh0 / 4;
    // The first bar lies a quarter line below the three text lines, and each further bar lh / 2 +
    // lh / 4 lower. With a line height of 16 and two bars above it, UC 3 is at colTop + Gap + 48 +
    // 4 + 24.
    int bar3 = colTop + page.Gap + 3 * lh0 + lh0 / 4 + 2 * (lh0 / 2 + lh0 / 4);
    EXPECT_TRUE(Dark(img.pixel(x2 + w2 / 2, bar3)));
    // A point on the upper stroke of the left tip, as far in as it is up; the next line takes the
    // lower stroke of the right tip.
    EXPECT_TRUE(Dark(img.pixel(x2 + q + 1, bar3 - q)));
    EXPECT_TRUE(Dark(img.pixel(x2 + w2 - q - 2, bar3 + q)));
    // The first UC bar runs across the first column.
    int lh = page.LineHeight;
    int bar = colTop + page.Gap + 3 * lh + lh / 4;
    EXPECT_TRUE(Dark(img.pixel(x + w0 / 2 + 1, bar)));
    // The sample box lies below the frame.
    int frameBottom = bar + 3 * (lh / 2 + lh / 4) + page.Gap;
    // The frame ends below three bar steps and a gap, so one line height further down the left
    // edge belongs to the sample box.
    EXPECT_TRUE(Dark(img.pixel(x, frameBottom + lh)));

    // Without sample tuples the schema has no sample box.
    td->DocTable->NrOfTuples = 0;
    // Selecting the same table again still collects anew, which is needed for the changed
    // NrOfTuples to take effect.
    td->DocTable->SetTable("Person");
    QImage bare = Render(page, 700, 700);
    EXPECT_TRUE(page.Columns[0].empty());
    // The same pixel as before can be used, because the frame's height depends on the bars and not
    // on the number of tuples.
    EXPECT_EQ(bare.pixel(x, frameBottom + lh), qRgb(255, 255, 255));
    delete td->MDIFrameWindow();
}

// Runs the whole print path: preview, its Print button, and output to a PDF file in place of a
// device.
TEST_F(TableDocumentation, PrintWritesThePageAtThePreviewSize)
{
    TFrame frame;
    auto *td = TFBasic::Create<TFormTableDocumentation>(&frame.main, G.get(), Cache.get());
    td->ShowTable(Find(*G, "Person"));
    std::string pdf = std::string(ORV_BINARY_DIR) + "/table-documentation.pdf";
    // A file left by an earlier run would make the check at the end pass without any printing.
    std::remove(pdf.c_str());
    Printer().setOutputFormat(QPrinter::PdfFormat);
    Printer().setOutputFileName(QString::fromStdString(pdf));
    SetPrinterStateSource([] {
        TPrinterState s;
        s.Installed = true;
        s.PageSize = QSize(1240, 1754);
        s.DpiX = 150;
        return s;
    });
    // Queued before Print is called, because the preview is modal and blocks this function. The
    // timer fires inside the preview's own event loop, finds it as the active modal window and
    // presses its button.
    QTimer::singleShot(0, [] {
        auto *p = qobject_cast<TFormPrintPreview *>(QApplication::activeModalWidget());
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->Preview.isNull());
        p->btnPrint->click();
    });
    td->Print();
    EXPECT_EQ(Printer().docName(), QStringLiteral("Tarvek Duvizire : Person"));
    EXPECT_TRUE(FileExists(pdf));
    delete td->MDIFrameWindow();
}

// ---------------------------------------------------------------------------------------------
// The object type / fact type page

class FacttypeDocumentation : public ::testing::Test {
protected:
    // Same arrangement as for the table page, but with the sample grammar, which has nominalized
    // fact types and a population.
    void SetUp() override
    {
        InitGrammarTestEnvironment();
        Cache = std::make_unique<TExpCache>();
        G = BuildSampleGrammar();
    }
    void TearDown() override
    {
        SetPrinterStateSource(nullptr);
        G.reset();
        Cache.reset();
    }
    std::unique_ptr<TExpCache> Cache;
    std::unique_ptr<TMG> G;
};

// Walks one page object through several types, so each SetOTFT must also clear what the previous
// type left behind.
TEST_F(FacttypeDocumentation, CollectsExpressionsAndConstraints)
{
    TDocFacttype page(nullptr, G.get(), Cache.get());
    // A carriage return separates the lines of a comment; this one appears as two lines on the
    // page.
    G->Roles->FindByNumber(sample::HasNameName)->Comment = "Given name\rnot checked";
    G->UCs->FindByNumber(3)->Comment = "One name";
    page.SetOTFT("Person has Name");
    EXPECT_EQ(page.KindCode, "F");
    EXPECT_EQ(page.RoleCount, 2);
    // The same expression at three levels: role numbers in the slots, then the players' names,
    // then one line for each tuple with its values.
    EXPECT_EQ(page.OTLExpressions, (Lines{"F1:  \"<3>has name<3.1>.\""}));
    EXPECT_EQ(page.LTLExpressions, (Lines{"F1:  \"Person<Nr>has name<Name>.\""}));
    EXPECT_EQ(page.LLExpressions, (Lines{"F1:  \"Person7has nameAnn.\"", "F1:  \"Person8has nameBob.\""}));
    // The comment's last empty line is dropped.
    EXPECT_EQ(page.IntraUCs, (Lines{"3: Roles : 3", "Comment:", "One name"}));
    EXPECT_EQ(page.IntraTCs, (Lines{"1: Role : 3"}));
    EXPECT_TRUE(page.IntraSCs.empty());
    EXPECT_EQ(page.InterSCs, (Lines{"1: From roles : 4 : To roles : 3"}));
    EXPECT_EQ(page.Comments, (Lines{"", "Role 3.1:", "Given name", "not checked"}));
    // The fact type in the middle, its players above it, alternating in height.
    ASSERT_EQ(page.DiagramElements.size(), 3u);
    // The diagram's unit Z is 75 here, so the fact type stands at 3 Z = 225.
    EXPECT_EQ(page.DiagramElements[0].X, 75 * 3);
    EXPECT_EQ(page.DiagramElements[0].Y, 300);
    EXPECT_EQ(page.DiagramElements[1].Name, "Person");
    EXPECT_EQ(page.DiagramElements[1].Y, 300 - 130);
    EXPECT_EQ(page.DiagramElements[2].Y, 300 - 185);
    EXPECT_EQ(page.DiagramElements[2].X - page.DiagramElements[1].X, 74);

    // A uniqueness constraint over two fact types is an inter constraint on both pages.
    G->SuspendChecks();
    // Roles 3 and 4 belong to different fact types. Checks are suspended around this because UC 5
    // has no parts until the next two calls.
    igfixture::AddUC(*G, 5, 0);
    igfixture::AddUCPart(*G, 5, sample::HasNamePerson);
    igfixture::AddUCPart(*G, 5, sample::LivesInPerson);
    G->ResumeChecks(true);
    page.SetOTFT("Person has Name");
    EXPECT_EQ(page.InterUCs, (Lines{"5: Roles : 3, 4"}));
    page.SetOTFT("Person lives in Country");
    EXPECT_EQ(page.InterUCs, (Lines{"5: Roles : 3, 4"}));
    EXPECT_EQ(page.IntraUCs, (Lines{"4: Roles : 4"}));

    // No tuples: the LL section is empty.
    page.NrOfTuples = 0;
    page.SetOTFT("Person has Name");
    EXPECT_TRUE(page.LLExpressions.empty());

    // A label type: its data type and value constraint, and its own element at (4 Z, 150).
    G->VCs->FindByNumber(1)->Comment = "ISO";
    page.SetOTFT("Code");
    EXPECT_TRUE(page.IsLabelType);
    EXPECT_EQ(page.DataTypes, (Lines{"char"}));
    EXPECT_EQ(page.ValueConstraints, (Lines{"1: Values : BE, NL", "", "Comment:", "ISO"}));
    ASSERT_EQ(page.DiagramElements.size(), 1u);
    // 4 * 75 = 300.
    EXPECT_EQ(page.DiagramElements[0].X, 300);
    EXPECT_EQ(page.DiagramElements[0].Y, 150);

    // A name that is not in the grammar: empty sections.
    page.SetOTFT("Nobody");
    EXPECT_TRUE(page.KindCode.empty());
    EXPECT_TRUE(page.OTLExpressions.empty());
    EXPECT_TRUE(page.Comments.empty());
    EXPECT_TRUE(page.DiagramElements.empty());
}

// Needs a window that is really shown, since the page takes its width from the scroll area around
// it.
TEST_F(FacttypeDocumentation, PageDrawsFramesAndDiagram)
{
    TFrame frame;
    auto *ft = TFBasic::Create<TFormFacttypeDocumentation>(&frame.main, G.get(), Cache.get());
    ft->ShowOTFT(Find(*G, "Person has Name"));
    EXPECT_EQ(Title(ft), QStringLiteral("Person has Name (fact type)"));
    frame.main.show();
    ft->show();
    QTest::qWait(30);
    TDocFacttype &page = *ft->DocFacttype;
    QImage img = Render(page, page.parentWidget()->width(), 900);
    img.save(QString::fromStdString(std::string(ORV_BINARY_DIR) + "/facttype-documentation-page.png"));
    // The first frame's left edge and its top line.
    int left = page.LeftMargin - page.FrameGap;
    EXPECT_TRUE(Dark(img.pixel(left, page.TopMargin + page.LineHeight)));
    EXPECT_TRUE(Dark(img.pixel(left + 20, page.TopMargin)));
    // One pixel in from the corner is white already, so the frame line is one pixel thick and the
    // frame is not filled.
    EXPECT_EQ(img.pixel(left + 1, page.TopMargin + 1), qRgb(255, 255, 255));
    // A role box of the diagram: its top edge at Y - H / 2 on the role's centre.
    const auto &f = page.DiagramElements[0];
    int l, t, r, b;
    page.GetExtent(l, t, r, b);
    // With the fact type at (225, 300) this is pixel (165, 282), as 37 / 2 is 18 in integers. The
    // middle of the box, tested next, stays white.
    EXPECT_TRUE(Dark(img.pixel(f.X - 60, f.Y - 37 / 2)));
    EXPECT_EQ(img.pixel(f.X - 60, f.Y), qRgb(255, 255, 255));
    EXPECT_EQ(page.DiagramHeight, b);

    // Selecting the same type keeps the scroll position; another one scrolls home.
    ft->sbPage->verticalScrollBar()->setValue(50);
    // Updates can arrive repeatedly for the type already shown, and the reader should not lose the
    // place.
    ft->ShowOTFT(Find(*G, "Person has Name"));
    EXPECT_EQ(ft->sbPage->verticalScrollBar()->value(), 50);
    ft->ShowOTFT(Find(*G, "Nr"));
    EXPECT_EQ(ft->sbPage->verticalScrollBar()->value(), 0);
    delete ft->MDIFrameWindow();
}

// Prints two grammars in turn with the same window and file name: the first holds a single label
// type and must leave no file, the second must create it.
TEST_F(FacttypeDocumentation, PrintAllSkipsLabelTypes)
{
    TFrame frame;
    std::unique_ptr<TMG> labels = TMG::Create();
    labels->SuspendChecks();
    igfixture::AddOFType(*labels, "Nr", 3, "numeric");
    labels->ResumeChecks(true);
    auto *ft = TFBasic::Create<TFormFacttypeDocumentation>(&frame.main, labels.get(), nullptr);
    std::string pdf = std::string(ORV_BINARY_DIR) + "/facttype-documentation-all.pdf";
    std::remove(pdf.c_str());
    Printer().setOutputFormat(QPrinter::PdfFormat);
    Printer().setOutputFileName(QString::fromStdString(pdf));
    SetPrinterStateSource([] {
        TPrinterState s;
        s.Installed = true;
        s.PageSize = QSize(1240, 1754);
        s.DpiX = 150;
        return s;
    });
    // Arms one press of the Print button and has to be called before each PrintAll. If no preview
    // opens, the timer stays pending and fires in a later event loop, possibly with no preview
    // active, hence the test for null.
    auto accept = [] {
        QTimer::singleShot(0, [] {
            if (auto *p = qobject_cast<TFormPrintPreview *>(QApplication::activeModalWidget()))
                p->btnPrint->click();
        });
    };
    accept();
    ft->PrintAll();
    EXPECT_FALSE(FileExists(pdf)); // only label types: no page
    ft->SetGrammar(G.get());
    accept();
    ft->PrintAll();
    EXPECT_EQ(Printer().docName(), QStringLiteral("Tarvek Duvizire : All OTFTs"));
    EXPECT_TRUE(FileExists(pdf));
    delete ft->MDIFrameWindow();
}

} // namespace
