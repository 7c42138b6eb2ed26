/*
 * Exports the active grammar either as an expression file or as a text report, and registers the
 * written file with the project when there is one. The check boxes choose the format: cbClick
 * routes each user click to OptionChecked or OptionUnchecked, which keep the two formats exclusive
 * and Save enabled only while something is chosen. btnOkClick then asks SaveDlg for a name, writes
 * through one of the two Write methods, and lets TExpFileProject add, open or run the result. Both
 * the write and the project steps may throw; the handler connected to Save reports that.
 */
#include "expressions/forms/fegenex.h"

#include <QCheckBox>
#include <QDate>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/forms/formutil.h"
#include "engine/pathutil.h"
#include "engine/services.h"
#include "expressions/expexport.h"
#include "expressions/forms/expfileproject.h"
#include "expressions/forms/fexpfile.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

namespace {

// The date in the system locale's short format, so the text written to the export depends on the
// machine's regional settings.
std::string Today() { return FromQ(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)); }

QCheckBox *Box(QWidget *Parent, const char *Name, const char *Caption, bool Checked)
{
    auto *b = new QCheckBox(Caption, Parent);
    b->setObjectName(Name);
    b->setChecked(Checked);
    return b;
}

// Delphi's filter "Text|*.txt|All|*.*" as Qt's "Text (*.txt);;All (*.*)": the descriptions carry
// their patterns already.
QString QtFilter(const std::string &Filter)
{
    const QStringList parts = ToQ(Filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList r;
    // Steps over description and pattern pairs and keeps the description. "Text files
    // (*.txt)|*.txt|All files (*.*)|*.*" splits into four parts, of which 0 and 2 are kept; a last
    // description without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        r << parts[i];
    return r.join(";;");
}

} // namespace

TFEGenerateExps::TFEGenerateExps(QWidget *AOwner, TMG &AIG, TExpCache &AExpCache)
    : QDialog(AOwner), IG(AIG), ExpCache(AExpCache)
{
    setObjectName("FEGenerateExps");
    setWindowTitle("Regenerate Expressions / Expression Types");
    setStatusTip("Export the active IG as expressions / expression types.");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    gbOptions1 = new QGroupBox("Regenerate options", this);
    gbOptions1->setObjectName("gbOptions1");
    cbUserExps = Box(gbOptions1, "cbUserExps", "Expressions for &users", true);
    cbAnalistExps = Box(gbOptions1, "cbAnalistExps", "Expression types for &analists", false);
    cbNoOTEs = Box(gbOptions1, "cbNoOTEs", "&OTL (OTEs not substituted)", true);
    cbOTEs = Box(gbOptions1, "cbOTEs", "L&TL (OTEs substituted)", true);
    cbLabels = Box(gbOptions1, "cbLabels", "&LL (Labels substituted)", true);
    // These three refine cbAnalistExps, which starts unchecked, so they start disabled but keep
    // their check marks for when it is switched on.
    for (QCheckBox *b : {cbNoOTEs, cbOTEs, cbLabels})
        b->setEnabled(false);
    Bevel1 = new QFrame(gbOptions1);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    cbRirarezeExps = Box(gbOptions1, "cbRirarezeExps", "Expressions for Tarvek &Duvizire (*.EXP)", false);
    auto *l1 = new QVBoxLayout(gbOptions1);
    l1->addWidget(cbUserExps);
    l1->addWidget(cbAnalistExps);
    for (QCheckBox *b : {cbNoOTEs, cbOTEs, cbLabels}) {
        auto *row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(b);
        l1->addLayout(row);
    }
    l1->addWidget(Bevel1);
    l1->addWidget(cbRirarezeExps);

    gbOptions2 = new QGroupBox("Miscellaneous options", this);
    gbOptions2->setObjectName("gbOptions2");
    cbShowExp = Box(gbOptions2, "cbShowExp", "Show OTFTs &without expressions", false);
    cbShowResult = Box(gbOptions2, "cbShowResult", "S&how result", true);
    auto *l2 = new QVBoxLayout(gbOptions2);
    l2->addWidget(cbShowExp);
    l2->addWidget(cbShowResult);

    btnOk = new QPushButton("&Save", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbOptions1);
    layout->addWidget(gbOptions2);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected to clicked rather than toggled: setChecked does not emit clicked, so the changes
    // the handlers make to other boxes do not come back here.
    for (QCheckBox *b : {cbUserExps, cbAnalistExps, cbRirarezeExps})
        connect(b, &QCheckBox::clicked, this, [this, b] { cbClick(b); });
    // An exception must not escape from a slot into Qt's event loop, so it is caught here and
    // reported.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        try {
            btnOkClick();
        } catch (const std::exception &e) {
            HandleFormException(e);
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    HelpContext = 2213;
    Updating = false;
    cbShowExp->setChecked(false);
    std::string dir;
    // The project's export directory comes first, and the settings' directory is the fallback when
    // ExportDirectory returns False. With no project set, SaveDlgInitialDir is left as it was.
    if (TExpFileProject *p = ExpFileProject())
        SaveDlgInitialDir = p->ExportDirectory(dir) ? dir : p->SettingsExportDirectory();
    // Held as a replaceable function, so btnOkClick depends only on its contract: False means
    // cancelled, and FileName is assigned only when True is returned.
    SaveDlg = [this](const std::string &DefaultExt, const std::string &Filter, std::string &FileName) {
        QFileDialog d(this, "Save Expressions", ToQ(SaveDlgInitialDir), QtFilter(Filter));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(ToQ(DefaultExt));
        d.setOption(QFileDialog::DontConfirmOverwrite, false);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return false;
        FileName = FromQ(d.selectedFiles().front());
        return true;
    };
    cbUserExps->setFocus();
}

