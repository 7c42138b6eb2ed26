// The main window's commands: what each menu item does and when it is enabled.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QToolButton>

#include <memory>

#include "diagram/core/drawingconfig.h"
#include "diagram/forms/alignrollup.h"
#include "diagram/forms/configdialog.h"
#include "diagram/forms/constraintpalette.h"
#include "diagram/forms/diagramdesigner.h"
#include "diagram/forms/drawingbinding.h"
#include "engine/forms/formutil.h"
#include "expressions/forms/expedbx.h"
#include "expressions/forms/fegenex.h"
#include "expressions/forms/fexpif.h"
#include "expressions/forms/fexprvw.h"
#include "expressions/forms/fexptree.h"
#include "expressions/forms/ftexpvw.h"
#include "glr/forms/fddl.h"
#include "glr/forms/formglr.h"
#include "grammar/editlock.h"
#include "grammar/forms/fchecks.h"
#include "grammar/forms/otfteditor.h"
#include "grammar/igdatabase.h"
#include "platform/exceptions.h"
#include "shell/forms/mainform.h"
#include "shell/forms/optionsdialogs.h"
#include "shell/forms/projectmanager.h"
#include "shell/forms/projectwindow.h"
#include "shell/forms/repository.h"
#include "shell/forms/rollback.h"
#include "shell/forms/shellhooks.h"
#include "shell/settings/config.h"
#include "shell/settings/projectmodel.h"
#include "ui/fchild.h"
#include "ui/uitext.h"

namespace {

// The rule of each command: "*" always, "-" never (its window is not part of the program), or
// the predicate that enables it; "V" is Paste (A and text on the clipboard).
struct TCommandRule {
    const char *Name;
    const char *Rule;
};

// The order matters: ComputeCommandStates returns its states in this order, and the main window
// pairs them with its actions by position. A name that finds no action is skipped there.
const TCommandRule kRules[] = {
    {"miFileNewPrj", "*"},
    {"miFileOpenPrj", "*"},
    {"miFileSavePrj", "P"},
    {"miFileSavePrjAs", "P"},
    {"miFileClosePrj", "P"},
    {"miFileNewIG", "P"},
    {"miFileNewIGD", "G"},
    {"miFileNewExpFile", "P"},
    {"miFileOpen", "P"},
    {"miFileSave", "F"},
    {"miFileSaveAs", "F"},
    {"miFileClose", "F"},
    {"miAddFile", "P"},
    {"miFilePrint", "PR"},
    {"miFilePrintSetup", "*"},
    {"miFileExit", "*"},
    {"miEditUndo", "U"},
    {"miEditCut", "C"},
    {"miEditCopy", "C"},
    {"miEditPaste", "V"},
    {"miViewProjectManager", "P"},
    {"miExpressionViewer", "G"},
    {"miExpressionTreeViewer", "G"},
    {"miViewTablesRollup", "*"},
    {"miViewUndoList", "*"},
    {"miViewOTFTs", "G"},
    {"miViewConstraintRollup", "*"},
    {"miAlignmentRollup", "*"},
    {"miOutputFacttypeDocumentation", "G"},
    {"miTableDocumentation", "G"},
    {"miExpressionNew", "E"},
    {"miSCEditor", "G"},
    {"miMetaGrammarChecks", "G"},
    {"miMetaGrammarGLR", "G"},
    {"miExpressionToFile", "G"},
    {"miPlugins", "*"},
    {"miOptionsProject", "*"},
    {"miOptionsEnvironment", "*"},
    {"miOptionsDiagram", "*"},
    {"miOptionsTools", "*"},
    {"miOptionsSave", "*"},
    {"miWindowHTile", "N"},
    {"miWindowVTile", "N"},
    {"miWindowCascade", "N"},
    {"miWindowArrange", "N"},
    {"miWindowMinimize", "N"},
    {"miWindowWindowList", "N"},
    {"miHelpContents", "*"},
    {"miHelpTopicSearch", "*"},
    {"miHelpTutorial", "*"},
    {"miHelpHowtoUseHelp", "*"},
    {"miHelpSystemInfo", "*"},
    {"miHelpAbout", "*"},
    {"actFileProperties", "P"},
    // The diagram commands of the toolbar.
    {"actIGDExport", "D"},
    {"actIGDConfigure", "W"},
    {"actIGDSynchronize", "W"},
    {"actIGDDirectUpdate", "D"},
    {"actIGDDatatypes", "W"},
    {"actIGDSubsets", "*"},
    {"actIGDInfo", "W"},
    {"actIGDZoomIn", "D"},
    {"actIGDZoomOut", "D"},
    {"actIGDZoom", "D"},
};

// Compares the rule text with each known code. Rule is a std::string, so the comparisons are by
// content and not by address. A code not listed gives false, which leaves its command disabled.
bool Holds(const std::string &Rule, const TCommandPredicates &S)
{
    if (Rule == "*")
        return true;
    if (Rule == "-")
        return false;
    if (Rule == "P")
        return S.P;
    if (Rule == "G")
        return S.G;
    if (Rule == "F")
        return S.F;
    if (Rule == "D")
        return S.D;
    if (Rule == "W")
        return S.W;
    if (Rule == "PR")
        return S.PR;
    if (Rule == "N")
        return S.N;
    if (Rule == "E")
        return S.E;
    if (Rule == "U")
        return S.U;
    if (Rule == "C")
        return S.C;
    if (Rule == "V")
        return S.A && S.ClipboardText;
    return false;
}

// Calls Do with exactly one non-null argument, the line edit or the expression box, so callers may
// test Line and use Box otherwise. Without focus, with a disabled widget or with another kind of
// widget, Do is not called.
template <class F>
void WithFocusedEdit(F &&Do)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !focus->isEnabled())
        return;
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        Do(line, nullptr);
    else if (auto *box = qobject_cast<TExpEditBox *>(focus))
        Do(nullptr, box);
}

} // namespace

