/*
 * Shows and prints documentation on one grammar record at a time, in two child windows: one for
 * tables, one for object types and fact types. A window passes the record to its page widget,
 * which collects the texts into lists once; drawing then lays those lists out from top to bottom.
 * The same DrawPage serves screen, preview and printer, and its OwnCanvas flag chooses between the
 * widget's measures and the printer's. Printing uses a page object of its own, so the visible page
 * stays as it is. The IG viewer reaches the windows through the hooks installed at the end.
 */
#include "shell/forms/docwindows.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/forms/formutil.h"
#include "engine/mdblist.h"
#include "engine/strutil.h"
#include "expressions/expcache.h"
#include "expressions/forms/fexprvw.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/igrecords.h"
#include "grammar/valuetexts.h"
#include "platform/exceptions.h"
#include "shell/forms/mainform.h"
#include "shell/forms/optionsdialogs.h"
#include "shell/forms/projectmanager.h"
#include "shell/settings/config.h"
#include "shell/settings/projectmodel.h"
#include "ui/printpreview.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

// The open window of each kind, or null. The constructors set these and the destructors clear
// them, but only while they still mean the window being destroyed. The hooks rely on them to
// decide whether a window must be created.
TFormFacttypeDocumentation *FormFacttypeDocumentation = nullptr;
TFormTableDocumentation *FormTableDocumentation = nullptr;

namespace {

// An event handler: exceptions go to the application's handler instead of into the event loop.
template <class F> void Handled(F &&Block)
{
    try {
        Block();
    } catch (const std::exception &e) {
        // Without a main form the exception ends here unreported.
        if (MainForm)
            MainForm->ApplicationHandleException(e);
    } catch (...) {
        if (MainForm)
            MainForm->ApplicationHandleException(Exception("Unknown error."));
    }
}

// The class library's Round: halves to the even neighbour.
int Round(double Value)
{
    // nearbyint follows the current rounding mode, by default to the even neighbour: 2.5 gives 2
    // and 3.5 gives 4. The layout sizes of both pages go through this function.
    return static_cast<int>(std::nearbyint(Value));
}

bool IsNullText(const std::string &S)
{
    // A single byte 255 marks a null text, which differs from an empty one. The cast is needed
    // because char may be signed, and the byte would then compare as -1.
    return S.size() == 1 && static_cast<uint8_t>(S[0]) == 255;
}

std::string Plain(const std::string &S)
{
    return IsNullText(S) ? std::string() : S;
}

std::string Join(const std::vector<std::string> &Items, const char *Separator)
{
    std::string s;
    for (size_t i = 0; i < Items.size(); ++i) {
        if (i)
            s += Separator;
        s += Items[i];
    }
    return s;
}

std::vector<std::string> Lines(const std::string &Text)
{
    std::vector<std::string> out;
    // A null text has no lines at all; without this test the marker byte would be shown as a line.
    if (IsNullText(Text))
        return out;
    std::unique_ptr<TStringList> l = TextToLines(Text);
    for (int i = 0; i < l->Count(); ++i)
        out.push_back(l->Strings(i));
    return out;
}

// Text drawn with its top-left corner at (X, Y), as the class library's TextOut does.
void TextOut(QPainter &Canvas, int X, int Y, const std::string &Text)
{
    // drawText takes the baseline, so the ascent is added to get from the top edge to it.
    Canvas.drawText(X, Y + Canvas.fontMetrics().ascent(), ToQ(Text));
}

int TextWidth(QPainter &Canvas, const std::string &Text)
{
    return Canvas.fontMetrics().horizontalAdvance(ToQ(Text));
}

// The class library's Rectangle: the right and bottom edges are exclusive.
void Rectangle(QPainter &Canvas, int Left, int Top, int Right, int Bottom)
{
    // A box without an inside becomes a line. The uniqueness bars use this: a height of 1 draws a
    // horizontal line from Left to Right - 1.
    if (Right - Left <= 1 || Bottom - Top <= 1) {
        Canvas.drawLine(Left, Top, std::max(Left, Right - 1), std::max(Top, Bottom - 1));
        return;
    }
    // A one-pixel outline covers one pixel more than the given size, so one is taken off to end at
    // Right - 1 and Bottom - 1.
    Canvas.drawRect(Left, Top, Right - Left - 1, Bottom - Top - 1);
}

void SetFont(QPainter &Canvas, const QFont &Own, double Scale, int Dpi, bool Bold)
{
    QFont f = Own;
    // The size is rounded to whole points before it becomes pixels. Scale 1 gives 10 points, which
    // is 13 pixels at 96 dpi and 83 at 600 dpi. A very small scale still gives one pixel, because
    // Qt refuses a pixel size of 0.
    int points = Round(Scale * 10);
    f.setPixelSize(std::max(1, Round(points * Dpi / 72.0)));
    f.setBold(Bold);
    Canvas.setFont(f);
}

QFont PageFont(const QWidget *Page)
{
    QFont f(QStringLiteral("Times New Roman"));
    // Ten points at the widget's own resolution. The pages measure their text with this font and
    // multiply the result by Factor, also when they draw for the printer.
    f.setPixelSize(Round(10 * Page->logicalDpiY() / 72.0));
    return f;
}

// Gives the application its messages Count times.
void ProcessMessages(int Count)
{
    for (int i = 0; i < Count; ++i)
        QCoreApplication::processEvents();
}

// The preview's size percentage as a scale; "Fit to page" applies to the preview only.
double PreviewSizeScale(const TFormPrintPreview &Preview)
{
    int size = Preview.seSize->value();
    // 150 gives 1.5; a value outside 1 to 1000 counts as 100 percent.
    return size >= 1 && size <= 1000 ? size / 100.0 : 1.0;
}

bool JobAborted()
{
    return Printer().printerState() == QPrinter::Aborted;
}

} // namespace

int16_t ProjectFactDocTuples(int16_t Fallback)
{
    // The options of the open project come first, then those of the program. Fallback counts only
    // when there is neither a project nor a configuration; callers pass the number they already
    // use, so it then stays unchanged.
    if (ProjectManager)
        if (TProjectRootNode *root = ProjectManager->RootNode())
            return root->ProjectOptions.FactDocTuples;
    return AppConfig ? AppConfig->FactDocTuples : Fallback;
}

int16_t ProjectTableDocTuples(int16_t Fallback)
{
    if (ProjectManager)
        if (TProjectRootNode *root = ProjectManager->RootNode())
            return root->ProjectOptions.TableDocTuples;
    return AppConfig ? AppConfig->TableDocTuples : Fallback;
}

// ---------------------------------------------------------------------------------------------

