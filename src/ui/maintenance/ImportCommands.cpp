// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/maintenance/ImportCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QThread>
#include <algorithm>

#include "core/shell/TextCodec.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"
#include "ui/views/SessionViews.h"

namespace {
// The progress bar's scale while a page is read.
constexpr int kPageProgress = 10000;
} // namespace

QString LeftOutLinksText(const TLeftOutLinks& leftOut) {
    QString text = LangPlural(2600, leftOut.Total(), {leftOut.Total()});
    const std::pair<int, int> kinds[] = {
        {2601, leftOut.Files}, {2602, leftOut.Mail}, {2603, leftOut.Scripts}, {2604, leftOut.Other}};
    for (const auto& [textNumber, count] : kinds)
        if (count > 0)
            text += QLatin1Char('\n') + LangFormat(textNumber, {count});
    return text;
}

TImportCommands::TImportCommands(TMainForm* form, TSessionViews* views, TSessionCommands* session)
    : QObject(form), m_form(form), m_views(views), m_session(session) {
    setObjectName(QStringLiteral("ImportCommands"));
    ChooseFolder = [form](const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(form, title, start);
    };
    ChooseFile = [form](const QString& title, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileName(form, title, start, filter);
    };
    Message = [form](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, ProgramName(), text, QMessageBox::Ok, form);
        box.exec();
    };
    // While a search fills the session, the imports wait for its end.
    auto bind = [this](const char* name, std::function<void()> command) {
        QAction* a = m_form->Action(QLatin1String(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [this, command = std::move(command)] {
            if (m_form->Operations().Busy())
                QApplication::beep();
            else
                command();
        });
    };
    bind("actImportIEUrl", [this] { ImportFavorites(); });
    bind("actImportFromOpera", [this] { ImportOpera(); });
    bind("actImportFromHTML", [this] { ImportHtml(TImportKind::HtmlWithDescriptions); });
    bind("actImportOnlyLink", [this] { ImportHtml(TImportKind::HtmlLinks); });
    bind("actImportFromNN", [this] { ImportHtml(TImportKind::Netscape); });
    bind("actImportFromFirefox", [this] { ImportFirefox(); });
    bind("actImportFromChromium", [this] { ImportChromium(); });
}

bool TImportCommands::ImportFavorites(const QString& given) {
    // Linux keeps no favourites folder: the dialog starts in the home folder.
    const QString folder = given.isEmpty() ? ChooseFolder(LangText(301), QDir::homePath()) : given;
    if (folder.isEmpty())
        return false;
    return run([&] { return ImportIEFavorites(m_form->SessionTree, QStringToBytes(folder)); });
}

bool TImportCommands::ImportOpera(const QString& given) {
    const QString path =
        given.isEmpty() ? ChooseFile(LangText(1465), QDir::homePath(), LangText(1466)) : given;
    if (path.isEmpty())
        return false;
    return run([&] { return ImportOperaHotlist(m_form->SessionTree, QStringToBytes(path)); });
}

bool TImportCommands::ImportHtml(TImportKind kind, const QString& given) {
    const bool netscape = kind == TImportKind::Netscape;
    const QString chosen = given.isEmpty() ? ChooseFile(netscape ? LangText(1468) : QString(),
                                                        QDir::homePath(), LangText(netscape ? 1469 : 1467))
                                           : given;
    if (chosen.isEmpty())
        return false;
    const std::string path = QStringToBytes(chosen);
    std::vector<TPageLink> links;
    bool prepared = false;
    std::string error;
    TLeftOutLinks leftOut;
    if (!readPage(path, kind != TImportKind::HtmlWithDescriptions, links, prepared, error, leftOut)) {
        Message(QMessageBox::Critical, BytesToQString(error));
        return false;
    }
    return run([&] { return AddPageLinks(m_form->SessionTree, path, kind, links, prepared, leftOut); });
}

bool TImportCommands::ImportFirefox() {
    return importBrowser(TImportKind::Firefox, FindFirefoxPlaces(QStringToBytes(QDir::homePath())), true);
}

bool TImportCommands::ImportChromium() {
    return importBrowser(TImportKind::Chromium, FindChromiumBookmarks(QStringToBytes(QDir::homePath())),
                         true);
}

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

