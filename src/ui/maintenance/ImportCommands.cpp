// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/maintenance/ImportCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <optional>

#include "core/shell/TextCodec.h"
#include "ui/shell/Attention.h"
#include "ui/shell/ErrorTexts.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"
#include "ui/views/SessionViews.h"

namespace {
// The progress bar's scale while a page is read.
constexpr int kPageProgress = 10000;
// A settings key for the folder of the last chosen import source. rememberFolder writes it and
// startFolder reads it.
const QString kLastImportFolder = QStringLiteral("LastImportFolder");
} // namespace

// Holds the state of one HTML page read, shared between the GUI thread and the reader thread. The
// reader thread fills ok, links, prepared, error and leftOut. The GUI thread sets stop and reads
// the results in pageRead only after the thread has finished.
struct TImportCommands::TPageRead {
    std::string path;
    TImportKind kind = TImportKind::HtmlLinks;
    std::vector<TPageLink> links;
    bool prepared = false;
    TErrorDetail error;
    bool ok = false;
    TLeftOutLinks leftOut;
    // Atomic because the GUI thread sets it, through the Cancel connection or the destructor,
    // while ReadPageLinks checks it on the reader thread.
    std::atomic<bool> stop{false};
    std::unique_ptr<QThread> reader;
    QMetaObject::Connection cancel;
    // Nothing may replace the session while its import is under way.
    std::optional<TOperationState::TScope> busy;
};

// Starts with the pluralised total line, then adds one line per kind with a nonzero count. For
// example, with Files 2, Mail 0, Scripts 1 and Other 0, two lines follow the total: one for files
// and one for scripts.
QString LeftOutLinksText(const TLeftOutLinks& leftOut) {
    QString text = LangPlural(2600, leftOut.Total(), {leftOut.Total()});
    const std::pair<int, int> kinds[] = {
        {2601, leftOut.Files}, {2602, leftOut.Mail}, {2603, leftOut.Scripts}, {2604, leftOut.Other}};
    for (const auto& [textNumber, count] : kinds)
        if (count > 0)
            text += QLatin1Char('\n') + LangFormat(textNumber, {count});
    return text;
}

// Prompts starts out calling the real file dialogs and message boxes. Each bound action is enabled
// here and connected to its import.
TImportCommands::TImportCommands(TMainForm* form, TSessionViews* views)
    : QObject(form), m_form(form), m_views(views) {
    setObjectName(QStringLiteral("ImportCommands"));
    Prompts.ChooseFolder = [form](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(form, title, start);
    };
    Prompts.ChooseFile = [form](const QString& title, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileName(form, title, start, filter);
    };
    Prompts.Message = [form](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, ProgramName(), text, QMessageBox::Ok, form);
        box.exec();
    };
    // While an operation holds the session the imports wait: the operation state disables them.
    auto bind = [this](const char* name, std::function<void()> command) {
        QAction* a = m_form->Action(QLatin1String(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [command = std::move(command)] { command(); });
    };
    bind("actImportIEUrl", [this] { ImportFavorites(); });
    bind("actImportFromOpera", [this] { ImportOpera(); });
    bind("actImportFromHTML", [this] { ImportHtml(TImportKind::HtmlWithDescriptions); });
    bind("actImportOnlyLink", [this] { ImportHtml(TImportKind::HtmlLinks); });
    bind("actImportFromNN", [this] { ImportHtml(TImportKind::Netscape); });
    bind("actImportFromFirefox", [this] { ImportFirefox(); });
    bind("actImportFromChromium", [this] { ImportChromium(); });
}

