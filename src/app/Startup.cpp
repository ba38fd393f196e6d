// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "app/ProgramWindows.h"
#include "app/QuestrelWindow.h"
#include "app/SingleInstance.h"
#include "core/shell/AppPaths.h"
#include "core/shell/LocaleLanguage.h"
#include "core/shell/LogUnit.h"
#include "core/shell/finderOptsUnit.h"
#include "ui/authoring/vtcated.h"
#include "ui/authoring/vtedit.h"
#include "ui/browser/BrowserFrame.h"
#include "ui/options/MyDualListDlg.h"
#include "ui/options/WizardUnit.h"
#include "ui/search/SearchUnit.h"
#include "ui/search/fmShowProgress.h"
#include "ui/session/AskPassw.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/About.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/LogForm.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ProductInfo.h"
#include "ui/shell/RecentList.h"

TProgramArguments ParseProgramArguments(const QStringList& arguments) {
    TProgramArguments out;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--data-dir")) {
            if (i + 1 >= arguments.size()) {
                out.Error = QStringLiteral("--data-dir needs a folder");
                return out;
            }
            out.DataDir = arguments[++i];
        } else if (a.startsWith(QLatin1String("--data-dir="))) {
            out.DataDir = a.mid(11);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out.Help = true;
        } else if (a == QLatin1String("--write-window-texts")) {
            if (i + 1 >= arguments.size()) {
                out.Error = QStringLiteral("--write-window-texts needs a file");
                return out;
            }
            out.WindowTextsFile = arguments[++i];
        } else if (a == QLatin1String("--version")) {
            out.Version = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            out.Error = QStringLiteral("unknown option ") + a;
            return out;
        } else if (out.File.isEmpty()) {
            out.File = a;
        } else {
            out.Error = QStringLiteral("only one session or package file can be given");
            return out;
        }
    }
    return out;
}

void SelectStartupLanguage(const QString& settingsPath) {
    TLangManager& lang = TLangManager::instance();
    QSettings s(settingsPath, QSettings::IniFormat);
    const QString key = QStringLiteral("Language");
    QString language = s.value(key).toString().trimmed();
    bool isIndex = false;
    const int index = language.toInt(&isIndex);
    if (isIndex) {
        // Settings of earlier versions stored a place in the list of languages, which a new
        // language file would shift: read once by the list of then and stored by name.
        language = index >= 0 && index < lang.AvailableLanguages().size() ? lang.AvailableLanguages()[index]
                                                                          : TLangManager::NativeLanguage();
        s.setValue(key, language);
    } else if (language.isEmpty()) {
        // The first start speaks the desktop's language, when there is a file for it.
        language = lang.LanguageForCode(EnvironmentLanguageCode());
    }
    if (!lang.SelectLanguage(language))
        lang.SelectLanguage(TLangManager::NativeLanguage());
}

namespace {
int g_signalPipe[2] = {-1, -1};
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}
// Rejects every dialog that shows while the program ends: nobody is there to answer it.
class TDialogRefuser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }
};

void RejectOpenDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
}

QString escapeValue(QString v) {
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    v.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    v.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return v;
}
} // namespace

TTerminationSignals::TTerminationSignals(TMainForm* form, bool quitEventLoop) {
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    m_ownsPipe = true;
    m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QSocketNotifier* notifier = m_notifier.get();
    QObject::connect(notifier, &QSocketNotifier::activated, form, [this, form, notifier, quitEventLoop] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        m_received = true;
        restorePrevious();
        EndProgram(form, quitEventLoop);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kTerminationSignals[i], &action, &m_previous[i]);
    m_installed = true;
}

void TTerminationSignals::restorePrevious() {
    if (!m_installed)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kTerminationSignals[i], &m_previous[i], nullptr);
    m_installed = false;
}

TTerminationSignals::~TTerminationSignals() {
    if (!m_ownsPipe)
        return;
    restorePrevious();
    m_notifier.reset();
    for (int& fd : g_signalPipe) {
        ::close(fd);
        fd = -1;
    }
}

void EndProgram(TMainForm* form, bool quitEventLoop) {
    // The end comes from here alone, not from the last window that closes (the main window
    // closes before a run under way has ended).
    if (quitEventLoop)
        QApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(new TDialogRefuser(form));
    RejectOpenDialogs();
    form->EndDesktopSession();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != form && widget->isVisible())
            widget->hide();
    if (!quitEventLoop)
        return;
    // The operations under way end from the event loop (the stop request above ends them): the
    // loop is left once none holds the window, so that each keeps what it did.
    TOperationState& operations = form->Operations();
    auto quitWhenIdle = [&operations] {
        if (!operations.Busy())
            QCoreApplication::exit(0);
    };
    QObject::connect(&operations, &TOperationState::busyChanged, form, quitWhenIdle, Qt::QueuedConnection);
    quitWhenIdle();
}

