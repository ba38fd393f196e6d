#pragma once
// The commands that work on the records and folders of the open session: reading marks,
// parking, deleting, selecting all, the duplicate purges, deleting empty folders, the
// shown-items choice, finding records, making records and folders by hand, and dragging
// records onto a folder.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TFindDialog;
class TMainForm;
class TSessionNode;
class TSessionViews;
class TfmResultProps;

class TRecordCommands : public QObject {
    Q_OBJECT
public:
    TRecordCommands(TMainForm* form, TSessionViews* views);

    void MarkAsRead();
    void MarkAsUnread();
    void SetParked(bool parked);
    void Delete();
    void SelectAll();
    // The duplicate purge of `folder` (the focused folder when null); the number purged.
    int PurgeFolderDuplicates(bool interactive, TSessionNode* folder = nullptr);
    int PurgeSessionDuplicates();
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
    bool AcceptsDrop(const QTreeWidgetItem* folderItem) const;
    bool DropRecords(QTreeWidgetItem* folderItem, bool copy);

    // True while a running search adds records to `folder`.
    bool SearchFills(const TSessionNode* folder) const;

    // Message boxes and the properties dialog; tests replace them.
    std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&,
                                              QMessageBox::StandardButtons)>
        Message;
    std::function<bool(TfmResultProps&)> ExecProperties;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void connectCommands();
    // The purge walk with the progress bar, Cancel and the log line; the number purged.
    int runPurge(TSessionNode* folder, const QString& title);
    void afterRecordsChanged(QTreeWidgetItem* folderItem);
    bool refuseWhileFilled(const TSessionNode* folder);
    bool searchRunning() const;
    QList<QTreeWidgetItem*> selectedItems(QTreeWidget* view) const;
    void focusItem(QTreeWidget* view, QTreeWidgetItem* item);

    TMainForm* m_form;
    TSessionViews* m_views;
    QTreeWidget* m_folders;
    QTreeWidget* m_records;
    QPointer<TFindDialog> m_find;
    std::vector<TSessionNode*> m_dragSnapshot;
};

// Puts the record and folder commands into a main window whose session views exist.
TRecordCommands* InstallRecordCommands(TMainForm* form, TSessionViews* views);
// The record commands installed on a main window (null when none).
TRecordCommands* RecordCommands(const TMainForm* form);
