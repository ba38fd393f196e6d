// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/PreviewResults.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/shell/TextCodec.h"
#include "ui/authoring/DetEngAdjFrame.h"
#include "ui/shell/LangUnit.h"

namespace {
const QString kAnchorScheme = QStringLiteral("questrel-anchor");

QString Escaped(const std::string& bytes) {
    return BytesToQString(bytes).toHtmlEscaped();
}

// Which anchor of the page the result came from, with its markup; the anchor's number asks
// for it to be shown in the page.
QString AnchorLine(const TTestResult& result, int number) {
    if (result.AnchorNumber == 0)
        return LangText(2251).toHtmlEscaped();
    constexpr int kShownTag = 160;
    QString tag = BytesToQString(result.AnchorTag);
    if (tag.size() > kShownTag)
        tag = tag.left(kShownTag) + QStringLiteral("...");
    const QString anchor = LangFormat(2250, {result.AnchorNumber}).toHtmlEscaped();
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
    setWindowFlag(Qt::Window);
    m_viewer = new QTextBrowser(this);
    m_viewer->setObjectName(QStringLiteral("hvResults"));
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

void TfrmPreview::ShowResults(const std::string& source, const std::vector<TTestResult>& results,
                              const QString& comparison) {
    QString html = QStringLiteral("<html><body><p><b>%1</b></p>").arg(Escaped(source));
    int n = 0;
    m_links.clear();
    for (const TTestResult& r : results) {
        // Only web links are made clickable; anything else is shown as text.
        const QString link = BytesToQString(r.Link);
        m_links << link;
        const bool web = link.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                         link.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                         link.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive);
        html += QStringLiteral("<p>%1. ").arg(++n);
        html += web ? QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(), Escaped(r.Title))
                    : Escaped(r.Title);
        html += QStringLiteral("<br><small>%1</small><br>%2<br><small>%3</small></p>")
                    .arg(link.toHtmlEscaped(), Escaped(r.Description), AnchorLine(r, n));
    }
    html += QStringLiteral("<hr></body></html>");
    m_viewer->setHtml(html);
    m_comparison->setText(comparison);
    m_comparison->setVisible(!comparison.isEmpty());
}

QString TfrmPreview::ResultsHtml() const {
    return m_viewer->toHtml();
}

void TfrmPreview::ClickLink(const QUrl& link) {
    if (link.scheme() == kAnchorScheme) {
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
