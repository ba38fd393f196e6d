// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/DetEngAdjFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSpinBox>

#include "core/search/ResultParser.h"
#include "core/shell/TextCodec.h"

TfrmDetEngAdj::TfrmDetEngAdj(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TfrmDetEngAdj"));
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("gbDetection"));
    cbxOnlyLink =
        new QCheckBox(QStringLiteral("The format of result has no the detailed description"), group);
    cbxOnlyLink->setObjectName(QStringLiteral("cbxOnlyLink"));
    QFont bold = cbxOnlyLink->font();
    bold.setBold(true);
    cbxOnlyLink->setFont(bold);
    cbxFilterLinks = new QCheckBox(QStringLiteral("Filter by extensions (separated by space)"), group);
    cbxFilterLinks->setObjectName(QStringLiteral("cbxFilterLinks"));
    cbxExcludeLinksExt = new QCheckBox(QStringLiteral("Exclude"), group);
    cbxExcludeLinksExt->setObjectName(QStringLiteral("cbxExcludeLinksExt"));
    edLinksExt = new QComboBox(group);
    edLinksExt->setObjectName(QStringLiteral("edLinksExt"));
    edLinksExt->setEditable(true);
    // Editable, so the user may type any list; these entries are only presets.
    edLinksExt->addItems(
        {QStringLiteral("html html"), QStringLiteral("htm html asp stm stml ids shtml htx txt text xml cfm"),
         QStringLiteral("gif jpg jpeg tif tiff xbm fif bmp png"),
         QStringLiteral("mpg avi ani mpeg mov fli flc viv"), QStringLiteral("wav mp3 mp2 mid aif riff"),
         QStringLiteral("zip arc gz z arj lha lay lei rar cab tar pak ace")});
    seResultsPerPage = new QSpinBox(group);
    seResultsPerPage->setObjectName(QStringLiteral("seResultsPerPage"));
    // The count stays within 1 to 100 and starts at 10 until ShowSettings puts in an engine's
    // value.
    seResultsPerPage->setRange(1, 100);
    seResultsPerPage->setValue(10);
    auto* perPage = new QLabel(QStringLiteral("Results per search"), group);
    perPage->setObjectName(QStringLiteral("lblResultsPerPage"));
    perPage->setBuddy(seResultsPerPage);

    auto* left = new QGridLayout(group);
    left->addWidget(cbxOnlyLink, 0, 0, 1, 2);
    left->addWidget(cbxFilterLinks, 1, 0);
    left->addWidget(cbxExcludeLinksExt, 1, 1);
    left->addWidget(edLinksExt, 2, 0, 1, 2);
    left->addWidget(perPage, 3, 0);
    left->addWidget(seResultsPerPage, 3, 1);
    left->setRowStretch(4, 1);

    cboxExcludeLinks = new QCheckBox(QStringLiteral("Exclude links (click links to add):"), this);
    cboxExcludeLinks->setObjectName(QStringLiteral("cboxExcludeLinks"));
    memExclLinks = new QPlainTextEdit(this);
    memExclLinks->setObjectName(QStringLiteral("memExclLinks"));
    memExclLinks->setLineWrapMode(QPlainTextEdit::NoWrap);
    cbxSearchOnServer =
        new QCheckBox(QStringLiteral("Filter results on keywords (use it for exacter search)"), this);
    cbxSearchOnServer->setObjectName(QStringLiteral("cbxSearchOnServer"));
    m_links = new QVBoxLayout;
    m_links->addWidget(cboxExcludeLinks);
    m_links->addWidget(memExclLinks, 1);
    m_links->addWidget(cbxSearchOnServer);

    m_group = group;
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(group, 1);
    m_layout->addLayout(m_links, 1);

    // These four controls affect detection, so they go through adjustChanged, which also calls
    // OnAdjustChange.
    for (QCheckBox* box : {cbxFilterLinks, cbxOnlyLink})
        connect(box, &QCheckBox::toggled, this, &TfrmDetEngAdj::adjustChanged);
    connect(seResultsPerPage, &QSpinBox::valueChanged, this, &TfrmDetEngAdj::adjustChanged);
    connect(edLinksExt, &QComboBox::currentTextChanged, this, &TfrmDetEngAdj::adjustChanged);
    // These two boxes only switch other controls on or off and mark the frame changed; they do not
    // call OnAdjustChange.
    for (QCheckBox* box : {cboxExcludeLinks, cbxSearchOnServer})
        connect(box, &QCheckBox::toggled, this, [this] {
            UpdateEnabling();
            emit changed();
        });
    // The exclude box and the excluded-links text only mark the frame changed; no enabling depends
    // on them.
    connect(cbxExcludeLinksExt, &QCheckBox::toggled, this, &TfrmDetEngAdj::changed);
    connect(memExclLinks, &QPlainTextEdit::textChanged, this, &TfrmDetEngAdj::changed);
    // Sets the starting enabled state from the unchecked boxes, so the filter controls and the
    // links text begin greyed.
    UpdateEnabling();
}

