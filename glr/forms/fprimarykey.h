#pragma once
// The primary key editor: after a GLR run that made every role lexical each object/fact type that
// becomes a table needs exactly one primary key among the uniqueness constraints within it. The
// editor marks the obvious ones itself, then generates the rest or lets the user tick them in the
// dialog "Primary Key Editor", with a preview of the type and its players. All its changes are the
// atomic action "Primary Key Editor"; Cancel takes them back and raises EAbort.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSplitter;
class QWidget;
class TExpCache;
class TGLRPreview;
class TMG;

class TFormPrimaryKeyEditor : public QDialog {
    Q_OBJECT
public:
    // The editor as a GLR run calls it. AutoGenerate is the project option GLRAutoKey: the keys
    // are generated without the dialog. A cancelled dialog undoes the editor's changes and raises
    // EAbort.
    static void Execute(TMG &MG, TExpCache *ExpCache, bool AutoGenerate);
    // Marks every intra UC that is its fact type's only UC within it as primary; true when some
    // type (not a label type) is then still without exactly one primary key.
    static bool Prepare(TMG &MG);
    static void GenerateAll(TMG &MG);
    static void GeneratePrimaryKey(TMG &MG, const std::string &Name);
    // The UCs all of whose roles belong to the type: its roles in role-number order, each role's
    // UCs in the role index's order, each UC once.
    static std::vector<uint16_t> CandidateUCs(TMG &MG, const std::string &Name);
    // The type exists, one of its roles lies in a primary UC, and exactly one primary UC lies
    // within it (or, with AcceptAny, any number).
    static bool HasValidKey(TMG &MG, const std::string &Name, bool AcceptAny);

    // MG and ExpCache are borrowed.
    TFormPrimaryKeyEditor(QWidget *AOwner, TMG *AMG, TExpCache *AExpCache);
    ~TFormPrimaryKeyEditor() override;

    void FormActivate();
    void lbOTFTsClick();
    void cbPrimaryKeyChange(QCheckBox *Box);
    void btnAutoGenerateClick();
    void btnOKClick();

    // One line of lbOTFTs: the type and its candidate UCs.
    struct TItem {
        std::string Name;
        std::vector<uint16_t> UCs;
    };
    std::vector<TItem> Items;
    // The check boxes in sbKeys, each with its UC number.
    std::vector<std::pair<QCheckBox *, uint16_t>> KeyBoxes;

    TMG *MG;
    TExpCache *ExpCache;
    TGLRPreview *Preview = nullptr;

    QListWidget *lbOTFTs;
    QScrollArea *sbKeys;
    QWidget *sbKeysContents;
    QLabel *pnlOTFT;
    QScrollArea *ScrollBoxDrawing;
    QSplitter *Splitter;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnAutoGenerate;
    QPushButton *btnHelp;

protected:
    void showEvent(QShowEvent *E) override;

private:
    void CenterView();
    void DrawType(const std::string &Name);
    bool activated_ = false;
};
