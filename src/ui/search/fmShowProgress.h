// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search progress window (TfmProgress): one panel per search thread, "Auto close" and
// "&Cancel search". Closing it stops the run; the first close hides it (Auto close) or leaves it
// showing "Close", the next one destroys it.

#include <QPointer>
#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TfrmProgress;
class TSearchRun;
struct TEngineReport;
struct TFinderOpts;

class TfmProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 364;

    // `panelCount` panels (MaxProgressCount), each bar up to ResultsPerEngine.
    TfmProgress(TFinderOpts& opts, int panelCount, QWidget* parent = nullptr);

    // The run the window shows while it goes on: a close stops it (stopRequested), and its result
    // counter is read for the log line of that close.
    void FollowRun(TSearchRun* run);

    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    TfrmProgress* Panel(int index) const { return m_panels.at(static_cast<size_t>(index)); }
    QCheckBox* cbxAutoclose() const { return m_cbxAutoclose; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    QTreeWidget* lvEngines() const { return m_lvEngines; }
    QLabel* lblLimit() const { return m_lblLimit; }
    bool ClosedOnce() const { return m_closedOnce; }

    // The window's title; the window is widened so that the title is not cut.
    void SetCaption(const QString& caption);
    // One line per engine of the run that ended (name, status, results, time, message), and the
    // result limit line when the limit cut engines short.
    void ShowEndOfRun(const std::vector<TEngineReport>& reports, const QString& limitLine);

    // Shows the window in the bottom-right corner of the work area, the button focused.
    void ShowAtCorner();
    // A close by the button, Esc, the close box or the run.
    void CloseRequest();
    // The run is over with `results`: close once, and with "Auto close" once more so that the
    // window goes. A window the user already closed stays as the user left it (showing "Close").
    // `finishLine` is logged when the window is closed after the run (empty: "Completed with N
    // results").
    void RunEnded(int results, const QString& finishLine = {});

signals:
    // Closed while the run goes on: the run is to stop.
    void stopRequested();
    // A line for the log (kind letter, text).
    void logLine(char kind, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void relayout();
    void retranslate();

    TFinderOpts& m_opts;
    std::vector<TfrmProgress*> m_panels;
    QWidget* m_column;
    QCheckBox* m_cbxAutoclose;
    QPushButton* m_btnCancel;
    QTreeWidget* m_lvEngines;
    QLabel* m_lblLimit;
    int m_titleWidth = 0;       // the width the title needs
    QPointer<TSearchRun> m_run; // null once the run ended
    int m_results = 0;
    QString m_finishLine;
    bool m_closedOnce = false;
    bool m_destroying = false;
};
