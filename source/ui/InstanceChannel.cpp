#include "InstanceChannel.h"

#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>

namespace {

// A message is at most this many files of at most this many characters; anything larger
// is not from one of ours.
constexpr int MaxFiles = 64;
constexpr int MaxPathLength = 4096;
constexpr int WaitMs = 3000;

}  // namespace

QString TInstanceChannel::SocketPath(const std::string& lockPath)
{
    return QString::fromStdString(lockPath) + QStringLiteral(".socket");
}

TInstanceChannel::TInstanceChannel(QObject* parent) : QObject(parent) {}

TInstanceChannel::~TInstanceChannel() = default;

bool TInstanceChannel::Listen(const std::string& lockPath)
{
    const QString path = SocketPath(lockPath);
    // We hold the lock, so a socket there belongs to an instance that has ended.
    QLocalServer::removeServer(path);
    Server = new QLocalServer(this);
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!Server->listen(path)) {
        LastError = Server->errorString();
        delete Server;
        Server = nullptr;
        return false;
    }
    connect(Server, &QLocalServer::newConnection, this, &TInstanceChannel::AcceptConnections);
    return true;
}

void TInstanceChannel::AcceptConnections()
{
    while (QLocalSocket* socket = Server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QStringList files;
            in >> files;
            if (!in.commitTransaction())
                return;  // the rest is still on its way
            socket->write("ok");
            socket->flush();
            socket->disconnectFromServer();
            if (files.size() > MaxFiles)
                return;
            for (const QString& file : files) {
                if (file.size() <= MaxPathLength && QFileInfo(file).isAbsolute() && Handler)
                    Handler(file);
            }
        });
    }
}

bool TInstanceChannel::Send(const std::string& lockPath, const QStringList& files)
{
    QStringList absolute;
    for (const QString& file : files) absolute << QFileInfo(file).absoluteFilePath();
    QLocalSocket socket;
    socket.connectToServer(SocketPath(lockPath));
    if (!socket.waitForConnected(WaitMs))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << absolute;
    socket.write(message);
    if (!socket.waitForBytesWritten(WaitMs))
        return false;
    // The answer says the instance read the whole message.
    while (socket.bytesAvailable() < 2) {
        if (!socket.waitForReadyRead(WaitMs))
            return false;
    }
    return socket.read(2) == "ok";
}
