/*
 * Builds the context menus of a diagram page and carries out the commands behind them, along with
 * the commands that create and edit constraints. A right press goes through OpenPopupAtClient,
 * which finds the element meant, adjusts the selection, stores the element in a popup pointer such
 * as PopupElement and shows the matching menu. The chosen action then runs through Bind into a
 * command that reads that pointer, so a command that frees an element has to clear the pointers to
 * it. Many commands that change the grammar hold a TGrammarCommandGuard for the lock, update,
 * check and sync state, and ask the host to bring the drawing up to date.
 */
#include "diagram/forms/drawingcommands.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QWidget>

#include "diagram/elements/infoblock.h"
#include "diagram/elements/interconstraint.h"
#include "diagram/elements/otft.h"
#include "diagram/elements/relation.h"
#include "engine/fieldtext.h"
#include "engine/services.h"
#include "expressions/expfile.h"
#include "expressions/forms/fexpif.h"
#include "expressions/igediting.h"
#include "grammar/editlock.h"
#include "grammar/forms/constrainteditors.h"
#include "grammar/forms/otfteditor.h"
#include "grammar/forms/roleeditor.h"
#include "grammar/forms/subtypeexpert.h"
#include "grammar/igdatabase.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

namespace {

// Put before the command name to form the full lock name, for example "Diagram Designer: Delete
// OTFT".
const std::string LockPrefix = "Diagram Designer: ";

// Fill runs before the record enters the table, so the table receives a filled record. The cast is
// unchecked: R must be the record type that Table's NewRecord creates.
template <class R, class F> R *Insert(TMTable &Table, F &&Fill)
{
    std::unique_ptr<TMRecord> r = Table.NewRecord();
    auto *typed = static_cast<R *>(r.get());
    Fill(*typed);
    Table.InsertOwned(r);
    return typed;
}

// The grammar object is looked up again by its sync link after an operation that may have taken
// records back.
TIntOFType *Relookup(TMG &IG, int32_t SyncLink) { return IG.OFTypes->FindBySyncLink(SyncLink); }

QAction *Item(QMenu &Menu, const char *Caption, const char *Hint = nullptr)
{
    QAction *a = Menu.addAction(QString::fromUtf8(Caption));
    if (Hint)
        a->setStatusTip(QString::fromUtf8(Hint));
    return a;
}

void ErrorBox(const std::string &Text, int HelpContext)
{
    TMessageRequest r;
    r.Text = Text;
    r.Type = mtError;
    r.Buttons = mbOK;
    r.HelpContext = HelpContext;
    UserDialogs().MessageDlg(r);
}

} // namespace

// ---- guard

TGrammarCommandGuard::TGrammarCommandGuard(TDrawingCommandHost &Host, TMG &IG, const std::string &LockName,
                                           bool CheckReadOnly, unsigned Steps)
    : host_(Host), ig_(IG)
{
    // The lock comes first. If taking it throws, neither the update nor the checks have been
    // touched, which matters because a destructor does not run for an object whose constructor
    // failed. With no EditorLocker the command goes on without a lock.
    if (EditorLocker)
        lock_ = std::make_unique<TEditLockHolder>(*EditorLocker, LockPrefix + LockName, CheckReadOnly);
    if (Steps & gUpdate) {
        ig_.BeginUpdate();
        update_ = true;
    }
    // Checks that an outer caller has already suspended are left alone. checks_ then stays false,
    // so this guard's destructor does not resume them too early.
    if ((Steps & gChecks) && !ig_.ChecksSuspended) {
        ig_.SuspendChecks();
        checks_ = true;
    }
    if (Steps & gSync)
        SuspendSync();
}

// Can be called on its own by commands that need sync to stay on for their first steps. A second
// call does nothing, since reading the state again would store the already disabled value in
// syncWas_ and sync would stay off for good.
void TGrammarCommandGuard::SuspendSync()
{
    if (sync_)
        return;
    syncWas_ = host_.GetSyncEnabled();
    host_.SetSyncEnabled(false);
    sync_ = true;
}

// Runs the steps back in a fixed order: checks are resumed while the update is still open, then
// the update ends, then the lock is released, and sync comes back last. Exceptions are swallowed
// because one that leaves a destructor ends the program.
TGrammarCommandGuard::~TGrammarCommandGuard()
{
    // Each step is undone even when an earlier one fails.
    try {
        if (checks_)
            ig_.ResumeChecks(true);
    } catch (...) {
    }
    try {
        if (update_)
            ig_.EndUpdate();
    } catch (...) {
    }
    lock_.reset();
    // Restores the state found at suspension instead of plain true, so a guard nested in a section
    // with sync off leaves it off.
    if (sync_)
        host_.SetSyncEnabled(syncWas_);
}

// ---- popups

