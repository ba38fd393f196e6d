// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/browser/WebPlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <unistd.h>

#include "ui/browser/WebComponents.h"
#include "ui/shell/LangUnit.h"

// Qt's GUI library exports this (it is declared in Qt's private headers): the context every GL
// context of the application shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {
const QString kPluginFile = QStringLiteral("libquestrel_web.so");

QStringList& extraFolders() {
    static QStringList folders;
    return folders;
}

std::optional<TWebStartFacts>& overriddenFacts() {
    static std::optional<TWebStartFacts> facts;
    return facts;
}

bool hasNoSandboxSwitch(const QStringList& words) {
    return words.contains(QStringLiteral("--no-sandbox"));
}

// Installed: <prefix>/bin/questrel beside <prefix>/lib/questrel/; build tree and portable
// installs: the plugin beside the program.
QStringList pluginCandidates() {
    QStringList folders = extraFolders();
    const QString appDir = QCoreApplication::applicationDirPath();
    folders << appDir + QStringLiteral("/../lib/questrel") << appDir;
    QStringList files;
    for (const QString& folder : folders)
        files << QDir::cleanPath(folder + QLatin1Char('/') + kPluginFile);
    return files;
}

struct TLoadedPlugin {
    IWebComponents* Components = nullptr;
    QString Error; // the loader's own words, put into the interface text when asked
};

// The browser engine shares its GL textures with the windows through the application's global
// share context. QGuiApplication makes one at start-up when asked, but that loads the whole GL
// stack before any page is wanted; it is made here instead, before the engine's library loads.
// Without GL the context stays invalid and the engine draws without it.
void createGlobalShareContext() {
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    QObject::connect(context, &QObject::destroyed, qApp, [] { qt_gl_set_global_share_context(nullptr); });
    qt_gl_set_global_share_context(context);
}

TLoadedPlugin loadPlugin() {
    createGlobalShareContext();
    QString errors;
    for (const QString& file : pluginCandidates()) {
        if (!QFileInfo::exists(file))
            continue;
        // Never unloaded: its views and the engine live until the program ends.
        QLibrary library(file);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            errors += library.errorString() + QLatin1Char(' ');
            continue;
        }
        auto entry = reinterpret_cast<TWebComponentsEntry>(library.resolve(kWebComponentsEntry));
        if (IWebComponents* components = entry ? entry(kWebComponentsVersion) : nullptr)
            return {components, {}};
        errors += file + QStringLiteral(": not a plugin of this version. ");
    }
    if (errors.isEmpty())
        errors = kPluginFile + QStringLiteral(" not found");
    return {nullptr, errors.trimmed()};
}
} // namespace

TWebStartFacts ProcessWebStartFacts() {
    TWebStartFacts facts;
    facts.EffectiveUid = geteuid();
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        facts.DisableSandboxVariable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    facts.ChromiumFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    facts.Arguments = QCoreApplication::arguments();
    return facts;
}

bool SandboxBlocksRoot(const TWebStartFacts& facts) {
    if (facts.EffectiveUid != 0)
        return false;
    // Only a clear "off" counts: an empty or "0" value is not taken to switch the sandbox off.
    const bool variableOff = facts.DisableSandboxVariable && !facts.DisableSandboxVariable->isEmpty() &&
                             *facts.DisableSandboxVariable != "0";
    const QStringList flags =
        QString::fromLocal8Bit(facts.ChromiumFlags).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !variableOff && !hasNoSandboxSwitch(flags) && !hasNoSandboxSwitch(facts.Arguments);
}

IWebComponents* WebComponents(QString* why) {
    const TWebStartFacts facts = overriddenFacts() ? *overriddenFacts() : ProcessWebStartFacts();
    if (SandboxBlocksRoot(facts)) {
        if (why)
            *why = LangText(2150);
        return nullptr;
    }
    static const TLoadedPlugin plugin = loadPlugin();
    if (!plugin.Components && why)
        *why = LangFormat(2151, {plugin.Error});
    return plugin.Components;
}

QWidget* CreateNoBrowserNotice(const QString& why, QWidget* parent) {
    auto* notice = new QLabel(why, parent);
    notice->setObjectName(QStringLiteral("lblNoBrowser"));
    notice->setProperty("lngSkip", true); // a numbered text
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    return notice;
}

void AddWebPluginFolder(const QString& folder) {
    extraFolders() << folder;
}

void OverrideWebStartFacts(std::optional<TWebStartFacts> facts) {
    overriddenFacts() = std::move(facts);
}
