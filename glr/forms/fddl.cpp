/*
 * Lists the plug-in modules of a folder and starts the description, help or export of the selected
 * one. The first showing queues a scan, which fills Modules and then rebuilds the list widget from
 * it. A row number is what ties a list line to its module, so the two must keep the same order.
 * Selection changes update the buttons, and each action looks up the selected module afresh before
 * it acts. While a scan goes on, the disabled Close button is the sign that keeps the dialog open.
 */
#include "glr/forms/fddl.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "engine/services.h"
#include "glr/forms/flibinf.h"
#include "glr/forms/pluginhost.h"
#include "glr/implschema.h"
#include "glr/repositorydump.h"
#include "grammar/igdatabase.h"
#include "ui/uiservices.h"
#include "ui/uitext.h"

namespace {

QPushButton *Button(QWidget *Parent, const char *Name, const char *Caption)
{
    auto *b = new QPushButton(QString::fromLatin1(Caption), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    // Buttons in a dialog are auto-default by default and would take over Enter when focused; with
    // this off, btnInvoke stays the default button.
    b->setAutoDefault(false);
    b->setMinimumWidth(88);
    return b;
}

QCheckBox *Box(QWidget *Parent, const char *Name, const char *Caption, bool Checked)
{
    auto *b = new QCheckBox(QString::fromLatin1(Caption), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setChecked(Checked);
    return b;
}

} // namespace

TFormDDL::TFormDDL(QWidget *AOwner, TMG *AGrammar)
    : TFBasic(AOwner, WindowIDs::None), Grammar(AGrammar), ModulesDir(ModulesDirectory())
{
    setObjectName(QStringLiteral("FormDDL"));
    setWindowTitle(QStringLiteral("Plug-in Modules"));
    setStatusTip(QStringLiteral("Select a Plug-in module and click on the Invoke button to run the module."));
    setProperty("helpContext", 2210);
    SetBorderIcons(biSystemMenu);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(8, 8, 8, 8);
    main->setSpacing(8);

    auto *left = new QVBoxLayout;
    pnlLibraries = new QFrame(this);
    pnlLibraries->setObjectName(QStringLiteral("pnlLibraries"));
    pnlLibraries->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *panel = new QVBoxLayout(pnlLibraries);
    panel->setContentsMargins(1, 1, 1, 1);
    panel->setSpacing(0);
    pnlLibrariesTop = new QLabel(QStringLiteral("Modules"), pnlLibraries);
    pnlLibrariesTop->setObjectName(QStringLiteral("pnlLibrariesTop"));
    // Plain text keeps Qt from guessing that a caption holding markup characters is rich text.
    pnlLibrariesTop->setTextFormat(Qt::PlainText);
    pnlLibrariesTop->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlLibrariesTop->setAutoFillBackground(true);
    pnlLibrariesTop->setContentsMargins(4, 2, 4, 2);
    lbLibraries = new QListWidget(pnlLibraries);
    lbLibraries->setObjectName(QStringLiteral("lbLibraries"));
    lbLibraries->setSelectionMode(QAbstractItemView::SingleSelection);
    panel->addWidget(pnlLibrariesTop);
    panel->addWidget(lbLibraries, 1);
    left->addWidget(pnlLibraries, 1);
    cbShowResult = Box(this, "cbShowResult", "Show &result", true);
    cbShowLogfile = Box(this, "cbShowLogfile", "Show &logfile", false);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(cbShowResult);
    boxes->addWidget(cbShowLogfile);
    boxes->addStretch();
    left->addLayout(boxes);
    main->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    btnInvoke = Button(this, "btnInvoke", "&Invoke");
    btnInvoke->setDefault(true);
    btnInfo = Button(this, "btnInfo", "I&nfo");
    btnHelp = Button(this, "btnHelp", "&Help");
    btnClose = Button(this, "btnClose", "&Close");
    right->addWidget(btnInvoke);
    right->addWidget(btnInfo);
    right->addWidget(btnHelp);
    right->addStretch();
    right->addWidget(btnClose);
    main->addLayout(right);

    btnInvoke->setEnabled(false);
    btnInfo->setEnabled(false);
    btnHelp->setEnabled(false);

    setFixedSize(420, 260);
    // Centres by the middle points: on an available area of 1920 by 1040 at the origin the centre
    // is (959, 519), the dialog's own is (209, 129), so it moves to (750, 390).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // This signal follows keyboard and programmatic selection as well as clicks, so selecting row
    // 0 after a scan refreshes the buttons too.
    connect(lbLibraries, &QListWidget::itemSelectionChanged, this, [this] { Guarded([this] { lbLibrariesClick(); }); });
    connect(lbLibraries, &QListWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { lbLibrariesDblClick(); }); });
    connect(btnInvoke, &QPushButton::clicked, this, [this] { Guarded([this] { btnInvokeClick(); }); });
    connect(btnInfo, &QPushButton::clicked, this, [this] { Guarded([this] { btnInfoClick(); }); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { Guarded([this] { btnHelpClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // Modules is still empty here, so no module is selected and Invoke, Info and Help stay
    // disabled.
    UpdateButtons();
}

TFormDDL::~TFormDDL() = default;

// Does nothing while btnClose is disabled, which is the case during a scan; otherwise the dialog
// ends with mrCancel.
void TFormDDL::Close()
{
    if (btnClose->isEnabled())
        done(mrCancel);
}

void TFormDDL::showEvent(QShowEvent *E)
{
    TFBasic::showEvent(E);
    // The scan runs once the dialog has been painted.
    if (!activated_)
        QTimer::singleShot(0, this, [this] { Guarded([this] { FormActivate(); }); });
}

void TFormDDL::keyPressEvent(QKeyEvent *E)
{
    // Plain Escape is consumed even when Close is disabled. Passed on, it would reach the standard
    // dialog handling, which rejects the dialog in the middle of a scan.
    if (E->key() == Qt::Key_Escape && E->modifiers() == Qt::NoModifier) {
        if (btnClose->isEnabled())
            btnClose->click();
        E->accept();
        return;
    }
    TFBasic::keyPressEvent(E);
}

// Maps the selected row to the same index in Modules. The result belongs to Modules and dangles
// once a scan clears or replaces that vector.
TInfoWrapper *TFormDDL::SelectedModule() const
{
    const QList<QListWidgetItem *> selected = lbLibraries->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int row = lbLibraries->row(selected.first());
    // The range check matters at the start of a scan, when Modules is already cleared but the list
    // may still show its old lines.
    return row >= 0 && row < int(Modules.size()) ? Modules[std::size_t(row)].get() : nullptr;
}

void TFormDDL::UpdateButtons()
{
    const bool selected = SelectedModule() != nullptr;
    btnInfo->setEnabled(selected);
    btnHelp->setEnabled(selected);
    // The null check on Grammar leaves Info and Help usable when there is no grammar to export.
    btnInvoke->setEnabled(selected && Grammar != nullptr);
}

void TFormDDL::FormActivate()
{
    // Two showings can each queue a timer before the first one fires, so the flag is tested again
    // here.
    if (activated_)
        return;
    // Set before the scan, so a scan that throws is not repeated at the next showing.
    activated_ = true;
    // Puts the caption and the buttons back in its destructor, so this also happens when the scan
    // throws. Without it a failed scan would leave Close disabled and the dialog impossible to
    // close.
    struct TRestore {
        TFormDDL &Form;
        ~TRestore()
        {
            Form.UpdateButtons();
            Form.btnClose->setEnabled(true);
            Form.setWindowTitle(QStringLiteral("Plug-in Modules"));
        }
    };
    TBusyCursor busy;
    TRestore restore{*this};
    setWindowTitle(QStringLiteral("Plug-in Modules [Searching]"));
    btnClose->setEnabled(false);
    // Paints at once, because the scan then occupies this thread and a queued paint would wait
    // until it ends.
    repaint();
    ScanModules();
}

// Rebuilds all lines from Modules, which drops the selection but keeps row and index equal. The
// direct repaint makes the lines visible while a scan is still running.
void TFormDDL::FillList()
{
    lbLibraries->clear();
    for (const auto &m : Modules)
        lbLibraries->addItem(ToQ(m->Info.Name));
    lbLibraries->repaint();
}

void TFormDDL::ScanModules()
{
    Modules.clear();
    FillList();
    // The list shows every module as it is found; a copy of the scan's list so far is kept, so
    // that the lines shown stay when the scan fails later.
    auto found = ::ScanModules(ModulesDir, [this](const std::vector<std::unique_ptr<TInfoWrapper>> &SoFar) {
        // SoFar still belongs to the scan, so its wrappers are copied and not moved. Each call
        // starts again from an empty vector: after three finds the list is built from three fresh
        // copies.
        Modules.clear();
        for (const auto &m : SoFar)
            Modules.push_back(std::make_unique<TInfoWrapper>(*m));
        FillList();
        pnlLibrariesTop->setText(ToQ(ModulesHeaderText(int(Modules.size()))));
        pnlLibrariesTop->repaint();
    });
    // The finished result replaces the interim copies, and the lines are rebuilt to match its
    // order.
    Modules = std::move(found);
    FillList();
    pnlLibrariesTop->setText(ToQ(ModulesHeaderText(int(Modules.size()))));
    if (!Modules.empty())
        lbLibraries->setCurrentRow(0);
}

void TFormDDL::lbLibrariesClick() { UpdateButtons(); }

void TFormDDL::lbLibrariesDblClick()
{
    // The button's state stands for both conditions of a run, a selected module and an open
    // grammar, so a double click cannot get past them.
    if (btnInvoke->isEnabled())
        btnInvokeClick();
}

void TFormDDL::btnInfoClick()
{
    TInfoWrapper *item = SelectedModule();
    if (!item)
        return;
    // Must come before the dialog is created: TFormLibraryInfo takes its text in the constructor
    // and does not look at the item later.
    ReadTextLines(*item);
    TFormLibraryInfo *info = TFBasic::Create<TFormLibraryInfo>(this, *item);
    // Deletes the dialog as soon as exec returns or throws. Its destructor also removes it from
    // its Qt parent, so it is not deleted twice.
    std::unique_ptr<TFormLibraryInfo> owned(info);
    info->exec();
}

std::string TFormDDL::HelpFileName(const std::string &LibraryPath)
{
    // A dot counts as the start of an extension only after the last slash. In "/mods/v1.2/sql" the
    // slash is at 10 and the dot at 8, so the result is "/mods/v1.2/sql.html"; "/mods/sql.dll"
    // gives "/mods/sql.html".
    const std::size_t slash = LibraryPath.find_last_of("/\\");
    const std::size_t dot = LibraryPath.rfind('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? LibraryPath.substr(0, dot) : LibraryPath) + ".html";
}

void TFormDDL::btnHelpClick()
{
    TInfoWrapper *item = SelectedModule();
    if (!item)
        return;
    const std::string help = HelpFileName(item->Info.Path);
    std::error_code ec;
    // With the error_code form a file system error gives false instead of an exception, so an
    // unreadable path ends in the same message as a missing file.
    if (!std::filesystem::is_regular_file(help, ec)) {
        UserDialogs().MessageDlg("No Plug-in help available", mtInformation, mbOK);
        return;
    }
    PluginHost().ShowHelpContents(help);
}

void TFormDDL::btnInvokeClick()
{
    TInfoWrapper *item = SelectedModule();
    if (!item || !Grammar)
        return;
    // A copy, so the run does not depend on the item staying in Modules.
    const TLibraryInfoRec info = item->Info;
    switch (info.Kind) {
    case plugins::lkRelationalExport:
        RunRelationalExport(info);
        break;
    case plugins::lkRepositoryExport:
        RunRepositoryExport(info);
        break;
    default:
        UserDialogs().MessageDlg("Could not identify Plug-In Module", mtError, mbOK);
        break;
    }
}

void TFormDDL::RunRelationalExport(const TLibraryInfoRec &Info)
{
    const TRelationalRunResult result = ::RunRelationalExport(Grammar, Info);
    // The order of the tests matters: the output file is added whether or not "Show result" is
    // ticked, and it is opened only if adding it succeeded and the box is ticked.
    if (!result.OutputFile.empty() && PluginHost().AddOutputFile(result.OutputFile, result.SpawnProgram) &&
        cbShowResult->isChecked())
        PluginHost().RunOutputFile(result.OutputFile);
    // Independent of the output above, so a run that names a log but no output file can still show
    // its log.
    if (!result.LogFile.empty() && cbShowLogfile->isChecked())
        PluginHost().ShowLogFile(result.LogFile);
}

// Dereferences Grammar without a test; btnInvokeClick has checked it, and any other caller must do
// the same.
void TFormDDL::RunRepositoryExport(const TLibraryInfoRec &Info) { ::RunRepositoryExport(*Grammar, Info); }