TDrawingCommands::TDrawingCommands(TDrawingCommandHost &Host, QObject *Parent) : QObject(Parent), host_(Host)
{
    // menus_ owns the menus; the popup members hold plain pointers into it, which stay valid when
    // the vector grows because only the unique_ptrs move.
    auto menu = [&](const char *Name) {
        menus_.push_back(std::make_unique<QMenu>());
        menus_.back()->setObjectName(QString::fromUtf8(Name));
        return menus_.back().get();
    };
    // The three closing entries shared by the popups other than OTFTPopup, which adds its own so
    // that they are kept in members.
    auto tail = [&](QMenu &m) {
        m.addSeparator();
        Bind(Item(m, "Send To &Back", "Send the selected objects to the background."), &TDrawingCommands::SendToBack);
        Bind(Item(m, "Bring To &Front", "Bring the selected objects to the foreground."),
             &TDrawingCommands::BringToFront);
        Bind(Item(m, "Toggle &Selection", "Select or deselect this object."), &TDrawingCommands::ToggleSelection);
    };

    OTFTPopup = menu("OTFTPopup");
    QMenu &o = *OTFTPopup;
    Bind(miHide = Item(o, "&Hide", "Remove the selected objects from the IGD."), &TDrawingCommands::Hide);
    DeleteIntraMenu = o.addMenu(QStringLiteral("Delete Intra &Constraint:"));
    DeleteIntraMenu->menuAction()->setStatusTip(QStringLiteral("Delete an intra constraint."));
    Bind(miDeleteVC = Item(o, "Delete Value &Constraint", "Delete the value constraint."),
         &TDrawingCommands::DeleteVC);
    IGTasksMenu = o.addMenu(QStringLiteral("&IG Tasks"));
    miIGTasks = IGTasksMenu->menuAction();
    miIGTasks->setStatusTip(QStringLiteral("Operations you can perform on the active IG."));
    o.addSeparator();
    Bind(miSendToBack = Item(o, "Send To &Back", "Send the selected objects to the background."),
         &TDrawingCommands::SendToBack);
    Bind(miBringToFront = Item(o, "Bring To &Front", "Bring the selected objects to the foreground."),
         &TDrawingCommands::BringToFront);
    Bind(miToggleSelection = Item(o, "Toggle &Selection", "Select or deselect this object."),
         &TDrawingCommands::ToggleSelection);
    Bind(miRefresh = Item(o, "&Refresh", "Reload the the object type / fact type from the active IG."),
         &TDrawingCommands::Refresh);
    o.addSeparator();
    Bind(miProperties = Item(o, "&Properties...", "Change the properties of the selected fact types"),
         &TDrawingCommands::Properties);

    QMenu &t = *IGTasksMenu;
    Bind(miEdit = Item(t, "&Edit...", "Modify the selected object type / fact type."), &TDrawingCommands::Edit);
    Bind(miEditRoles = Item(t, "Edi&t Roles...", "Edit the roles of the selected fact type."),
         &TDrawingCommands::EditRoles);
    Bind(miDelete = Item(t, "&Delete...", "Delete the selected object type / fact type from the IG."),
         &TDrawingCommands::Delete);
    Bind(miRename = Item(t, "&Rename...", "Rename the selected object type / fact type."), &TDrawingCommands::Rename);
    Bind(miReplace = Item(t, "Rep&lace...", "Replace the selected nominalized fact type by another fact type."),
         &TDrawingCommands::Replace);
    Bind(miNewExpression = Item(t, "&New Expression", "Enter a new expression."), &TDrawingCommands::NewExpression);
    Bind(miNewSubtype = Item(t, "Ne&w Subtype...",
                             "Create a new subtype with the selected nominalized fact type as supertype."),
         &TDrawingCommands::NewSubtype);
    miTransformSeparator = t.addSeparator();
    Bind(miTransform = Item(t, "Trans&form to Nominalized Fact Type...",
                            "Transform the selected label type into a nominalized fact type."),
         &TDrawingCommands::Transform);
    Bind(miReduce = Item(t, "Red&uce", "Reduce the selected object type / fact type from the IG."),
         &TDrawingCommands::Reduce);

    InterConstraintPopup = menu("InterConstraintPopup");
    Bind(miSmartMove = Item(*InterConstraintPopup, "&Smart Move", "Automatic placement of the selected inter constraint."),
         &TDrawingCommands::SmartMove);
    // Qt flips the check mark itself when a checkable action is triggered. OpenPopupAtClient sets
    // it from the constraint before each showing, so the mark follows the element and not the last
    // click.
    miSmartMove->setCheckable(true);
    Bind(miDeleteInter = Item(*InterConstraintPopup, "&Delete", "Delete the selected inter constraint."),
         &TDrawingCommands::DeleteInterConstraint);
    tail(*InterConstraintPopup);

    DotPopup = menu("DotPopup");
    Bind(miRemoveDot = Item(*DotPopup, "&Remove", "Remove the selected breakpoint."),
         &TDrawingCommands::RemoveBreakpoint);
    Bind(miStraightLine = Item(*DotPopup, "&Straight Line", "Remove all breakpoints, making the connection line straight."),
         &TDrawingCommands::StraightLine);
    tail(*DotPopup);

    TextBlockPopup = menu("TextBlockPopup");
    Bind(miRemoveTextBlock = Item(*TextBlockPopup, "&Remove", "Remove the text block."),
         &TDrawingCommands::RemoveTextBlock);
    Bind(miEditText = Item(*TextBlockPopup, "&Edit Text...", "Edit the contents of the text block."),
         &TDrawingCommands::EditTextBlock);
    Bind(miShowBorder = Item(*TextBlockPopup, "&Show Border", "Show or hide a border around the text block."),
         &TDrawingCommands::ToggleBorder);
    miShowBorder->setCheckable(true);
    tail(*TextBlockPopup);

    InfoPopup = menu("InfoPopup");
    Bind(Item(*InfoPopup, "&Hide"), &TDrawingCommands::Hide);
    Bind(miFileProperties = Item(*InfoPopup, "File &Properties...", "Change the file properties."),
         &TDrawingCommands::FileProperties);
    tail(*InfoPopup);
    DataTypesPopup = menu("DataTypesPopup");
    Bind(Item(*DataTypesPopup, "&Hide"), &TDrawingCommands::Hide);
    tail(*DataTypesPopup);
    SubTypesPopup = menu("SubTypesPopup");
    Bind(Item(*SubTypesPopup, "&Hide"), &TDrawingCommands::Hide);
    tail(*SubTypesPopup);
    SubSetsPopup = menu("SubSetsPopup");
    Bind(Item(*SubSetsPopup, "&Hide"), &TDrawingCommands::Hide);
    Bind(miEditSCs = Item(*SubSetsPopup, "&Edit SCs...", "Edit the subset constraints."), &TDrawingCommands::EditSCs);
    tail(*SubSetsPopup);
}

TDrawingCommands::~TDrawingCommands() = default;

