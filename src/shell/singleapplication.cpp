#include "shell/singleapplication.h"

#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingleApp, "orv.shell.instance", QtWarningMsg)

const QString CSingleApplication::RaiseMessage = QStringLiteral("raisebanana");

namespace
{

// How often a start retries when it meets a segment whose owner does not answer: the owner may be
// between creating the segment and listening, or another start may be taking over at the same time.
constexpr int kGuardAttempts = 5;
constexpr unsigned long kRetryPauseMs = 100;
// How long a start waits for another start to finish setting up the guard: 10 s in all.
constexpr int kLockWaits = 200;
constexpr unsigned long kLockPauseMs = 50;

// A message ends with a zero byte; the first instance answers it with this byte once it has taken
// the message, so a sender knows its file is in good hands. A sender that hangs up without the zero
// byte (an older editor) is still read to its end as before.
constexpr char kMessageEnd = '\0';
constexpr char kReceived = '\x06';

// The uid of the process at the other end of a local socket, or -1 when it cannot be read.
long PeerUid(QLocalSocket* pSocket)
{
    struct ucred Credentials = {};
    socklen_t uiLength = sizeof(Credentials);
    const int iDescriptor = int(pSocket->socketDescriptor());
    if (iDescriptor < 0 || getsockopt(iDescriptor, SOL_SOCKET, SO_PEERCRED, &Credentials, &uiLength) != 0)
        return -1;
    return long(Credentials.uid);
}

// Whether Path is a real folder (not a link) of this user that nobody else can enter. bExact asks
// for exactly mode 0700, as the editor creates its own folder; otherwise any mode without group
// and other bits will do. Why tells what is wrong otherwise.
bool IsPrivateFolder(const QString& Path, bool bExact, QString& Why)
{
    struct stat Info = {};
    if (::lstat(QFile::encodeName(Path).constData(), &Info) != 0)
    {
        Why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(Info.st_mode))
        Why = QStringLiteral("it is not a folder");
    else if (Info.st_uid != ::getuid())
        Why = QStringLiteral("it belongs to user %1").arg(ulong(Info.st_uid));
    else if (bExact ? (Info.st_mode & 07777) != 0700 : (Info.st_mode & 077) != 0)
        Why = QStringLiteral("its mode is %1, not 0700").arg(uint(Info.st_mode & 07777), 4, 8, QLatin1Char('0'));
    else
        return true;
    return false;
}

QString DecodeMessage(const QByteArray& Bytes)
{
    const qsizetype iZero = Bytes.indexOf('\0');
    return QString::fromUtf8(iZero < 0 ? Bytes : Bytes.left(iZero));
}

} // namespace

QString CSingleApplication::UserKey(const QString& Key)
{
    return Key + QLatin1Char('-') + QString::number(ulong(getuid()));
}

