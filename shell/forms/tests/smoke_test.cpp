// The real program, started offscreen with a home of its own: it comes up, closes cleanly with exit
// code 0 and leaves its settings files; a second start hands over to the first and ends.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/settings/config.h"
#include "support/shelltest.h"

namespace {

// The path is joined at compile time from the build folder, so the program must have been built
// there.
const QString kProgram = QStringLiteral(ORV_BINARY_DIR "/bin/orvande");

// A private set of home, configuration and runtime folders below the test home. Tests use
// different names, so neither settings nor sockets are shared between them.
struct Home {
    std::string Dir, Config, Runtime;
    explicit Home(const std::string &Name)
    {
        Dir = TestHome() + "/" + Name;
        Config = Dir + "/.config";
        Runtime = Dir + "/run";
        ::mkdir(Dir.c_str(), 0700);
        ::mkdir(Runtime.c_str(), 0700);
    }
    // The child is named orvande, so its file name is built from that and not from the name of the
    // test program.
    std::string ConfigFile() const { return ConfigFileName(Config + "/orvande", "orvande"); }
    std::string IniFile() const { return Config + "/orvande/orvande.ini"; }
    std::string Socket() const { return Runtime + "/orvande/instance"; }
    // Has to run before the program starts, so that it finds the choice when it reads its
    // configuration.
    void WriteConfig(bool ShowWelcome) const
    {
        TConfig config(ConfigFile());
        config.ShowWelcome = ShowWelcome ? 1 : 0;
        config.Save();
    }
    QProcessEnvironment Environment(const QString &ExitWhen) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(Dir));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(Config));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(Runtime));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // An empty condition removes the variable, so a value inherited from the test's own
        // environment cannot end the child.
        if (ExitWhen.isEmpty())
            env.remove(QStringLiteral("ORVANDE_EXIT_WHEN"));
        else
            env.insert(QStringLiteral("ORVANDE_EXIT_WHEN"), ExitWhen);
        return env;
    }
};

void Start(QProcess &P, const Home &H, const QString &ExitWhen)
{
    P.setProcessEnvironment(H.Environment(ExitWhen));
    // The child's error output appears among the test's own, which helps when a start fails.
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    P.start(kProgram, QStringList());
    ASSERT_TRUE(P.waitForStarted(10000)) << P.errorString().toStdString();
}

TEST(Smoke, ProgramStartsAndClosesCleanly)
{
    Home home("first");
    home.WriteConfig(false);
    QProcess p;
    // With this condition the program closes itself once it is up, so the test only has to wait.
    Start(p, home, QStringLiteral("ready"));
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(FileExists(home.IniFile()));
    EXPECT_TRUE(FileExists(home.ConfigFile()));
    EXPECT_FALSE(FileExists(home.Socket())); // removed at exit
}

TEST(Smoke, SecondStartHandsOverToTheFirst)
{
    Home home("pair");
    home.WriteConfig(false);
    QProcess first;
    Start(first, home, QStringLiteral("activated"));
    QElapsedTimer clock;
    clock.start();
    // The socket file shows that the first instance has its place; a second start before that
    // could become the first itself. The wait polls every 20 ms and gives up after 30 seconds.
    while (!FileExists(home.Socket()) && clock.elapsed() < 30000)
        QThread::msleep(20);
    ASSERT_TRUE(FileExists(home.Socket()));

    // With the file gone, finding it again tells which of the two processes wrote it.
    RemoveFile(home.IniFile());
    QProcess second;
    // No exit condition is given, so this process ends within the time limit only if the hand-over
    // ends it.
    Start(second, home, QString());
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(FileExists(home.IniFile())); // the second start saved nothing

    // The first one was activated, and then ends as asked, saving its settings.
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(FileExists(home.IniFile()));
}

} // namespace
