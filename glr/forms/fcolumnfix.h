#pragma once
// The column-fix editor: each role of a lexicalised grammar becomes a column named after its
// player and its column fix; two roles of one fact type with the same column name would give one
// table two columns of that name. When some role has such a conflict, the editor generates column
// fixes or lets the user type them in the dialog "Column Fix Editor", with a preview of the role's
// fact type. All its changes are the atomic action "Column Fix Editor"; Cancel takes them back and
// raises EAbort.
#include <QDialog>
#include <QPixmap>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QRadioButton;
class QRect;
class QScrollArea;
class QSplitter;
class QWidget;
class TExpCache;
class TGLRPreview;
class TIntRole;
class TMG;

// One line of the role list: the role, whether it has a conflict now, and whether it has had one
// since the dialog opened.
class TRoleData {
public:
    TRoleData(int32_t ARoleNo, bool Conflict) : RoleNo(ARoleNo), Required(Conflict), Flagged(Conflict) {}
    int32_t RoleNo;
    uint8_t Required;
    uint8_t Flagged;
};

class TFormColumnFixEditor : public QDialog {
    Q_OBJECT
public:
    // The editor as a GLR run calls it. AutoGenerate is the project option GLRAutoColFix: each
    // conflicting role in turn gets a unique column fix without the dialog. Without any conflict
    // nothing happens. A cancelled dialog undoes the editor's changes and raises EAbort.
    static void Execute(TMG &MG, TExpCache *ExpCache, bool AutoGenerate);

    // MG and ExpCache are borrowed.
    TFormColumnFixEditor(QWidget *AOwner, TMG *AMG, TExpCache *AExpCache);
    ~TFormColumnFixEditor() override;

    void UpdateConflicts(bool Repaint);
    void ShowRole(TIntRole &Role);
    void StoreColumnFix(TIntRole &Role);
    void DrawRole(TIntRole &Role);

    void FormActivate();
    void lbRolesClick();
    // Paints one line: its picture and the role number with the column name.
    void lbRolesDrawItem(QPainter &Painter, const QRect &Rect, int Index, bool Selected);
    void EditColumnFixChange();
    void EditColumnFixExit();
    void btnAutoGenerateClick();
    void btnOKClick();

    // The text of line Index: role number text, ": ", column name.
    std::string ItemText(int Index) const;
    // The picture of line Index: 1 required, 2 preferred, 0 none.
    int ItemPicture(int Index) const;
    // The role of the selected line; nullptr when none.
    TIntRole *SelectedRole() const;

    std::vector<std::unique_ptr<TRoleData>> Items;
    TMG *MG;
    TExpCache *ExpCache;
    TGLRPreview *Preview = nullptr;
    QPixmap RequiredBitmap;
    QPixmap PreferredBitmap;

    QListWidget *lbRoles;
    QWidget *PaintBoxCFRequired;
    QWidget *PaintBoxCFPrefered;
    QLabel *pnlOTFT;
    QScrollArea *ScrollBoxDrawing;
    QLabel *lblRoleNr;
    QLabel *lblPartOf;
    QLabel *lblPlayedBy;
    QLineEdit *EditColumnFix;
    QRadioButton *rbPreFix;
    QRadioButton *rbPostFix;
    QRadioButton *rbReplaceFix;
    QSplitter *Splitter;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnAutoGenerate;
    QPushButton *btnHelp;

protected:
    void showEvent(QShowEvent *E) override;

private:
    void CenterView();
    bool activated_ = false;
};
