#pragma once
// The documentation windows: the object type / fact type documentation and the table
// documentation, each one instance at most, fed by the IG viewer with its grammar and selection.
// Each window holds a page control that collects its texts from the grammar and lays out and draws
// itself on the screen (scale 1), in the print preview and on the printer.
#include <QFont>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/fchild.h"

class QLabel;
class QMenu;
class QPainter;
class QScrollArea;
class TExpCache;
class TIntOFType;
class TIntRole;
class TMG;
class TFormFacttypeDocumentation;
class TFormTableDocumentation;

extern TFormFacttypeDocumentation *FormFacttypeDocumentation;
extern TFormTableDocumentation *FormTableDocumentation;

// The tuple limits the windows take: the open project's options, else the configuration's defaults;
// Fallback when neither exists.
int16_t ProjectFactDocTuples(int16_t Fallback);
int16_t ProjectTableDocTuples(int16_t Fallback);

// The common frame: the title line above a scrolled page, and the pop-up menu.
class TDocumentationWindow : public TFMDIChild {
    Q_OBJECT
public:
    TDocumentationWindow(QWidget *AOwner, int16_t AWindowID, TMG *AGrammar, TExpCache *AExpCache);

    TMG *Grammar = nullptr;        // borrowed
    TExpCache *ExpCache = nullptr; // borrowed
    QLabel *pnlTitle;
    QScrollArea *sbPage;
    QWidget *Page = nullptr;
    QMenu *pmPage;
    std::string ShownName; // empty: nothing shown

    // "Print &All..."
    virtual void PrintAll() {}

protected:
    void FormCreate() override;
    // Puts the page into the scroll box (range 2000 x 2000).
    void SetPage(QWidget *APage);
    // Shows Name (empty: nothing) under Title; the scroll bars go home when the name changes or
    // nothing is shown.
    void ShowPage(const std::string &Name, const std::string &Title);
    void contextMenuEvent(QContextMenuEvent *E) override;
};

// ---------------------------------------------------------------------------------------------
// Table documentation

// One role of a uniqueness constraint drawn on the table page.
struct TGraphicalUCObj {
    int32_t RoleNo = 0;
    bool Primary = false;
};

// One uniqueness constraint within the table: its text and its roles in constraint order.
struct TUCBar {
    std::string Text;
    std::vector<TGraphicalUCObj> Objects;
};

class TDocTable : public QWidget {
    Q_OBJECT
public:
    TDocTable(QWidget *AOwner, TMG *AGrammar, TExpCache *AExpCache);

    TMG *Grammar = nullptr;        // borrowed
    TExpCache *ExpCache = nullptr; // borrowed
    std::string TableName;         // empty: nothing shown
    std::string Title;
    int16_t NrOfTuples = 50;

    std::vector<TIntRole *> Roles; // the columns, primary-key roles first (borrowed)
    std::vector<std::vector<std::string>> Columns; // sample population per column
    std::vector<std::string> ColumnNames;
    std::vector<std::string> Headers;
    std::vector<std::string> Domains;
    std::vector<std::string> DomainConstraints;
    std::vector<TUCBar> UCBars;
    std::vector<std::string> Expressions;
    std::vector<std::string> ForeignKeys;
    std::vector<std::string> OtherSubsets;

    // Metrics of the last layout, in device pixels.
    int Margin = 0, LineHeight = 0, HeaderHeight = 0, Gap = 0, TableWidth = 0, ExtraColumnWidth = 0;
    double Factor = 1.0;
    std::vector<int> ColumnWidths; // without ExtraColumnWidth
    int SchemaTop = 0;             // top of the schema's title bar in the last drawing

    void SetTable(const std::string &Name);
    // Scale may be changed by FitToPage. OwnCanvas: the page's own screen canvas, else a printer
    // page (the printer's resolution and page size apply).
    void DrawPage(double &Scale, bool FitToPage, QPainter &Canvas, bool OwnCanvas);
    // Lays the page out for a canvas as DrawPage does, without drawing.
    void ComputeMetrics(double &Scale, bool FitToPage, bool OwnCanvas);
    // The page's own font ("Times New Roman" 10 on the screen).
    QFont OwnFont() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void Clear();
    void Layout(double Scale);
    void DrawColumn(QPainter &Canvas, size_t Column, int X, int Top);
    int dpi_ = 96;
};