// Depends only on S and the table. The constructor of the main window calls it with default
// predicates just to obtain the names.
std::vector<std::pair<std::string, bool>> ComputeCommandStates(const TCommandPredicates &S)
{
    std::vector<std::pair<std::string, bool>> out;
    for (const TCommandRule &r : kRules)
        out.emplace_back(r.Name, Holds(r.Rule, S));
    return out;
}

QString UndoCaption(const std::string &ActionName)
{
    if (ActionName.empty())
        return QStringLiteral("&Undo");
    // Twenty characters still fit whole. "Add fact type to model" has 22, so it becomes "&Undo Add
    // fact type to mod...".
    if (ActionName.size() <= 20)
        return QStringLiteral("&Undo ") + ToQ(ActionName);
    return QStringLiteral("&Undo ") + ToQ(ActionName.substr(0, 20)) + QStringLiteral("...");
}

QWidget *TMainForm::ActiveChild() const
{
    // currentSubWindow still gives the last active window when the application itself is not
    // active, so commands keep their target while another program has the focus.
    QMdiSubWindow *sub = mdiArea_ ? mdiArea_->currentSubWindow() : nullptr;
    if (!sub || sub->isHidden())
        return nullptr;
    return sub->widget();
}

// Save, Save As and Close work on the active file window. When another kind of window is active
// they fall back to the IG viewer, which can be null, so callers test the result.
TFFileMDIChild *TMainForm::TargetFileWindow() const
{
    if (auto *file = dynamic_cast<TFFileMDIChild *>(ActiveChild()))
        return file;
    return ExpressionViewer;
}

TFormDiagramDesigner *TMainForm::ActiveDesigner() const
{
    return dynamic_cast<TFormDiagramDesigner *>(ActiveChild());
}