bool WriteWindowTexts(const QString& path, const std::string& userDataPath) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    TQuestrelWindow window(nullptr, userDataPath,
                           (QDir::tempPath() + QStringLiteral("/questrel-window-texts.conf")).toStdString());
    TProgramWindows windows(userDataPath);
    std::vector<QWidget*> all = {window.Form()};
    all.insert(all.end(), windows.All().begin(), windows.All().end());
    for (QWidget* w : all) {
        out << "[" << w->objectName() << "]\n";
        const QMap<QString, QString> texts = TLangManager::WindowTexts(w);
        for (auto it = texts.begin(); it != texts.end(); ++it)
            out << it.key() << "=" << escapeValue(it.value()) << "\n";
        out << "\n";
    }
    return true;
}

int RunQuestrel(int argc, char** argv, const std::function<void(TQuestrelWindow&)>& afterShow) {
    // Usage, help and version need no display: they are answered before any window exists.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    const TProgramArguments args = ParseProgramArguments(rawArguments);
    if (!args.Error.isEmpty()) {
        std::fprintf(stderr, "questrel: %s\nUsage: questrel [--data-dir DIR] [SESSION.vns | PACKAGE.vnp]\n",
                     args.Error.toLocal8Bit().constData());
        return 2;
    }
    if (!args.DataDir.isEmpty() && !QFileInfo(args.DataDir).isDir()) {
        std::fprintf(stderr, "questrel: the data folder %s does not exist\n",
                     args.DataDir.toLocal8Bit().constData());
        return 2;
    }
    if (args.Help) {
        std::printf("Usage: questrel [--data-dir DIR] [SESSION.vns | PACKAGE.vnp]\n"
                    "Opens the session, or installs the package after start-up.\n");
        return 0;
    }
    if (args.Version) {
        std::printf("questrel %s\n", ProgramFileVersion().toLocal8Bit().constData());
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(ProgramName());
    // No display name: the window system would add it to every window title ("Questrel - a.vns — Questrel").
    QApplication::setOrganizationName(MakerName());
    QApplication::setApplicationVersion(ProgramFileVersion());
    QApplication::setWindowIcon(AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("questrel"));

    const std::string userDataPath = ResolveUserDataPath(args.DataDir.toStdString());
    if (!args.WindowTextsFile.isEmpty())
        return WriteWindowTexts(args.WindowTextsFile, userDataPath) ? 0 : 1;
    // One program per user: a program already running opens the file and shows its window.
    TSingleInstance instance(QString::fromStdString(TFinderOpts::DefaultSettingsPath()));
    const QStringList givenFiles =
        args.File.isEmpty() ? QStringList() : QStringList{QFileInfo(args.File).absoluteFilePath()};
    if (instance.HandOver(givenFiles))
        return 0;
    instance.Listen();
    // The interface texts are the program's own; --data-dir moves only the user's files.
    TLangManager::instance().SetFolder(QString::fromStdString(ProgramDataPath()) + QStringLiteral("LNG"));
    SelectStartupLanguage(QString::fromStdString(TFinderOpts::DefaultSettingsPath()));

    TLogFile log(LogFilePath());
    log.open();
    log.Write('T', "Loging started");

    int code = 0;
    {
        TQuestrelWindow window(&log, userDataPath);
        TMainForm* form = window.Form();
        TTerminationSignals terminationSignals(form, true);
        QObject::connect(&instance, &TSingleInstance::filesGiven, &window, &TQuestrelWindow::OpenGivenFiles);
        log.Write('T', "Program files: " + ProgramDataPath() + "; user files: " + userDataPath);
        window.Start(args.File);
        // Ended while a dialog of the start-up held the event loop: the window never shows.
        if (!terminationSignals.Received()) {
            if (form->PlacementRestored()) {
                form->show();
            } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
                // Maximized, and as large as the work area where no window manager maximizes.
                form->setGeometry(screen->availableGeometry());
                form->showMaximized();
            }
            // A session kept when the program was last ended without asking is offered once the
            // window shows.
            QTimer::singleShot(0, form, [&window] { window.Session()->OfferRecovery(); });
            if (afterShow)
                QTimer::singleShot(0, form, [&window, &afterShow] { afterShow(window); });
            code = app.exec();
        }
    }
    log.Write('T', "Logging ended");
    log.close();
    return code;
}
