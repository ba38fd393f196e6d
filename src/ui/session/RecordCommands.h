// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands that work on the records and folders of the open session: reading marks,
// parking, deleting, selecting all, the duplicate purges, deleting empty folders, the
// shown-items choice, finding records, making records and folders by hand, and dragging
// records onto a folder.

#include <QMessageBox>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/shell/OperationState.h"

class QComboBox;
class QTreeView;
class TFindDialog;
class TMainForm;
class TSessionModel;
class TSessionNode;
class TSessionViews;
class TfmResultProps;
class TDuplicatePurge;

class TRecordCommands : public QObject {
    Q_OBJECT
public:
    // The folder a running search fills comes in by SetFilledFolder; changes go out by
    // sessionChanged.
    TRecordCommands(TMainForm* form, TSessionViews* views);
    ~TRecordCommands() override;

    void MarkAsRead();
    void MarkAsUnread();
    void SetParked(bool parked);
    void Delete();
    void SelectAll();
    // The duplicate purge of `folder` (the focused folder when null). The one a user asks for
    // walks the records a slice per turn of the event loop, with the progress bar and Cancel,
    // tells the number in a message and ends with PurgeEnded; it returns 0. The one after a search
    // (not interactive) walks the run's folder at once and returns the number purged.
    int PurgeFolderDuplicates(bool interactive, TSessionNode* folder = nullptr);
    // The purge of the whole session, a slice per turn of the event loop; PurgeEnded follows.
    void PurgeSessionDuplicates();
    bool Purging() const { return m_purge != nullptr; }
    int DeleteEmptyFolders();
    // 0 all records, 1 unread only, 2 parked only, 3 reachable only.
    void ShowItems(int choice);

    void Find();
    void FindNext();
    // Looks for the next match of the find dialog's text; true when a record was found.
    bool RunFind();
    TFindDialog* FindDialog();

    void CreateRecord();
    void CreateFolder();

    // Dragging selected records onto a folder: the snapshot taken when the drag starts, the
    // test while over a folder, and the drop (Ctrl held: copy). True when records went.
    void TakeDragSnapshot();
    bool AcceptsDrop(const TSessionNode* folder) const;
    bool DropRecords(TSessionNode* folder, bool copy);

    // True while a running search adds records to `folder`.
    bool SearchFills(const TSessionNode* folder) const;

    // The message boxes and the properties dialog; tests answer them.
    struct TPrompts {
        std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&,
                                                  QMessageBox::StandardButtons)>
            Message;
        std::function<bool(TfmResultProps&)> ExecProperties;
    };
    TPrompts Prompts;

public slots:
    // The folder a search run fills from now on; null once no run fills one.
    void SetFilledFolder(TSessionNode* folder) { m_filledFolder = folder; }

signals:
    // A purge a user asked for is over; `purged` records went.
    void PurgeEnded(int purged);
    // Records or folders were changed, added or deleted: the session is modified.
    void sessionChanged();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void connectCommands();
    // Starts the purge walk of `folder` (null: the session) with the progress bar; `atOnce` walks
    // it all now, else a slice per turn of the event loop so that Cancel and Esc are seen. The
    // number purged when the walk ended at once, else 0.
    int startPurge(TSessionNode* folder, const QString& title, bool interactive, bool atOnce);
    void purgeSlice();
    // Commits the walk and reports it; the number purged.
    int finishPurge();
    bool refuseWhileFilled(const TSessionNode* folder);
    bool searchRunning() const;
    // The views are being changed in bulk.
    bool viewsBusy() const;
    void markModified();
    // The shown-items box of the Presentation bar.
    QComboBox* shownItemsBox() const;

    TMainForm* m_form;
    TSessionViews* m_views;
    TSessionNode* m_filledFolder = nullptr;
    TSessionModel* m_model;
    QTreeView* m_folders;
    QPointer<TFindDialog> m_find;
    // The dragged records, as indexes that go when their records go.
    std::vector<QPersistentModelIndex> m_dragSnapshot;
    // The purge going on.
    struct TPurgeRun {
        std::unique_ptr<TDuplicatePurge> walk;
        TSessionNode* folder = nullptr; // null: the whole session
        bool interactive = false;
        QPointer<QWidget> hadFocus;
        bool foldersHadFocus = false;
        const TSessionNode* shownFolder = nullptr; // the folder the panel names
        // Nothing may replace the session while the walk holds its records.
        std::optional<TOperationState::TScope> busy, viewsBusy;
    };
    std::unique_ptr<TPurgeRun> m_purge;
    QTimer m_purgeSlices;
};