// Gathers in one pass the facts that the rule letters stand for; the order matters where a later
// predicate uses an earlier one, as W uses D, and E and U use G.
TCommandPredicates TMainForm::CommandPredicates() const
{
    TCommandPredicates s;
    s.P = ProjectManager && ProjectManager->HasProject();
    s.G = ActiveRepository != nullptr;
    auto *child = dynamic_cast<TFMDIChild *>(ActiveChild());
    // An open repository is enough, because TargetFileWindow then falls back to the IG viewer.
    s.F = s.G || dynamic_cast<TFFileMDIChild *>(child);
    TFormDiagramDesigner *designer = ActiveDesigner();
    s.D = designer != nullptr;
    s.W = s.D && !designer->Detached();
    s.PR = child && child->Printable;
    s.N = VisibleChildCount() > 0;
    s.E = s.G && EditorLocker && !EditorLocker->CheckOperation(true, false);
    // Undo needs an unlocked editor and at least one name in LevelNames, the list whose last entry
    // also names the action in the menu.
    s.U = s.G && EditorLocker && !EditorLocker->IsLocked() && ActiveRepository->LevelNames.Count() > 0;
    // A and C are set only if an edit has the focus; otherwise they keep their initial values.
    WithFocusedEdit([&](QLineEdit *Line, TExpEditBox *Box) {
        s.A = true;
        s.C = Line ? Line->hasSelectedText() : Box->HasSelection();
    });
    // The clipboard is read only when a focused edit could take the text.
    s.ClipboardText = s.A && QApplication::clipboard() && !QApplication::clipboard()->text().isEmpty();
    return s;
}

// ---- File ----------------------------------------------------------------------------------------

void TMainForm::CmdNewProject()
{
    // The destructor updates the title and the commands also when NewProject throws, since the
    // exception leaves the method through this object's scope.
    struct Caption {
        TMainForm *Form;
        ~Caption() { Form->UpdateCaption(); }
    } caption{this};
    if (ProjectManager)
        ProjectManager->NewProject();
}

void TMainForm::CmdOpenProject()
{
    if (ProjectManager)
        ProjectManager->OpenProjectDialog();
    // The project may have been replaced, or kept after a Cancel; UpdateCaption reads the current
    // name again and refreshes the commands too.
    UpdateCaption();
}

void TMainForm::CmdSaveProject()
{
    if (ProjectManager)
        ProjectManager->Save();
    UpdateCaption();
}

void TMainForm::CmdSaveProjectAs()
{
    if (ProjectManager)
        ProjectManager->SaveAs();
    UpdateCaption();
}

void TMainForm::CmdCloseProject()
{
    if (ProjectManager)
        ProjectManager->CloseProject(true);
    UpdateCaption();
}

void TMainForm::CmdNewIG()
{
    if (ProjectManager)
        ProjectManager->NewFile(pkIG);
    UpdateCaption();
}

void TMainForm::CmdNewIGD()
{
    if (ProjectManager)
        ProjectManager->NewFile(pkIGD);
    UpdateCaption();
}

void TMainForm::CmdNewExpressionFile()
{
    if (ProjectManager)
        ProjectManager->NewFile(pkExpressionFile);
    UpdateCaption();
}

void TMainForm::CmdOpenFile()
{
    if (ProjectManager)
        ProjectManager->AddFileDialog(true);
    UpdateCaption();
}

void TMainForm::CmdAddFile()
{
    if (ProjectManager)
        ProjectManager->AddFileDialog(false);
    UpdateCaption();
}

void TMainForm::CmdSave()
{
    // Only a project document with an entry of a known kind is saved. For other file windows the
    // cast gives null and the command does nothing but refresh the caption.
    auto *doc = dynamic_cast<TProjectDocumentWindow *>(TargetFileWindow());
    if (ProjectManager && doc && doc->Entry() && doc->Entry()->Kind != pkUnknown)
        ProjectManager->SaveDocument(*doc);
    UpdateCaption();
}

void TMainForm::CmdSaveAs()
{
    auto *doc = dynamic_cast<TProjectDocumentWindow *>(TargetFileWindow());
    if (ProjectManager && doc && doc->Entry() && doc->Entry()->Kind != pkUnknown)
        ProjectManager->SaveDocumentAs(*doc);
    UpdateCaption();
}

void TMainForm::CmdClose()
{
    if (TFFileMDIChild *target = TargetFileWindow())
        target->Close();
    UpdateCaption();
}

