// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start-up window: stands on top while the main window is being created, showing the
// program's name and version, the current start-up step and a progress bar.

#include <QWidget>

class QLabel;
class QProgressBar;

class TfrmLoadSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLoadSplash(QWidget* parent = nullptr);

    void ShowStatus(const QString& text);
    void StepProgress();
    void FinishProgress();

    QString StatusText() const;
    int Progress() const;

private:
    QLabel* m_info;
    QProgressBar* m_bar;
};
