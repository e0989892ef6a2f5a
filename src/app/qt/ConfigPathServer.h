#pragma once
// The local server through which another process hands the real-time dialog a configuration
// path (one server per user, its socket in the user's private folder: ConfigPathServerName).
// Each connection carries one message (ConfigPathMessage.h); the server only collects its bytes
// (no more than one past the longest message) and hands them to messageReceived, whose receiver
// checks them (AcceptConfigPathMessage).
#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

namespace Orvix {

class ConfigPathServer : public QObject {
    Q_OBJECT
public:
    explicit ConfigPathServer(QObject* parent = nullptr);
    // Connections still open end without a message (their receiver may be going away too).
    ~ConfigPathServer() override;

    // Listens under the name. False (logged) when another running program already listens
    // there or the name cannot be taken. A stale name left by an ended program is taken over.
    bool Listen(const QString& name);
    QString FullServerName() const { return mServer.fullServerName(); }

signals:
    void messageReceived(const QByteArray& received);

private:
    void OnNewConnection();

    QLocalServer mServer;
};

}  // namespace Orvix
