#pragma once
// One running program per user: the first start listens on a local socket; a later start connects,
// asks the first to bring its window to the front and ends. The socket lives in a folder that only
// the user can enter, and the first instance answers only peers of the same user.
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // Folder: where the socket lives; empty: DefaultFolder().
    explicit TSingleInstance(const QString &Folder = QString(), QObject *Parent = nullptr);
    ~TSingleInstance() override;

    // $XDG_RUNTIME_DIR/orvande when that variable names a folder, else /tmp/orvande-<uid>.
    static QString DefaultFolder();
    // Creates Folder (mode 0700) when missing; true when it is a real folder (not a link) owned by
    // this user that nobody else may enter. Error gets the reason on false.
    static bool PrepareFolder(const QString &Folder, QString *Error = nullptr);
    // True when the peer on the connected socket Descriptor runs as this user.
    static bool PeerIsSameUser(qintptr Descriptor);

    QString Folder() const { return folder_; }
    QString SocketName() const;

    // Asks a running first instance to activate itself; true when it confirmed within TimeoutMs.
    // False when none runs (or the folder is not private).
    bool HandOver(int TimeoutMs = 3000);
    // Becomes the first instance: listens for hand-overs. A socket left by an ended instance is
    // removed first. False when the folder is not private or another instance answers on it.
    bool Listen();
    bool Listening() const;
    // Stops listening and removes the socket.
    void Close();

    // Called for every accepted hand-over, before the answer is sent.
    std::function<void()> OnActivate;

private:
    void Accept();
    void Serve(QLocalSocket *Socket);

    QString folder_;
    QLocalServer *server_ = nullptr;
};
