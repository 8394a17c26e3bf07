/*
 * Keeps one running copy per user and name. The first copy to take a lock file in the runtime
 * folder also listens on a local socket there. A later copy fails to lock, sends a raise request
 * to that socket and reports failure from Acquire. The server lives as long as the object and is
 * closed in its destructor.
 */
#include "shell/CSingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace {
constexpr char kRaiseRequest[] = "raise\n";

QString RuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // No session runtime folder (a service or CI): a private one per user under the temp folder.
    const QString folder = QDir::tempPath() + QStringLiteral("/vendrix-runtime-%1").arg(::getuid());
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}
} // namespace

CSingleInstance::CSingleInstance(const QString& name, QObject* parent) : QObject(parent), m_strName(name) {}

CSingleInstance::~CSingleInstance() {
    if (m_pServer)
        m_pServer->close();
}

QString CSingleInstance::LockPath() const {
    return RuntimeFolder() + QLatin1Char('/') + m_strName + QStringLiteral(".lock");
}

QString CSingleInstance::ServerPath() const {
    return RuntimeFolder() + QLatin1Char('/') + m_strName + QStringLiteral(".sock");
}

bool CSingleInstance::Acquire() {
    m_pLock = std::make_unique<QLockFile>(LockPath());
    // A lock left by a crashed copy is stale (its process is gone) and is taken over.
    if (!m_pLock->tryLock(0)) {
        m_pLock.reset();
        AskFirstToRaise();
        return false;
    }

    m_pServer = std::make_unique<QLocalServer>();
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Removes a leftover socket file so listen can bind the path; holding the lock means no
    // running copy owns it.
    QLocalServer::removeServer(ServerPath()); // socket file of a crashed copy
    if (m_pServer->listen(ServerPath()))
        connect(m_pServer.get(), &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return true;
}

bool CSingleInstance::AskFirstToRaise() const {
    QLocalSocket socket;
    socket.connectToServer(ServerPath());
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kRaiseRequest);
    const bool bSent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return bSent;
}

void CSingleInstance::OnNewConnection() {
    while (QLocalSocket* pSocket = m_pServer->nextPendingConnection()) {
        // Any chunk containing raise emits raiseRequested; each socket deletes itself once the
        // client disconnects.
        connect(pSocket, &QLocalSocket::readyRead, this, [this, pSocket] {
            if (pSocket->readAll().contains("raise"))
                emit raiseRequested();
        });
        connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
    }
}
