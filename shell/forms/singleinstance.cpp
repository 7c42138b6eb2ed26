/*
 * The two ends of a one-line exchange over a local socket: HandOver sends the request and blocks
 * for the answer, while Listen, Accept and Serve receive it through Qt signals and so need a
 * running event loop. Both ends first pass the folder through PrepareFolder and give up when it
 * refuses. Accept checks who is connecting before anything is read, and Serve then compares the
 * line, runs OnActivate and replies. server_ is set only after listening has succeeded, so a null
 * pointer means this object is not the first instance.
 */
#include "shell/forms/singleinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The newline is part of the protocol: Serve waits for a complete line before it compares, and
// both ends must use the same bytes.
const QByteArray kRequest = "activate\n";
const QByteArray kAnswer = "ok\n";
constexpr qint64 kMaxRequest = 64;
} // namespace

TSingleInstance::TSingleInstance(const QString &Folder, QObject *Parent)
    : QObject(Parent), folder_(Folder.isEmpty() ? DefaultFolder() : Folder)
{
}

TSingleInstance::~TSingleInstance()
{
    Close();
}

QString TSingleInstance::DefaultFolder()
{
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(runtime)) &&
        QDir(QString::fromLocal8Bit(runtime)).exists())
        return QString::fromLocal8Bit(runtime) + QStringLiteral("/orvande");
    // The uid in the name gives each user a separate folder in the shared /tmp.
    return QStringLiteral("/tmp/orvande-%1").arg(::getuid());
}

bool TSingleInstance::PrepareFolder(const QString &Folder, QString *Error)
{
    QByteArray path = QFile::encodeName(Folder);
    auto fail = [&](const QString &Why) {
        if (Error)
            *Error = Why;
        return false;
    };
    // An existing folder is accepted here because the checks below apply to it just as to a new
    // one. mkdir makes one level only, so the parent must exist.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("cannot create %1: %2").arg(Folder, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // lstat does not follow a link, so a link to a folder fails the folder test below.
    if (::lstat(path.constData(), &st) != 0)
        return fail(QStringLiteral("cannot read %1").arg(Folder));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("%1 is not a folder").arg(Folder));
    if (st.st_uid != ::getuid())
        return fail(QStringLiteral("%1 belongs to another user").arg(Folder));
    // 077 covers the group and other bits: mode 0700 gives 0 and passes, 0750 leaves 050 and is
    // refused.
    if ((st.st_mode & 077) != 0)
        return fail(QStringLiteral("%1 is open to other users").arg(Folder));
    return true;
}

bool TSingleInstance::PeerIsSameUser(qintptr Descriptor)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(Descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    return cred.uid == ::getuid();
}

QString TSingleInstance::SocketName() const
{
    return folder_ + QStringLiteral("/instance");
}

// Connecting, writing and waiting for the answer each get their own TimeoutMs.
bool TSingleInstance::HandOver(int TimeoutMs)
{
    if (!PrepareFolder(folder_))
        return false;
    QLocalSocket socket;
    socket.connectToServer(SocketName());
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(TimeoutMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    QByteArray answer;
    // The answer may arrive in pieces, so this collects up to its 3 bytes and leaves early when
    // the wait fails, for example because the other end disconnected.
    while (answer.size() < kAnswer.size() && clock.elapsed() < TimeoutMs) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(static_cast<int>(TimeoutMs - clock.elapsed())))
            break;
        answer += socket.read(kAnswer.size() - answer.size());
    }
    return answer == kAnswer;
}

bool TSingleInstance::Listen()
{
    // A repeated call must stop here, since the probe below would reach this object's own server
    // and report another instance.
    if (server_)
        return true;
    if (!PrepareFolder(folder_))
        return false;
    // Listening replaces a socket file that is there, so ask first whether anyone answers on it; a
    // file nobody answers on is left over from an ended instance.
    {
        QLocalSocket probe;
        probe.connectToServer(SocketName());
        if (probe.waitForConnected(500)) {
            probe.abort();
            return false;
        }
    }
    QLocalServer::removeServer(SocketName());
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(SocketName())) {
        // server_ is still null at this point, so a later Listen can try again.
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
    return true;
}

bool TSingleInstance::Listening() const
{
    return server_ && server_->isListening();
}

void TSingleInstance::Close()
{
    if (!server_)
        return;
    server_->close();
    delete server_;
    // With the pointer cleared, the Close in the destructor does nothing more and Listen may start
    // afresh.
    server_ = nullptr;
}

void TSingleInstance::Accept()
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket *socket = server_->nextPendingConnection();
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Serve(socket); });
        // Bytes that came in before readyRead was connected raise no further signal, so they are
        // served at once.
        if (socket->bytesAvailable())
            Serve(socket);
    }
}

void TSingleInstance::Serve(QLocalSocket *Socket)
{
    if (!Socket->canReadLine()) {
        // An incomplete line waits for the next readyRead, but a peer that sends more than 64
        // bytes without a newline is cut off.
        if (Socket->bytesAvailable() > kMaxRequest)
            Socket->abort();
        return;
    }
    QByteArray line = Socket->readLine(kMaxRequest);
    if (line != kRequest) {
        Socket->abort();
        return;
    }
    // The answer confirms the activation, so it follows it.
    if (OnActivate)
        OnActivate();
    Socket->write(kAnswer);
    Socket->flush();
    // The disconnect lets unsent bytes go out first, and the disconnected signal then frees the
    // socket.
    Socket->disconnectFromServer();
}
