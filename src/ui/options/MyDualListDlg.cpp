// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/options/MyDualListDlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/shell/LangUnit.h"

namespace {
// Row height of an item in category mode.
constexpr int kCategoryRowHeight = 40;
// Upper bound of the width spin box.
constexpr int kMaxWidth = 10000;
} // namespace

// ---------------------------------------------------------------- list box

TDualListBox::TDualListBox(QWidget* parent) : QListWidget(parent) {
    // Several rows can be selected, moved or dragged at once.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The drop does the move itself: the source must not remove the dragged rows afterwards.
    setDefaultDropAction(Qt::CopyAction);
}

// Only drags from this list or its partner are accepted; the copy action keeps Qt from removing
// the dragged rows from the source.
void TDualListBox::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this || event->source() == m_partner) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TDualListBox::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == this || event->source() == m_partner) {
        // The base call may set a move action, so the copy action is forced again after it.
        QListWidget::dragMoveEvent(event); // draws the drop indicator
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TDualListBox::dropEvent(QDropEvent* event) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // A drop from the partner emits dropFromPartner, and the window moves the partner's selected
    // rows into this list. Inside one list only a single selected row is reordered, to the row
    // under the drop point; a drop on empty space gives row -1 and moves nothing.
    if (event->source() == m_partner) {
        emit dropFromPartner();
    } else if (event->source() == this && selectedItems().size() == 1) {
        const int row = indexAt(event->position().toPoint()).row();
        if (row >= 0)
            if (auto* window = qobject_cast<TfrmMyDualList*>(this->window()))
                window->MoveFocusedTo(this, row);
    }
    // Emitted for every drop so the window's buttons follow the new contents.
    emit clickedOrMoved();
}

