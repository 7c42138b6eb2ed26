#pragma once
// The documentation windows: the object type / fact type documentation and the table
// documentation, each one instance at most, fed by the IG viewer with its grammar and selection.
// The windows keep the shown name and title; the pages' layout and drawing are not part of them yet.
#include <string>

#include "ui/fchild.h"

class QLabel;
class QScrollArea;
class TExpCache;
class TIntOFType;
class TMG;
class TFormFacttypeDocumentation;
class TFormTableDocumentation;

extern TFormFacttypeDocumentation *FormFacttypeDocumentation;
extern TFormTableDocumentation *FormTableDocumentation;

// The common frame: the title line above a scrolled page.
class TDocumentationWindow : public TFMDIChild {
    Q_OBJECT
public:
    TDocumentationWindow(QWidget *AOwner, int16_t AWindowID, TMG *AGrammar, TExpCache *AExpCache);

    TMG *Grammar = nullptr;        // borrowed
    TExpCache *ExpCache = nullptr; // borrowed
    QLabel *pnlTitle;
    QScrollArea *sbPage;
    QWidget *Page;
    std::string ShownName; // empty: nothing shown

protected:
    void FormCreate() override;
    // Shows Name (empty: nothing) under Title; the scroll bars go home when the name changes or
    // nothing is shown.
    void ShowPage(const std::string &Name, const std::string &Title);
};

class TFormFacttypeDocumentation : public TDocumentationWindow {
    Q_OBJECT
public:
    // Use TFBasic::Create<TFormFacttypeDocumentation>(AOwner, Grammar, ExpCache).
    TFormFacttypeDocumentation(QWidget *AOwner, TMG *AGrammar, TExpCache *AExpCache);
    ~TFormFacttypeDocumentation() override;
    void ShowOTFT(TIntOFType *Record);
    void SetGrammar(TMG *AGrammar);
};

class TFormTableDocumentation : public TDocumentationWindow {
    Q_OBJECT
public:
    // Use TFBasic::Create<TFormTableDocumentation>(AOwner, Grammar, ExpCache).
    TFormTableDocumentation(QWidget *AOwner, TMG *AGrammar, TExpCache *AExpCache);
    ~TFormTableDocumentation() override;
    bool Lexicalized = false;
    void ShowTable(TIntOFType *Record);
    void SetGrammar(TMG *AGrammar);
};

// Sets the IG viewer's hooks that create, show and update the documentation windows.
void InstallDocumentationHooks();
