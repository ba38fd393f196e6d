// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding and loading the browser engine's plugin, and telling beforehand when the engine cannot
// start here. The engine aborts the whole process when it starts as root with its sandbox on, so
// that case is refused before any page exists; the program never switches the sandbox off itself.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class IWebComponents;
class QWidget;

// What decides whether the browser engine can start in this process.
struct TWebStartFacts {
    unsigned EffectiveUid = 0;
    std::optional<QByteArray> DisableSandboxVariable; // QTWEBENGINE_DISABLE_SANDBOX, when set
    QByteArray ChromiumFlags;                         // QTWEBENGINE_CHROMIUM_FLAGS
    QStringList Arguments;                            // the program's own, which the engine reads too
};

// The facts of this process.
TWebStartFacts ProcessWebStartFacts();

// True when the engine would refuse to start: running as root with the sandbox on.
bool SandboxBlocksRoot(const TWebStartFacts& facts);

// The browser's components, loaded on first use; null when the browser cannot start here, with
// the reason (an interface text) in `why`.
IWebComponents* WebComponents(QString* why = nullptr);

// What stands where a browser view would be when it cannot start: the reason, centred.
QWidget* CreateNoBrowserNotice(const QString& why, QWidget* parent);

// Folders searched for the plugin before the ones beside the program (window tests run from
// another folder than the program).
void AddWebPluginFolder(const QString& folder);
// Replaces the facts of this process (window tests play root); nullopt restores them.
void OverrideWebStartFacts(std::optional<TWebStartFacts> facts);