void TFEGenerateExps::cbClick(QCheckBox *B)
{
    if (B->isChecked())
        OptionChecked(B);
    else
        OptionUnchecked();
}

// Keeps the expression file and the text report exclusive: ticking one clears the other's boxes.
// For example, ticking cbAnalistExps while cbRirarezeExps is on clears the latter and enables the
// three sub-options; cbUserExps and cbAnalistExps may be on together.
void TFEGenerateExps::OptionChecked(QCheckBox *Sender)
{
    if (Updating)
        return;
    Updating = true;
    if (Sender == cbRirarezeExps) {
        cbAnalistExps->setChecked(false);
        cbUserExps->setChecked(false);
        for (QCheckBox *b : {cbNoOTEs, cbOTEs, cbLabels})
            b->setEnabled(false);
    } else {
        cbRirarezeExps->setChecked(false);
        for (QCheckBox *b : {cbNoOTEs, cbOTEs, cbLabels})
            b->setEnabled(cbAnalistExps->isChecked());
    }
    btnOk->setEnabled(cbAnalistExps->isChecked() || cbUserExps->isChecked() || cbRirarezeExps->isChecked());
    Updating = false;
}

// Unticking clears no other box, so it can leave nothing chosen. From the initial state, unticking
// cbUserExps leaves all three boxes off and disables Save.
void TFEGenerateExps::OptionUnchecked()
{
    if (Updating)
        return;
    Updating = true;
    for (QCheckBox *b : {cbNoOTEs, cbOTEs, cbLabels})
        b->setEnabled(cbAnalistExps->isChecked());
    btnOk->setEnabled(cbAnalistExps->isChecked() || cbUserExps->isChecked() || cbRirarezeExps->isChecked());
    Updating = false;
}

// The leading :: selects the free function of the same name; without it the call would look up
// this method instead.
void TFEGenerateExps::WriteExpressionFile(const std::string &FileName)
{
    ::WriteExpressionFile(FileName, IG, ExpCache, cbShowExp->isChecked(), Today());
}

