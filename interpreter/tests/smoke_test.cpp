// The real program, offscreen: it opens a file given on its command line, comes up, closes when
// told to and writes the database back, ending with exit code 0.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "engine/mdbstream.h"
#include "platform/stream.h"
#include "support/interptest.h"

namespace {

const QString kProgram = QStringLiteral(ORV_BINARY_DIR "/bin/velmorin");

int RunProgram(const QStringList &Args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELMORIN_EXIT_WHEN"), QStringLiteral("ready"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(kProgram, Args);
    EXPECT_TRUE(p.waitForStarted(10000)) << p.errorString().toStdString();
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.exitCode();
}

} // namespace

TEST(InterpreterSmoke, OpensAndWritesBack)
{
    TempFolder dir;
    // A blank in the path stays inside the one argument.
    const std::string file = dir.File("my shop.mdf");
    const std::string original = StoreBytes(*ShopDatabase());
    WriteBytes(file, original);
    EXPECT_EQ(RunProgram({QString::fromStdString(file)}), 0);
    const std::string after = ReadBytes(file);
    EXPECT_TRUE(after == original);
    TReadOnlyMemoryStream s(after.data(), after.size());
    EXPECT_EQ(LoadMemoryDatabase(s)->TableCount(), 2);
}
