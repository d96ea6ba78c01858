#include "app/InstanceServer.h"

#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace marl {

namespace {

constexpr char kRaiseLine[] = "raise\n";
constexpr char kDoneLine[] = "ok\n";
// A request is one short line; a client that sends more, or nothing for this long, is dropped.
constexpr qint64 kMaxRequestBytes = 64;
constexpr int kIdleClientMs = 5000;

bool IsSocketFile(const QString& path) {
    struct stat st {};
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

InstanceServer::InstanceServer(std::string name, QObject* parent)
    : QObject(parent), m_name(QString::fromStdString(name)), m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) Answer(socket);
    });
}

InstanceServer::~InstanceServer() {
    m_server->close();  // removes the socket file
}

bool InstanceServer::Listen() {
    if (m_server->listen(m_name)) return true;
    // Qt replaces a leftover socket file itself when it sets the socket's access rights; where it
    // does not, a leftover socket (never anything else at the name) is removed and listening
    // tried again.
    if (m_server->serverError() != QAbstractSocket::AddressInUseError || !IsSocketFile(m_name)) return false;
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void InstanceServer::Answer(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kIdleClientMs, socket, [socket] { socket->abort(); });
    auto read = [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxRequestBytes) socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(kMaxRequestBytes);
        if (line == kRaiseLine) {
            emit raiseRequested();
            socket->write(kDoneLine);
            socket->flush();
        }
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, socket, read);
    if (socket->bytesAvailable() > 0) read();
}

bool AskRunningInstanceToRaise(const std::string& name, int timeoutMs) {
    const QString server = QString::fromStdString(name);
    const QDeadlineTimer deadline(timeoutMs);
    const auto left = [&deadline] { return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)); };
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(server);
        if (socket.waitForConnected(left())) break;
        socket.abort();
        if (deadline.hasExpired()) return false;
        QThread::msleep(100);
    }
    socket.write(kRaiseLine);
    if (!socket.waitForBytesWritten(left())) return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(left())) return false;
    }
    return socket.readLine() == kDoneLine;
}

}  // namespace marl