// Wraps the command so that no std::exception reaches Qt's event dispatch, which does not support
// exceptions thrown from slots. HandleException gets the error if it is set, otherwise a message
// box shows it. Passing this as context drops the connection when the object is destroyed.
void TDrawingCommands::Bind(QAction *Action, void (TDrawingCommands::*Command)())
{
    connect(Action, &QAction::triggered, this, [this, Command] {
        try {
            (this->*Command)();
        } catch (const std::exception &e) {
            if (HandleException)
                HandleException(e);
            else
                ErrorBox(e.what(), 0);
        }
    });
}

// ExecDialog, when set, replaces the modal loop and supplies the dialog result itself.
int TDrawingCommands::Exec(QDialog &Dialog) { return ExecDialog ? ExecDialog(Dialog) : Dialog.exec(); }

// Elements and grammar records are tied by name here, so the result is null when there is no
// grammar or no record bears the element's current name.
TIntOFType *TDrawingCommands::RecordOf(const TDOTFT &Element)
{
    return IG() ? IG()->OFTypes->FindByName(Element.Name) : nullptr;
}

void TDrawingCommands::EmptySelections()
{
    Page().RoleSelection.Clear();
    Page().Selection.Clear();
}

// X and Y are relative to the element. Subtracting the scroll position turns page coordinates into
// client ones: with Left 500, a horizontal scroll of 300 and X 10, the menu opens at client x 210.
QMenu *TDrawingCommands::OpenPopup(TDGraphicContainer &Element, int X, int Y)
{
    return OpenPopupAtClient(Element, Element.Left - Page().HorzPosition() + X, Element.Top - Page().VertPosition() + Y);
}

// Starts with the pressed element itself and returns null when the chain of owners ends without a
// match; the caller then falls back to the pressed element.
TDGraphicContainer *TDrawingCommands::PopupTarget(TDGraphicContainer *E)
{
    // The parts of an element hand their presses to their owners: the first owner with a popup.
    for (; E; E = E->OwnerElement)
        if (dynamic_cast<TDOTFT *>(E) || dynamic_cast<TDInterConstraint *>(E) ||
            dynamic_cast<TDRelationConnectDot *>(E) || dynamic_cast<TDInfoPanel *>(E))
            return E;
    return nullptr;
}

QMenu *TDrawingCommands::OpenPopupAtClient(TDGraphicContainer &Pressed, int X, int Y)
{
    if (!host_.HasDesigner() || !Attached())
        return nullptr;
    TDragBox &page = Page();
    page.RoleSelection.Clear();
    TDGraphicContainer *target = PopupTarget(&Pressed);
    TDGraphicContainer &Element = target ? *target : Pressed;
    // Set for every kind of element, whereas the Popup pointers depend on the kind.
    // ToggleSelection works from this one, and commands that free the element must reset it too.
    RightClickedElement = &Element;
    // A press on an unselected element makes it the whole selection. A press on a selected one
    // keeps the others, so that Hide, Send To Back and Bring To Front can act on the group.
    if (!page.Selection.IsSelected(&Element)) {
        page.Selection.Clear();
        page.Selection.Toggle(&Element);
    }
    QPoint at(X, Y);
    if (QWidget *w = host_.DialogParent())
        at = w->mapToGlobal(at);

    QMenu *popup = nullptr;
    if (auto *otft = dynamic_cast<TDOTFT *>(&Element)) {
        // The menu has to be adapted to this element before it is shown, since one menu object
        // serves all object types and fact types.
        PrepareOTFTPopup(*otft);
        popup = OTFTPopup;
    } else {
        // Hide is shared by several popups and prefers PopupElement. Clearing it here keeps a Hide
        // from another popup from acting on the object type of an earlier press.
        PopupElement = nullptr;
        if (auto *c = dynamic_cast<TDInterConstraint *>(&Element)) {
            PopupConstraint = c;
            miSmartMove->setChecked(c->AutoPosition != 0);
            popup = InterConstraintPopup;
        } else if (auto *d = dynamic_cast<TDRelationConnectDot *>(&Element)) {
            PopupDot = d;
            popup = DotPopup;
        } else if (auto *b = dynamic_cast<TDTextBlock *>(&Element)) {
            PopupTextBlock = b;
            miShowBorder->setChecked(b->Framed != 0);
            popup = TextBlockPopup;
        } else if (dynamic_cast<TDIGInfo *>(&Element)) {
            popup = InfoPopup;
        } else if (dynamic_cast<TDDataTypes *>(&Element)) {
            popup = DataTypesPopup;
        } else if (dynamic_cast<TDSubTypes *>(&Element)) {
            popup = SubTypesPopup;
        } else if (dynamic_cast<TDSubSets *>(&Element)) {
            popup = SubSetsPopup;
        }
    }
    if (popup) {
        // ShowPopup, when set, takes over the display. The plain call to popup() returns at once,
        // so the commands run after this method has ended and depend on the pointers stored above.
        if (ShowPopup)
            ShowPopup(*popup, at);
        else
            popup->popup(at);
    }
    return popup;
}

// Sets each entry's visibility or enabled state anew, because the menu still carries the state of
// the last element it was opened for.
void TDrawingCommands::PrepareOTFTPopup(TDOTFT &Element)
{
    PopupElement = &Element;
    RebuildDeleteIntraMenu(Element);
    const bool label = Element.OTFTClass() == TDOTFTClass::Label;
    const bool nominal = Element.OTFTClass() == TDOTFTClass::NomFact;
    // A lone label has no fact properties to edit. With several elements selected the entry stays
    // enabled, because Properties can then look for a fact element among them.
    miProperties->setEnabled(!(label && Page().Selection.Count() <= 1));
    miEditRoles->setVisible(!label);
    miNewSubtype->setVisible(!label);
    miReplace->setVisible(nominal);
    miReduce->setVisible(nominal);
    miTransform->setVisible(label);
    miTransformSeparator->setVisible(nominal || label);
    const bool readOnly = EditorLocker && EditorLocker->IsReadOnly();
    // Disables or enables all the IG tasks at once. The two lines after the loop must follow it,
    // as they exempt Edit and Edit Roles, whose guards are created with CheckReadOnly false and so
    // can be opened on a read-only grammar.
    for (QAction *a : IGTasksMenu->actions())
        a->setEnabled(!readOnly);
    miEdit->setEnabled(true);
    miEditRoles->setEnabled(true);
    miDeleteVC->setVisible(label && IG() && IG()->VCs->FindByLabelType(Element.Name));
}

