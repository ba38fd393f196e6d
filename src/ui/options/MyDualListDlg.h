// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dual-list chooser: "available" items on the left, "chosen" on the right, moved with the
// buttons, double clicks or drag and drop, and ordered with Ctrl+Up/Down, the move buttons or
// by dragging within a list. Each item carries a companion that travels with it: a caption and
// an icon in category mode, a column width in column mode (editable in the width box).
//
// TDualListDialog is filled by the caller, shown with Execute, and read back; the window
// TfrmMyDualList lives only while it is shown.

#include <QDialog>
#include <QIcon>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

struct TDualCompanion {
    QString Text; // a width in column mode, the shown caption in category mode
    QIcon Icon;
};

class TfrmMyDualList;

// One of the two list boxes: items carry their key and companion; drops from the other list
// ask for a move across, drops within reorder.
class TDualListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDualListBox(QWidget* parent);
    void SetPartner(TDualListBox* other) { m_partner = other; }

    static constexpr int KeyRole = Qt::UserRole + 1;
    static constexpr int CompanionRole = Qt::UserRole + 2;

signals:
    void dropFromPartner();
    void keyMove(int delta); // Ctrl+Up (-1) or Ctrl+Down (+1)
    void clickedOrMoved();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TDualListBox* m_partner = nullptr;
};

class TfrmMyDualList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMyDualList(QWidget* parent = nullptr);

    void SetCategoryMode(bool on);
    void UpdateButtons();
    void PlaceHelpButton(bool shown);
    void SetSorted(bool sorted);

    void AddItem(TDualListBox* list, const QString& key, const TDualCompanion& companion);
    QStringList Keys(const TDualListBox* list) const;
    QList<TDualCompanion> Companions(const TDualListBox* list) const;

    // The moves of the buttons: the selected (or all) items of one list to the other.
    void MoveSelected(TDualListBox* from, TDualListBox* to);
    void MoveAll(TDualListBox* from, TDualListBox* to);
    // Moves the focused item of `list` one place up (-1) or down (+1), keeping it focused.
    void MoveFocused(TDualListBox* list, int delta);
    // Moves the focused item of `list` to `row` (a drop within the list).
    void MoveFocusedTo(TDualListBox* list, int row);

    TDualListBox* SrcList = nullptr;
    TDualListBox* DstList = nullptr;
    QLabel* SrcLabel = nullptr;
    QLabel* DstLabel = nullptr;
    QPushButton* IncBtn = nullptr;
    QPushButton* IncAllBtn = nullptr;
    QPushButton* ExclBtn = nullptr;
    QPushButton* ExclAllBtn = nullptr;
    QWidget* WidthPanel = nullptr;
    QLabel* WidthLabel = nullptr;
    QSpinBox* seWidth = nullptr;
    QPushButton* btnMoveUP = nullptr;
    QPushButton* btnMoveDown = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    void showItem(QListWidgetItem* item, const QString& key, const TDualCompanion& companion);
    void widthEdited(int value);

    bool m_categoryMode = false;
    bool m_sorted = false;
};

class TDualListDialog {
public:
    bool Sorted = false;
    QString Title;
    QString Label1Caption;
    QString Label2Caption;
    QString OkBtnCaption = QStringLiteral("OK");
    QString CancelBtnCaption = QStringLiteral("Cancel");
    QString HelpBtnCaption = QStringLiteral("&Help");
    QString WidthCaption;
    QString MoveUpCaption;
    QString MoveDownCaption;
    bool WidthVisible = false;
    bool ShowCats = false;
    QStringList List1, List2;
    QList<TDualCompanion> Widths1, Widths2;
    // The Help button shows only with a topic to open.
    bool ShowHelp = true;
    std::function<void()> OpenHelp;

    // How the window is shown: modal by default; tests work the window and answer.
    std::function<int(TfrmMyDualList&)> RunModal;

    // Shows the chooser; on OK takes the lists and companions back. True exactly on OK.
    bool Execute(QWidget* parent = nullptr);
};
