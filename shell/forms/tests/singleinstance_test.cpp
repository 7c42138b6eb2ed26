// The single-instance socket: its private folder, the hand-over, refused requests, a socket left by
// an ended instance and a second listener.
#include <QLocalSocket>
#include <QThread>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "shell/forms/singleinstance.h"
#include "support/shelltest.h"

namespace {

// Each test takes folder names of its own below the runtime folder, so their sockets do not meet.
QString Folder(const char *Name)
{
    return QString::fromStdString(TestRuntimeDir() + "/" + Name);
}

// A first instance listening in a thread of its own, as the other process would.
class FirstInstance {
public:
    // The connection has no context object, so the handler runs in the new thread. The instance
    // then belongs to that thread and is served by its event loop. The constructor returns only
    // after ready_ is set, and Listening is written before that, so it can be read without a lock.
    explicit FirstInstance(const QString &Folder)
    {
        QObject::connect(&thread_, &QThread::started, [this, Folder] {
            instance_ = new TSingleInstance(Folder);
            instance_->OnActivate = [this] { ++Activations; };
            Listening = instance_->Listen();
            ready_ = true;
        });
        thread_.start();
        while (!ready_)
            QThread::msleep(2);
    }
    ~FirstInstance()
    {
        // The instance has to be deleted in its own thread, and before quit: the blocking call
        // needs a running event loop to carry it out.
        QMetaObject::invokeMethod(instance_, [this] { delete instance_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    // Counted in the listening thread and read in the test's, hence atomic.
    std::atomic<int> Activations{0};
    bool Listening = false;

private:
    QThread thread_;
    TSingleInstance *instance_ = nullptr;
    std::atomic<bool> ready_{false};
};

TEST(SingleInstance, FolderIsMadePrivateAndOthersAreRefused)
{
    QString made = Folder("made");
    ASSERT_TRUE(TSingleInstance::PrepareFolder(made));
    struct stat st {};
    // lstat looks at the entry itself and would not follow a link.
    ASSERT_EQ(::lstat(made.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(TSingleInstance::PrepareFolder(made)); // an existing private folder is fine

    // The umask may cut the mode given to mkdir, so chmod sets 0755 exactly.
    QString open = Folder("open");
    ::mkdir(open.toLocal8Bit().constData(), 0755);
    ::chmod(open.toLocal8Bit().constData(), 0755);
    QString why;
    EXPECT_FALSE(TSingleInstance::PrepareFolder(open, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("open to other users")));
    // A refused folder stops both roles, listening and handing over.
    TSingleInstance inOpen(open);
    EXPECT_FALSE(inOpen.Listen());
    EXPECT_FALSE(inOpen.HandOver(200));

    // The link is refused although its target is the private folder accepted above.
    QString link = Folder("link");
    ASSERT_EQ(::symlink(made.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
    EXPECT_FALSE(TSingleInstance::PrepareFolder(link, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("not a folder")));
}

TEST(SingleInstance, DefaultFolderIsInTheRuntimeFolder)
{
    EXPECT_EQ(TSingleInstance::DefaultFolder(), Folder("orvande"));
    // The variable is put back at the end because later tests rely on it. Without it the user id
    // goes into the name: id 1000 gives /tmp/orvande-1000.
    QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(TSingleInstance::DefaultFolder(), QStringLiteral("/tmp/orvande-%1").arg(::getuid()));
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(SingleInstance, HandOverReachesTheFirstInstance)
{
    TSingleInstance alone(Folder("alone"));
    EXPECT_FALSE(alone.HandOver(200)); // nobody listens

    FirstInstance first(Folder("pair"));
    ASSERT_TRUE(first.Listening);
    TSingleInstance second(Folder("pair"));
    EXPECT_TRUE(second.HandOver());
    EXPECT_TRUE(second.HandOver());
    // The count is read without waiting, so each activation must have run by the time HandOver
    // returns true.
    EXPECT_EQ(first.Activations.load(), 2);
    // A second listener on the same folder is refused while the first answers.
    EXPECT_FALSE(second.Listen());
}

TEST(SingleInstance, OtherRequestsActivateNothing)
{
    FirstInstance first(Folder("garbage"));
    ASSERT_TRUE(first.Listening);
    // One request is a complete line with the wrong text, the other 200 bytes without a line end.
    for (QByteArray request : {QByteArray("hello\n"), QByteArray(200, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(Folder("garbage") + "/instance");
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(request);
        socket.waitForBytesWritten(1000);
        // The first instance drops the connection without an answer.
        socket.waitForReadyRead(500);
        EXPECT_EQ(socket.readAll(), QByteArray());
    }
    EXPECT_EQ(first.Activations.load(), 0);
}

TEST(SingleInstance, SocketOfAnEndedInstanceIsTakenOver)
{
    QString folder = Folder("stale");
    ASSERT_TRUE(TSingleInstance::PrepareFolder(folder));
    // A bound socket that nobody accepts on: what a killed instance leaves behind.
    std::string path = (folder + "/instance").toStdString();
    // bind creates the socket file and close does not remove it. As listen is never called,
    // connecting to it fails.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure starts zeroed and its last byte is left out of the copy, so the path stays
    // terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(FileExists(path));

    TSingleInstance later(folder);
    EXPECT_FALSE(later.HandOver(200));
    EXPECT_TRUE(later.Listen());
    EXPECT_TRUE(later.Listening());
    later.Close();
    EXPECT_FALSE(later.Listening());
}

} // namespace