// Fills the submenu afresh for one element. QMenu::clear deletes the old actions and their
// connections with them, so no entry for a previous fact type survives.
void TDrawingCommands::RebuildDeleteIntraMenu(TDOTFT &Element)
{
    DeleteIntraMenu->clear();
    TMG *g = IG();
    bool any = false;
    if (g) {
        bool anyUC = false;
        for (int16_t i = 0; i < g->UCs->RecordCount(); ++i) {
            // Only the number is kept and captured by value. The action can fire after the records
            // have moved or gone, and a record pointer would then dangle.
            const uint16_t no = g->UCs->GetUC(i)->UCNo;
            if (!g->UCParts->UCWithinFactType(Element.Name, no))
                continue;
            const std::string caption = "UC " + std::to_string(no);
            QAction *a = Item(*DeleteIntraMenu, caption.c_str(), ("Delete " + caption + ".").c_str());
            // Repeats the error handling of Bind, which takes only commands without arguments,
            // while these actions have to carry a constraint number.
            connect(a, &QAction::triggered, this, [this, no] {
                try {
                    DeleteIntraConstraint(true, no);
                } catch (const std::exception &e) {
                    HandleException ? HandleException(e) : ErrorBox(e.what(), 0);
                }
            });
            anyUC = true;
        }
        // If no TC follows, this separator ends the menu and QMenu hides it by default.
        if (anyUC)
            DeleteIntraMenu->addSeparator();
        any = anyUC;
        // Unlike UCs, TCs are found by walking their parts. The filter leaves out TCs that
        // IsSingleRoleTCOf does not accept for this element; those shown as elements of their own
        // are deleted through InterConstraintPopup.
        for (int16_t i = 0; i < g->MRCParts->RecordCount(); ++i) {
            const uint16_t no = g->MRCParts->GetMRCPart(i)->TCNo;
            if (!g->MRCParts->IsSingleRoleTCOf(Element.Name, no))
                continue;
            const std::string caption = "TC " + std::to_string(no);
            QAction *a = Item(*DeleteIntraMenu, caption.c_str(), ("Delete " + caption + ".").c_str());
            connect(a, &QAction::triggered, this, [this, no] {
                try {
                    DeleteIntraConstraint(false, no);
                } catch (const std::exception &e) {
                    HandleException ? HandleException(e) : ErrorBox(e.what(), 0);
                }
            });
            any = true;
        }
    }
    // Hides the submenu when it would be empty, and for labels whatever was found; labels have the
    // separate Delete Value Constraint entry.
    DeleteIntraMenu->menuAction()->setVisible(any && Element.OTFTClass() != TDOTFTClass::Label);
}

// ---- OTFT popup commands

void TDrawingCommands::Hide()
{
    TSelectedList &sel = Page().Selection;
    // A single object type or fact type is freed here, so that both pointers to it can be cleared
    // before the element goes. Anything else, including a group, is left to the host.
    if (sel.Count() == 1 && PopupElement) {
        TDOTFT *e = PopupElement;
        sel.Deselect(e);
        PopupElement = nullptr;
        if (RightClickedElement == e)
            RightClickedElement = nullptr;
        host_.FreeElement(e);
        return;
    }
    host_.HideSelection();
}

void TDrawingCommands::Rename()
{
    if (!PopupElement || !Attached())
        return;
    TIntOFType *rec = RecordOf(*PopupElement);
    if (!rec)
        return;
    // Read before the rename, as rec may no longer be valid afterwards and its name may have
    // changed. The sync link is what finds the record again.
    const int32_t link = rec->SyncLink;
    TGrammarCommandGuard guard(host_, *IG(), "Rename OTFT", true, TGrammarCommandGuard::gSync);
    RenameOFType(IG(), Ctx().ExpCache, rec, {});
    if (TIntOFType *now = Relookup(*IG(), link))
        host_.ResyncOTFT(*now, false);
}

void TDrawingCommands::Replace()
{
    if (!PopupElement || !Attached())
        return;
    TIntOFType *rec = RecordOf(*PopupElement);
    if (!rec)
        return;
    // Steps is 0, so the guard holds only the lock and leaves update, checks and sync as they are.
    TGrammarCommandGuard guard(host_, *IG(), "Replace FT", true, 0);
    ReplaceFactType(IG(), Ctx().ExpCache, rec);
}

void TDrawingCommands::NewSubtype()
{
    if (!PopupElement || !Attached())
        return;
    TIntOFType *rec = RecordOf(*PopupElement);
    if (!rec)
        return;
    TGrammarCommandGuard guard(host_, *IG(), "Replace FT", true, 0);
    TFSubtypeExpert dialog(host_.DialogParent(), IG(), rec);
    // An accepted dialog alone is not enough: without a created name there is nothing to draw.
    if (Exec(dialog) == QDialog::Accepted && !IsNullString(dialog.CreatedName)) {
        TDOTFT *e = PopupElement;
        // Places the subtype under its supertype, two element heights from centre to centre. With
        // the supertype centred at (200, 100) and 40 high, the new element is centred at (200,
        // 180).
        host_.AddOTFT(dialog.CreatedName, e->ElementCenterX(), e->ElementCenterY() + 2 * e->Height, false);
    }
}

