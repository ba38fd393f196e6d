// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the window tests: a data folder with the real language files and help
// pages, and a main window on its own settings file.

#include <QModelIndex>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "app/QuestrelWindow.h"
#include "core/shell/LogUnit.h"
#include "ui/shell/MainForm.h"

// A data folder holding the project's LNG/ and Help/ (copied from the source tree).
class TestDataFolder {
public:
    TestDataFolder();
    std::string appPath() const { return (m_dir.path() + QStringLiteral("/")).toStdString(); }
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString settingsPath() const { return path(QStringLiteral("settings/Questrel.conf")); }

private:
    QTemporaryDir m_dir;
};

// The application's window on the folder above, built as the program builds it, with its log;
// started without splash unless `start` is false.
struct TestWindow {
    explicit TestWindow(const TestDataFolder& data, bool start = true, const QString& argument = {});
    ~TestWindow();
    void Start(const QString& argument = {}) { window->Start(argument, false); }
    std::unique_ptr<TLogFile> log;
    std::unique_ptr<TQuestrelWindow> window;
    TMainForm* form = nullptr;
};

// Waits until no operation holds the window (a search with its follow-ups, a validation, a purge,
// an import, a local search); false when one still does at a generous deadline.
bool WaitForOperations(TMainForm* form);

// The whole text of a file, empty when it cannot be read (yet).
QString ReadText(const QString& path);

// Loads the project's language folder (from `data`) and selects English.
void ResetLanguages(const TestDataFolder& data);

class QAbstractItemView;
class QHeaderView;
class QTreeView;
class TSessionNode;

// The folders and records views of a window and what their rows show. The records view is the
// one shown: the flat list, or the tree while threads have members.
QTreeView* FoldersView(TMainForm* form);
QAbstractItemView* RecordsView(TMainForm* form);
// The columns header of the records view shown.
QHeaderView* RecordsHeader(TMainForm* form);
// Top-level rows of a view.
int TopRows(QAbstractItemView* view);
// The top-level row `row`, or member `member` of it.
QModelIndex RowIndex(QAbstractItemView* view, int row, int member = -1, int column = 0);
QString RowText(QAbstractItemView* view, int row, int column = 0, int member = -1);
TSessionNode* RowNode(QAbstractItemView* view, int row, int member = -1);
// The current row's node and text.
TSessionNode* CurrentNode(QAbstractItemView* view);
QString CurrentText(QAbstractItemView* view, int column = 0);
// How many rows are selected.
int SelectedRows(QAbstractItemView* view);
// Makes the node's row current and selected alone.
void FocusRow(QAbstractItemView* view, const TSessionNode* node);
// The first column's texts of a view as "head(member,member)" lines, in view order.
std::vector<std::string> Shape(QAbstractItemView* view);
