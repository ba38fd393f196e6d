// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <unistd.h>

namespace {
// A hand-over is a few paths, one per line, and an empty line at the end; anything longer is
// not from a start of this program.
constexpr qint64 kMaxHandOverBytes = 64 * 1024;
// How long a start waits for the running program to take its files. Beyond it the running
// program is taken to hang, and this start runs on its own.
constexpr int kHandOverWaitMs = 10000;
const QByteArray kTaken = QByteArrayLiteral("taken\n");

QString SocketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
}
} // namespace

TSingleInstance::TSingleInstance(const QString& settingsPath, QObject* parent) : QObject(parent) {
    const QByteArray key =
        QCryptographicHash::hash(QDir::cleanPath(QDir(settingsPath).absolutePath()).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    m_path = SocketFolder() +
             QStringLiteral("/questrel-%1-%2.socket").arg(::getuid()).arg(QString::fromLatin1(key));
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::HandOver(const QStringList& files) {
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kHandOverWaitMs))
        return false;
    QByteArray message;
    for (const QString& file : files)
        message += file.toUtf8() + '\n';
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(kHandOverWaitMs))
        return false;
    while (socket.bytesAvailable() < kTaken.size()) {
        if (!socket.waitForReadyRead(kHandOverWaitMs))
            return false;
    }
    return socket.readAll().startsWith(kTaken);
}

bool TSingleInstance::Listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a program that did not end cleanly: nobody answered on it (HandOver).
    QLocalServer::removeServer(m_path);
    if (!m_server->listen(m_path))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::readHandOver);
    return true;
}

void TSingleInstance::readHandOver() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A start that connects and says nothing is dropped after a while.
        QTimer::singleShot(kHandOverWaitMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxHandOverBytes) {
                socket->abort();
                return;
            }
            const QByteArray text = socket->peek(kMaxHandOverBytes);
            if (!text.endsWith("\n\n") && text != "\n")
                return; // not all there yet
            socket->readAll();
            QStringList files;
            for (const QByteArray& line : text.split('\n'))
                if (!line.isEmpty())
                    files << QString::fromUtf8(line);
            socket->write(kTaken);
            socket->flush();
            emit filesGiven(files);
        });
    }
}
