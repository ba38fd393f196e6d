// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The legend window: the record state pictures with their names.

#include <QWidget>

// Where a window framed as `frame` stands when moved the least to lie inside `area`.
QPoint KeptInside(const QRect& frame, const QRect& area);

class TfmLegends : public QWidget {
    Q_OBJECT
public:
    explicit TfmLegends(QWidget* mainWindow);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static constexpr int kPicture = 16;
};
