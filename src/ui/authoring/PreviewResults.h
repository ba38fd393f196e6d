// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test run's preview: the results an engine picks out of a result page, shown by the report
// generator as a search's records would be (date, score, source), above a detection frame of
// its own. A click on a result adds its link to the exclusions when excluding is on.
// Beside each result stands the anchor of the page it came from; a click on it asks for that
// anchor to be shown in the page.

#include <QDialog>
#include <string>
#include <vector>

#include "core/authoring/EngineAnalysis.h"
#include "core/report/HTMLResult.h"

class QLabel;
class QTextBrowser;
class TfrmDetEngAdj;

class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    enum TOutcome { Done = 0, Rerun = 2 };

    explicit TfrmPreview(QWidget* parent);

    // `source`: what each result names as its source. `comparison`: the line that says how the
    // last saved definition did on the same page (empty: none shown).
    void ShowResults(const TReportOptions& options, const std::string& source,
                     const std::vector<TTestResult>& results, const QString& comparison);
    // What the viewer shows, as HTML.
    QString ResultsHtml() const;
    void ClickLink(const QUrl& link);
    void reject() override;

    TfrmDetEngAdj* Frame() const { return m_frame; }
    QTextBrowser* Viewer() const { return m_viewer; }

signals:
    // The anchor of result `result` (from 1) is to be shown in the page.
    void anchorRequested(int result);

private:
    QTextBrowser* m_viewer = nullptr;
    QLabel* m_comparison = nullptr;
    TfrmDetEngAdj* m_frame = nullptr;
    QStringList m_links;
};
