#pragma once
// CSingleApplication: the application object, and the guard that keeps one editor per user.
//
// The first process of a user holds a one-byte shared-memory segment and listens on a local socket,
// both named after the key and the user id. Both live in a folder only the user can enter: the
// user's runtime folder ($XDG_RUNTIME_DIR) or, where there is none that is private, a folder of
// the editor's own under the temporary folder; nothing of the guard lies loose in a shared /tmp. A later process finds the segment, checks that a server
// really answers and, if so, becomes a second instance that hands one message (a file path or
// "raisebanana") to the first and exits. A segment left behind by a crashed first instance is
// recognised because nobody answers on the socket; the new process then takes the guard over.
// Every wait on the socket is bounded.

#include <QApplication>
#include <QSharedMemory>
#include <QString>

class QLocalServer;
class QLocalSocket;

class CSingleApplication : public QApplication
{
    Q_OBJECT

public:
    // Message that asks the first instance to bring its window to the front.
    static const QString RaiseMessage;

    // Milliseconds to wait for a connection, a write or the data of an incoming message.
    static constexpr int TimeoutMs = 1000;

    CSingleApplication(int& argc, char** argv, const QString& Key);
    ~CSingleApplication() override;

    // True when another instance already runs: this process is then a second instance.
    bool IsRunning() const { return m_bRunning; }

    // Sends one message to the first instance; false in the first instance or when it fails,
    // including when the first instance does not confirm it within TimeoutMs (it hangs).
    bool SendMessage(const QString& Text);

    // The per-user name under which the segment and the server are found.
    const QString& InstanceKey() const { return m_Key; }
    // Full path of the server's socket (empty when no private folder was available).
    const QString& ServerPath() const { return m_ServerPath; }
    // Whether this (first) instance is listening for later instances.
    bool IsListening() const;
    // Why this process runs without the guard (no private folder, no segment); empty while the
    // guard works. The window tells the user once.
    const QString& GuardUnavailableReason() const { return m_GuardUnavailable; }

    // The per-user form of a key: the key followed by "-" and the user id.
    static QString UserKey(const QString& Key);

    // The private folder of the guard: $XDG_RUNTIME_DIR when it is a folder of this user that
    // nobody else can enter, else "orv-shadereditor-<uid>" under the temporary folder, created
    // with mode 0700. An existing folder of that name is used only when it is a real folder of
    // this user with mode 0700. Returns an empty string and sets Error when there is none.
    static QString PrivateFolder(QString& Error);

    bool event(QEvent* pEvent) override;

signals:
    void MessageAvailable(QString message);
    void FileOpenEvent(QString file);

public slots:
    void ReceiveMessage();

private:
    bool ServerAnswers() const;
    void StartServer();
    void AcceptConnection(QLocalSocket* pSocket);

    bool m_bRunning = false;
    QString m_Key;
    QString m_ServerPath;
    QString m_GuardUnavailable;
    QSharedMemory m_SharedMemory;
    QLocalServer* m_pLocalServer = nullptr;
};
