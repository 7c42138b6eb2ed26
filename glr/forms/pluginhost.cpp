/*
 * Sends log and help files to desktop programs and keeps one process-wide host pointer, with
 * PluginHost() falling back to the built-in default while that pointer is null.
 */
#include "glr/forms/pluginhost.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include "engine/pathutil.h"
#include "engine/sysinfo.h"

namespace {

TPluginHost DefaultPluginHost;
TPluginHost *CurrentPluginHost = nullptr;

} // namespace

void TPluginHost::ShowLogFile(const std::string &FileName)
{
    // SystemInfo may still be null here; the program directory is then passed as an empty string.
    const std::string programDir = SystemInfo ? SystemInfo->ProgramDir : std::string();
    RunProgram({ProgramCommand("NOTEPAD.EXE", programDir), FileName});
}

void TPluginHost::ShowHelpContents(const std::string &HelpFile)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(HelpFile))));
}

TPluginHost &PluginHost() { return CurrentPluginHost ? *CurrentPluginHost : DefaultPluginHost; }
void SetPluginHost(TPluginHost *Host) { CurrentPluginHost = Host; }
