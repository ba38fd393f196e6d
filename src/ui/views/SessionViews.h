// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session in the windows: the folders view and the records view fed from the session
// tree, the report of the focused record in the viewer, selection following with its
// timers, command availability, the properties dialog and the legend.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "core/session/RecordGrouping.h"
#include "ui/views/ColumnFit.h"
#include "ui/views/Legends.h"

class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class TMainForm;
class TSessionNode;

class TSessionViews : public QObject {
    Q_OBJECT
public:
    explicit TSessionViews(TMainForm* form);

    // Column widths that fit captions and content (see TColumnFit).
    void fitColumns(TColumnFit mode);

    // ---- the view operations ----
    void UpdateItemTexts(QTreeWidgetItem* item);
    void RebuildFolderView();
    void CopyCurrentResults(bool keepFocus);
    void ShowRecordReport(bool force);
    void UpdateCommands();
    void DetachViewEvents();
    void AttachViewEvents();
    // Clears both views and forgets the last folder item.
    void ClearViews();
    // After a session was loaded: first folder focused, its records shown, report rendered.
    void ShowLoadedSession();
    // A large folder's records are being placed in slices (`recordsFilled` tells the end).
    bool Filling() const { return m_fill != nullptr; }
    // Sorts the records view by score, best first, and focuses the best record
    // (a fill under way sorts when it ends).
    void SortRecordsByScore();
    // Applies the shown-items choice (hidden flags, filter) to the records view.
    void ApplyShownItems();

    // Opens an address the way the settings say: the system browser or a browser tab.
    void OpenLink(const QString& address);
    // How a browser tab is opened (set by the browser tabs unit).
    std::function<void(const QString&)> OpenInBrowserTab;
    // How an outside browser is started (tests replace it).
    std::function<bool(const QString&)> OpenExternal;

    // ---- the commands of the views ----
    void ShowProperties();
    void ShowLegend();
    void OpenMainLink();
    void ToggleDetails();

    // ---- state ----
    QTreeWidgetItem* FocusedFolderItem() const;
    QTreeWidgetItem* FocusedRecordItem() const;
    TSessionNode* FocusedFolder() const;
    TSessionNode* FocusedRecord() const;
    QTreeWidgetItem* FindItem(QTreeWidget* view, const TSessionNode* node) const;
    QTreeWidgetItem* LastFolderItem() const { return m_lastFolderItem; }
    void ForgetLastItems() { m_lastFolderItem = nullptr; }
    // The focused folder becomes the one whose records are shown (after a command refilled them).
    void FollowFocusedFolder();
    QTimer& SelectionTimer() { return m_selectionTimer; }
    QTimer& ReadTimer() { return m_readTimer; }
    // How many times the records view was refilled (for the selection-following checks).
    int RefillCount() const { return m_refills; }
    TfmLegends* Legend() const { return m_legend; }

    static constexpr int kFolderSelectionDelay = 400;
    static constexpr int kRecordSelectionDelay = 150;

    static constexpr int kFillSlice = 1000;

signals:
    void reportShown();
    // The records view holds the focused folder's records (after a fill in slices, at its end).
    void recordsFilled();
    // The user changed the session (read marks, parked marks, properties).
    void sessionChanged();

private:
    void onSelectionChanged();
    void onSelectionTimer();
    void onReadTimer();
    void onFolderClicked();
    void onRecordClicked(QTreeWidgetItem* item, int column);
    void onRecordDoubleClicked();
    void onRecordFocusChanged();
    void onViewerLink(const QUrl& url);
    void onViewerHover(const QString& link);
    void setupViews();
    void markFocusedFolder();
    QTreeWidgetItem* addRecordItem(QTreeWidget* view, QTreeWidgetItem* parent, TSessionNode* node);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A records view being filled: the groups to place, the items made so far.
    struct TRecordsFill {
        TSessionNode* folder = nullptr;
        TSessionNode* focusNode = nullptr;
        std::vector<TThreadGroup> groups;
        size_t next = 0;
        int placed = 0;
        bool hasMembers = false;
        bool progress = false;
        QList<QTreeWidgetItem*> top;
    };
    // Places the next slice of items; true when the fill ended (complete or stopped).
    bool fillSlice();
    void finishFill();
    // Drops a fill under way (a new folder was chosen, the views are cleared).
    void abandonFill();

    TMainForm* m_form;
    QTreeWidget* m_folders;
    QTreeWidget* m_records;
    QTreeWidgetItem* m_lastFolderItem = nullptr;
    TSessionNode* m_readWaitsFor = nullptr;
    QTimer m_selectionTimer;
    QTimer m_readTimer;
    QTimer m_fillTimer;
    std::unique_ptr<TRecordsFill> m_fill;
    bool m_eventsAttached = true;
    int m_refills = 0;
    int m_recordsSortColumn = -1;
    QPointer<TfmLegends> m_legend;
};