QString CSingleApplication::PrivateFolder(QString& Error)
{
    QString Why;
    const QString Runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!Runtime.isEmpty() && QDir::isAbsolutePath(Runtime) && IsPrivateFolder(Runtime, false, Why))
        return QDir::cleanPath(Runtime);
    if (!Runtime.isEmpty())
        qCInfo(lcSingleApp) << "not using the runtime folder" << Runtime << ":"
                            << (Why.isEmpty() ? QStringLiteral("it is not an absolute path") : Why);

    const QString Folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("orv-shadereditor-%1").arg(ulong(::getuid())));
    const QByteArray Native = QFile::encodeName(Folder);
    if (::mkdir(Native.constData(), 0700) == 0)
    {
        // The umask may have taken more than group and other away.
        ::chmod(Native.constData(), 0700);
    }
    else if (errno != EEXIST)
    {
        Error =
            QStringLiteral("cannot create the folder %1: %2").arg(Folder, QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    if (!IsPrivateFolder(Folder, true, Why))
    {
        Error = QStringLiteral("the folder %1 is not private (%2); remove it or make it yours with mode 0700")
                    .arg(Folder, Why);
        return QString();
    }
    return Folder;
}

CSingleApplication::CSingleApplication(int& argc, char** argv, const QString& Key)
    : QApplication(argc, argv), m_Key(UserKey(Key))
{
    QString Error;
    const QString Folder = PrivateFolder(Error);
    if (Folder.isEmpty())
    {
        // Without a private folder there is no guard: this start opens a window of its own.
        qDebug("Unable to create single instance.");
        qCWarning(lcSingleApp) << "single-instance guard unavailable:" << Error;
        m_GuardUnavailable = Error;
        return;
    }
    m_ServerPath = QDir(Folder).filePath(m_Key);
    // On Unix the native key is the file that names the segment; it is created with the segment
    // and removed with it.
    const QString SegmentKey = m_ServerPath + QStringLiteral(".shm");
    // The same file spelt another way, to set the key up anew (setting an unchanged key does nothing).
    const QString SegmentKeyAgain = QDir(Folder).filePath(QStringLiteral("./") + m_Key + QStringLiteral(".shm"));
    m_SharedMemory.setNativeKey(SegmentKey);

    // Starts that meet at the same time decide one after the other: whoever holds the lock checks,
    // takes over or creates the guard and listens before the next one looks. The lock goes with
    // the process, so a killed start holds nobody up; a start that cannot get it in time goes on.
    const int iLock = ::open(QFile::encodeName(m_ServerPath + QStringLiteral(".lock")).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    for (int iWait = 0; iLock >= 0 && ::flock(iLock, LOCK_EX | LOCK_NB) != 0 && iWait < kLockWaits; ++iWait)
        QThread::msleep(kLockPauseMs);
    struct SUnlock
    {
        int iDescriptor;
        ~SUnlock()
        {
            if (iDescriptor >= 0)
                ::close(iDescriptor);
        }
    } Unlock{iLock};

    for (int iAttempt = 0; iAttempt < kGuardAttempts; ++iAttempt)
    {
        if (iAttempt > 0)
            QThread::msleep(kRetryPauseMs);
        // Setting up the key now and then fails while other processes set up theirs, and the key
        // file may have been replaced meanwhile: every new attempt sets the key up afresh.
        if (iAttempt > 0)
            m_SharedMemory.setNativeKey(m_SharedMemory.nativeKey() == SegmentKey ? SegmentKeyAgain : SegmentKey);

        if (m_SharedMemory.attach(QSharedMemory::ReadWrite))
        {
            if (ServerAnswers())
            {
                m_bRunning = true;
                return;
            }
            // Nobody listens: the owner crashed (or is still starting). Letting go of the segment
            // removes it once no process is attached any more, so the create below can succeed.
            qCInfo(lcSingleApp) << "no instance answers under" << m_Key << "- taking over the stale guard";
            m_SharedMemory.detach();
        }

        if (m_SharedMemory.create(1, QSharedMemory::ReadWrite))
        {
            StartServer();
            return;
        }
        qCInfo(lcSingleApp) << "guard attempt" << iAttempt + 1 << "failed:" << m_SharedMemory.errorString();
    }

    qDebug("Unable to create single instance.");
    qCWarning(lcSingleApp) << "single-instance guard unavailable:" << m_SharedMemory.errorString();
    m_GuardUnavailable = m_SharedMemory.errorString();
}

CSingleApplication::~CSingleApplication()
{
    if (m_pLocalServer)
    {
        m_pLocalServer->close();
        delete m_pLocalServer;
        m_pLocalServer = nullptr;
    }
    if (m_SharedMemory.isAttached())
        m_SharedMemory.detach();
}

bool CSingleApplication::IsListening() const
{
    return m_pLocalServer && m_pLocalServer->isListening();
}

bool CSingleApplication::ServerAnswers() const
{
    QLocalSocket Probe;
    Probe.connectToServer(m_ServerPath, QIODevice::WriteOnly);
    if (!Probe.waitForConnected(TimeoutMs))
        return false;
    // An empty connection carries no message; the first instance drops it.
    Probe.disconnectFromServer();
    return true;
}

void CSingleApplication::StartServer()
{
    m_pLocalServer = new QLocalServer(this);
    m_pLocalServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pLocalServer, &QLocalServer::newConnection, this, &CSingleApplication::ReceiveMessage);
    if (!m_pLocalServer->listen(m_ServerPath))
    {
        // We hold the segment, so a socket file of that name was left by a crashed instance
        // (its server would have answered the check above).
        if (m_pLocalServer->serverError() == QAbstractSocket::AddressInUseError && !ServerAnswers())
        {
            QLocalServer::removeServer(m_ServerPath);
            m_pLocalServer->listen(m_ServerPath);
        }
    }
    if (m_pLocalServer->isListening())
        qCInfo(lcSingleApp) << "listening under" << m_Key << "at" << m_ServerPath;
    else
    {
        qCWarning(lcSingleApp) << "cannot listen under" << m_ServerPath << ":" << m_pLocalServer->errorString();
        m_GuardUnavailable = m_pLocalServer->errorString();
    }
}

bool CSingleApplication::SendMessage(const QString& Text)
{
    if (!m_bRunning)
        return false;

    QLocalSocket* pSocket = new QLocalSocket(this);
    pSocket->connectToServer(m_ServerPath, QIODevice::ReadWrite); // the answer comes back on it
    bool bSent = false;
    if (!pSocket->waitForConnected(TimeoutMs))
    {
        qDebug() << pSocket->errorString();
    }
    else
    {
        pSocket->write(Text.toUtf8() + kMessageEnd);
        if (!pSocket->waitForBytesWritten(TimeoutMs))
        {
            qDebug() << pSocket->errorString();
        }
        else
        {
            // A first instance that is stopped or hung still accepts the connection (the system
            // queues it), so only its answer shows that the message was taken.
            while (!bSent && pSocket->waitForReadyRead(TimeoutMs))
                bSent = pSocket->readAll().contains(kReceived);
            if (!bSent)
                qCInfo(lcSingleApp) << "no answer from the first instance under" << m_Key;
        }
    }
    pSocket->abort();
    delete pSocket;
    return bSent;
}

void CSingleApplication::ReceiveMessage()
{
    if (!m_pLocalServer)
        return;
    while (QLocalSocket* pSocket = m_pLocalServer->nextPendingConnection())
        AcceptConnection(pSocket);
}

void CSingleApplication::AcceptConnection(QLocalSocket* pSocket)
{
    // The socket file is private to the user already; the peer check also covers a socket folder
    // that someone else can reach.
    const long lPeer = PeerUid(pSocket);
    if (lPeer != long(getuid()))
    {
        qCWarning(lcSingleApp) << "refused a message from user" << lPeer;
        pSocket->abort();
        pSocket->deleteLater();
        return;
    }

    // The message is read without blocking the window: the bytes are collected until the sender
    // hangs up, or for at most TimeoutMs.
    auto pBuffer = std::make_shared<QByteArray>();
    auto pDone = std::make_shared<bool>(false);
    QPointer<QLocalSocket> Socket(pSocket);
    auto Finish = [this, Socket, pBuffer, pDone](bool bTimedOut) {
        if (*pDone || !Socket)
            return;
        *pDone = true;
        *pBuffer += Socket->readAll();
        if (pBuffer->isEmpty())
        {
            if (bTimedOut)
                qDebug() << "Socket operation timed out";
        }
        else
        {
            const QString Message = DecodeMessage(*pBuffer);
            qCInfo(lcSingleApp) << "message received:" << Message;
            if (Socket->state() == QLocalSocket::ConnectedState)
            {
                Socket->write(&kReceived, 1);
                Socket->flush();
            }
            emit MessageAvailable(Message);
        }
        if (!Socket)
            return;
        Socket->disconnect(this);
        Socket->abort();
        Socket->deleteLater();
    };
    connect(pSocket, &QLocalSocket::readyRead, this, [Socket, pBuffer, Finish]() {
        if (!Socket)
            return;
        *pBuffer += Socket->readAll();
        if (pBuffer->contains(kMessageEnd))
            Finish(false);
    });
    connect(pSocket, &QLocalSocket::disconnected, this, [Finish]() { Finish(false); });
    QTimer::singleShot(TimeoutMs, pSocket, [Finish]() { Finish(true); });
    if (pSocket->state() != QLocalSocket::ConnectedState)
        Finish(false);
}

bool CSingleApplication::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::FileOpen)
    {
        emit FileOpenEvent(static_cast<QFileOpenEvent*>(pEvent)->file());
        return true;
    }
    return QApplication::event(pEvent);
}
