// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/LogForm.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/shell/LogUnit.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"

namespace {
// Every row has this fixed height. sizeHint returns it, which matches the list's uniform item
// sizes.
constexpr int kLineHeight = 17;
// The icon is drawn in this width, and the text starts 2 pixels after it.
constexpr int kIconWidth = 16;
} // namespace

namespace {
// A function-local static, so the hook exists on first use. It stays empty until SetShownLogLine
// is called.
std::function<QString(const QString&)>& shownLogLineHook() {
    static std::function<QString(const QString&)> hook;
    return hook;
}
} // namespace

// Replaces any earlier hook. Passing an empty function returns to showing lines unchanged.
void SetShownLogLine(std::function<QString(const QString&)> shown) {
    shownLogLineHook() = std::move(shown);
}

QString ShownLogLine(const QString& line) {
    const auto& hook = shownLogLineHook();
    return hook ? hook(line) : line;
}

// Only the first character decides the result. For example, "E Disk full" gives 4, a 'T' line
// gives -1 (no icon), and an empty line or an unknown letter gives 0.
int LogImageIndex(const QString& line) {
    if (line.isEmpty())
        return 0;
    switch (line.at(0).unicode()) {
    case 'T':
        return -1;
    case 'E':
        return 4;
    case 'G':
        return 1;
    case 'S':
        return 3;
    default:
        return 0;
    }
}

// Paints in three steps: the background in the highlight or base colour, the icon at the left
// edge, then the text after it.
void TLogLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QString line = index.data(Qt::DisplayRole).toString();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
    const int image = LogImageIndex(line);
    if (image >= 0) {
        const QPixmap pm = LogPicture(image);
        // The icon is centred vertically, using its width as its height. With 17-pixel rows and a
        // 16-pixel icon the offset is (17-16)/2 = 0.
        painter->drawPixmap(option.rect.left(), option.rect.top() + (option.rect.height() - kIconWidth) / 2,
                            pm);
    }
    // The kind letter and its blank are not shown: the icon tells the kind.
    const QRect textRect = option.rect.adjusted(kIconWidth + 2, 0, 0, 0);
    // mid(2) drops the kind letter and the blank after it, so "E Disk full" shows "Disk full". The
    // rest goes through the hook and is then cut with an ellipsis to fit the width left.
    const QString text =
        painter->fontMetrics().elidedText(ShownLogLine(line.mid(2)), Qt::ElideRight, textRect.width());
    painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
}

QSize TLogLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Takes the width from the base delegate but always returns kLineHeight as the height.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kLineHeight);
}

TfrmLog::TfrmLog(TLogFile* log, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmLog"));
    setWindowTitle(QStringLiteral("Log view"));
    resize(640, 420);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbLog"));
    m_list->setAccessibleName(QStringLiteral("Log lines"));
    m_list->setItemDelegate(new TLogLineDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->installEventFilter(this);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);

    if (log) {
        // If the file cannot be opened the list stays empty, but the log is still opened again
        // below.
        log->close();
        QFile file(QString::fromStdString(log->path()));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray all = file.readAll();
            // Splitting on '\n' and dropping a trailing '\r' reads both LF and CRLF files. Empty
            // lines are skipped, so a final newline adds no row.
            for (QByteArray line : all.split('\n')) {
                if (line.endsWith('\r'))
                    line.chop(1);
                if (!line.isEmpty())
                    m_list->addItem(BytesToQString(line.toStdString()));
            }
        }
        // The last row is selected, which is the most recently appended line. An empty file
        // selects nothing.
        if (m_list->count() > 0)
            m_list->setCurrentRow(m_list->count() - 1);
        log->open();
    }
    TLangManager::instance().RegisterWindow(this);
}

bool TfrmLog::eventFilter(QObject* watched, QEvent* event) {
    // Return or Enter on the list closes the dialog with accept. Every other key goes on to the
    // default handling.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