void TDrawingCommands::NewExpression()
{
    if (!PopupElement || !Attached())
        return;
    // Nothing that goes wrong here is reported, and the lock is only tested: it is never released
    // on another holder's behalf.
    try {
        // When the form already exists it is reopened without a new entry. The two entry members
        // are left untouched, since the open form may still be using them.
        if (FExpIf) {
            OpenExpIf(IG(), *Ctx().ExpCache, nullptr);
            return;
        }
        if (EditorLocker)
            EditorLocker->CheckOperation(true, true);
        // The expression entry goes first because its Section points at the section entry.
        expressionEntry_.reset();
        sectionEntry_.reset();
        TIntOFType *rec = RecordOf(*PopupElement);
        // For a label type, or when no record is found, both entries stay empty and the form opens
        // with a null expression. Otherwise the new expression starts in a section named after the
        // fact type.
        if (rec && rec->Kind != ofkLabelType) {
            sectionEntry_ = std::make_unique<TExpInfo>(rec->Name, false, false);
            sectionEntry_->SectionName = rec->Name;
            // Kept in members because OpenExpIf receives a raw pointer and the entries have to
            // outlive this call.
            expressionEntry_ = std::make_unique<TExpInfo>(std::string(), true, false);
            expressionEntry_->Section = sectionEntry_.get();
        }
        OpenExpIf(IG(), *Ctx().ExpCache, expressionEntry_.get());
    } catch (...) {
    }
}

void TDrawingCommands::Delete()
{
    if (!PopupElement || !Attached())
        return;
    TIntOFType *rec = RecordOf(*PopupElement);
    if (!rec)
        return;
    TGrammarCommandGuard guard(host_, *IG(), "Delete OTFT", true, 0);
    // The element leaves the selection first, since deleting its record may free it and the
    // selection would hold a dangling pointer.
    Page().Selection.Deselect(PopupElement);
    DeleteOFType(IG(), Ctx().ExpCache, rec);
    // Cleared whatever DeleteOFType did, so a further command needs a new right press.
    PopupElement = nullptr;
}

void TDrawingCommands::Edit()
{
    if (!PopupElement || !Attached())
        return;
    TIntOFType *rec = RecordOf(*PopupElement);
    if (!rec)
        return;
    const int32_t link = rec->SyncLink;
    // CheckReadOnly is false, in step with PrepareOTFTPopup, which keeps Edit enabled on a
    // read-only grammar.
    TGrammarCommandGuard guard(host_, *IG(), "Edit OTFT", false,
                               TGrammarCommandGuard::gUpdate | TGrammarCommandGuard::gSync);
    EditOFType(IG(), Ctx().ExpCache, rec);
    if (TIntOFType *now = Relookup(*IG(), link))
        host_.ResyncOTFT(*now, false);
}

void TDrawingCommands::EditRoles()
{
    if (!PopupElement || !Attached())
        return;
    TIntOFType *rec = RecordOf(*PopupElement);
    if (!rec)
        return;
    const int32_t link = rec->SyncLink;
    const std::string name = PopupElement->Name;
    TGrammarCommandGuard guard(host_, *IG(), "Edit Roles", false,
                               TGrammarCommandGuard::gUpdate | TGrammarCommandGuard::gSync);
    // Declared after the guard and therefore destroyed before it, so the editor is gone by the
    // time the lock is released and sync returns.
    TFormRoleEditor editor(host_.DialogParent(), IG(), Ctx().ExpCache, name);
    // Opened before the dialog runs, so whatever the editor writes belongs to one action. Undo can
    // then take it all back when the dialog is not accepted.
    IG()->BeginAtomicAction("Edit roles of '" + name + "'");
    if (Exec(editor) == QDialog::Accepted) {
        if (TIntOFType *now = Relookup(*IG(), link))
            host_.ResyncOTFT(*now, false);
    } else {
        IG()->Undo();
    }
}

void TDrawingCommands::Transform()
{
    if (!PopupElement || !Attached())
        return;
    TDOTFT *e = PopupElement;
    const std::string created = TransformLabelTypeToNominalizedFactType(IG(), Ctx().ExpCache, e->Name);
    if (IsNullString(created))
        return;
    // The centre is read before the label moves, as the new fact type takes its old place. With a
    // label centred at (200, 300) and 40 high, the label goes to (200, 180) and the fact type to
    // (200, 300).
    const int x = e->ElementCenterX(), y = e->ElementCenterY();
    e->MoveCenterTo(x, y - 3 * e->Height);
    host_.AddOTFT(created, x, y, false);
}

void TDrawingCommands::Reduce()
{
    if (!PopupElement || !Attached())
        return;
    ReduceNominalizedFactType(IG(), Ctx().ExpCache, PopupElement->Name);
}

void TDrawingCommands::DeleteVC()
{
    if (!PopupElement || !Attached())
        return;
    TIntOFType *rec = RecordOf(*PopupElement);
    if (!rec)
        return;
    const int32_t link = rec->SyncLink;
    TMG &g = *IG();
    TGrammarCommandGuard guard(host_, g, "Delete Intra Constraint", true, TGrammarCommandGuard::gAll);
    // Checked before the atomic action begins, so a label without a value constraint leaves no
    // empty action behind.
    TIntVC *vc = g.VCs->FindByLabelType(PopupElement->Name);
    if (!vc)
        return;
    const uint16_t no = vc->VCNo;
    g.BeginAtomicAction("Delete VC " + std::to_string(no));
    for (;;) {
        // The search object is new on each pass, so the search restarts from the beginning.
        // Continuing an old one would rely on a position that the deletion has just changed.
        TMSearchObj s;
        TIntVCPart *part = g.VCParts->FindNextOfVC(s, no);
        if (!part)
            break;
        g.VCParts->Delete(part);
    }
    // The parts go before their header. The header is fetched again by number because vc was
    // obtained before the deletions.
    if (TIntVC *header = g.VCs->FindByNumber(no))
        g.VCs->Delete(header);
    if (TIntOFType *now = Relookup(g, link))
        host_.ResyncOTFT(*now, false);
}