void TMainForm::CmdPrint()
{
    auto *child = dynamic_cast<TFMDIChild *>(ActiveChild());
    if (child && child->Printable && PrinterInstalled())
        child->Print();
}

void TMainForm::CmdPrintSetup()
{
    pnlStatusLine1->clear();
    QPrinter printer;
    QPageSetupDialog dialog(&printer, this);
    if (ExecModal)
        ExecModal(dialog);
    else
        dialog.exec();
}

// ---- Edit ----------------------------------------------------------------------------------------

void TMainForm::CmdUndo()
{
    if (ActiveRepository)
        ActiveRepository->Undo();
    // Undo can change LevelNames, on which the caption and the state of the Undo item depend.
    UpdateCommands();
}

void TMainForm::CmdCut()
{
    // Just one pointer is set, so a null Line means that Box is valid.
    WithFocusedEdit([](QLineEdit *Line, TExpEditBox *Box) {
        if (Line)
            Line->cut();
        else
            Box->CutToClipboard();
    });
}

void TMainForm::CmdCopy()
{
    WithFocusedEdit([](QLineEdit *Line, TExpEditBox *Box) {
        if (Line)
            Line->copy();
        else
            Box->CopyToClipboard();
    });
}

void TMainForm::CmdPaste()
{
    WithFocusedEdit([](QLineEdit *Line, TExpEditBox *Box) {
        if (Line)
            Line->paste();
        else
            Box->PasteFromClipboard();
    });
}

// ---- View ----------------------------------------------------------------------------------------

void TMainForm::CmdShowProjectManager()
{
    if (ProjectManager && ProjectManager->ProjectWindow)
        ShowChildForm(ProjectManager->ProjectWindow);
}

void TMainForm::CmdShowIGViewer()
{
    if (ExpressionViewer)
        ShowChildForm(ExpressionViewer);
}

void TMainForm::CmdShowExpressionTree()
{
    if (!ExpressionViewer)
        return;
    // FExpTree is read only after this call, so a tree window that the call creates is shown as
    // well.
    ExpressionViewer->ShowExpressionTree();
    if (FExpTree)
        ShowChildForm(FExpTree);
}

void TMainForm::CmdRepositoryRollup()
{
    ShowTablesRollup(this, ActiveRepository);
}

void TMainForm::CmdUndoListRollup()
{
    ShowUndoListRollup(this, ActiveRepository);
}

void TMainForm::CmdOTFTPalette()
{
    // Create's result is not kept: the viewer must register itself in FTinyExpressionViewer, which
    // is used below without a test.
    if (!FTinyExpressionViewer)
        TFBasic::Create<TFTinyExpressionViewer>(this);
    if (ExpressionViewer)
        ExpressionViewer->RefreshTinyViewer();
    FTinyExpressionViewer->show();
    FTinyExpressionViewer->raise();
}

void TMainForm::CmdConstraintRollup()
{
    TFormConstraints *palette = ShowConstraintPalette(this);
    // The palette must exist before BindPalettes can give it its callbacks, and UpdateButtons
    // comes last so that it runs with them in place.
    BindPalettes();
    palette->UpdateButtons();
}

void TMainForm::CmdAlignmentRollup()
{
    TFAlignRollup *palette = ShowAlignRollup(this);
    BindPalettes();
    palette->UpdateButtons();
}

// Gives the palettes functions instead of a designer, so they ask for the active one at each use
// and a change of window needs no new binding. A palette that has not been created is skipped;
// binding one twice just replaces the functions. Those that look up the designer capture this, so
// they may be called only while the main window lives.
void TMainForm::BindPalettes()
{
    if (FormConstraints) {
        FormConstraints->ActiveDesigner = [this]() -> TDConstraintCommands * {
            TFormDiagramDesigner *d = ActiveDesigner();
            return d && d->Commands ? &d->Commands->Commands : nullptr;
        };
        FormConstraints->HasActiveIG = [] { return ProjectManager && ProjectManager->ActiveIG(); };
        FormConstraints->EditSubsetConstraints = [] {
            if (ProjectManager && ProjectManager->ActiveIG())
                ::EditSubsetConstraints(ProjectManager->ActiveIG(), ProjectManager->ExpCache());
        };
    }
    if (FAlignRollup)
        FAlignRollup->ActiveDesigner = [this]() -> TDAlignTarget * { return ActiveDesigner(); };
}

