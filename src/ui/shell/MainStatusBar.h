// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's status bar. Single-line mode (normal): a text at the left and, behind
// the bevel at 333 pixels, the log line: a drop-down of this run's log lines. Progress
// mode (long operations): the red Cancel panel, the progress bar and a text panel.

#include <QStatusBar>

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class TMainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TMainStatusBar(QWidget* parent = nullptr);

    // The single-line text (link under the pointer, a browser tab's status).
    void SetSimpleText(const QString& text);
    QString SimpleText() const;

    void EnterProgressMode(int maximum);
    void LeaveProgressMode();
    bool InProgressMode() const { return m_progressMode; }
    // Status panel 2 of the progress mode.
    void SetPanelText(const QString& text);
    QString PanelText() const;
    void SetProgressMaximum(int maximum);
    void SetProgressPosition(int position);
    void StepProgress();

    // The log line.
    void AppendLogLine(const QString& line);
    void ClearLog();

    QPushButton* btnCancel() const { return m_cancel; }
    QProgressBar* pbStatus() const { return m_progress; }
    QComboBox* cbxLog() const { return m_log; }
    QFrame* bvlLog() const { return m_bevel; }

signals:
    // The Cancel panel was clicked.
    void cancelRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePanels();

    QWidget* m_area;
    QLabel* m_simple;
    QString m_simpleText; // as set; the label shows it elided when even its widest place is short
    QFrame* m_bevel;
    QComboBox* m_log;
    QPushButton* m_cancel;
    QProgressBar* m_progress;
    QLabel* m_panel;
    bool m_progressMode = false;
};