void TDrawingCommands::Refresh()
{
    if (!PopupElement)
        return;
    TDOTFT *e = PopupElement;
    // The contents are rebuilt only when the synchronization returns true; otherwise the element
    // is left as it was.
    if (e->ForceSynchronize()) {
        e->UpdateAllContents();
        e->MoveCenterTo(e->ElementCenterX(), e->ElementCenterY());
    }
}

void TDrawingCommands::Properties()
{
    // Prefers the right-clicked element. If that is a label, or there is none, the first fact
    // element in the selection is used, and without one the command does nothing.
    TDOTFT *target = PopupElement && PopupElement->IsFactElement() ? PopupElement : nullptr;
    TSelectedList &sel = Page().Selection;
    for (int i = 0; !target && i < sel.Count(); ++i) {
        auto *e = dynamic_cast<TDOTFT *>(sel.Element(i));
        if (e && e->IsFactElement())
            target = e;
    }
    if (target)
        host_.EditFactProperties(*target);
}

// Serves the Delete Intra Constraint entries. UCs and TCs are numbered separately, so IsUC decides
// which table Number refers to.
void TDrawingCommands::DeleteIntraConstraint(bool IsUC, uint16_t Number)
{
    if (!Attached())
        return;
    TMG &g = *IG();
    {
        TGrammarCommandGuard guard(host_, g, "Delete Intra Constraint", true, TGrammarCommandGuard::gAll);
        if (IsUC) {
            g.BeginAtomicAction("Delete UC " + std::to_string(Number));
            TMSearchObj s;
            TIntUCPart *first = g.UCParts->FindNextOfUC(s, Number);
            // One role has to be noted before the deletion, because afterwards no part is left to
            // tell which fact type to redraw. The values are copied since first points to a record
            // about to be deleted.
            const bool hadRole = first != nullptr;
            const int32_t role = first ? first->Role : 0;
            g.UCParts->DeleteUC(Number);
            // The role boxes may be rebuilt: none may stay in the role selection.
            Page().RoleSelection.Clear();
            if (hadRole)
                host_.ResyncFactOfRole(role);
        } else {
            g.BeginAtomicAction("Delete TC " + std::to_string(Number));
            g.MRCParts->DeleteTCParts(Number);
            host_.UpdateRelations();
        }
    }
    // Runs after the block has closed the guard, so the update has ended and sync is restored
    // before the selections are emptied.
    EmptySelections();
}

// ---- common tail and the other popups

void TDrawingCommands::SendToBack()
{
    TSelectedList &sel = Page().Selection;
    for (int i = 0; i < sel.Count(); ++i)
        if (auto *e = dynamic_cast<TDGraphicContainer *>(sel.Element(i)))
            host_.SendToBack(*e);
}

void TDrawingCommands::BringToFront()
{
    TSelectedList &sel = Page().Selection;
    for (int i = 0; i < sel.Count(); ++i)
        if (auto *e = dynamic_cast<TDGraphicContainer *>(sel.Element(i)))
            host_.BringToFront(*e);
}

// Opening the popup has already selected the element, so from the menu this normally takes it out
// again: with three elements selected, a press on one of them followed by this command leaves two.
void TDrawingCommands::ToggleSelection()
{
    if (RightClickedElement)
        Page().Selection.Toggle(RightClickedElement);
}

void TDrawingCommands::SmartMove()
{
    if (PopupConstraint)
        PopupConstraint->SetAutoPosition(PopupConstraint->AutoPosition == 0);
}

void TDrawingCommands::DeleteInterConstraint()
{
    if (!PopupConstraint || !Attached())
        return;
    TMG &g = *IG();
    {
        TGrammarCommandGuard guard(host_, g, "Delete Inter Constraint", true, TGrammarCommandGuard::gAll);
        Page().Selection.Deselect(PopupConstraint);
        // Taken from the element while it surely exists, as the deletion below may cause it to be
        // freed.
        const uint16_t no = uint16_t(PopupConstraint->Number);
        if (PopupConstraint->ClassId() == idInterUnicity) {
            g.BeginAtomicAction("Delete UC " + std::to_string(no));
            g.UCParts->DeleteUC(no);
        } else if (PopupConstraint->ClassId() == idInterMandatory) {
            g.BeginAtomicAction("Delete TC " + std::to_string(no));
            g.MRCParts->DeleteTCParts(no);
        }
    }
    // Cleared before the refresh, which may free the element. The guard has ended by now, so the
    // refresh runs with the update closed and sync restored.
    PopupConstraint = nullptr;
    host_.RefreshInterConstraints();
}

void TDrawingCommands::RemoveBreakpoint()
{
    if (!PopupDot)
        return;
    TDRelationConnectDot *dot = PopupDot;
    PopupDot = nullptr;
    if (RightClickedElement == dot)
        RightClickedElement = nullptr;
    // Remove hands over ownership of the dot, which is destroyed when this method returns. Both
    // pointers to it have therefore been cleared above.
    std::unique_ptr<TDRelationConnectDot> freed = dot->Remove();
}

void TDrawingCommands::StraightLine()
{
    if (!PopupDot)
        return;
    // Taken out of the dot first, because the dot no longer exists once the line has been
    // straightened.
    TDRelation &line = PopupDot->Relation;
    if (RightClickedElement == PopupDot)
        RightClickedElement = nullptr;
    PopupDot = nullptr; // the line frees its dots
    line.Straighten();
}

void TDrawingCommands::RemoveTextBlock()
{
    if (!PopupTextBlock)
        return;
    TDTextBlock *b = PopupTextBlock;
    // The selection and both pointers give up the block before it is freed; otherwise the next
    // command could reach a dead element.
    Page().Selection.Deselect(b);
    PopupTextBlock = nullptr;
    if (RightClickedElement == b)
        RightClickedElement = nullptr;
    host_.FreeElement(b);
}