// While ShowSettings copies values in, the child controls still fire their signals; m_showing
// keeps OnAdjustChange from being called for them.
void TfrmDetEngAdj::adjustChanged() {
    if (m_showing)
        return;
    UpdateEnabling();
    if (OnAdjustChange)
        OnAdjustChange(this);
    emit changed();
}

void TfrmDetEngAdj::UpdateEnabling() {
    // A disabled box is drawn grey by the style; its contents stay.
    memExclLinks->setEnabled(cboxExcludeLinks->isChecked());
    cbxExcludeLinksExt->setEnabled(cbxFilterLinks->isChecked());
    edLinksExt->setEnabled(cbxFilterLinks->isChecked());
}

// The signal blocker stops this frame's own changed() while values go in, and m_showing stops
// adjustChanged.
void TfrmDetEngAdj::ShowSettings(const TEngine& engine) {
    const QSignalBlocker block(this);
    m_showing = true;
    cbxOnlyLink->setChecked(engine.OnlyLink);
    cbxFilterLinks->setChecked(engine.FilterLinks);
    cbxExcludeLinksExt->setChecked(engine.ExcludeLinksExt);
    edLinksExt->setCurrentText(BytesToQString(engine.LinksExt));
    // If the stored count lies outside 1 to 100, the spin box clamps it into that range.
    seResultsPerPage->setValue(engine.ResultsPerPage);
    cboxExcludeLinks->setChecked(engine.ExcludeLinks);
    cbxSearchOnServer->setChecked(engine.SearchOnServer);
    QStringList lines;
    // The stored list is split into lines and shown one per text line; StoreSettings joins them
    // with CR LF again.
    for (const std::string& line : SplitExclLinks(engine.ExclLinks))
        lines << BytesToQString(line);
    memExclLinks->setPlainText(lines.join(QLatin1Char('\n')));
    m_showing = false;
    // Run after m_showing is cleared so the enabling matches the new values even though the
    // toggles ran while blocked.
    UpdateEnabling();
}

// Writes only the detection fields; every other field of `engine` is left as it was.
void TfrmDetEngAdj::StoreSettings(TEngine& engine) const {
    engine.OnlyLink = cbxOnlyLink->isChecked();
    engine.FilterLinks = cbxFilterLinks->isChecked();
    engine.ExcludeLinksExt = cbxExcludeLinksExt->isChecked();
    engine.LinksExt = QStringToBytes(edLinksExt->currentText());
    engine.ResultsPerPage = seResultsPerPage->value();
    engine.ExcludeLinks = cboxExcludeLinks->isChecked();
    engine.SearchOnServer = cbxSearchOnServer->isChecked();
    // Empty lines are dropped first, so "a\n\nb\n" in the text is stored as "a\r\nb".
    engine.ExclLinks = QStringToBytes(ExcludedLines().join(QStringLiteral("\r\n")));
}

// Copies through a temporary engine record, so only the fields these two methods handle move over,
// and no changed() is emitted.
void TfrmDetEngAdj::CopyFrom(const TfrmDetEngAdj& other) {
    TEngine settings;
    other.StoreSettings(settings);
    ShowSettings(settings);
}

QStringList TfrmDetEngAdj::ExcludedLines() const {
    // Only whole empty lines are removed; a line holding just spaces stays.
    QStringList lines = memExclLinks->toPlainText().split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

void TfrmDetEngAdj::SetExcludedLines(const QStringList& lines) {
    memExclLinks->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmDetEngAdj::AppendExcludedLine(const QString& line) {
    memExclLinks->appendPlainText(line);
}

// Fits both halves side by side when the new width reaches their preferred widths plus the
// spacing: for example 300 + 6 + 250 = 556, so a width of 500 stacks them.
void TfrmDetEngAdj::resizeEvent(QResizeEvent* event) {
    const int sideBySide = m_group->sizeHint().width() + m_layout->spacing() + m_links->sizeHint().width();
    const bool roomy = event->size().width() >= sideBySide;
    m_layout->setDirection(roomy ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // When stacked, the group gets no stretch, so any extra height goes to the excluded-links
    // half.
    m_layout->setStretch(0, roomy ? 1 : 0);
    QWidget::resizeEvent(event);
}
