#include "shell/forms/docwindows.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "engine/forms/formutil.h"
#include "expressions/forms/fexprvw.h"
#include "grammar/igdatabase.h"
#include "grammar/igrecords.h"
#include "grammar/valuetexts.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

TFormFacttypeDocumentation *FormFacttypeDocumentation = nullptr;
TFormTableDocumentation *FormTableDocumentation = nullptr;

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
    Page = new QWidget;
    Page->setObjectName("Page");
    Page->setFixedSize(2000, 2000);
    Page->setAutoFillBackground(true);
    QPalette pal = Page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Page->setPalette(pal);
    sbPage->setWidget(Page);
    layout->addWidget(sbPage, 1);
}

void TDocumentationWindow::FormCreate()
{
    SetSizeLimits(400, 0, 160, 0);
}

void TDocumentationWindow::ShowPage(const std::string &Name, const std::string &Title)
{
    if (Name.empty() || Name != ShownName) {
        sbPage->horizontalScrollBar()->setValue(0);
        sbPage->verticalScrollBar()->setValue(0);
    }
    ShownName = Name;
    pnlTitle->setText(ToQ(Title));
    Page->update();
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
    FormFacttypeDocumentation = this;
}

TFormFacttypeDocumentation::~TFormFacttypeDocumentation()
{
    if (FormFacttypeDocumentation == this)
        FormFacttypeDocumentation = nullptr;
}

void TFormFacttypeDocumentation::ShowOTFT(TIntOFType *Record)
{
    if (!Grammar)
        ShowPage(std::string(), "No IG active");
    else if (!Record)
        ShowPage(std::string(), "Nothing to display");
    else
        ShowPage(Record->Name, Record->Name + " (" + OFTypeKindToText(Record->Kind) + ")");
}

void TFormFacttypeDocumentation::SetGrammar(TMG *AGrammar)
{
    Grammar = AGrammar;
    ShowOTFT(nullptr);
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
    Lexicalized = Grammar && Grammar->AllRolesLexical();
    FormTableDocumentation = this;
}

TFormTableDocumentation::~TFormTableDocumentation()
{
    if (FormTableDocumentation == this)
        FormTableDocumentation = nullptr;
}

void TFormTableDocumentation::ShowTable(TIntOFType *Record)
{
    if (!Grammar)
        ShowPage(std::string(), "No IG active");
    else if (!Lexicalized)
        ShowPage(std::string(), "Cannot display Table Documentation because the active IG is not lexicalized");
    else if (!Record || Record->Kind != 1)
        ShowPage(std::string(), "Nothing to display");
    else
        ShowPage(Record->Name, "Table " + Record->Name);
}

void TFormTableDocumentation::SetGrammar(TMG *AGrammar)
{
    Grammar = AGrammar;
    Lexicalized = Grammar && Grammar->AllRolesLexical();
    ShowTable(nullptr);
}

// ---------------------------------------------------------------------------------------------

void InstallDocumentationHooks()
{
    TIGViewerHooks &h = IGViewerHooks();
    auto owner = [] { return MDIFrame() ? MDIFrame()->FrameWindow() : nullptr; };
    h.ShowFactTypeDocumentation = [owner](TMG *Grammar, TExpCache *Cache) {
        if (!FormFacttypeDocumentation)
            TFBasic::Create<TFormFacttypeDocumentation>(owner(), Grammar, Cache);
        ShowChildForm(FormFacttypeDocumentation);
    };
    h.ShowTableDocumentation = [owner](TMG *Grammar, TExpCache *Cache) {
        if (!FormTableDocumentation)
            TFBasic::Create<TFormTableDocumentation>(owner(), Grammar, Cache);
        ShowChildForm(FormTableDocumentation);
    };
    h.SetFactTypeDocGrammar = [](TMG *Grammar) {
        if (FormFacttypeDocumentation)
            FormFacttypeDocumentation->SetGrammar(Grammar);
    };
    h.SetTableDocGrammar = [](TMG *Grammar) {
        if (FormTableDocumentation)
            FormTableDocumentation->SetGrammar(Grammar);
    };
    h.UpdateDocumentationWindows = [](TIntOFType *Record) {
        if (FormFacttypeDocumentation)
            FormFacttypeDocumentation->ShowOTFT(Record);
        if (FormTableDocumentation)
            FormTableDocumentation->ShowTable(Record);
    };
}