void TDrawingCommands::EditTextBlock()
{
    if (PopupTextBlock)
        PopupTextBlock->Edit();
}

void TDrawingCommands::ToggleBorder()
{
    if (!PopupTextBlock)
        return;
    PopupTextBlock->Framed = PopupTextBlock->Framed ? 0 : 1;
    // Sets the check mark from the field, so the two agree even if the command was not started by
    // a click that had already flipped the mark.
    miShowBorder->setChecked(PopupTextBlock->Framed != 0);
    if (Ctx().Services)
        Ctx().Services->Repaint(*PopupTextBlock);
}

void TDrawingCommands::FileProperties()
{
    if (host_.HasDesigner())
        host_.EditFileProperties();
}

void TDrawingCommands::EditSCs()
{
    if (Attached())
        EditSubsetConstraints(IG(), Ctx().ExpCache);
}

// ---- constraints

std::vector<int32_t> TDrawingCommands::SelectedRoles()
{
    std::vector<int32_t> roles;
    TRoleSelectedList &rs = Page().RoleSelection;
    for (int i = 0; i < rs.Count(); ++i)
        roles.push_back(rs.Role(i)->GetRoleNumber());
    return roles;
}

// Expects the caller to have begun an atomic action, which is renamed here once the number is
// known. Returns the new number, or 0 when the check refuses the UC; the user has then seen the
// reason and the rows are undone.
uint16_t TDrawingCommands::InsertUC(const std::vector<int32_t> &Roles, bool Primary, bool NumberInMessage)
{
    TMG &g = *IG();
    const uint16_t no = g.UCs->NextUCNumber();
    Insert<TIntUC>(*g.UCs, [&](TIntUC &u) {
        u.UCNo = no;
        u.Primary = Primary ? 1 : 0;
    });
    g.RenameAtomicAction("Create UC " + std::to_string(no));
    for (int32_t role : Roles)
        Insert<TIntUCPart>(*g.UCParts, [&](TIntUCPart &p) {
            p.UCNo = no;
            p.Role = role;
        });
    // Run after the header and all the parts are in, since the constraint can only be judged as a
    // whole and the guard keeps the ordinary checks suspended meanwhile.
    if (g.CheckNewUC(no))
        return no;
    // The error is fetched before Undo, which could replace it. With NumberInMessage the user
    // sees, for example, "Cannot create UC 7: " followed by the reason.
    const std::string reason = g.TakeLastError();
    const int help = g.TakeLastErrorCode();
    ErrorBox(NumberInMessage ? "Cannot create UC " + std::to_string(no) + ": " + reason : reason, help);
    g.Undo();
    return 0;
}

// Begins its own atomic action, unlike InsertUC, and writes only parts because a TC has no header
// row here. Returns 0 after a refused check, with the rows undone.
uint16_t TDrawingCommands::InsertTC(const std::vector<int32_t> &Roles, bool NumberInMessage)
{
    TMG &g = *IG();
    const uint16_t no = g.MRCParts->NextTCNumber();
    g.BeginAtomicAction("Create TC " + std::to_string(no));
    for (int32_t role : Roles)
        Insert<TIntMRCPart>(*g.MRCParts, [&](TIntMRCPart &p) {
            p.TCNo = no;
            p.Role = role;
        });
    if (g.CheckNewTC(no))
        return no;
    const std::string reason = g.TakeLastError();
    const int help = g.TakeLastErrorCode();
    ErrorBox(NumberInMessage ? "Cannot create TC " + std::to_string(no) + ": " + reason : reason, help);
    // Emptied before Undo, which may lead to the role boxes being rebuilt.
    Page().RoleSelection.Clear();
    g.Undo();
    return 0;
}

// Uses the selected roles if there are any. Otherwise it takes all roles of the one selected fact
// element and creates a UC across the whole fact type.
void TDrawingCommands::CreateUC(bool Primary)
{
    if (!Attached())
        return;
    TMG &g = *IG();
    std::vector<int32_t> roles = SelectedRoles();
    if (roles.empty()) {
        TSelectedList &sel = Page().Selection;
        TDOTFT *fact = nullptr;
        int facts = 0;
        for (int i = 0; i < sel.Count(); ++i)
            if (auto *e = dynamic_cast<TDOTFT *>(sel.Element(i)); e && e->IsFactElement()) {
                fact = e;
                ++facts;
            }
        // Other selected elements are ignored, but two fact elements or none leave the target
        // unclear and nothing is created.
        if (facts != 1)
            return;
        PopupElement = fact;
        TMSearchObj s;
        while (TIntRole *r = g.Roles->FindNextOfFactType(s, fact->Name))
            roles.push_back(r->RoleNo);
        {
            // gSync is not requested, because sync is suspended by hand only after the action has
            // begun and the drawing is marked as modified.
            TGrammarCommandGuard guard(host_, g, "Create UC", true,
                                       TGrammarCommandGuard::gUpdate | TGrammarCommandGuard::gChecks);
            g.BeginAtomicAction("Create UC");
            host_.SetModified();
            guard.SuspendSync();
            // The test for empty roles protects back(), which is undefined on an empty vector.
            if (InsertUC(roles, Primary, false) && !roles.empty())
                host_.ResyncFactOfRole(roles.back());
        }
        EmptySelections();
        return;
    }
    {
        TGrammarCommandGuard guard(host_, g, "Create UC", true,
                                   TGrammarCommandGuard::gUpdate | TGrammarCommandGuard::gChecks);
        g.BeginAtomicAction("Create UC");
        host_.SetModified();
        guard.SuspendSync();
        const uint16_t no = InsertUC(roles, Primary, true);
        if (no) {
            // A UC within one fact type is shown by redrawing that fact type, while one that spans
            // fact types becomes an element of its own.
            if (g.UCParts->IsIntraUC(no)) {
                // Emptied before a rebuild of the fact type can free the selected boxes.
                Page().RoleSelection.Clear();
                host_.ResyncFactOfRole(roles.front());
            } else {
                host_.AddInterConstraint(idInterUnicity, no, false);
                // A UC across fact types is not kept as primary, even when Primary was requested:
                // the flag is set back to 0 after the insertion.
                if (TIntUC *uc = g.UCs->FindByNumber(no)) {
                    uc->BeginEdit();
                    uc->Primary = 0;
                    uc->Post();
                }
            }
        }
        Page().RoleSelection.Clear();
    }
    EmptySelections();
}

