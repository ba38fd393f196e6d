// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The legend window: the record state pictures with their names.

#include <QWidget>

class TfmLegends : public QWidget {
    Q_OBJECT
public:
    explicit TfmLegends(QWidget* mainWindow);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kPicture = 16;
};