// Ctrl+Up and Ctrl+Down become keyMove(-1 or +1) and are not passed on, so the current row does
// not change; other keys behave as usual.
void TDualListBox::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::ControlModifier &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        emit keyMove(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDualListBox::mouseReleaseEvent(QMouseEvent* event) {
    // The base call runs first so the selection is up to date when the buttons are refreshed.
    QListWidget::mouseReleaseEvent(event);
    emit clickedOrMoved();
}

// ---------------------------------------------------------------- window

TfrmMyDualList::TfrmMyDualList(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMyDualList"));
    setWindowTitle(QStringLiteral("Choose items"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    SrcLabel = new QLabel(QStringLiteral("Available items"), this);
    SrcLabel->setObjectName(QStringLiteral("SrcLabel"));
    SrcLabel->setProperty("lngSkip", true); // the callers set it
    DstLabel = new QLabel(QStringLiteral("Chosen items"), this);
    DstLabel->setObjectName(QStringLiteral("DstLabel"));
    DstLabel->setProperty("lngSkip", true);
    SrcList = new TDualListBox(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    DstList = new TDualListBox(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    SrcLabel->setBuddy(SrcList);
    DstLabel->setBuddy(DstList);
    // Set both ways: the drag handlers accept drops only from the partner or the list itself.
    SrcList->SetPartner(DstList);
    DstList->SetPartner(SrcList);

    auto* middle = new QVBoxLayout;
    // autoDefault is off so Enter reaches the OK button, the only default one.
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setProperty("lngSkip", true); // arrows, the same in every language
        b->setAutoDefault(false);
        return b;
    };
    IncBtn = button("IncBtn", ">");
    IncAllBtn = button("IncAllBtn", ">>");
    ExclBtn = button("ExclBtn", "<");
    ExclAllBtn = button("ExclAllBtn", "<<");
    middle->addStretch(1);
    for (QPushButton* b : {IncBtn, IncAllBtn, ExclBtn, ExclAllBtn})
        middle->addWidget(b);
    middle->addStretch(1);

    auto* right = new QVBoxLayout;
    WidthPanel = new QWidget(this);
    auto* widthRow = new QHBoxLayout(WidthPanel);
    widthRow->setContentsMargins(0, 0, 0, 0);
    WidthLabel = new QLabel(WidthPanel);
    WidthLabel->setObjectName(QStringLiteral("WidthLabel"));
    WidthLabel->setProperty("lngSkip", true);
    seWidth = new QSpinBox(WidthPanel);
    seWidth->setObjectName(QStringLiteral("seWidth"));
    seWidth->setRange(0, kMaxWidth);
    widthRow->addWidget(WidthLabel);
    widthRow->addWidget(seWidth);
    // The arrow captions of the move buttons are set by TDualListDialog::Execute.
    btnMoveUP = button("btnMoveUP", "");
    btnMoveDown = button("btnMoveDown", "");
    right->addWidget(WidthPanel);
    right->addWidget(btnMoveUP);
    right->addWidget(btnMoveDown);
    right->addStretch(1);

    grid->addWidget(SrcLabel, 0, 0);
    grid->addWidget(DstLabel, 0, 2);
    grid->addWidget(SrcList, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(DstList, 1, 2);
    grid->addLayout(right, 1, 3);
    layout->addLayout(grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = button("OkBtn", "OK");
    OkBtn->setDefault(true);
    CancelBtn = button("CancelBtn", "Cancel");
    HelpBtn = button("HelpBtn", "&Help");
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(IncBtn, &QPushButton::clicked, this, [this] { MoveSelected(SrcList, DstList); });
    connect(ExclBtn, &QPushButton::clicked, this, [this] { MoveSelected(DstList, SrcList); });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] { MoveAll(SrcList, DstList); });
    connect(ExclAllBtn, &QPushButton::clicked, this, [this] { MoveAll(DstList, SrcList); });
    // Double-clicking a row moves the selection to the other list.
    connect(SrcList, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(SrcList, DstList); });
    connect(DstList, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(DstList, SrcList); });
    // Crossed on purpose: a drop onto SrcList comes from DstList, so DstList's selected rows move
    // into SrcList, and the other way round.
    connect(SrcList, &TDualListBox::dropFromPartner, this, [this] { MoveSelected(DstList, SrcList); });
    connect(DstList, &TDualListBox::dropFromPartner, this, [this] { MoveSelected(SrcList, DstList); });
    connect(SrcList, &TDualListBox::keyMove, this, [this](int delta) { MoveFocused(SrcList, delta); });
    connect(DstList, &TDualListBox::keyMove, this, [this](int delta) { MoveFocused(DstList, delta); });
    // The buttons order only the chosen list; Ctrl+Up and Ctrl+Down order either list.
    connect(btnMoveUP, &QPushButton::clicked, this, [this] { MoveFocused(DstList, -1); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { MoveFocused(DstList, 1); });
    for (TDualListBox* list : {SrcList, DstList}) {
        connect(list, &TDualListBox::clickedOrMoved, this, &TfrmMyDualList::UpdateButtons);
        connect(list, &QListWidget::itemSelectionChanged, this, &TfrmMyDualList::UpdateButtons);
    }
    // Keeps the width spin box on the focused chosen row.
    connect(DstList, &QListWidget::currentItemChanged, this, &TfrmMyDualList::UpdateButtons);
    connect(seWidth, &QSpinBox::valueChanged, this, &TfrmMyDualList::widthEdited);
    UpdateButtons();
    TLangManager::instance().RegisterWindow(this);
}

// The lists take the button colour as background and 32-pixel icons; rows already present are
// shown again from the key and companion stored in their data roles.
void TfrmMyDualList::SetCategoryMode(bool on) {
    m_categoryMode = on;
    for (TDualListBox* list : {SrcList, DstList}) {
        QPalette p = list->palette();
        p.setColor(QPalette::Base, p.color(on ? QPalette::Button : QPalette::Base));
        list->setPalette(p);
        list->setIconSize(on ? QSize(32, 32) : QSize(16, 16));
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            showItem(item, item->data(TDualListBox::KeyRole).toString(),
                     {item->data(TDualListBox::CompanionRole).toString(), item->icon()});
        }
    }
}

// Qt sorts the lists by their shown text; while sorting is on, rows cannot be reordered and the
// move buttons stay disabled.
void TfrmMyDualList::SetSorted(bool sorted) {
    m_sorted = sorted;
    SrcList->setSortingEnabled(sorted);
    DstList->setSortingEnabled(sorted);
}

void TfrmMyDualList::PlaceHelpButton(bool shown) {
    HelpBtn->setVisible(shown);
}

// Key and companion are stored in data roles, so Keys and Companions return them whatever the row
// shows. In category mode a row shows the companion text in bold with the key as tooltip;
// otherwise it shows the key.
void TfrmMyDualList::showItem(QListWidgetItem* item, const QString& key, const TDualCompanion& companion) {
    item->setData(TDualListBox::KeyRole, key);
    item->setData(TDualListBox::CompanionRole, companion.Text);
    item->setIcon(companion.Icon);
    if (m_categoryMode) {
        item->setText(companion.Text);
        item->setToolTip(key);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setSizeHint(QSize(0, kCategoryRowHeight));
    } else {
        item->setText(key);
    }
}

void TfrmMyDualList::AddItem(TDualListBox* list, const QString& key, const TDualCompanion& companion) {
    auto* item = new QListWidgetItem(list);
    showItem(item, key, companion);
}

// Keys come in the current row order.
QStringList TfrmMyDualList::Keys(const TDualListBox* list) const {
    QStringList keys;
    for (int i = 0; i < list->count(); ++i)
        keys << list->item(i)->data(TDualListBox::KeyRole).toString();
    return keys;
}

QList<TDualCompanion> TfrmMyDualList::Companions(const TDualListBox* list) const {
    QList<TDualCompanion> out;
    for (int i = 0; i < list->count(); ++i)
        out.append({list->item(i)->data(TDualListBox::CompanionRole).toString(), list->item(i)->icon()});
    return out;
}

// Selected rows are gathered in row order before any is taken, since takeItem shifts the rows
// after it. They are appended to `to` unselected. `from` then selects the row where the first one
// stood, clamped to its end: moving rows 3 and 4 out of 5 leaves 3 rows and selects row min(3, 2)
// = 2.
void TfrmMyDualList::MoveSelected(TDualListBox* from, TDualListBox* to) {
    int first = -1;
    QList<QListWidgetItem*> moving;
    for (int i = 0; i < from->count(); ++i)
        if (from->item(i)->isSelected()) {
            moving.append(from->item(i));
            if (first < 0)
                first = i;
        }
    if (moving.isEmpty())
        return;
    to->clearSelection();
    for (QListWidgetItem* item : moving) {
        from->takeItem(from->row(item));
        to->addItem(item);
        item->setSelected(false);
    }
    from->clearSelection();
    if (from->count() > 0) {
        QListWidgetItem* next = from->item(std::min(first, from->count() - 1));
        from->setCurrentItem(next);
        next->setSelected(true);
    }
    UpdateButtons();
}

// Taking row 0 each time keeps the rows' order in `to`.
void TfrmMyDualList::MoveAll(TDualListBox* from, TDualListBox* to) {
    to->clearSelection();
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    UpdateButtons();
}

// Does nothing while sorted or without a current row; MoveFocusedTo refuses a target outside the
// list, so moving the top row up does nothing.
void TfrmMyDualList::MoveFocused(TDualListBox* list, int delta) {
    if (m_sorted)
        return;
    const int row = list->currentRow();
    if (row < 0)
        return;
    MoveFocusedTo(list, row + delta);
}

// The current row is taken out and inserted at `row`: current row 2 with row 0 makes it the first
// row. It ends as the only selected row.
void TfrmMyDualList::MoveFocusedTo(TDualListBox* list, int row) {
    const int from = list->currentRow();
    if (m_sorted || from < 0 || row < 0 || row >= list->count() || row == from)
        return;
    QListWidgetItem* item = list->takeItem(from);
    list->insertItem(row, item);
    list->clearSelection();
    list->setCurrentItem(item);
    item->setSelected(true);
    UpdateButtons();
}

void TfrmMyDualList::UpdateButtons() {
    IncBtn->setEnabled(SrcList->count() > 0 && !SrcList->selectedItems().isEmpty());
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExclBtn->setEnabled(DstList->count() > 0 && !DstList->selectedItems().isEmpty());
    ExclAllBtn->setEnabled(DstList->count() > 0);
    // Ordering needs an unsorted list and a current row in the chosen list.
    const bool canOrder = !m_sorted && DstList->currentItem() != nullptr;
    btnMoveUP->setEnabled(canOrder);
    btnMoveDown->setEnabled(canOrder);
    // Outside category mode the companion text of the focused chosen row is its width; text that
    // is not a number shows as 0. The blocker stops setValue from calling widthEdited and writing
    // the value back.
    if (!m_categoryMode) {
        QListWidgetItem* focused = DstList->currentItem();
        const QSignalBlocker block(seWidth);
        seWidth->setEnabled(focused != nullptr);
        if (focused)
            seWidth->setValue(focused->data(TDualListBox::CompanionRole).toString().toInt());
    }
}

// The width is stored as text in the focused chosen row only.
void TfrmMyDualList::widthEdited(int value) {
    if (QListWidgetItem* focused = DstList->currentItem())
        focused->setData(TDualListBox::CompanionRole, QString::number(value));
}

// ---------------------------------------------------------------- component

bool TDualListDialog::Execute(QWidget* parent) {
    TfrmMyDualList window(parent);
    // The help button shows only when ShowHelp is set and OpenHelp is given.
    window.PlaceHelpButton(ShowHelp && OpenHelp);
    if (OpenHelp)
        QObject::connect(window.HelpBtn, &QPushButton::clicked, &window, [help = OpenHelp] { help(); });
    // Set before the rows are added, so showItem already uses the category layout.
    window.SetCategoryMode(ShowCats);
    for (int i = 0; i < List1.size(); ++i)
        window.AddItem(window.SrcList, List1[i], i < Widths1.size() ? Widths1[i] : TDualCompanion{});
    for (int i = 0; i < List2.size(); ++i)
        window.AddItem(window.DstList, List2[i], i < Widths2.size() ? Widths2[i] : TDualCompanion{});
    // Sorting starts after the rows are added, in the order of the lists.
    window.SetSorted(Sorted);
    window.WidthLabel->setText(WidthCaption);
    window.WidthPanel->setVisible(WidthVisible);
    window.btnMoveUP->setText(MoveUpCaption);
    window.btnMoveDown->setText(MoveDownCaption);
    // The title and label captions change only when non-empty; the button captions are always set.
    if (!Title.isEmpty())
        window.setWindowTitle(Title);
    if (!Label1Caption.isEmpty())
        window.SrcLabel->setText(Label1Caption);
    if (!Label2Caption.isEmpty())
        window.DstLabel->setText(Label2Caption);
    window.OkBtn->setText(OkBtnCaption);
    window.CancelBtn->setText(CancelBtnCaption);
    window.HelpBtn->setText(HelpBtnCaption);
    window.UpdateButtons();

    // RunModal lets tests drive the dialog; any result but Accepted leaves the lists and widths as
    // they were.
    const int result = RunModal ? RunModal(window) : window.exec();
    if (result != QDialog::Accepted)
        return false;
    // Keys and companions are read back in each list's final row order.
    List1 = window.Keys(window.SrcList);
    List2 = window.Keys(window.DstList);
    Widths1 = window.Companions(window.SrcList);
    Widths2 = window.Companions(window.DstList);
    return true;
}