// Uses the selected roles if there are any. Otherwise it takes all roles played by the selected
// nominalized fact type.
void TDrawingCommands::CreateTC()
{
    if (!Attached())
        return;
    TMG &g = *IG();
    std::vector<int32_t> roles = SelectedRoles();
    if (roles.empty()) {
        TSelectedList &sel = Page().Selection;
        // Stricter than CreateUC: the element must be the only one selected, not just the only
        // fact element.
        if (sel.Count() != 1)
            return;
        auto *e = dynamic_cast<TDOTFT *>(sel.Element(0));
        if (!e)
            return;
        PopupElement = e;
        if (e->OTFTClass() != TDOTFTClass::NomFact) {
            ErrorBox("The object type / facttype must be a nominalized fact type!", 0);
            return;
        }
        TMSearchObj s;
        while (TIntRole *r = g.Roles->FindNextPlayedBy(s, e->Name))
            roles.push_back(r->RoleNo);
        {
            TGrammarCommandGuard guard(host_, g, "Create TC", true,
                                       TGrammarCommandGuard::gUpdate | TGrammarCommandGuard::gChecks);
            host_.SetModified();
            guard.SuspendSync();
            if (const uint16_t no = InsertTC(roles, false)) {
                // A TC on a single role is shown with the relations, so these are updated; from
                // two roles on it gets an element of its own.
                if (roles.size() < 2)
                    host_.UpdateRelations();
                else
                    host_.AddInterConstraint(idInterMandatory, no, true);
            }
        }
        EmptySelections();
        return;
    }
    {
        TGrammarCommandGuard guard(host_, g, "Create TC", true,
                                   TGrammarCommandGuard::gUpdate | TGrammarCommandGuard::gChecks);
        host_.SetModified();
        guard.SuspendSync();
        if (const uint16_t no = InsertTC(roles, true)) {
            if (roles.size() > 1)
                host_.AddInterConstraint(idInterMandatory, no, false);
            else
                host_.UpdateRelations();
        }
        Page().RoleSelection.Clear();
    }
    EmptySelections();
}

// Kind is 0 for UCs, 1 for TCs and 2 for a VC. It indexes the two name tables below and must stay
// within that range. Only the first selected element is considered.
void TDrawingCommands::EditConstraints(int Kind)
{
    if (!Attached() || Page().Selection.Count() == 0)
        return;
    auto *e = dynamic_cast<TDOTFT *>(Page().Selection.Element(0));
    if (!e)
        return;
    const bool label = e->OTFTClass() == TDOTFTClass::Label;
    // Labels go only with Kind 2 and other elements only with 0 and 1. A label with Kind 0 gives
    // true != false and returns, while a label with Kind 2 gives true != true and goes on.
    if (label != (Kind == 2))
        return;
    TIntOFType *rec = RecordOf(*e);
    if (!rec)
        return;
    const int32_t link = rec->SyncLink;
    const std::string name = e->Name;
    static const char *const locks[] = {"Edit UCs", "Edit TCs", "Edit VC"};
    static const char *const actions[] = {"Edit UCs of '", "Edit TCs of '", "Edit VC of '"};
    TMG &g = *IG();
    TGrammarCommandGuard guard(host_, g, locks[Kind], true, TGrammarCommandGuard::gUpdate | TGrammarCommandGuard::gSync);
    // Declared after the guard, so the editor is destroyed while the lock is still held.
    std::unique_ptr<QDialog> editor;
    if (Kind == 0)
        editor = std::make_unique<TFormUCEditor>(host_.DialogParent(), &g, Ctx().ExpCache, rec);
    else if (Kind == 1)
        editor = std::make_unique<TFormTCEditor>(host_.DialogParent(), &g, Ctx().ExpCache, rec);
    else
        editor = std::make_unique<TFormVCEditor>(host_.DialogParent(), &g, Ctx().ExpCache, rec);
    // Begun before the dialog opens, so that leaving it without accepting undoes the editor's
    // changes as one action.
    g.BeginAtomicAction(actions[Kind] + name + "'");
    if (Exec(*editor) == QDialog::Accepted) {
        if (Kind == 2)
            if (TIntOFType *now = Relookup(g, link))
                host_.ResyncOTFT(*now, false);
    } else {
        g.Undo();
    }
}

// Tells whether the drawing lacks what the commands need: a live link, a grammar and an expression
// cache. It does not ask EditorLocker, so a grammar that is locked as read-only can still give
// false here.
bool TDrawingCommands::ReadOnly() const
{
    const TDDrawingContext &c = host_.Context();
    return c.Detached || !c.IG || !c.ExpCache;
}

void TDrawingCommands::EditUCs() { EditConstraints(0); }
void TDrawingCommands::EditTCs() { EditConstraints(1); }
void TDrawingCommands::EditVC() { EditConstraints(2); }

void TDrawingCommands::NewTextBlock()
{
    TDTextBlock *block = host_.AddTextBlock();
    if (!block)
        return;
    block->MoveTo(0, 0);
    // The block has to exist before it can be edited. When Edit returns false it is freed again,
    // so an abandoned edit leaves no empty block on the page.
    if (!block->Edit())
        host_.FreeElement(block);
}
