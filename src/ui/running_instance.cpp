#include "ui/running_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace vrx::ui {
namespace {

constexpr char kShowRequest[] = "raise\n";
constexpr int kWaitMs = 1000;
// What one connection may say: a request is one short line, anything longer is not one.
constexpr qint64 kMostBytes = 64;

}  // namespace

RunningInstance::RunningInstance(QObject* parent) : QObject(parent) {}

RunningInstance::~RunningInstance() {
    if (server_) server_->close();  // the socket file goes with it
}

QString RunningInstance::socketPath(const std::string& folder) {
    const QFileInfo info(QString::fromStdString(folder));
    const QString canonical = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray name = QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha256).toHex().left(20);
    // The runtime folder is the user's own; without one the temporary folder, with the socket
    // open to its owner alone.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QStringLiteral("/viridex-") + QString::fromLatin1(name) + QStringLiteral(".socket");
}

bool RunningInstance::Listen(const std::string& folder) {
    const QString path = socketPath(folder);
    delete server_;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the folder's lock comes here: a socket already there is one left behind.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            auto answer = [this, peer] {
                if (!peer->canReadLine() && peer->bytesAvailable() < kMostBytes) return;
                const QByteArray line = peer->readLine(kMostBytes);
                if (line == kShowRequest) emit showRequested();
                peer->disconnectFromServer();
            };
            connect(peer, &QLocalSocket::readyRead, this, answer);
            answer();  // what came with the connection already
        }
    });
    return true;
}

bool RunningInstance::AskToShow(const std::string& folder) {
    QLocalSocket socket;
    socket.connectToServer(socketPath(folder));
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write(kShowRequest);
    const bool sent = socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    return sent;
}

}  // namespace vrx::ui
