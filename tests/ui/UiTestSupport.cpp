// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiTestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "core/shell/AppPaths.h"
#include "ui/browser/WebPlugin.h"
#include "ui/options/OptionsCommands.h"
#include "ui/shell/Attention.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/SessionModel.h"
#include "ui/views/SessionViews.h"

namespace {
// Copies every file below `from` to the same relative path under `to`, making folders as needed;
// empty folders are not copied, and copy failures are ignored.
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
    }
}
} // namespace

// The file is decoded as UTF-8.
QString ReadText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Data/Engines and settings are created empty so the window finds its engine folder and can write
// settings/Questrel.conf.
TestDataFolder::TestDataFolder() {
    const QString source = TestPaths::SourceDir() + QStringLiteral("/data");
    copyTree(source + QStringLiteral("/lng"), path(QStringLiteral("LNG")));
    copyTree(source + QStringLiteral("/help"), path(QStringLiteral("Help")));
    QDir().mkpath(path(QStringLiteral("Data/Engines")));
    QDir().mkpath(path(QStringLiteral("settings")));
}

// Points the shared language manager at the copied LNG folder and selects English; tests call it
// in set-up and tear-down so that one test's language does not carry over to the next.
void ResetLanguages(const TestDataFolder& data) {
    TLangManager::instance().SetFolder(data.path(QStringLiteral("LNG")));
    TLangManager::instance().SelectLanguage(QStringLiteral("English"));
}

// qWaitFor keeps processing events while it polls, so operations driven by the event loop can
// finish.
bool WaitForOperations(TMainForm* form) {
    return QTest::qWaitFor([form] { return !form->Operations().Busy(); }, 120000);
}

TestWindow::TestWindow(const TestDataFolder& data, bool start, const QString& argument) {
    // The window runs as if installed in the data folder: its help and languages are there.
    SetProgramDataPath(data.appPath());
    // The log is opened before the window is built, because the window is handed a pointer to it.
    log = std::make_unique<TLogFile>(data.appPath() + "questrel.log");
    log->open();
    window = std::make_unique<TQuestrelWindow>(log.get(), data.appPath(), data.settingsPath().toStdString());
    form = window->Form();
    // No modal window of the preferences may wait for a user: tests that want them answer them.
    QObject::disconnect(form, &TMainForm::firstStartWizardDue, nullptr, nullptr);
    // Every modal dialog opened through the options is reported as rejected without being shown.
    window->Options()->RunModal = [](QDialog&) { return int(QDialog::Rejected); };
    if (start)
        Start(argument);
}

TestWindow::~TestWindow() {
    // The window is destroyed first, so it can still write to the log while it closes.
    window.reset();
    log->close();
}

QTreeView* FoldersView(TMainForm* form) {
    return form->findChild<QTreeView*>(QStringLiteral("KeywordsTree"));
}

QAbstractItemView* RecordsView(TMainForm* form) {
    return form->findChild<TSessionViews*>(QStringLiteral("SessionViews"))->RecordsView();
}

QHeaderView* RecordsHeader(TMainForm* form) {
    QAbstractItemView* view = RecordsView(form);
    // Any view that is not a tree is treated as a table.
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    return static_cast<QTableView*>(view)->horizontalHeader();
}

int TopRows(QAbstractItemView* view) {
    return view->model()->rowCount();
}

QModelIndex RowIndex(QAbstractItemView* view, int row, int member, int column) {
    const QAbstractItemModel* rows = view->model();
    // Members hang under column 0 of their top-level row; for example, RowIndex(v, 2, 1, 3) gives
    // index(1, 3, index(2, 0)), and member -1 gives index(2, 3).
    const QModelIndex top = rows->index(row, member < 0 ? column : 0);
    return member < 0 ? top : rows->index(member, column, top);
}

QString RowText(QAbstractItemView* view, int row, int column, int member) {
    return RowIndex(view, row, member, column).data().toString();
}

TSessionNode* RowNode(QAbstractItemView* view, int row, int member) {
    return TSessionModel::NodeOf(RowIndex(view, row, member));
}

TSessionNode* CurrentNode(QAbstractItemView* view) {
    return TSessionModel::NodeOf(view->currentIndex());
}

QString CurrentText(QAbstractItemView* view, int column) {
    return view->currentIndex().siblingAtColumn(column).data().toString();
}

int SelectedRows(QAbstractItemView* view) {
    // selectedRows counts only rows in which every column is selected.
    return static_cast<int>(view->selectionModel()->selectedRows().size());
}

// Searches the top-level rows and one level of members; if the node is not found, the index stays
// invalid and the selection is cleared.
void FocusRow(QAbstractItemView* view, const TSessionNode* node) {
    QModelIndex found;
    const QAbstractItemModel* rows = view->model();
    for (int r = 0; r < rows->rowCount() && !found.isValid(); ++r) {
        const QModelIndex top = rows->index(r, 0);
        if (TSessionModel::NodeOf(top) == node)
            found = top;
        for (int m = 0; m < rows->rowCount(top) && !found.isValid(); ++m)
            if (TSessionModel::NodeOf(rows->index(m, 0, top)) == node)
                found = rows->index(m, 0, top);
    }
    view->selectionModel()->setCurrentIndex(found,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Only one level of members is shown; for example, a row "A" with members "b" and "c", followed by
// a row "D", gives {"A(b,c)", "D"}.
std::vector<std::string> Shape(QAbstractItemView* view) {
    std::vector<std::string> out;
    const QAbstractItemModel* rows = view->model();
    for (int i = 0; i < rows->rowCount(); ++i) {
        const QModelIndex head = rows->index(i, 0);
        std::string line = head.data().toString().toStdString();
        if (rows->rowCount(head) > 0) {
            line += "(";
            for (int c = 0; c < rows->rowCount(head); ++c)
                line += (c ? "," : "") + rows->index(c, 0, head).data().toString().toStdString();
            line += ")";
        }
        out.push_back(line);
    }
    return out;
}

int main(int argc, char** argv) {
    // The offscreen platform lets the windows work with no display; it must be set before
    // QApplication is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toUtf8());
    QApplication app(argc, argv);
    AddWebPluginFolder(TestPaths::StageDir());
    // Window tests tell the desktop nothing; the attention test uses a bus of its own.
    SetAttentionBus(QDBusConnection(QStringLiteral("questrel-tests-no-bus")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