// Disabled sub-options are passed on with their check marks too, so NoOTEs, OTEs and Labels can be
// true while AnalistExps is false.
void TFEGenerateExps::WriteTextReport(const std::string &FileName)
{
    TExpReportOptions o;
    o.UserExps = cbUserExps->isChecked();
    o.AnalistExps = cbAnalistExps->isChecked();
    o.NoOTEs = cbNoOTEs->isChecked();
    o.OTEs = cbOTEs->isChecked();
    o.Labels = cbLabels->isChecked();
    o.ShowExp = cbShowExp->isChecked();
    ::WriteTextReport(FileName, IG, ExpCache, o, Today());
}

void TFEGenerateExps::btnOkClick()
{
    // One flag is enough to pick the format, because OptionChecked never leaves cbRirarezeExps on
    // together with a text report box.
    const bool expFile = cbRirarezeExps->isChecked();
    const std::string ext = expFile ? "exp" : "txt";
    const std::string filter = expFile ? "Expression files (*.exp)|*.exp|All files (*.*)|*.*"
                                       : "Text files (*.txt)|*.txt|All files (*.*)|*.*";
    std::string chosen;
    if (!SaveDlg || !SaveDlg(ext, filter, chosen))
        return; // the dialog stays open; nothing is written
    // From here on the adjusted name, not the chosen one, is used for the write, the project entry
    // and the message.
    const std::string name = MakeShortFileName(chosen, ext);
    TExpFileProject *project = ExpFileProject();
    auto ready = [&] {
        UserDialogs().MessageDlg("Regeneration ready!\r\rExpressions are exported to:\r" + name, mtInformation, mbOK);
    };
    // A failed write closes the dialog once the error is shown.
    struct TCloseOnError {
        TFEGenerateExps *D;
        bool Done = false;
        ~TCloseOnError()
        {
            // Runs while the stack unwinds, so reject comes before the handler in the constructor
            // reports the exception. The guard is created after the SaveDlg check, which is why
            // cancelling there does not close the dialog.
            if (!Done)
                D->reject();
        }
    } closeOnError{this};

    if (expFile) {
        WriteExpressionFile(name);
        // The file is written now, so an exception in the project steps below is still reported
        // but no longer rejects the dialog.
        closeOnError.Done = true;
        // The entry is null without a project and also when the project adds none; either way the
        // dialog then closes without a message.
        TProjectNode *entry = project ? project->AddOutputFile(name, pkExpressionFile, false) : nullptr;
        if (entry) {
            project->RefreshProperties();
            TExpressionFileDialog *w = ExpressionFileDialog;
            // An entry already shown in the window is reloaded whatever cbShowResult says, since
            // its file has just been rewritten.
            if (w && w->FileNode == entry) {
                // Reloaded without a save question; a running window refuses the reload itself.
                if (!w->Running())
                    w->SetModified(false);
                project->OpenExpressionFile(*entry, true);
            } else if (!cbShowResult->isChecked()) {
                ready();
            } else {
                // The window holds unsaved changes to something else, so this dialog gets out of
                // the way and the window is shown before another entry is opened in it.
                if (w && w->GetModified()) {
                    hide();
                    ShowChildForm(w->FormFrame());
                }
                project->OpenExpressionFile(*entry, true);
            }
        }
    } else {
        WriteTextReport(name);
        closeOnError.Done = true;
        TProjectNode *entry = project ? project->AddOutputFile(name, pkOutputFile, false) : nullptr;
        if (entry) {
            // An empty program selects the internal text editor; it is set before RunOutputFile so
            // that it applies to that run.
            project->SetExecuteWith(*entry, std::string());
            project->RefreshProperties();
            if (cbShowResult->isChecked()) {
                hide();
                project->RunOutputFile(*entry);
            } else {
                ready();
            }
        }
    }
    // Reached after every successful write, with or without a project entry, so Accepted tells the
    // caller that the file was written.
    done(QDialog::Accepted);
}