// Falls back to the home folder when nothing is stored or the stored folder no longer exists.
QString TImportCommands::startFolder() const {
    const QString last =
        QSettings(m_form->SettingsPath(), QSettings::IniFormat).value(kLastImportFolder).toString();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

// For a chosen file, its containing folder is stored, so the next dialog opens beside it.
void TImportCommands::rememberFolder(const QString& chosen, bool isFolder) const {
    const QString folder = isFolder ? chosen : QFileInfo(chosen).absolutePath();
    QSettings(m_form->SettingsPath(), QSettings::IniFormat).setValue(kLastImportFolder, folder);
}

// A page read that is still running refers to *m_read, which is destroyed with this object. So it
// is told to stop, and the destructor waits for the thread to end first.
TImportCommands::~TImportCommands() {
    if (!m_read)
        return;
    m_read->stop = true;
    m_read->reader->wait();
}

// A non-empty `given` skips the dialog, as the wizard does. An empty choice means the user
// cancelled and returns false without touching the session.
bool TImportCommands::ImportFavorites(const QString& given) {
    // Linux keeps no favourites folder: the dialog starts where the last import was made.
    const QString folder = given.isEmpty() ? Prompts.ChooseFolder(LangText(301), startFolder()) : given;
    if (folder.isEmpty())
        return false;
    rememberFolder(folder, true);
    return run([&] { return ImportIEFavorites(m_form->SessionTree, QStringToBytes(folder)); });
}

bool TImportCommands::ImportOpera(const QString& given) {
    const QString path =
        given.isEmpty() ? Prompts.ChooseFile(LangText(1465), startFolder(), LangText(1466)) : given;
    if (path.isEmpty())
        return false;
    rememberFolder(path, false);
    return run([&] { return ImportOperaHotlist(m_form->SessionTree, QStringToBytes(path)); });
}

// Returns true as soon as the read has started. Whether links were added is reported later through
// PageImportEnded.
bool TImportCommands::ImportHtml(TImportKind kind, const QString& given) {
    const bool netscape = kind == TImportKind::Netscape;
    const QString chosen = given.isEmpty()
                               ? Prompts.ChooseFile(netscape ? LangText(1468) : QString(), startFolder(),
                                                    LangText(netscape ? 1469 : 1467))
                               : given;
    if (chosen.isEmpty())
        return false;
    rememberFolder(chosen, false);
    startPageRead(QStringToBytes(chosen), kind);
    return true;
}

// Always asks, offering the default profile's file as the starting point.
bool TImportCommands::ImportFirefox() {
    return importBrowser(TImportKind::Firefox, FindFirefoxPlaces(QStringToBytes(QDir::homePath())), true);
}

bool TImportCommands::ImportChromium() {
    return importBrowser(TImportKind::Chromium, FindChromiumBookmarks(QStringToBytes(QDir::homePath())),
                         true);
}

// Lists one entry per import kind, each with the default source found under the home folder; Found
// may be empty.
std::vector<TWizardImport> TImportCommands::WizardImports() const {
    std::vector<TWizardImport> imports = {{TImportKind::IEFavorites, "actImportIEUrl", {}},
                                          {TImportKind::Netscape, "actImportFromNN", {}},
                                          {TImportKind::Opera, "actImportFromOpera", {}},
                                          {TImportKind::Firefox, "actImportFromFirefox", {}},
                                          {TImportKind::Chromium, "actImportFromChromium", {}},
                                          {TImportKind::HtmlWithDescriptions, "actImportFromHTML", {}},
                                          {TImportKind::HtmlLinks, "actImportOnlyLink", {}}};
    const std::string home = QStringToBytes(QDir::homePath());
    for (TWizardImport& i : imports)
        i.Found = DefaultImportSource(i.Kind, home);
    return imports;
}

// Browser imports ask only when no default file was found. For the other kinds an empty `found`
// makes the import open its own dialog.
void TImportCommands::RunWizardImport(const TWizardImport& chosen) {
    const QString found = BytesToQString(chosen.Found);
    switch (chosen.Kind) {
    case TImportKind::IEFavorites:
        ImportFavorites(found);
        break;
    case TImportKind::Opera:
        ImportOpera(found);
        break;
    case TImportKind::Firefox:
    case TImportKind::Chromium:
        importBrowser(chosen.Kind, chosen.Found, chosen.Found.empty());
        break;
    case TImportKind::Netscape:
    case TImportKind::HtmlWithDescriptions:
    case TImportKind::HtmlLinks:
        ImportHtml(chosen.Kind, found);
        break;
    }
}

// When asking, or when no path is known, a file dialog opens at the found file or else at the home
// folder. Cancelling it returns false.
bool TImportCommands::importBrowser(TImportKind kind, const std::string& found, bool ask) {
    const bool firefox = kind == TImportKind::Firefox;
    QString path = BytesToQString(found);
    if (ask || path.isEmpty()) {
        // The default profile's file is offered; the user may take another.
        path = Prompts.ChooseFile(LangText(firefox ? 1470 : 1472), path.isEmpty() ? QDir::homePath() : path,
                                  LangText(firefox ? 1471 : 1473));
    }
    if (path.isEmpty())
        return false;
    return run([&] { return ImportByKind(m_form->SessionTree, kind, QStringToBytes(path)); });
}

// The import runs synchronously under a views-busy scope that ends at the closing brace, before
// any message is shown. The result then drives the attention note, sessionChanged, the log line
// and the error, warning and left-out messages. The return value says whether anything was added,
// even when the import failed partway.
bool TImportCommands::run(const std::function<TImportResult()>& import) {
    TImportResult result;
    {
        const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
        result = import();
    }
    CallAttention(m_form, LangPlural(2803, result.Links, {result.Links}));
    // Whatever was added is the session's now: closing must not lose it silently.
    const bool added = !result.Folders.empty() || result.Links > 0;
    if (added)
        emit sessionChanged();
    if (result.Ok && !result.LogLine.empty())
        m_form->WriteLog('I', BytesToQString(result.LogLine));
    // The failure message also states how many links were added before the error.
    if (!result.Ok) {
        Prompts.Message(QMessageBox::Critical,
                        LangPlural(1463, result.Links, {ErrorDetailText(result.Error), result.Links}));
    } else if (!result.Warnings.empty()) {
        QString text = LangText(1464);
        for (const TErrorDetail& w : result.Warnings)
            text += QLatin1Char('\n') + ErrorDetailText(w);
        Prompts.Message(QMessageBox::Warning, text);
    }
    if (result.LeftOut.Total() > 0)
        Prompts.Message(QMessageBox::Information, LeftOutLinksText(result.LeftOut));
    m_views->UpdateCommands();
    return added;
}

// Only one page read runs at a time; a call while one is under way is ignored. The busy scope,
// progress mode and Cancel connection are set up before the thread starts, so a stop request can
// reach the read from its first moment.
void TImportCommands::startPageRead(const std::string& path, TImportKind kind) {
    if (m_read)
        return;
    m_read = std::make_unique<TPageRead>();
    TPageRead& read = *m_read;
    read.path = path;
    read.kind = kind;
    read.busy.emplace(m_form->Operations().BeginBusy());
    m_form->EnterProgressMode(kPageProgress, LangFormat(1474, {BytesToQString(path)}));
    // Esc and the Cancel panel end the reading; the links found so far are kept. The read outlives
    // this connection: pageRead disconnects it before the read goes.
    read.cancel = connect(&m_form->Operations(), &TOperationState::stopRequested, this,
                          [stop = &read.stop] { *stop = true; });
    const bool onlyLinks = kind != TImportKind::HtmlWithDescriptions;
    // The bar steps with each link found, as far as the page is read; a position is posted
    // only when it moves.
    TMainStatusBar* bar = m_form->StatusBar();
    // This runs on the reader thread and hands each position to the status bar through a queued
    // call on the GUI thread. For example, 250 of 1000 links done gives 2500. A repeated 2500 is
    // not posted again, and a total of 0 gives 0.
    const TPageProgress progress = [bar, posted = 0](size_t done, size_t total) mutable {
        const int position =
            total > 0
                ? static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * kPageProgress)
                : 0;
        if (position == posted)
            return;
        posted = position;
        QMetaObject::invokeMethod(
            bar, [bar, position] { bar->SetProgressPosition(position); }, Qt::QueuedConnection);
    };
    // Captures the read by reference. It stays valid because m_read keeps it alive until pageRead
    // or the destructor has waited for the thread.
    read.reader.reset(QThread::create([&read, onlyLinks, progress] {
        read.ok = ReadPageLinks(read.path, onlyLinks, read.links, read.prepared, read.error, &read.stop,
                                &read.leftOut, progress);
    }));
    connect(read.reader.get(), &QThread::finished, this, &TImportCommands::pageRead);
    read.reader->start();
}

// Takes the read out of m_read first, so a new page read may start afterwards. It waits for the
// thread to end fully and drops the Cancel connection before the read is destroyed at the end of
// this method. The status bar is then reset, and either the error is shown or the links are added
// through run.
void TImportCommands::pageRead() {
    const std::unique_ptr<TPageRead> read = std::move(m_read);
    read->reader->wait();
    disconnect(read->cancel);
    TMainStatusBar* bar = m_form->StatusBar();
    bar->SetProgressPosition(kPageProgress);
    bar->SetPanelText(QString());
    m_form->LeaveProgressMode();
    bool added = false;
    if (!read->ok)
        Prompts.Message(QMessageBox::Critical, ErrorDetailText(read->error));
    else
        added = run([&] {
            return AddPageLinks(m_form->SessionTree, read->path, read->kind, read->links, read->prepared,
                                read->leftOut);
        });
    // The operation scope is released only after the links have been added, so the session cannot
    // be replaced between the end of the read and the addition.
    read->busy.reset();
    emit PageImportEnded(added);
}
