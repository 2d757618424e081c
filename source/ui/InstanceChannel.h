// The running instance's door for files: a later start given a project file hands the
// file to the instance that holds the lock instead of being turned away. A local socket
// beside the lock, so only this user reaches it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

class TInstanceChannel : public QObject {
    Q_OBJECT

public:
    // The socket of the lock at lockPath.
    static QString SocketPath(const std::string& lockPath);

    explicit TInstanceChannel(QObject* parent = nullptr);
    ~TInstanceChannel() override;

    // Listens at the socket of the lock this instance holds; a socket left by a dead
    // instance is removed first. False, with the reason in Error(), when it cannot.
    bool Listen(const std::string& lockPath);
    // Each file a later start sends, as an absolute path.
    void SetFileHandler(std::function<void(const QString&)> handler) { Handler = std::move(handler); }
    QString Error() const { return LastError; }

    // Hands the files to the instance holding the lock; true once it has them all.
    static bool Send(const std::string& lockPath, const QStringList& files);

private:
    void AcceptConnections();

    QLocalServer* Server = nullptr;
    std::function<void(const QString&)> Handler;
    QString LastError;
};
