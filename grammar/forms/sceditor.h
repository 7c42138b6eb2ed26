#pragma once
// The subset constraint editor: every SC of the grammar with its role pairs (from role -> to role)
// and its comment. An SC is its pair rows in "SC for Roles" plus a header row in "SC" that comes with
// the first pair and goes with the last. A new pair waits in the editor (the pending part) until
// both of its roles are chosen; only then does it go into the table.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TExpCache;
class TIntSCPart;
class TMG;
class TMRecord;
class TMemo;

// What the editor shows and changes, without widgets. Messages go through the user dialogs.
class TSCEditorModel {
public:
    explicit TSCEditorModel(TMG &AIG);
    ~TSCEditorModel();
    TSCEditorModel(const TSCEditorModel &) = delete;
    TSCEditorModel &operator=(const TSCEditorModel &) = delete;

    TMG &IG;
    // The combos' roles after "<None>", in role-number order.
    std::vector<int32_t> Roles;
    // The SC list: the pending part's SC first, then the SCs of the pair rows by number.
    std::vector<uint16_t> SCList;
    // The pairs of the selected SC: the pending part first when it belongs to it, then its rows.
    std::vector<TIntSCPart *> PairList;
    int SelectedSC = -1;
    int SelectedPair = -1;

    TIntSCPart *Pending() const;
    bool IsPending(const TIntSCPart *Pair) const { return Pair && Pair == Pending(); }
    // The comment typed for the pending part's SC.
    std::string PendingComment;

    // Role number text + ": " + Part of FT + "(" + Played by OT + ")"; "<None>" for a missing role.
    std::string RoleText(int32_t RoleNo) const;
    // The combo item of a role: 0 "<None>" for the null role or one not listed.
    int ComboIndexOf(int32_t RoleNo) const;
    // The role of a combo item; the null role for "<None>".
    int32_t RoleAt(int ComboIndex) const;

    void FillSCList();
    // Selects the SC and lists its pairs, the first one selected; -1 selects none.
    void SelectSC(int Index);
    void SelectPair(int Index);
    uint16_t SelectedSCNo() const;
    TIntSCPart *SelectedPairRecord() const;
    // The comment of the selected SC; false when the memo is disabled (no SC, or no header row).
    bool SelectedComment(std::string &Text) const;
    // Writes the memo text as the selected SC's comment (the pending comment for the pending SC).
    void StoreComment(const std::string &Text);

    // A combo changed to Changed (From tells which one); From and To are both combos' roles. False
    // when "<None>" was chosen: the warning was shown and the combos show the pair again.
    bool ChooseRole(bool FromCombo, int32_t From, int32_t To);

    bool CanNewSC() const;
    bool CanDeleteSC() const { return SelectedSC >= 0; }
    bool CanNewSCPart() const { return !Pending() && CanDeleteSC(); }
    bool CanDeleteSCPart() const { return SelectedPair >= 0; }
    void NewSC();
    void NewSCPart();
    void DeleteSC();
    void DeleteSCPart();

    // Whether the editor may close; Cancelled frees the pending part and always may.
    bool CloseQuery(bool Cancelled);

private:
    void FreePending();
    void NewPending(uint16_t SCNo);
    // Refills the SC list and shows its first SC (after a deletion).
    void Refill();
    std::unique_ptr<TMRecord> pending_;
};

class TFormSCEditor : public QDialog {
    Q_OBJECT
public:
    TFormSCEditor(QWidget *AOwner, TMG *IG);
    ~TFormSCEditor() override;

    QLabel *pnlToolsTop;
    QListWidget *lbSCs;
    QLabel *lblFromRole;
    QLabel *lblToRole;
    QListWidget *lbFromToRoles;
    QFrame *pnlDetail;
    QComboBox *cbFromRole;
    QComboBox *cbToRole;
    QPushButton *btnNewSC;
    QPushButton *btnDeleteSC;
    QToolButton *btnNewSCPart;
    QToolButton *btnDeleteSCPart;
    QLabel *Panel2;
    TMemo *MemoComment;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    TSCEditorModel &Model() { return *model_; }
    // The to-column's left edge in the pair list: where lblToRole stands.
    int ToColumn() const { return toColumn_; }

    void lbSCsClick();
    void lbFromToRolesClick();
    void cbFromRoleChange();
    void cbToRoleChange();
    void MemoCommentChange();
    void btnNewSCClick();
    void btnDeleteSCClick();
    void btnNewSCPartClick();
    void btnDeleteSCPartClick();

    // The close query runs first; a refused close leaves the dialog open.
    void done(int Result) override;

private:
    void ShowSCList();
    void ShowSC();
    void ShowPair();
    void ShowPairTexts();
    void UpdateButtons();
    void ComboChanged(bool FromCombo);
    std::unique_ptr<TSCEditorModel> model_;
    int toColumn_ = 0;
    bool loading_ = false;
};

// Runs the editor modally as the atomic action "SC Editor" under the edit lock "SC Editor" (refused
// for a read-only grammar: the lock's exception, after the update bracket was closed). Any end
// other than OK takes the action back.
void RunSCEditor(TMG &IG, TExpCache *ExpCache);