TDocumentationWindow::TDocumentationWindow(QWidget *AOwner, int16_t AWindowID, TMG *AGrammar, TExpCache *AExpCache)
    : TFMDIChild(AOwner, AWindowID), Grammar(AGrammar), ExpCache(AExpCache)
{
    setProperty("icon", QStringLiteral("ICO_DOCUMENTATION"));
    Printable = true;
    resize(420, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlTitle = new QLabel(this);
    pnlTitle->setObjectName("pnlTitle");
    pnlTitle->setFrameShape(QFrame::Panel);
    pnlTitle->setFrameShadow(QFrame::Raised);
    layout->addWidget(pnlTitle);
    sbPage = new QScrollArea(this);
    layout->addWidget(sbPage, 1);

    pmPage = new QMenu(this);
    pmPage->setObjectName("pmPage");
    QAction *print = pmPage->addAction(QStringLiteral("&Print..."));
    print->setObjectName("miPrint");
    connect(print, &QAction::triggered, this, [this] { Handled([this] { Print(); }); });
    QAction *all = pmPage->addAction(QStringLiteral("Print &All..."));
    all->setObjectName("miPrintAll");
    connect(all, &QAction::triggered, this, [this] { Handled([this] { PrintAll(); }); });
    QAction *props = pmPage->addAction(QStringLiteral("&Properties..."));
    props->setObjectName("miProperties");
    props->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    props->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the window as well makes Alt+Return work while the context menu is
    // closed.
    addAction(props);
    connect(props, &QAction::triggered, this,
            [] { Handled([] { ExecuteProjectOptions(TOptionsProjectDialog::pgDocumentation); }); });
}

void TDocumentationWindow::SetPage(QWidget *APage)
{
    Page = APage;
    Page->setObjectName("Page");
    // The size is fixed and does not follow the contents; what is drawn beyond 2000 pixels is cut
    // off on screen. Printing does not use this widget and has the paper's limits instead.
    Page->setFixedSize(2000, 2000);
    Page->setAutoFillBackground(true);
    QPalette pal = Page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Page->setPalette(pal);
    // The scroll area becomes the owner of the page, which is why the pages are created without a
    // parent. SetPage must have run before ShowPage, which uses Page without a test.
    sbPage->setWidget(Page);
}

void TDocumentationWindow::FormCreate()
{
    SetSizeLimits(400, 0, 160, 0);
}

void TDocumentationWindow::contextMenuEvent(QContextMenuEvent *E)
{
    pmPage->popup(E->globalPos());
}

void TDocumentationWindow::ShowPage(const std::string &Name, const std::string &Title)
{
    // Showing the same name again keeps the scroll position. Another name, or the empty name that
    // goes with a message, returns to the top left corner.
    if (Name.empty() || Name != ShownName) {
        sbPage->horizontalScrollBar()->setValue(0);
        sbPage->verticalScrollBar()->setValue(0);
    }
    ShownName = Name;
    pnlTitle->setText(ToQ(Title));
    Page->update();
}

// ---------------------------------------------------------------------------------------------
// TDocTable

TDocTable::TDocTable(QWidget *AOwner, TMG *AGrammar, TExpCache *AExpCache)
    : QWidget(AOwner), Grammar(AGrammar), ExpCache(AExpCache)
{
}

QFont TDocTable::OwnFont() const
{
    return PageFont(this);
}

void TDocTable::Clear()
{
    // Drops what SetTable collected and leaves TableName, NrOfTuples and Grammar alone, so that a
    // refresh can collect again with the same settings.
    Title.clear();
    Roles.clear();
    Columns.clear();
    ColumnNames.clear();
    Headers.clear();
    Domains.clear();
    DomainConstraints.clear();
    UCBars.clear();
    Expressions.clear();
    ForeignKeys.clear();
    OtherSubsets.clear();
}

void TDocTable::SetTable(const std::string &Name)
{
    // Collects all that DrawPage shows: columns with sample values, domains, expressions,
    // uniqueness bars and subset constraints. The name is cut to 60 characters. An empty one
    // leaves the lists empty, and paintEvent then draws nothing.
    TableName = Name.substr(0, 60);
    Clear();
    if (TableName.empty() || !Grammar)
        return;
    TMG &g = *Grammar;
    auto *ft = dynamic_cast<TOFType *>(g.OFTypes->FindByName(TableName));
    if (ft)
        Title = ft->DisplayName();

    // Columns in role-number order.
    uint16_t tuples = std::min<int>(g.MaxTupleNumber(TableName), std::max<int>(NrOfTuples, 0));
    struct TColumn {
        TIntRole *Role;
        std::string Header;
        std::vector<std::string> Values;
    };
    std::vector<TColumn> cols;
    TMSearchObj search;
    // The search object holds the position between calls, so each loop, nested ones included,
    // needs a fresh one.
    while (TIntRole *role = g.Roles->FindNextOfFactType(search, TableName)) {
        TColumn c{role, "(" + Plain(role->PlayedByOT) + ")", {}};
        if (auto *player = dynamic_cast<TOFType *>(g.OFTypes->FindByName(role->PlayedByOT))) {
            // Added once per role, so a type that plays two roles of the table appears twice. The
            // list keeps the order in which the roles are found; the reordering of the columns
            // below does not touch it.
            Domains.push_back(Plain(role->PlayedByOT) + " = " + player->DataTypeText());
            if (TIntVC *vc = g.VCs->FindByLabelType(player->Name)) {
                std::vector<std::string> values;
                TMSearchObj vs;
                while (TIntVCPart *v = g.VCParts->FindNextOfVC(vs, vc->VCNo))
                    values.push_back(v->Label);
                std::string text = player->Name + " = { " + Join(values, ", ");
                if (!text.empty() && text.back() == ' ')
                    text.erase(text.size() - std::min<size_t>(2, text.size()));
                DomainConstraints.push_back(text + " }");
            }
        }
        // tuples is the smaller of the population's size and NrOfTuples, with a negative number
        // counted as 0: a population of 12 and a setting of 5 give five rows. Tuple numbers start
        // at 1.
        for (uint16_t k = 1; k <= tuples; ++k) {
            std::string label = g.Population->LabelOf(role->RoleNo, k);
            // A missing value shows as a dash in an optional column and as xx in a mandatory one,
            // so each column gets the same number of rows.
            if (label.empty() || IsNullText(label))
                label = role->Optional == 1 ? "-" : "xx";
            c.Values.push_back(label);
        }
        cols.push_back(std::move(c));
    }
    // Moves the primary key columns to the front. The partition is stable, so both groups keep
    // their former order: columns a, b, c, d with key b, d become b, d, a, c.
    std::stable_partition(cols.begin(), cols.end(),
                          [&](const TColumn &c) { return g.Roles->IsInPrimaryUC(c.Role->RoleNo); });
    for (TColumn &c : cols) {
        // Roles, ColumnNames, Headers and Columns run parallel: the same index means the same
        // column in Layout and DrawColumn. Roles holds borrowed pointers to the grammar's records,
        // so the page must be set again when the grammar changes.
        Roles.push_back(c.Role);
        auto *r = dynamic_cast<TRole *>(c.Role);
        ColumnNames.push_back(r ? r->ColumnName() : Plain(c.Role->PlayedByOT));
        Headers.push_back(c.Header);
        Columns.push_back(std::move(c.Values));
    }

    // Fact type expressions whose column texts resolve.
    if (ExpCache) {
        TMSearchObj es;
        while (TIntExpRel *e = g.ExpRels->FindNextOfOFType(es, TableName)) {
            uint16_t status = 0;
            // A status other than 0 means that the text could not be made for these columns; the
            // expression is then left out.
            std::string text = ExpCache->ExpTypeTextColumns(e->Code, status);
            if (status == 0)
                Expressions.push_back(ExpCodeToText(e->Code, e->Derivable == 1) + ":  " +
                                      QuoteExpression(text, e->Code));
        }
    }

    auto columnName = [&](int32_t RoleNo, TIntRole **Out) -> std::string {
        auto *r = dynamic_cast<TRole *>(g.Roles->FindByNumber(RoleNo));
        // A null role tells the caller that the number was not found. This is kept apart from an
        // empty name, which a role that was found may have.
        if (Out)
            *Out = r;
        return r ? r->ColumnName() : std::string();
    };

    // Uniqueness constraints within the table.
    for (int16_t i = 0; i < g.UCs->RecordCount(); ++i) {
        TIntUC *uc = g.UCs->GetUC(i);
        // Constraints that reach beyond this table get no bar.
        if (!g.UCParts->UCWithinFactType(TableName, uc->UCNo))
            continue;
        TUCBar bar;
        std::vector<std::string> names;
        TMSearchObj us;
        while (TIntUCPart *p = g.UCParts->FindNextOfUC(us, uc->UCNo)) {
            TIntRole *role = nullptr;
            std::string n = columnName(p->Role, &role);
            if (!role)
                continue;
            names.push_back(n);
            // The order of the objects matters to DrawColumn: the first one gets the left arrow
            // tip and the last one the right tip.
            bar.Objects.push_back({p->Role, uc->Primary == 1});
        }
        if (!names.empty())
            bar.Text = "(" + Join(names, ", ") + ")";
        UCBars.push_back(std::move(bar));
    }

    // Subset constraints from this table, each number once in increasing order.
    std::set<int32_t> own;
    for (TIntRole *r : Roles)
        own.insert(r->RoleNo);
    std::set<uint16_t> scs;
    for (int16_t i = 0; i < g.SCParts->RecordCount(); ++i) {
        TIntSCPart *p = g.SCParts->GetSCPart(i);
        // Only constraints that start from this table count here; one that merely points to it is
        // left out. The set drops the repeats that a constraint over several roles would give.
        if (own.count(p->FromRole))
            scs.insert(p->SCNo);
    }
    for (uint16_t sc : scs) {
        std::vector<std::string> from, to;
        std::string fromTable, toTable;
        TMSearchObj ss;
        while (TIntSCPart *p = g.SCParts->FindNextOfSC(ss, sc)) {
            TIntRole *fr = nullptr, *tr = nullptr;
            std::string f = columnName(p->FromRole, &fr), t = columnName(p->ToRole, &tr);
            if (fr) {
                // The table name comes from the first role found on each side.
                if (from.empty())
                    fromTable = Plain(fr->PartOfFT);
                from.push_back(f);
            }
            if (tr) {
                if (to.empty())
                    toTable = Plain(tr->PartOfFT);
                to.push_back(t);
            }
        }
        std::string fromCols = Join(from, ", "), toCols = Join(to, ", ");
        // A constraint with no column names on one of its sides cannot be written as a line and is
        // skipped.
        if (fromCols.empty() || toCols.empty())
            continue;
        // A role customer in Order that points to id in Customer gives: Order (customer) -->--
        // Customer (id). It is listed as a foreign key when the roles pointed to are a primary
        // key, otherwise as another subset constraint.
        std::string line = fromTable + " (" + fromCols + ")" + " -->-- " + toTable + " (" + toCols + ")";
        (g.SCParts->ToRolesArePrimaryKey(sc) ? ForeignKeys : OtherSubsets).push_back(line);
    }
}

void TDocTable::Layout(double Scale)
{
    QFont own = OwnFont();
    QFontMetrics fm(own, this);
    // Turns lengths measured at 96 dpi into device pixels. Scale 1 at 600 dpi gives 6.25, so a
    // font height of 15 leads to a line height of 6.25 * 19 = 118.75, rounded to 119.
    Factor = Scale * dpi_ / 96.0;
    LineHeight = Round(Factor * (fm.height() + 4));
    HeaderHeight = 2 * LineHeight;
    Gap = Round(Factor * 4);
    ColumnWidths.clear();
    int sum = 0;
    for (size_t j = 0; j < Roles.size(); ++j) {
        int w = std::max(Round(Factor * (fm.horizontalAdvance(ToQ(ColumnNames[j])) + Gap)),
                         Round(Factor * (fm.horizontalAdvance(ToQ(Headers[j])) + Gap)));
        for (const std::string &v : Columns[j])
            w = std::max(w, Round(Factor * (fm.horizontalAdvance(ToQ(v)) + 2 * Gap)));
        w += Gap;
        ColumnWidths.push_back(w);
        // Neighbouring columns share a border line, so each column after the first adds one pixel
        // less: widths of 100, 80 and 60 add up to 238. DrawPage advances by the same rule.
        sum += w - (j ? 1 : 0);
    }
    int titleWidth = Round(Factor * fm.horizontalAdvance(ToQ(Title)));
    int count = static_cast<int>(Roles.size());
    if (sum < titleWidth && count > 0) {
        // Widens the columns evenly when the title needs more room. A title of 300 over three
        // columns of 238 together gives 62 / 3 + 2 = 22 for each and a table of 304. The 2 makes
        // up for what the integer division drops, and the test on count keeps it from dividing by
        // 0.
        ExtraColumnWidth = (titleWidth - sum) / count + 2;
        TableWidth = ExtraColumnWidth * count + sum;
    } else {
        ExtraColumnWidth = 0;
        TableWidth = sum;
    }
}

void TDocTable::ComputeMetrics(double &Scale, bool FitToPage, bool OwnCanvas)
{
    if (Scale < 0.1)
        Scale = 0.1;
    TPrinterState printer = CurrentPrinterState();
    // The screen page uses the widget's resolution with a small margin, the printed page the
    // printer's with a larger one. Margin depends on the resolution only and does not grow with
    // Scale.
    dpi_ = OwnCanvas ? logicalDpiX() : printer.DpiX;
    Margin = Round((OwnCanvas ? 10 : 40) * dpi_ / 96.0);
    Layout(Scale);
    if (FitToPage && 2 * Margin + TableWidth > 0 && printer.PageSize.width() > 0) {
        // The first Layout gives the width at the requested scale, and the second applies the
        // corrected scale. With a page of 4800, margins of 250 and a table of 5500, scale 1
        // becomes 4800 / 6000 = 0.8. A narrow table is enlarged in the same way. Scale is a
        // reference, so the caller receives the result.
        Scale = Scale * printer.PageSize.width() / (2 * Margin + TableWidth);
        Layout(Scale);
    }
}

void TDocTable::DrawPage(double &Scale, bool FitToPage, QPainter &Canvas, bool OwnCanvas)
{
    // Must come first, as it sets the margins, the line height and the column widths used below,
    // and may change Scale, from which the fonts are made.
    ComputeMetrics(Scale, FitToPage, OwnCanvas);
    QFont own = OwnFont();
    Canvas.save();
    Canvas.setBrush(Qt::NoBrush);
    auto regular = [&] { SetFont(Canvas, own, Scale, dpi_, false); };
    auto bold = [&] { SetFont(Canvas, own, Scale, dpi_, true); };
    int x = Margin;
    int y = LineHeight;
    // y is the running position of the whole page, and each helper leaves it below what it has
    // drawn. Lines are placed LineHeight - 1 apart while y moves on by the full LineHeight per
    // line, so a list ends with some spare room.
    auto list = [&](const std::vector<std::string> &L) {
        regular();
        if (L.empty()) {
            TextOut(Canvas, x, y, "None");
            y += LineHeight;
            return;
        }
        for (size_t i = 0; i < L.size(); ++i)
            TextOut(Canvas, x, y + static_cast<int>(i) * (LineHeight - 1), L[i]);
        y += static_cast<int>(L.size()) * LineHeight;
    };

    bold();
    TextOut(Canvas, x, y, "TABLE:   ");
    // Measured while the bold font is still set, since the caption was drawn with it; after
    // regular() the width would no longer match.
    int after = x + TextWidth(Canvas, "TABLE:   ");
    regular();
    TextOut(Canvas, after, y, Title);
    y += 2 * LineHeight;

    bold();
    TextOut(Canvas, x, y, "DOMAINS:");
    y += LineHeight;
    list(Domains);
    y += LineHeight / 2;
    bold();
    TextOut(Canvas, x, y, "DOMAIN CONSTRAINTS:");
    y += LineHeight;
    list(DomainConstraints);
    y += LineHeight / 2;
    bold();
    TextOut(Canvas, x, y, NrOfTuples < 1 ? "TABLE SCHEMA:" : "TABLE SCHEMA WITH SAMPLE POPULATION:");
    y += 2 * (LineHeight / 2);

    if (!Roles.empty()) {
        y += LineHeight / 2;
        SchemaTop = y;
        Canvas.setBrush(QColor(238, 238, 238));
        Rectangle(Canvas, x, y, x + TableWidth, y + HeaderHeight);
        Canvas.setBrush(Qt::NoBrush);
        regular();
        Canvas.drawText(QRect(x, y, TableWidth, HeaderHeight), Qt::AlignCenter, ToQ(Title));
        // One pixel less, so that the bottom line of the title box and the top line of the columns
        // fall together.
        y += HeaderHeight - 1;
        size_t most = 0;
        for (size_t j = 0; j < Roles.size(); ++j) {
            DrawColumn(Canvas, j, x, y);
            x += ColumnWidths[j] + ExtraColumnWidth - 1;
            most = std::max(most, Columns[j].size());
        }
        // Passes the tallest column. A bar takes three quarters of a line but is counted as a
        // whole one, and four more lines cover the three heading rows and the gaps: five values
        // and two bars move y down by 11 lines and one Gap.
        y += static_cast<int>(most + UCBars.size() + 4) * LineHeight + Gap;
    }

    // The column loop moved x to the right edge of the table; the lists below start at the margin
    // again.
    x = Margin;
    auto section = [&](const char *Caption, const std::vector<std::string> &L) {
        y += LineHeight / 2;
        bold();
        TextOut(Canvas, x, y, Caption);
        y += LineHeight;
        list(L);
    };
    section("FACT TYPE EXPRESSIONS:", Expressions);
    section("FOREIGN KEYS:", ForeignKeys);
    section("OTHER SUBSET CONSTRAINTS:", OtherSubsets);
    Canvas.restore();
}

void TDocTable::DrawColumn(QPainter &Canvas, size_t Column, int X, int Top)
{
    // The extra width from Layout belongs to each column, so the boxes together fill the title box
    // exactly.
    int w = ColumnWidths[Column] + ExtraColumnWidth;
    TIntRole *role = Roles[Column];
    Canvas.setBrush(Qt::NoBrush);
    int y = Top + Gap;
    TextOut(Canvas, X + Gap, y, ColumnNames[Column]);
    y += LineHeight;
    TextOut(Canvas, X + Gap, y, Headers[Column]);
    y += LineHeight;
    // Optional columns are marked OP, the others NN.
    TextOut(Canvas, X + Gap, y, role->Optional == 1 ? "OP" : "NN");
    y += LineHeight + LineHeight / 4;
    int q = LineHeight / 4;
    // Each column walks through all bars and moves down for each of them, also for those it has no
    // part in. That keeps one bar at the same height across the table.
    for (const TUCBar &bar : UCBars) {
        for (size_t k = 0; k < bar.Objects.size(); ++k) {
            if (bar.Objects[k].RoleNo != role->RoleNo)
                continue;
            Rectangle(Canvas, X, y, X + w, y + 1);
            // A bar over a single role gets both tips in its one column, because that role is the
            // first and the last.
            if (k + 1 == bar.Objects.size()) {
                const QPoint tip[3] = {{X + w - q - 2, y - q}, {X + w - 2, y}, {X + w - q - 2, y + q}};
                Canvas.drawPolyline(tip, 3);
            }
            if (k == 0) {
                const QPoint tip[3] = {{X + q + 1, y - q}, {X + 1, y}, {X + q + 1, y + q}};
                Canvas.drawPolyline(tip, 3);
                // Tied to the first role, so that PK appears once per bar, centred above the line.
                if (bar.Objects[k].Primary) {
                    int tw = TextWidth(Canvas, "PK");
                    int th = Canvas.fontMetrics().height();
                    TextOut(Canvas, X + (w - tw) / 2, y - LineHeight / 2 - th / 2, "PK");
                }
            }
            break;
        }
        y += LineHeight / 2 + LineHeight / 4;
    }
    y += Gap;
    // Drawn after the texts because the height is known only now; the brush is empty, so the box
    // does not cover them.
    Rectangle(Canvas, X, Top, X + w, y);
    const std::vector<std::string> &values = Columns[Column];
    if (!values.empty()) {
        // Starts one Gap above the end of the heading box. The overlap shows as a double line
        // between the headings and the values.
        Rectangle(Canvas, X, y - Gap, X + w,
                  y + static_cast<int>(values.size()) * (LineHeight - 1) + LineHeight / 2);
        y += Gap;
        for (size_t i = 0; i < values.size(); ++i)
            TextOut(Canvas, X + Gap, y + static_cast<int>(i) * (LineHeight - 1), values[i]);
    }
}

void TDocTable::paintEvent(QPaintEvent *)
{
    if (TableName.empty())
        return;
    QPainter p(this);
    double scale = 1.0;
    DrawPage(scale, false, p, true);
}

// ---------------------------------------------------------------------------------------------

TFormTableDocumentation::TFormTableDocumentation(QWidget *AOwner, TMG *AGrammar, TExpCache *AExpCache)
    : TDocumentationWindow(AOwner, WindowIDs::TableDocumentation, AGrammar, AExpCache)
{
    setObjectName("FormTableDocumentation");
    setWindowTitle(QStringLiteral("Table Documentation"));
    setProperty("helpContext", 2240);
    PrintTitle = "Table Documentation";
    sbPage->setObjectName("sbTables");
    // Kept until the grammar is set again; ShowTable reads this answer instead of asking the
    // grammar for each record.
    Lexicalized = Grammar && Grammar->AllRolesLexical();
    DocTable = new TDocTable(nullptr, Grammar, ExpCache);
    SetPage(DocTable);
    DocTable->NrOfTuples = ProjectTableDocTuples(DocTable->NrOfTuples);
    FormTableDocumentation = this;
}

TFormTableDocumentation::~TFormTableDocumentation()
{
    if (FormTableDocumentation == this)
        FormTableDocumentation = nullptr;
}

void TFormTableDocumentation::ShowTable(TIntOFType *Record)
{
    // The page has a grammar pointer of its own, which must follow the window's before SetTable
    // reads it.
    DocTable->Grammar = Grammar;
    // Only fact types have a table. The titles below give the first reason that applies: no
    // grammar, a grammar that is not lexicalized, or a missing or different kind of record.
    if (!Grammar || !Lexicalized || !Record || Record->Kind != ofkFactType) {
        DocTable->SetTable(std::string());
        if (!Grammar)
            ShowPage(std::string(), "No IG active");
        else if (!Lexicalized)
            ShowPage(std::string(), "Cannot display Table Documentation because the active IG is not lexicalized");
        else
            ShowPage(std::string(), "Nothing to display");
        return;
    }
    DocTable->SetTable(Record->Name);
    ShowPage(Record->Name, "Table " + Record->Name);
}

void TFormTableDocumentation::SetGrammar(TMG *AGrammar)
{
    Grammar = AGrammar;
    Lexicalized = Grammar && Grammar->AllRolesLexical();
    // Blanks the page, which also drops the role pointers into the former grammar. A table appears
    // again when the next record is passed in.
    ShowTable(nullptr);
}

void TFormTableDocumentation::RefreshPage()
{
    DocTable->NrOfTuples = ProjectTableDocTuples(DocTable->NrOfTuples);
    // Collects the texts again under the same name, for a changed number of tuples or a changed
    // grammar. The title and the scroll position stay.
    DocTable->SetTable(DocTable->TableName);
    DocTable->update();
}

void TFormTableDocumentation::Print()
{
    if (!Grammar)
        return;
    // Declared before the preview, whose DrawProc refers to it, so it is destroyed after the
    // preview. It takes over the number of tuples and the table of the visible page.
    TDocTable page(nullptr, Grammar, ExpCache);
    page.NrOfTuples = DocTable->NrOfTuples;
    page.SetTable(DocTable->TableName);
    std::unique_ptr<TFormPrintPreview> preview(
        TFormPrintPreview::CreatePreview(this, QStringLiteral("Table Documentation"), true));
    // Scale is passed on by reference, so the preview gets back the scale that fitting to the page
    // produced.
    preview->DrawProc = [&page](double &Scale, bool, bool FitToPage, QPainter &Canvas) {
        page.DrawPage(Scale, FitToPage, Canvas, false);
    };
    if (preview->Execute() != QDialog::Accepted)
        return;
    // The job takes the percentage from the preview and draws with FitToPage off.
    double scale = PreviewSizeScale(*preview);
    std::unique_ptr<TFormPrintProgress> progress(
        TFormPrintProgress::CreateProgress(this, QStringLiteral("Table Documentation"), 3));
    progress->show();
    QPrinter &printer = Printer();
    printer.setDocName(ToQ("Tarvek Duvizire : " + page.TableName));
    QPainter canvas;
    // When the printer cannot start the job nothing is printed; the preview and the progress
    // window are freed on return.
    if (!canvas.begin(&printer))
        return;
    // The progress window counts to 3: the job begun, the page drawn and the messages handled. The
    // last step is left out for an aborted job.
    progress->StepProgress();
    QPen pen = canvas.pen();
    // Printed lines are three device pixels wide, as a single pixel is very thin at printer
    // resolution.
    pen.setWidth(3);
    canvas.setPen(pen);
    page.DrawPage(scale, false, canvas, false);
    progress->StepProgress();
    if (!JobAborted()) {
        ProcessMessages(1000);
        progress->StepProgress();
    }
    canvas.end();
    progress->CanCloseNow = true;
}

void TFormTableDocumentation::PrintAll()
{
    if (!Grammar)
        return;
    TDocTable page(nullptr, Grammar, ExpCache);
    page.NrOfTuples = DocTable->NrOfTuples;
    page.SetTable(DocTable->TableName);
    std::unique_ptr<TFormPrintPreview> preview(
        TFormPrintPreview::CreatePreview(this, QStringLiteral("Table Documentation"), true));
    preview->DrawProc = [&page](double &Scale, bool, bool FitToPage, QPainter &Canvas) {
        page.DrawPage(Scale, FitToPage, Canvas, false);
    };
    if (preview->Execute() != QDialog::Accepted)
        return;
    double scale = PreviewSizeScale(*preview);
    // Counts the records of all kinds. The loop makes a progress step for each record, also for
    // those it does not print, so the progress still ends at this number.
    int16_t count = Grammar->OFTypes->RecordCount();
    std::unique_ptr<TFormPrintProgress> progress(
        TFormPrintProgress::CreateProgress(this, QStringLiteral("Table Documentation"), count));
    progress->show();
    // The loop below handles events, so without this the user could start another command in this
    // window in the middle of the job.
    setEnabled(false);
    QPrinter &printer = Printer();
    printer.setDocName(QStringLiteral("Tarvek Duvizire : All Tables"));
    QPainter canvas;
    bool begun = false;
    for (int16_t i = 0; i < count && !JobAborted(); ++i) {
        TIntOFType *r = Grammar->OFTypes->GetOFType(i);
        if (r->Kind == ofkFactType) {
            // The job starts at the first fact type and each later one asks for a new page. This
            // leaves no blank page at either end, and a grammar without fact types starts no job.
            if (!begun)
                begun = canvas.begin(&printer);
            else
                printer.newPage();
            if (!begun)
                break;
            std::string name = r->Name;
            page.SetTable(name);
            // DrawPage may change the scale it is given; the copy lets every table start from the
            // chosen one.
            double s = scale;
            page.DrawPage(s, false, canvas, false);
        }
        // Gives the progress window its events after each record. The loop condition then checks
        // for an abort before the next record is taken.
        ProcessMessages(1000);
        progress->StepProgress();
    }
    if (begun)
        canvas.end();
    setEnabled(true);
    progress->CanCloseNow = true;
}

// ---------------------------------------------------------------------------------------------
// TDocFacttype

TDocDiagramHook &DocDiagramHook()
{
    // One hook for all fact type pages, created at first use. While its functions are empty, the
    // pages measure and paint their own simple diagram.
    static TDocDiagramHook hook;
    return hook;
}

TDocFacttype::TDocFacttype(QWidget *AOwner, TMG *AGrammar, TExpCache *AExpCache)
    : QWidget(AOwner), Grammar(AGrammar), ExpCache(AExpCache)
{
}

QFont TDocFacttype::OwnFont() const
{
    return PageFont(this);
}

void TDocFacttype::Clear()
{
    // Name, KindCode, Grammar and NrOfTuples are not touched; SetOTFT sets the first two itself.
    for (auto *l : {&OTLExpressions, &LTLExpressions, &LLExpressions, &IntraUCs, &IntraSCs, &IntraTCs, &InterUCs,
                    &InterSCs, &InterTCs, &Comments, &DataTypes, &ValueConstraints})
        l->clear();
    DiagramElements.clear();
    Alias.clear();
    IsLabelType = false;
    RoleCount = 0;
}

void TDocFacttype::SetOTFT(const std::string &AName)
{
    // Collect must run before PlaceDiagram, which needs the role count and the kind code. Since
    // KindCode is emptied first, a name that is not in the grammar shows no kind from the previous
    // page.
    Name = AName.substr(0, 60);
    KindCode.clear();
    Clear();
    if (Name.empty())
        return;
    // A type that is not in the grammar shows its name and empty sections only.
    if (Grammar && Collect())
        PlaceDiagram();
}

bool TDocFacttype::Collect()
{
    TMG &g = *Grammar;
    auto *ot = dynamic_cast<TOFType *>(g.OFTypes->FindByName(Name));
    if (!ot)
        return false;
    Alias = Plain(ot->Alias);
    Comments = Lines(ot->Comment);
    KindCode = OFTypeKindToCode(ot->Kind);
    IsLabelType = ot->Kind == ofkLabelType;

    // Adds a heading, the lines of the comment and an empty line that separates it from the next
    // constraint. A null comment adds nothing.
    auto addComment = [](std::vector<std::string> &L, const std::string &Comment) {
        if (IsNullText(Comment))
            return;
        L.push_back("Comment:");
        for (const std::string &s : Lines(Comment))
            L.push_back(s);
        L.push_back(std::string());
    };

    if (IsLabelType) {
        DataTypes.push_back(ot->DataTypeText());
        if (TIntVC *vc = g.VCs->FindByLabelType(ot->Name)) {
            std::vector<std::string> values;
            TMSearchObj vs;
            while (TIntVCPart *v = g.VCParts->FindNextOfVC(vs, vc->VCNo))
                values.push_back(v->Label);
            // Constraint 3 with the values A and B reads: 3: Values : A, B.
            ValueConstraints.push_back(std::to_string(vc->VCNo) + ": Values : " + Join(values, ", "));
            if (!IsNullText(vc->Comment)) {
                ValueConstraints.push_back(std::string());
                ValueConstraints.push_back("Comment:");
                for (const std::string &s : Lines(vc->Comment))
                    ValueConstraints.push_back(s);
            }
        }
    }

    std::vector<uint16_t> ucs, tcs;
    std::set<int32_t> own;
    TMSearchObj rs;
    while (TIntRole *role = g.Roles->FindNextOfFactType(rs, Name)) {
        // Counted here for the diagram: its width, its placing and its zoom on paper depend on
        // this number.
        ++RoleCount;
        own.insert(role->RoleNo);
        TMSearchObj us;
        // Gathers the constraint numbers in the order in which the roles lead to them. The search
        // in ucs keeps a constraint over two roles from being listed twice; the totality
        // constraints below work the same way.
        while (TIntUCPart *p = g.UCParts->FindNextOfRole(us, role->RoleNo))
            if (std::find(ucs.begin(), ucs.end(), p->UCNo) == ucs.end())
                ucs.push_back(p->UCNo);
        TMSearchObj ts;
        while (TIntMRCPart *p = g.MRCParts->FindNextOfRole(ts, role->RoleNo))
            if (std::find(tcs.begin(), tcs.end(), p->TCNo) == tcs.end())
                tcs.push_back(p->TCNo);
        if (!IsNullText(role->Comment)) {
            // Comments on roles follow the type's own comment, each after an empty line and a
            // heading with the role number.
            Comments.push_back(std::string());
            Comments.push_back("Role " + RoleNumberToText(role->RoleNo) + ":");
            for (const std::string &s : Lines(role->Comment))
                Comments.push_back(s);
        }
    }

    for (uint16_t uc : ucs) {
        std::vector<std::string> roles;
        TMSearchObj us;
        while (TIntUCPart *p = g.UCParts->FindNextOfUC(us, uc))
            roles.push_back(RoleNumberToText(p->Role));
        // The constraint goes to the list for this fact type alone or to the one shared with
        // others; its comment follows in the same list.
        std::vector<std::string> &l = g.UCParts->IsIntraUC(uc) ? IntraUCs : InterUCs;
        l.push_back(std::to_string(uc) + ": Roles : " + Join(roles, ", "));
        if (TIntUC *r = g.UCs->FindByNumber(uc))
            addComment(l, r->Comment);
    }
    for (uint16_t tc : tcs) {
        std::vector<std::string> roles;
        TMSearchObj ts;
        while (TIntMRCPart *p = g.MRCParts->FindNextOfMRC(ts, tc))
            roles.push_back(RoleNumberToText(p->Role));
        // Only a constraint on a single role of this type counts as internal; one over several
        // roles is listed with the others.
        bool single = g.MRCParts->IsSingleRoleTCOf(Name, tc);
        std::vector<std::string> &l = single ? IntraTCs : InterTCs;
        l.push_back(std::to_string(tc) + (single ? ": Role : " : ": Roles : ") + Join(roles, ", "));
        if (TIntMRC *r = g.MRCs->FindByNumber(tc))
            addComment(l, r->Comment);
    }
    for (int16_t i = 0; i < g.SCs->RecordCount(); ++i) {
        TIntSC *sc = g.SCs->GetSC(i);
        std::vector<std::string> from, to;
        bool touches = false;
        TMSearchObj ss;
        while (TIntSCPart *p = g.SCParts->FindNextOfSC(ss, sc->SCNo)) {
            // One role on either side is enough to list the constraint, unlike on the table page,
            // where it must start from the table. Both sides are gathered completely before the
            // decision, because the matching role may come last.
            touches = touches || own.count(p->FromRole) || own.count(p->ToRole);
            from.push_back(RoleNumberToText(p->FromRole));
            to.push_back(RoleNumberToText(p->ToRole));
        }
        if (!touches)
            continue;
        std::vector<std::string> &l = g.SCParts->AllRolesInOneFactType(sc->SCNo) ? IntraSCs : InterSCs;
        l.push_back(std::to_string(sc->SCNo) + ": From roles : " + Join(from, ", ") + " : To roles : " +
                    Join(to, ", "));
        addComment(l, sc->Comment);
    }
    // Removes the empty separator line that a comment on the last constraint leaves behind.
    for (auto *l : {&IntraUCs, &InterUCs, &IntraTCs, &InterTCs, &IntraSCs, &InterSCs})
        if (!l->empty() && l->back().empty())
            l->pop_back();

    // Without a cache there are no expressions, but the type was found, so the result is true and
    // the diagram is still placed.
    if (!ExpCache)
        return true;
    uint16_t tuples = std::min<int>(g.MaxTupleNumber(Name), std::max<int>(NrOfTuples, 0));
    TMSearchObj es;
    while (TIntExpRel *e = g.ExpRels->FindNextOfOFType(es, Name)) {
        std::string code = ExpCodeToText(e->Code, e->Derivable == 1) + ":  ";
        uint16_t status = 0;
        std::string text = ExpCache->ExpTypeTextRoleNrs(e->Code, status);
        if (status == 0)
            OTLExpressions.push_back(code + QuoteExpression(text, e->Code));
        // An expression may give several texts here; each line repeats the code, and a null list
        // gives none.
        if (std::unique_ptr<TExpStringList> ltl = ExpCache->ExpTypeTextsLTL(e->Code))
            for (int i = 0; i < ltl->Count(); ++i)
                LTLExpressions.push_back(code + QuoteExpression(ltl->Strings(i), e->Code));
        // Sample sentences exist for fact type expressions only, so the others stop here.
        if (!(e->Code & ExpCodeFactTypeBit))
            continue;
        for (uint16_t k = 1; k <= tuples; ++k)
            if (std::unique_ptr<TTupleNrStringList> ll = ExpCache->TupleExpressionTexts(e->Code, k))
                for (int i = 0; i < ll->Count(); ++i)
                    LLExpressions.push_back(code + QuoteExpression(ll->Strings(i), e->Code));
    }
    return true;
}

void TDocFacttype::PlaceDiagram()
{
    int z = ZoomUnit, h = z / 2;
    if (RoleCount == 0) {
        // A type without roles is a single ellipse.
        DiagramElements.push_back({Name, false, 4 * z, 150});
        return;
    }
    int fx = Round(z * (2 + RoleCount / 2.0));
    // The fact type must be the first element, as PaintDiagram looks for it at the front of the
    // list.
    DiagramElements.push_back({Name, true, fx, 300});
    int step = z - 1;
    bool nominalized = KindCode == "N";
    int shift = nominalized ? 0 : step / 2;
    int low = Round(h * 3.5), high = 5 * h;
    int left = fx - RoleCount * step / 2;
    if (!Grammar)
        return;
    int n = 0;
    TMSearchObj rs;
    // Puts each player above its role box, alternately low and high so that neighbours do not
    // overlap. With a ZoomUnit of 40 and three roles, the fact type stands at 140 and left is 82;
    // the players get x 102, 141 and 180 and y 230, 200 and 230. A nominalized type has no shift,
    // so its players stand half a box further right.
    while (TIntRole *role = Grammar->Roles->FindNextOfFactType(rs, Name)) {
        ++n;
        std::string player = Plain(role->PlayedByOT);
        // A player of several roles is placed once, at its first role; n still counts on, so the
        // later players stay above their own boxes.
        bool known = false;
        for (const TPlacedElement &e : DiagramElements)
            known = known || e.Name == player;
        if (!known)
            DiagramElements.push_back({player, false, n * step + left - shift, 300 - (n % 2 ? low : high)});
    }
}

void TDocFacttype::GetExtent(int &Left, int &Top, int &Right, int &Bottom) const
{
    Left = Top = Right = Bottom = 0;
    if (DocDiagramHook().Extent) {
        DocDiagramHook().Extent(*this, ZoomUnit, Left, Top, Right, Bottom);
        return;
    }
    int z = ZoomUnit, h = z / 2;
    // The first element sets the box. Starting from the zeros above would stretch it to the
    // origin. An empty diagram keeps the zeros.
    bool first = true;
    auto add = [&](int l, int t, int r, int b) {
        if (first) {
            Left = l, Top = t, Right = r, Bottom = b;
            first = false;
            return;
        }
        Left = std::min(Left, l), Top = std::min(Top, t), Right = std::max(Right, r), Bottom = std::max(Bottom, b);
    };
    for (const TPlacedElement &e : DiagramElements) {
        if (e.IsFactType) {
            // The 4 leaves room for the outline of a nominalized type, and each tuple row adds
            // half of h. With a ZoomUnit of 40, three roles and two rows, the fact type at (140,
            // 300) covers 78 to 202 across and 286 to 334 down.
            int w = RoleCount * (z - 1);
            int rows = Grammar ? std::min<int>(Grammar->MaxTupleNumber(Name), std::max<int>(NrOfTuples, 0)) : 0;
            add(e.X - w / 2 - 4, e.Y - h / 2 - 4, e.X + w / 2 + 4, e.Y + h / 2 + 4 + rows * h / 2);
        } else {
            add(e.X - z / 2, e.Y - h / 2, e.X + z / 2, e.Y + h / 2);
        }
    }
}

// The page's own picture: the fact type's role boxes with its first tuples below them, each player
// as an ellipse (dashed for a label type) joined to its roles.
void TDocFacttype::PaintDiagram(QPainter &Canvas, int X, int Y, double Zoom) const
{
    if (DocDiagramHook().Paint) {
        DocDiagramHook().Paint(*this, Canvas, X, Y, Zoom);
        return;
    }
    int l, t, r, b;
    GetExtent(l, t, r, b);
    Canvas.save();
    Canvas.translate(X, Y);
    Canvas.scale(Zoom, Zoom);
    // The transforms apply to a point in reverse order: this one moves the top left corner of the
    // diagram to the origin, then comes the zoom, then the shift to (X, Y). Without it the corner
    // would land elsewhere at each zoom.
    Canvas.translate(-l, -t);
    Canvas.setBrush(Qt::NoBrush);
    QFont f = OwnFont();
    // The size is in diagram units, so the text grows and shrinks with the zoom.
    f.setPixelSize(11);
    Canvas.setFont(f);
    int z = ZoomUnit, h = z / 2;
    auto centreOf = [&](const std::string &Player) -> const TPlacedElement * {
        for (const TPlacedElement &e : DiagramElements)
            if (!e.IsFactType && e.Name == Player)
                return &e;
        return nullptr;
    };
    auto isLabel = [&](const std::string &N) {
        TIntOFType *o = Grammar ? Grammar->OFTypes->FindByName(N) : nullptr;
        return o && o->Kind == ofkLabelType;
    };
    for (const TPlacedElement &e : DiagramElements) {
        if (e.IsFactType)
            continue;
        QPen pen(Qt::black);
        pen.setStyle(isLabel(e.Name) ? Qt::DashLine : Qt::SolidLine);
        Canvas.setPen(pen);
        QRect rect(e.X - z / 2, e.Y - h / 2, z, h);
        Canvas.drawEllipse(rect);
        Canvas.drawText(rect, Qt::AlignCenter, ToQ(e.Name));
    }
    Canvas.setPen(Qt::black);
    if (!DiagramElements.empty() && DiagramElements.front().IsFactType && Grammar) {
        const TPlacedElement &ft = DiagramElements.front();
        int step = z - 1;
        int left = ft.X - RoleCount * step / 2;
        if (KindCode == "N")
            Canvas.drawRoundedRect(QRect(left - 4, ft.Y - h / 2 - 4, RoleCount * step + 8, h + 8), 6, 6);
        int rows = std::min<int>(Grammar->MaxTupleNumber(Name), std::max<int>(NrOfTuples, 0));
        int n = 0;
        TMSearchObj rs;
        while (TIntRole *role = Grammar->Roles->FindNextOfFactType(rs, Name)) {
            QRect box(left + n * step, ft.Y - h / 2, step, h);
            Canvas.drawRect(box);
            // Joins the top of the role box to the bottom of the ellipse. A player of two roles
            // gets two lines to the same ellipse.
            if (const TPlacedElement *p = centreOf(Plain(role->PlayedByOT)))
                Canvas.drawLine(box.center().x(), box.top(), p->X, p->Y + h / 2);
            // The rows stand h / 2 apart below the box, the same height that GetExtent reserves
            // for each of them.
            for (int k = 1; k <= rows; ++k)
                Canvas.drawText(QRect(box.left(), box.bottom() + 4 + (k - 1) * h / 2, step, h / 2), Qt::AlignCenter,
                                ToQ(Plain(Grammar->Population->TupleText(role->RoleNo, k))));
            ++n;
        }
        Canvas.drawText(left + RoleCount * step + 6, ft.Y + Canvas.fontMetrics().ascent() / 2, ToQ(Name));
    }
    Canvas.restore();
}

void TDocFacttype::ComputeMetrics(double Scale, bool OwnCanvas)
{
    if (Scale < 0.1)
        Scale = 0.1;
    // The margins are set in units of 96 dpi and scaled by Factor at the end, unlike the page size
    // of the printer, which is already in device pixels.
    if (OwnCanvas) {
        dpi_ = logicalDpiX();
        PageWidth = 400;
        PageHeight = 600;
        LeftMargin = 10;
        TopMargin = 10;
    } else {
        TPrinterState printer = CurrentPrinterState();
        dpi_ = printer.DpiX;
        PageWidth = printer.PageSize.width();
        PageHeight = printer.PageSize.height();
        LeftMargin = 40;
        TopMargin = 10;
    }
    Factor = Scale * dpi_ / 96.0;
    int l, t, r, b;
    GetExtent(l, t, r, b);
    // Taken from 0 and not from the top of the diagram, so it includes the space above the
    // picture, where the caption stands. A bottom of 334 at Factor 1 gives 334.
    DiagramHeight = Round(Factor * b);
    DiagramWidth = Round(Factor * (r - l));
    DiagramLeft = Round(Factor * l);
    DiagramTop = Round(Factor * t);
    QFontMetrics fm(OwnFont(), this);
    LineHeight = Round(Factor * (fm.height() + 4));
    FrameGap = Round(Factor * 5);
    // At 600 dpi and scale 1 the 40 becomes 250 and the 10 becomes 62, as 62.5 rounds to the even
    // neighbour.
    LeftMargin = Round(Factor * LeftMargin);
    TopMargin = Round(Factor * TopMargin);
}

void TDocFacttype::DrawPage(double Scale, QPainter &Canvas, bool OwnCanvas)
{
    if (Scale < 0.1)
        Scale = 0.1;
    ComputeMetrics(Scale, OwnCanvas);
    QFont own = OwnFont();
    Canvas.save();
    Canvas.setBrush(Qt::NoBrush);
    QPen pen = Canvas.pen();
    pen.setStyle(Qt::SolidLine);
    Canvas.setPen(pen);
    auto regular = [&] { SetFont(Canvas, own, Scale, dpi_, false); };
    auto bold = [&] { SetFont(Canvas, own, Scale, dpi_, true); };
    // On screen the frames follow the size that paintEvent took from the scroll box. A value of 0
    // means that it was not set, and the widget's own size is used.
    int width = OwnCanvas ? (controlWidth_ ? controlWidth_ : this->width()) : 0;
    int height = OwnCanvas ? (controlHeight_ ? controlHeight_ : this->height()) : 0;
    int right = OwnCanvas ? width - LeftMargin : PageWidth - TopMargin;
    int x = LeftMargin, y = TopMargin;
    int frameTop = TopMargin;
    // Closes the part of the page drawn since the last call. The next frame starts on the bottom
    // line of this one, so two parts share a single line. It must be called after the contents,
    // when y is known.
    auto frame = [&](int Bottom) {
        Rectangle(Canvas, LeftMargin - FrameGap, frameTop, right, Bottom);
        frameTop = Bottom - 1;
    };
    auto lines = [&](const std::vector<std::string> &L) {
        regular();
        for (size_t i = 0; i < L.size(); ++i)
            TextOut(Canvas, x, y + static_cast<int>(i) * (LineHeight - 1), L[i]);
        y += static_cast<int>(L.size()) * LineHeight;
    };
    auto title = [&](const char *Caption) {
        y += LineHeight / 2;
        bold();
        TextOut(Canvas, x, y, Caption);
        y += LineHeight;
    };
    auto section = [&](const char *Caption, const std::vector<std::string> &L) {
        title(Caption);
        if (L.empty()) {
            regular();
            TextOut(Canvas, x, y, "None");
            y += LineHeight;
        } else {
            lines(L);
        }
    };
    auto constraints = [&](const char *Caption, const std::vector<std::string> &UCs,
                           const std::vector<std::string> &TCs, const std::vector<std::string> &SCs) {
        title(Caption);
        // None appears only when all three lists are empty; otherwise each empty list is left out
        // together with its heading.
        if (UCs.empty() && TCs.empty() && SCs.empty()) {
            regular();
            TextOut(Canvas, x, y, "None");
            y += LineHeight;
            return;
        }
        auto block = [&](const char *Sub, const std::vector<std::string> &L) {
            if (L.empty())
                return;
            regular();
            TextOut(Canvas, x, y, Sub);
            y += LineHeight;
            lines(L);
            y += LineHeight / 2;
        };
        block("UNICITY CONSTRAINTS:", UCs);
        block("TOTALITY CONSTRAINTS:", TCs);
        block("SUBSET CONSTRAINTS:", SCs);
    };

    y += LineHeight / 2;
    bold();
    TextOut(Canvas, x, y, "NAME:   ");
    TextOut(Canvas, x + TextWidth(Canvas, "NAME:   "), y, Name + " (" + KindCode + ")");
    y += LineHeight;
    frame(y);

    bold();
    // y does not move for this caption, because DiagramHeight already covers the space above the
    // picture.
    TextOut(Canvas, x, y + LineHeight / 2, "DIAGRAM:");
    Canvas.save();
    if (OwnCanvas) {
        int l, t, r, b;
        GetExtent(l, t, r, b);
        PaintDiagram(Canvas, l, t, 1.0);
    } else {
        // Up to eight roles the doubling and the division by 2 cancel out; from nine on the
        // diagram is printed at half size to fit the page. At 600 dpi and scale 1 the zoom is 6.25
        // for eight roles and 3.125 for nine.
        double zoom = RoleCount < 9 ? Scale * 2 : Scale;
        PaintDiagram(Canvas, LeftMargin - FrameGap + 2 * ZoomUnit, DiagramTop, zoom * dpi_ / 96.0 / 2);
    }
    Canvas.restore();
    y += DiagramHeight;
    frame(y);

    if (!Alias.empty()) {
        title("ALIAS:");
        regular();
        TextOut(Canvas, x, y, Alias);
        y += LineHeight;
        frame(y);
    }
    // A label type shows its data type and values; the other kinds show expressions and
    // constraints instead.
    if (IsLabelType) {
        section("DATA TYPE:", DataTypes);
        frame(y);
        section("VALUE CONSTRAINT:", ValueConstraints);
        frame(y);
    } else {
        section("EXPRESSIONS (OTL):", OTLExpressions);
        frame(y);
        section("EXPRESSIONS (LTL):", LTLExpressions);
        frame(y);
        section("EXPRESSIONS (LL):", LLExpressions);
        frame(y);
        constraints("INTRA FACT TYPE CONSTRAINTS:", IntraUCs, IntraTCs, IntraSCs);
        frame(y);
        constraints("INTER FACT TYPE CONSTRAINTS:", InterUCs, InterTCs, InterSCs);
        frame(y);
    }
    section("COMMENT:", Comments);
    // The last frame runs to the bottom of the page, or just round the comment on a short page.
    frame(std::max(y, OwnCanvas ? height - TopMargin : PageHeight - TopMargin));
    Canvas.restore();
}

void TDocFacttype::paintEvent(QPaintEvent *)
{
    if (Name.empty())
        return;
    // The page fills the scroll box's client area; its frames follow that width.
    QWidget *client = parentWidget();
    // The page widget is 2000 pixels wide whatever the window's size, so its own width would put
    // the right edge of the frames out of view.
    controlWidth_ = client ? client->width() : width();
    controlHeight_ = client ? client->height() : height();
    QPainter p(this);
    DrawPage(1.0, p, true);
}

// ---------------------------------------------------------------------------------------------

TFormFacttypeDocumentation::TFormFacttypeDocumentation(QWidget *AOwner, TMG *AGrammar, TExpCache *AExpCache)
    : TDocumentationWindow(AOwner, WindowIDs::FacttypeDocumentation, AGrammar, AExpCache)
{
    setObjectName("FormFacttypeDocumentation");
    setWindowTitle(QStringLiteral("Object Type / Fact Type Documentation"));
    setProperty("helpContext", 2218);
    PrintTitle = "OTFT Documentation";
    sbPage->setObjectName("sbFactTypes");
    DocFacttype = new TDocFacttype(nullptr, Grammar, ExpCache);
    SetPage(DocFacttype);
    DocFacttype->NrOfTuples = ProjectFactDocTuples(DocFacttype->NrOfTuples);
    FormFacttypeDocumentation = this;
}

TFormFacttypeDocumentation::~TFormFacttypeDocumentation()
{
    if (FormFacttypeDocumentation == this)
        FormFacttypeDocumentation = nullptr;
}

void TFormFacttypeDocumentation::ShowOTFT(TIntOFType *Record)
{
    DocFacttype->Grammar = Grammar;
    if (!Grammar || !Record) {
        // Emptying the name also stops paintEvent from drawing, so only the title's message
        // remains.
        DocFacttype->SetOTFT(std::string());
        ShowPage(std::string(), Grammar ? "Nothing to display" : "No IG active");
        return;
    }
    std::string name = Record->Name;
    DocFacttype->SetOTFT(name);
    ShowPage(name, name + " (" + OFTypeKindToText(Record->Kind) + ")");
}

void TFormFacttypeDocumentation::SetGrammar(TMG *AGrammar)
{
    Grammar = AGrammar;
    // Clears the page until the next record arrives, so nothing of the former grammar stays on it.
    ShowOTFT(nullptr);
}

void TFormFacttypeDocumentation::RefreshPage()
{
    DocFacttype->NrOfTuples = ProjectFactDocTuples(DocFacttype->NrOfTuples);
    // Collects and places everything anew under the current name; the title and the scroll
    // position stay as they are.
    DocFacttype->SetOTFT(DocFacttype->Name);
    DocFacttype->update();
}

void TFormFacttypeDocumentation::Print()
{
    if (!Grammar)
        return;
    // Outlives the preview that draws with it, and leaves the page in the window unchanged.
    TDocFacttype page(nullptr, Grammar, ExpCache);
    page.NrOfTuples = DocFacttype->NrOfTuples;
    page.SetOTFT(DocFacttype->Name);
    const QString title = QStringLiteral("Object Type / Fact Type Documentation");
    std::unique_ptr<TFormPrintPreview> preview(TFormPrintPreview::CreatePreview(this, title, true));
    // This page has no fitting to the page width: the flag is ignored, and Scale goes in by value,
    // so the preview's scale is not changed.
    preview->DrawProc = [&page](double &Scale, bool, bool, QPainter &Canvas) { page.DrawPage(Scale, Canvas, false); };
    if (preview->Execute() != QDialog::Accepted)
        return;
    double scale = PreviewSizeScale(*preview);
    std::unique_ptr<TFormPrintProgress> progress(TFormPrintProgress::CreateProgress(this, title, 3));
    progress->show();
    QPrinter &printer = Printer();
    printer.setDocName(ToQ("Tarvek Duvizire : " + page.Name));
    QPainter canvas;
    if (!canvas.begin(&printer))
        return;
    progress->StepProgress();
    page.DrawPage(scale, canvas, false);
    progress->StepProgress();
    if (!JobAborted()) {
        ProcessMessages(1000);
        progress->StepProgress();
    }
    canvas.end();
    progress->CanCloseNow = true;
}

void TFormFacttypeDocumentation::PrintAll()
{
    if (!Grammar)
        return;
    TDocFacttype page(nullptr, Grammar, ExpCache);
    page.NrOfTuples = DocFacttype->NrOfTuples;
    page.SetOTFT(DocFacttype->Name);
    const QString title = QStringLiteral("Object Type / Fact Type Documentation");
    std::unique_ptr<TFormPrintPreview> preview(TFormPrintPreview::CreatePreview(this, title, true));
    preview->DrawProc = [&page](double &Scale, bool, bool, QPainter &Canvas) { page.DrawPage(Scale, Canvas, false); };
    if (preview->Execute() != QDialog::Accepted)
        return;
    double scale = PreviewSizeScale(*preview);
    int16_t count = Grammar->OFTypes->RecordCount();
    std::unique_ptr<TFormPrintProgress> progress(TFormPrintProgress::CreateProgress(this, title, count));
    progress->show();
    // Keeps the user from starting another command here while the loop handles events.
    setEnabled(false);
    QPrinter &printer = Printer();
    printer.setDocName(QStringLiteral("Tarvek Duvizire : All OTFTs"));
    QPainter canvas;
    bool begun = false;
    for (int16_t i = 0; i < count && !JobAborted(); ++i) {
        TIntOFType *r = Grammar->OFTypes->GetOFType(i);
        // Label types get no page of their own: a label type, an entity type and a fact type give
        // two pages, though the progress makes three steps.
        if (r->Kind != ofkLabelType) {
            if (!begun)
                begun = canvas.begin(&printer);
            else
                printer.newPage();
            // When the job cannot start, the loop ends here, and the end of the job below is
            // skipped as well.
            if (!begun)
                break;
            std::string name = r->Name;
            page.SetOTFT(name);
            page.DrawPage(scale, canvas, false);
        }
        ProcessMessages(1000);
        progress->StepProgress();
    }
    if (begun)
        canvas.end();
    setEnabled(true);
    progress->CanCloseNow = true;
}

// ---------------------------------------------------------------------------------------------

void InstallDocumentationHooks()
{
    TIGViewerHooks &h = IGViewerHooks();
    auto owner = [] { return MDIFrame() ? MDIFrame()->FrameWindow() : nullptr; };
    h.ShowFactTypeDocumentation = [owner](TMG *Grammar, TExpCache *Cache) {
        // The constructor stores the new window in the global pointer, so the result of Create is
        // not needed. An open window is only shown again: it ignores the grammar and cache passed
        // here and keeps its own.
        if (!FormFacttypeDocumentation)
            TFBasic::Create<TFormFacttypeDocumentation>(owner(), Grammar, Cache);
        ShowChildForm(FormFacttypeDocumentation);
    };
    h.ShowTableDocumentation = [owner](TMG *Grammar, TExpCache *Cache) {
        if (!FormTableDocumentation)
            TFBasic::Create<TFormTableDocumentation>(owner(), Grammar, Cache);
        ShowChildForm(FormTableDocumentation);
    };
    // Does nothing while no window is open; a window opened later gets its grammar when it is
    // created.
    h.SetFactTypeDocGrammar = [](TMG *Grammar) {
        if (FormFacttypeDocumentation)
            FormFacttypeDocumentation->SetGrammar(Grammar);
    };
    h.SetTableDocGrammar = [](TMG *Grammar) {
        if (FormTableDocumentation)
            FormTableDocumentation->SetGrammar(Grammar);
    };
    // Each window decides for itself what the record means. A record that is not a fact type fills
    // the first window and leaves the table window with a message in its title.
    h.UpdateDocumentationWindows = [](TIntOFType *Record) {
        if (FormFacttypeDocumentation)
            FormFacttypeDocumentation->ShowOTFT(Record);
        if (FormTableDocumentation)
            FormTableDocumentation->ShowTable(Record);
    };
}