void TImportCommands::RunWizardImports(const std::vector<TImportKind>& chosen) {
    for (const TWizardImport& i : WizardImports()) {
        if (std::find(chosen.begin(), chosen.end(), i.Kind) == chosen.end())
            continue;
        const QString found = BytesToQString(i.Found);
        switch (i.Kind) {
        case TImportKind::IEFavorites:
            ImportFavorites(found);
            break;
        case TImportKind::Opera:
            ImportOpera(found);
            break;
        case TImportKind::Firefox:
        case TImportKind::Chromium:
            importBrowser(i.Kind, i.Found, i.Found.empty());
            break;
        case TImportKind::Netscape:
        case TImportKind::HtmlWithDescriptions:
        case TImportKind::HtmlLinks:
            ImportHtml(i.Kind, found);
            break;
        }
    }
    m_views->ShowFocusedFolder(false);
}

bool TImportCommands::importBrowser(TImportKind kind, const std::string& found, bool ask) {
    const bool firefox = kind == TImportKind::Firefox;
    QString path = BytesToQString(found);
    if (ask || path.isEmpty()) {
        // The default profile's file is offered; the user may take another.
        path = ChooseFile(LangText(firefox ? 1470 : 1472), path.isEmpty() ? QDir::homePath() : path,
                          LangText(firefox ? 1471 : 1473));
    }
    if (path.isEmpty())
        return false;
    return run([&] { return ImportByKind(m_form->SessionTree, kind, QStringToBytes(path)); });
}

bool TImportCommands::run(const std::function<TImportResult()>& import) {
    TImportResult result;
    {
        const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
        result = import();
    }
    // Whatever was added is the session's now: closing must not lose it silently.
    const bool added = !result.Folders.empty() || result.Links > 0;
    if (added)
        m_session->SetModified(true);
    if (result.Ok && !result.LogLine.empty())
        m_form->WriteLog('I', BytesToQString(result.LogLine));
    if (!result.Ok) {
        Message(QMessageBox::Critical,
                LangPlural(1463, result.Links, {BytesToQString(result.Error), result.Links}));
    } else if (!result.Warnings.empty()) {
        QString text = LangText(1464);
        for (const std::string& w : result.Warnings)
            text += QLatin1Char('\n') + BytesToQString(w);
        Message(QMessageBox::Warning, text);
    }
    if (result.LeftOut.Total() > 0)
        Message(QMessageBox::Information, LeftOutLinksText(result.LeftOut));
    m_views->UpdateCommands();
    return added;
}

bool TImportCommands::readPage(const std::string& path, bool onlyLinks, std::vector<TPageLink>& links,
                               bool& prepared, std::string& error, TLeftOutLinks& leftOut) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    TMainStatusBar* bar = m_form->StatusBar();
    m_form->EnterProgressMode(kPageProgress, LangFormat(1474, {BytesToQString(path)}));
    // Esc and the Cancel panel end the reading; the links found so far are kept.
    const QMetaObject::Connection cancel =
        connect(&m_form->Operations(), &TOperationState::stopRequested, this, [stop] { *stop = true; });

    bool ok = false;
    QEventLoop wait;
    // The bar steps with each link found, as far as the page is read; a position is posted
    // only when it moves.
    int posted = 0;
    const TPageProgress progress = [bar, &posted](size_t read, size_t total) {
        const int position =
            total > 0 ? static_cast<int>(static_cast<double>(read) / total * kPageProgress) : 0;
        if (position == posted)
            return;
        posted = position;
        QMetaObject::invokeMethod(
            bar, [bar, position] { bar->SetProgressPosition(position); }, Qt::QueuedConnection);
    };
    std::unique_ptr<QThread> reader(QThread::create([&] {
        ok = ReadPageLinks(path, onlyLinks, links, prepared, error, stop.get(), &leftOut, progress);
    }));
    connect(reader.get(), &QThread::finished, &wait, &QEventLoop::quit);
    reader->start();
    wait.exec();
    reader->wait();

    disconnect(cancel);
    bar->SetProgressPosition(kPageProgress);
    bar->SetPanelText(QString());
    m_form->LeaveProgressMode();
    return ok;
}