class TFormTableDocumentation : public TDocumentationWindow {
    Q_OBJECT
public:
    // Use TFBasic::Create<TFormTableDocumentation>(AOwner, Grammar, ExpCache).
    TFormTableDocumentation(QWidget *AOwner, TMG *AGrammar, TExpCache *AExpCache);
    ~TFormTableDocumentation() override;
    bool Lexicalized = false;
    TDocTable *DocTable;
    void ShowTable(TIntOFType *Record);
    void SetGrammar(TMG *AGrammar);
    void RefreshPage();
    void Print() override;
    void PrintAll() override;
};

// ---------------------------------------------------------------------------------------------
// Object type / fact type documentation

// Where the page's diagram comes from: the diagram element of the fact type and its players is not
// part of the shell. Extent gives the picture of the page's type (Page.Name, in Page.Grammar) as its
// extent in drawing coordinates (left, top, right, bottom) at zoom unit Z; Paint draws it onto
// Canvas with its top-left at (X, Y) at the given zoom factor. Empty functions: a simple picture of
// its own (role boxes and player names).
class TDocFacttype;
struct TDocDiagramHook {
    std::function<void(const TDocFacttype &Page, int Z, int &Left, int &Top, int &Right, int &Bottom)> Extent;
    std::function<void(const TDocFacttype &Page, QPainter &Canvas, int X, int Y, double Zoom)> Paint;
};
TDocDiagramHook &DocDiagramHook();

class TDocFacttype : public QWidget {
    Q_OBJECT
public:
    TDocFacttype(QWidget *AOwner, TMG *AGrammar, TExpCache *AExpCache);

    TMG *Grammar = nullptr;        // borrowed
    TExpCache *ExpCache = nullptr; // borrowed
    std::string Name;              // empty: nothing shown
    std::string KindCode;
    std::string Alias;
    bool IsLabelType = false;
    int16_t RoleCount = 0;
    int16_t NrOfTuples = 50;
    int ZoomUnit = 75;

    std::vector<std::string> OTLExpressions, LTLExpressions, LLExpressions, IntraUCs, IntraSCs, IntraTCs, InterUCs,
        InterSCs, InterTCs, Comments, DataTypes, ValueConstraints;

    // The diagram: the elements placed by SetOTFT in drawing coordinates (the fact type first).
    struct TPlacedElement {
        std::string Name;
        bool IsFactType = false;
        int X = 0, Y = 0;
    };
    std::vector<TPlacedElement> DiagramElements;

    // Metrics of the last layout, in device pixels.
    int LeftMargin = 0, TopMargin = 0, PageWidth = 0, PageHeight = 0, LineHeight = 0, FrameGap = 0, DiagramHeight = 0,
        DiagramWidth = 0, DiagramLeft = 0, DiagramTop = 0;
    double Factor = 1.0;

    void SetOTFT(const std::string &AName);
    void DrawPage(double Scale, QPainter &Canvas, bool OwnCanvas);
    void ComputeMetrics(double Scale, bool OwnCanvas);
    QFont OwnFont() const;
    // The diagram's extent in drawing coordinates.
    void GetExtent(int &Left, int &Top, int &Right, int &Bottom) const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void Clear();
    bool Collect(); // false when the type is not in the grammar
    void PlaceDiagram();
    void PaintDiagram(QPainter &Canvas, int X, int Y, double Zoom) const;
    int dpi_ = 96;
    int controlWidth_ = 0, controlHeight_ = 0;
};

class TFormFacttypeDocumentation : public TDocumentationWindow {
    Q_OBJECT
public:
    // Use TFBasic::Create<TFormFacttypeDocumentation>(AOwner, Grammar, ExpCache).
    TFormFacttypeDocumentation(QWidget *AOwner, TMG *AGrammar, TExpCache *AExpCache);
    ~TFormFacttypeDocumentation() override;
    TDocFacttype *DocFacttype;
    void ShowOTFT(TIntOFType *Record);
    void SetGrammar(TMG *AGrammar);
    void RefreshPage();
    void Print() override;
    void PrintAll() override;
};

// Sets the IG viewer's hooks that create, show and update the documentation windows.
void InstallDocumentationHooks();