void TMainForm::CmdFactTypeDocumentation()
{
    if (ExpressionViewer)
        ExpressionViewer->miShowDocFTClick();
    ActiveFormChange();
}

void TMainForm::CmdTableDocumentation()
{
    if (ExpressionViewer)
        ExpressionViewer->miShowDocTablesClick();
    ActiveFormChange();
}

// ---- Tasks ---------------------------------------------------------------------------------------

void TMainForm::CmdNewExpression()
{
    if (!ActiveRepository || !SentenceCache)
        return;
    // Only one expression form is kept: an existing one is shown again, without a new lock check.
    if (FExpIf) {
        ShowChildForm(FExpIf);
        return;
    }
    // The result is not used; only an exception from this call keeps the form from being created.
    if (EditorLocker)
        EditorLocker->CheckOperation(true, true);
    TFExpIf *form = TFBasic::Create<TFExpIf>(this, *ActiveRepository, *SentenceCache);
    form->StartExpression(nullptr, false);
    // form is compared but not dereferenced, so the test is valid even if StartExpression has
    // ended the form and cleared FExpIf.
    if (FExpIf == form)
        ShowChildForm(form);
}

void TMainForm::CmdSCEditor()
{
    if (ActiveRepository)
        EditSubsetConstraints(ActiveRepository, SentenceCache);
}

void TMainForm::CmdChecks()
{
    if (!ActiveRepository)
        return;
    // The window is created on the first call and reused while FChecks is set; the checks run anew
    // on each call.
    if (!FChecks)
        TFBasic::Create<TFChecks>(this, ActiveRepository, SentenceCache, 0u, std::string());
    ShowChildForm(FChecks);
    FChecks->Run();
}

void TMainForm::CmdGLR()
{
    if (!ActiveRepository)
        return;
    if (!FormGLR) {
        TFormGLR *form = TFBasic::Create<TFormGLR>(this, ActiveRepository, SentenceCache);
        form->Environment = &ShellGLRHost();
        form->OnProjectOptions = [this] { OptionsProjectClick(); };
        form->OnEnvironmentOptions = [this] { OptionsEnvironmentClick(0); };
    }
    ShowChildForm(FormGLR);
}

void TMainForm::CmdRegenerateExpressions()
{
    if (!ActiveRepository || !SentenceCache)
        return;
    TFEGenerateExps dialog(this, *ActiveRepository, *SentenceCache);
    if (ExecModal)
        ExecModal(dialog);
    else
        dialog.exec();
}

void TMainForm::CmdPlugins()
{
    // ActiveRepository may be null, as this command is always enabled. The unique_ptr deletes the
    // dialog when the method ends, long before its parent would.
    std::unique_ptr<TFormDDL> dialog(TFBasic::Create<TFormDDL>(this, ActiveRepository));
    if (ExecModal)
        ExecModal(*dialog);
    else
        dialog->exec();
}

void TMainForm::CmdFileProperties()
{
    if (!ProjectManager || !ProjectManager->HasProject() || !ProjectManager->ProjectWindow)
        return;
    ShowChildForm(ProjectManager->ProjectWindow);
    if (TProjectNode *entry = ProjectManager->SelectedEntry())
        ProjectManager->ProjectWindow->EditFileProperties(entry);
}

// ---- Options -------------------------------------------------------------------------------------

void TMainForm::OptionsProjectClick()
{
    // The project options dialog (modal).
    ExecuteProjectOptions();
}

void TMainForm::OptionsEnvironmentClick(int Page)
{
    // The environment options dialog on Page, created once and shown without waiting.
    ShowEnvironmentOptions(Page);
}

