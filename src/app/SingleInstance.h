// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One program per user: the first start listens on a local socket that only its user may reach,
// named after the user's settings file (so that two programs never write the same session and
// settings). A later start hands its files to the running program, which opens them, and ends.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& settingsPath, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when a running program of this user took `files` (absolute paths; none just raises
    // its window): this start then ends.
    bool HandOver(const QStringList& files);
    // Listens for later starts. False when it could not (this program runs alone all the same).
    bool Listen();
    // The socket's path: in XDG_RUNTIME_DIR, else the temporary folder.
    const QString& SocketPath() const { return m_path; }

signals:
    // A later start handed these files over (empty: it only asked to be shown).
    void filesGiven(const QStringList& files);

private:
    void readHandOver();

    QString m_path;
    QLocalServer* m_server = nullptr;
};
