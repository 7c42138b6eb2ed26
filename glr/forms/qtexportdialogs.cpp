/*
 * Shows the save-file and directory dialogs of an export and turns their results back into plain
 * strings. SaveFile gets a configured dialog from MakeSaveDialog, which runs the request's filter
 * through QtFileFilter, and parents it to the window DialogOwner finds. Both entry points block
 * until the dialog closes and write to the caller's string only after acceptance, so a cancelled
 * dialog leaves it as it was.
 */
#include "glr/forms/qtexportdialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <memory>

#include "ui/fseldir.h"
#include "ui/uitext.h"

namespace {

QString PathToQ(const std::string &Path) { return QFile::decodeName(QByteArray::fromStdString(Path)); }
std::string PathFromQ(const QString &Path) { return QFile::encodeName(Path).toStdString(); }

} // namespace

QString QtFileFilter(const std::string &Filter)
{
    const QStringList parts = ToQ(Filter).split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in pairs: "Text|*.txt|All|*.*" splits into four, giving filters at 0 and 2. A
    // last description without a pattern is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.endsWith(QLatin1Char(')'))) {
            const int open = description.lastIndexOf(QLatin1Char('('));
            if (open >= 0)
                description = description.left(open).trimmed();
        }
        QStringList patterns;
        // The pattern as written comes first, then its lower and upper forms unless already
        // present: "*.SQL" yields "*.SQL *.sql", and "*.*" stays single.
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            for (const QString &variant : {p.trimmed(), p.trimmed().toLower(), p.trimmed().toUpper()})
                if (!patterns.contains(variant))
                    patterns << variant;
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QWidget *TQtExportDialogs::DialogOwner()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

QFileDialog *TQtExportDialogs::MakeSaveDialog(const TSaveFileRequest &Request, QWidget *Owner)
{
    auto *dlg = new QFileDialog(Owner);
    dlg->setObjectName(QStringLiteral("SaveDialog"));
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    dlg->setWindowTitle(ToQ(Request.Title));
    dlg->setNameFilter(QtFileFilter(Request.Filter));
    dlg->setDefaultSuffix(ToQ(Request.DefaultExt));
    if (!Request.InitialDir.empty())
        dlg->setDirectory(PathToQ(Request.InitialDir));
    return dlg;
}

bool TQtExportDialogs::SaveFile(const TSaveFileRequest &Request, std::string &FileName)
{
    // The dialog has a Qt parent too; the unique_ptr deletes it on return instead of leaving it to
    // pile up under a long-lived owner.
    std::unique_ptr<QFileDialog> dlg(MakeSaveDialog(Request, DialogOwner()));
    if (dlg->exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dlg->selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    FileName = PathFromQ(chosen.first());
    return true;
}

bool TQtExportDialogs::SelectDirectory(std::string &Directory)
{
    TFSelectDir dlg(DialogOwner());
    try {
        dlg.SetDirectory(Directory);
    } catch (const EInOutError &) {
        // A second failure is swallowed as well, so the dialog still opens and the user can pick a
        // folder.
        try {
            dlg.SetDirectory(std::string());
        } catch (const EInOutError &) {
        }
    }
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Directory = dlg.GetDirectory();
    return true;
}
