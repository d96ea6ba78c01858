#pragma once
// A second start of the program brings the running window to the front instead of ending
// silently. The lock file (SingleInstance.h) stays the authority on who runs; beside it the
// running window listens on a local socket named by InstanceServerName, and a second start
// that did not get the lock sends one line there and ends.

#include <QObject>
#include <QString>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace marl {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(std::string name, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening. Only the holder of the lock calls this, so a socket file already at the
    // name was left by an instance that crashed: it is removed first. False when the socket
    // cannot be made (the program then runs on without it).
    bool Listen();

signals:
    // A second start asked for the window.
    void raiseRequested();

private:
    void Answer(QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server;
};

// The second start's side: asks the running window to come to the front. A window still
// starting up may not listen yet, so connecting is retried until `timeoutMs` has passed. True
// when the window confirmed the request.
bool AskRunningInstanceToRaise(const std::string& name, int timeoutMs);

}  // namespace marl