void TMainForm::CmdOptionsDiagram()
{
    if (!AppConfig || !AppConfig->DrawingStyle)
        return;
    // Restores the cursor when the block is left, also by an exception.
    struct Hourglass {
        Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Hourglass() { QApplication::restoreOverrideCursor(); }
    };
    // The dialog edits a copy in its own Style. The configuration's style is written only after
    // Accepted, so Cancel leaves it as it was.
    TFormConfig dialog(this, true);
    {
        Hourglass busy;
        dialog.Style->Assign(*AppConfig->DrawingStyle);
    }
    int result;
    if (ExecModal) {
        // Execute is bypassed here, so the controls and the sample are filled from the style by
        // hand before the dialog runs.
        dialog.DrawingToForm();
        dialog.FontToForm();
        dialog.RefreshSample();
        result = ExecModal(dialog);
    } else {
        result = dialog.Execute();
    }
    if (result == QDialog::Accepted) {
        Hourglass busy;
        dialog.Style->AssignTo(*AppConfig->DrawingStyle);
    }
}

// ---- Diagram -------------------------------------------------------------------------------------

void TMainForm::CmdIGDConfigure()
{
    TFormDiagramDesigner *d = ActiveDesigner();
    if (d && !d->Detached())
        d->EditProperties();
    UpdateCommands();
}

void TMainForm::CmdIGDDatatypes()
{
    if (TFormDiagramDesigner *d = ActiveDesigner())
        d->SetShowDataTypeInfo(!d->GetShowDataTypeInfo());
    // A checkable toolbar button flips by itself on a click; the refresh sets it to the designer's
    // real state.
    UpdateCommands();
}

void TMainForm::CmdIGDSubsets()
{
    // This command is enabled without a diagram too. Then nothing is switched, and UpdateCommands
    // lifts the button that the click has pressed.
    if (TFormDiagramDesigner *d = ActiveDesigner())
        d->SetShowSubsetInfo(!d->GetShowSubsetInfo());
    UpdateCommands();
}

void TMainForm::CmdIGDInfo()
{
    if (TFormDiagramDesigner *d = ActiveDesigner())
        d->SetShowIGDInfo(!d->GetShowIGDInfo());
    UpdateCommands();
}

void TMainForm::CmdIGDDirectUpdate()
{
    if (TFormDiagramDesigner *d = ActiveDesigner())
        d->SetDirectUpdate(!d->GetDirectUpdate());
    UpdateCommands();
}

void TMainForm::CmdIGDSynchronize()
{
    if (TFormDiagramDesigner *d = ActiveDesigner())
        d->SynchronizeNow();
}

void TMainForm::CmdIGDZoomIn()
{
    if (TFormDiagramDesigner *d = ActiveDesigner())
        d->ZoomIn();
}

void TMainForm::CmdIGDZoomOut()
{
    if (TFormDiagramDesigner *d = ActiveDesigner())
        d->ZoomOut();
}

void TMainForm::CmdIGDZoom()
{
    TFormDiagramDesigner *d = ActiveDesigner();
    if (!d)
        return;
    // The checkable entries are the zoom factors, whose data is their index; "Zoom In" and "Zoom
    // Out" are skipped. With ZoomIndex 3 only "100%" gets the mark. Clicking a checkable entry
    // flips its mark, so the marks are set anew before each popup.
    for (QAction *a : pmZoom->actions())
        if (a->isCheckable())
            a->setChecked(a->data().toInt() == d->ZoomIndex);
    auto *button = tbToolbar->findChild<QToolButton *>(QStringLiteral("btnIGDZoom"));
    // The menu opens below its button, or at the mouse when the toolbar has no such button.
    const QPoint at = button ? button->mapToGlobal(button->rect().bottomLeft()) : QCursor::pos();
    if (ShowZoomPopup)
        ShowZoomPopup(*pmZoom, at);
    else
        pmZoom->popup(at);
}

void TMainForm::CmdIGDExport()
{
    if (TFormDiagramDesigner *d = ActiveDesigner())
        d->Export();
}
