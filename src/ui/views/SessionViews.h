// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session in the windows: the folders view and the records view over the session model
// (through their presentations), the report of the focused record in the viewer, selection
// following with its timers, command availability, the properties dialog and the legend.
// The views follow the model's signals: nothing outside keeps them in step.

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

#include "core/session/RecordGrouping.h"
#include "ui/views/ColumnFit.h"
#include "ui/views/Legends.h"

class QAbstractItemView;
class QStackedWidget;
class QTreeView;
class QUrl;
class TMainForm;
class TSessionModel;
class TSessionNode;
class TFoldersPresentation;
class TRecordsPresentation;
class TRecordsList;

class TSessionViews : public QObject {
    Q_OBJECT
public:
    explicit TSessionViews(TMainForm* form);

    TSessionModel* Model() const { return m_model; }
    TFoldersPresentation* FolderRows() const { return m_folderRows; }
    TRecordsPresentation* RecordRows() const { return m_recordRows; }
    // The view widgets (for the pieces that place, focus or drop on them).
    QTreeView* FoldersView() const { return m_folders; }
    // The records view shown: the flat list, or the tree while threads have members.
    QAbstractItemView* RecordsView() const { return m_records; }
    // The records tree; its header holds the column layout the settings store (the list's
    // columns follow it).
    QTreeView* RecordsTree() const { return m_recordTree; }
    TRecordsList* RecordsList() const { return m_recordList; }
    // Whether `object` is the records list or the records tree.
    bool IsRecordsView(const QObject* object) const;
    bool FoldersFocused() const;
    bool RecordsFocused() const;

    // Column widths that fit captions and content (see TColumnFit).
    void fitColumns(TColumnFit mode);
    // The records list takes the records tree's whole column layout (after the tree's header
    // was changed as a whole: restored, customized).
    void TakeRecordColumns();

    // ---- the view operations ----
    void ShowRecordReport(bool force);
    void UpdateCommands();
    // Forgets the selection state before the session is replaced.
    void ClearViews();
    // After a session was loaded: first folder focused, its records shown, report rendered.
    void ShowLoadedSession();
    // Sorts the records view by score, best first, and focuses the best record.
    void SortRecordsByScore();
    // Applies the shown-items choice (hidden flags, filter) to the records view.
    void ApplyShownItems();
    // Applies the folder grouping and the record threading of the settings.
    void ApplyGrouping();

    // Opens an address the way the settings say: the system browser or a browser tab.
    void OpenLink(const QString& address);
    // How an outside browser is started (tests replace it).
    std::function<bool(const QString&)> OpenExternal;

    // ---- the commands of the views ----
    void ShowProperties();
    void ShowLegend();
    void OpenMainLink();
    void ToggleDetails();

    // ---- state ----
    TSessionNode* FocusedFolder() const;
    TSessionNode* FocusedRecord() const;
    // The folder whose records the records view shows.
    TSessionNode* ShownFolder() const;
    // The selected rows' nodes in view order (hidden members of collapsed threads included).
    std::vector<TSessionNode*> SelectedFolders() const;
    std::vector<TSessionNode*> SelectedRecords() const;
    // The rows in view order; `visibleOnly` leaves out members of collapsed threads.
    std::vector<TSessionNode*> FolderOrder() const;
    std::vector<TSessionNode*> RecordOrder(bool visibleOnly) const;
    // Makes the node's row current and the only one selected (null: none selected).
    void FocusFolder(const TSessionNode* folder);
    void FocusRecord(const TSessionNode* record);
    // Selects every row of a view. In the records view the records the shown-items choice
    // hides count as selected too, until the selection changes, so that a following Delete
    // takes them as well.
    void SelectAll(bool records);
    // The shown members of a thread head.
    std::vector<TSessionNode*> ThreadMembers(const TSessionNode* head) const;
    // Shows the focused folder's records (`keepFocus`: the focused record stays focused, else
    // the folder's last focused record is).
    void ShowFocusedFolder(bool keepFocus);
    QTimer& SelectionTimer() { return m_selectionTimer; }
    QTimer& ReadTimer() { return m_readTimer; }
    // How many times the records view was given a folder (for the selection-following checks).
    int RefillCount() const { return m_refills; }
    TfmLegends* Legend() const { return m_legend; }

    static constexpr int kFolderSelectionDelay = 400;
    static constexpr int kRecordSelectionDelay = 150;

signals:
    void reportShown();
    // The records view shows the focused folder's records.
    void recordsShown();
    // The user changed the session (read marks, parked marks, properties).
    void sessionChanged();
    // A link to open in a browser tab of the program (else the outside browser opens it).
    void linkToOpenInTab(const QString& address);

private:
    void onSelectionChanged();
    void onSelectionTimer();
    void onReadTimer();
    void onFolderClicked();
    void onRecordClicked(const QModelIndex& index);
    void onRecordDoubleClicked();
    void onRecordFocusChanged();
    void onViewerLink(const QUrl& url);
    void onViewerHover(const QString& link);
    void setupViews();
    void connectPresentations();
    void markShownFolder();
    // Shows the records in the tree while any thread has members, else in the flat list.
    void chooseRecordsView();
    // The row under `index` in the records view shown.
    QModelIndex recordBelow(const QModelIndex& index) const;
    // Leaving the shown folder: its focused record is remembered in the folder.
    void rememberLastRecord();
    void focusRow(QAbstractItemView* view, const QModelIndex& index);
    std::vector<TSessionNode*> selected(const QAbstractItemView* view) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TMainForm* m_form;
    TSessionModel* m_model;
    QTreeView* m_folders;
    QTreeView* m_recordTree;
    TRecordsList* m_recordList;
    QStackedWidget* m_recordPanel;
    QAbstractItemView* m_records; // the one shown
    TFoldersPresentation* m_folderRows;
    TRecordsPresentation* m_recordRows;
    // Rows current before a presentation was laid out anew, as indexes of the model.
    QPersistentModelIndex m_folderBeforeReset;
    QPersistentModelIndex m_recordBeforeReset;
    QPersistentModelIndex m_readWaitsFor;
    QTimer m_selectionTimer;
    QTimer m_readTimer;
    int m_refills = 0;
    bool m_allRecordsSelected = false;
    QPointer<TfmLegends> m_legend;
};
