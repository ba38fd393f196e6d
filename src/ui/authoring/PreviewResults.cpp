// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/PreviewResults.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/authoring/DetEngAdjFrame.h"
#include "ui/shell/LangUnit.h"

namespace {
// Internal links have the form "questrel-anchor:3", asking for result 3's anchor. ClickLink uses
// the scheme to tell them from result links.
const QString kAnchorScheme = QStringLiteral("questrel-anchor");

// Which anchor of the page the result came from, with its markup; the anchor's number asks
// for it to be shown in the page.
QString AnchorLine(const TTestResult& result, int number) {
    // An AnchorNumber of 0 means the result has no anchor, so text 2251 is shown without a link.
    if (result.AnchorNumber == 0)
        return LangText(2251).toHtmlEscaped();
    // Tags longer than 160 characters are cut to 160 and followed by "...".
    constexpr int kShownTag = 160;
    QString tag = BytesToQString(result.AnchorTag);
    if (tag.size() > kShownTag)
        tag = tag.left(kShownTag) + QStringLiteral("...");
    const QString anchor = LangFormat(2250, {result.AnchorNumber}).toHtmlEscaped();
    // The anchor's name becomes a link carrying the result's number only when its offset in the
    // page is known.
    const QString name =
        result.AnchorOffset == std::string::npos
            ? anchor
            : QStringLiteral("<a href=\"%1:%2\">%3</a>").arg(kAnchorScheme).arg(number).arg(anchor);
    return name + QStringLiteral(": <code>%1</code>")
                      .arg((QLatin1Char('<') + tag + QLatin1Char('>')).toHtmlEscaped());
}
} // namespace

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmPreview"));
    setWindowTitle(QStringLiteral("Test preview"));
    // Qt::Window makes the dialog a top-level window of its own while it keeps its parent.
    setWindowFlag(Qt::Window);
    m_viewer = new QTextBrowser(this);
    m_viewer->setObjectName(QStringLiteral("hvResults"));
    m_viewer->setAccessibleName(QStringLiteral("Results"));
    // With link opening off, the viewer never navigates; every click goes to ClickLink.
    m_viewer->setOpenLinks(false);
    m_viewer->setOpenExternalLinks(false);
    connect(m_viewer, &QTextBrowser::anchorClicked, this, &TfrmPreview::ClickLink);
    m_comparison = new QLabel(this);
    m_comparison->setObjectName(QStringLiteral("lblWhatChanged"));
    m_comparison->setProperty("lngSkip", true);
    m_frame = new TfrmDetEngAdj(this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* rerun = buttons->addButton(QStringLiteral("Reanalyze"), QDialogButtonBox::ActionRole);
    rerun->setObjectName(QStringLiteral("btnReanalyze"));
    QPushButton* ready = buttons->addButton(QStringLiteral("Ready !"), QDialogButtonBox::AcceptRole);
    ready->setObjectName(QStringLiteral("btnReady"));
    // Rerun is 2 and Done is 0, so neither equals QDialog::Accepted (1); callers compare with the
    // TOutcome values.
    connect(rerun, &QPushButton::clicked, this, [this] { done(Rerun); });
    connect(ready, &QPushButton::clicked, this, [this] { done(Done); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_viewer, 3);
    layout->addWidget(m_comparison);
    layout->addWidget(m_frame, 2);
    layout->addWidget(buttons);
    resize(800, 640);
    TLangManager::instance().RegisterWindow(this);
}

void TfrmPreview::reject() {
    done(Done); // Esc closes with the result kept
}

void TfrmPreview::ShowResults(const TReportOptions& options, const std::string& source,
                              const std::vector<TTestResult>& results, const QString& comparison) {
    THTMLResult report(options, [](int number) { return QStringToBytes(LangText(number)); });
    const double now = DayNumberFromDateTime(QDateTime::currentDateTime());
    // m_links is rebuilt on each call, one entry per result in order, beside the result numbers
    // counted from 1 in the anchor links.
    m_links.clear();
    int n = 0;
    for (const TTestResult& r : results) {
        m_links << BytesToQString(r.Link);
        TEntryRec record;
        record.Link = r.Link;
        record.Title = r.Title;
        record.Description = r.Description;
        // Each result gets the current time, a score of 100 and the common source, so the report
        // lays it out like a found record.
        record.Date = now;
        record.Source = source;
        record.Score = 100;
        report.AddRecord(0, false, record);
        report.AddLine("<P><SMALL>" + QStringToBytes(AnchorLine(r, ++n)) + "</SMALL></P>");
    }
    report.AddLine("<HR>");
    report.AddFooter();
    // The report writes colours as bare hex digits; the viewer wants them with "#".
    static const QRegularExpression bareColor(QStringLiteral("(COLOR=|background:)([0-9a-fA-F]{6})\\b"));
    m_viewer->setHtml(BytesToQString(report.Text("\n")).replace(bareColor, QStringLiteral("\\1#\\2")));
    m_comparison->setText(comparison);
    // The comparison line is hidden when there is none to show.
    m_comparison->setVisible(!comparison.isEmpty());
}

QString TfrmPreview::ResultsHtml() const {
    return m_viewer->toHtml();
}

void TfrmPreview::ClickLink(const QUrl& link) {
    if (link.scheme() == kAnchorScheme) {
        // For "questrel-anchor:3" the path is "3", so anchorRequested(3) is emitted whatever the
        // exclusion setting.
        emit anchorRequested(link.path().toInt());
        return;
    }
    if (!m_frame->cboxExcludeLinks->isChecked())
        return;
    // The link as the page wrote it, in the form the parser compares links in.
    QString written = link.toString();
    for (const QString& shown : m_links)
        if (QUrl(shown) == link)
            written = shown;
    m_frame->AppendExcludedLine(BytesToQString(ExclusionForLink(QStringToBytes(written))));
}
