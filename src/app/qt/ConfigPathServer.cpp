#include "app/qt/ConfigPathServer.h"

#include <QLocalSocket>
#include <QTimer>

#include <memory>
#include <string>

#include "app/controllers/ConfigPathMessage.h"
#include "platform/Log.h"

namespace Orvix {

ConfigPathServer::ConfigPathServer(QObject* parent) : QObject(parent) {
    mServer.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&mServer, &QLocalServer::newConnection, this, &ConfigPathServer::OnNewConnection);
}

ConfigPathServer::~ConfigPathServer() {
    // The server's sockets close when it is destroyed, after this body: their ending must not
    // hand half a message on.
    mServer.close();
    for (QLocalSocket* socket : mServer.findChildren<QLocalSocket*>()) socket->disconnect(this);
}

bool ConfigPathServer::Listen(const QString& name) {
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            probe.disconnectFromServer();
            OV_LOGE("ConfigPathServer::Listen(): %s: another program already listens there",
                    name.toUtf8().constData());
            return false;
        }
    }
    QLocalServer::removeServer(name);
    if (!mServer.listen(name)) {
        OV_LOGE("ConfigPathServer::Listen(): %s: %s", name.toUtf8().constData(),
                mServer.errorString().toUtf8().constData());
        return false;
    }
    return true;
}

void ConfigPathServer::OnNewConnection() {
    while (QLocalSocket* socket = mServer.nextPendingConnection()) {
        auto received = std::make_shared<std::string>();
        auto done = std::make_shared<bool>(false);
        auto finish = [this, socket, received, done]() {
            if (*done) return;
            *done = true;
            emit messageReceived(QByteArray(received->data(), static_cast<qsizetype>(received->size())));
            socket->disconnectFromServer();
            socket->deleteLater();
        };
        connect(socket, &QLocalSocket::readyRead, this, [socket, received, finish]() {
            // Read no more than one byte past the limit: enough to know the message is too long.
            const qint64 room = static_cast<qint64>(kMaxConfigPathBytes + 2) - static_cast<qint64>(received->size());
            if (room > 0) {
                const QByteArray bytes = socket->read(room);
                received->append(bytes.constData(), static_cast<size_t>(bytes.size()));
            }
            if (ConfigPathMessageComplete(*received) || received->size() > kMaxConfigPathBytes + 1) finish();
        });
        connect(socket, &QLocalSocket::disconnected, this, finish);
        // A sender that never ends its message does not keep the connection open.
        QTimer::singleShot(5000, socket, finish);
        if (socket->bytesAvailable() > 0) emit socket->readyRead();
    }
}

}  // namespace Orvix
