// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log window: the whole log file, one line per row with an icon for its kind.

#include <QDialog>
#include <QStyledItemDelegate>
#include <functional>

class QListWidget;
class TLogFile;

// Image index of the log window's picture for a line (by its kind letter); -1: no icon.
int LogImageIndex(const QString& line);

class TLogLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// How a log line is shown (the log keeps English; a feature may show its own lines in the
// interface language). Without a hook the line is shown as written.
void SetShownLogLine(std::function<QString(const QString&)> shown);
QString ShownLogLine(const QString& line);

class TfrmLog : public QDialog {
    Q_OBJECT
public:
    // Closes the log while it reads the file (which empties the status bar's log line),
    // then opens it again for appending.
    TfrmLog(TLogFile* log, QWidget* parent = nullptr);

    QListWidget* lbLog() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_list;
};
