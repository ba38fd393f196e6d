// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/EngineHealthWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/search/EngineHealth.h"
#include "core/search/EngineRest.h"
#include "core/shell/TextCodec.h"
#include "ui/search/EngineTexts.h"
#include "ui/shell/LangUnit.h"

namespace {
// Shows the engine health dialog: a sortable table filled from the statistics file and the rest
// file, with a button to wake the engine of the current row. Reload reads both files and rebuilds
// every row. It keeps the current engine selected by its name and enables Wake only when that
// row's state cell holds true as its sort key, that is, when the engine is resting. WakeCurrent
// loads the rest file again, wakes the engine, saves, reloads and emits engineWoken. Cells keep a
// sort key under kSortRole beside their text, so TSortedRow orders numbers and times by value.
constexpr int kSortRole = Qt::UserRole + 1;

// Numbers sort as numbers, times as times: each cell keeps its sort key beside its text.
class TSortedRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // When both rows carry a key in the sorted column, the keys are compared. Otherwise, as for
    // engine names or a row without a last failure, the texts are compared by locale. As keys 9
    // sorts before 10, while as text "10" would come first.
    bool operator<(const QTreeWidgetItem& other) const override {
        // Without a tree the first column is used.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, kSortRole), b = other.data(column, kSortRole);
        if (a.isValid() && b.isValid())
            return QVariant::compare(a, b) == QPartialOrdering::Less;
        return text(column).localeAwareCompare(other.text(column)) < 0;
    }
};

// The text is for display and the qint64 key is for sorting; numbers are aligned right.
void SetNumber(QTreeWidgetItem* row, int column, qint64 value) {
    row->setText(column, QString::number(value));
    row->setData(column, kSortRole, value);
    row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
}

// One line per error kind with its count, such as "kind: 3"; the text is empty when the engine had
// no errors.
QString ErrorsTip(const TEngineFigures& f) {
    QStringList kinds;
    for (const auto& [kind, count] : f.Errors)
        kinds << QStringLiteral("%1: %2").arg(BytesToQString(kind)).arg(count);
    return kinds.join(QLatin1Char('\n'));
}
} // namespace

TfrmEngineHealth::TfrmEngineHealth(std::string statsFile, std::string restFile, QWidget* parent)
    : QDialog(parent), m_statsFile(std::move(statsFile)), m_restFile(std::move(restFile)) {
    setObjectName(QStringLiteral("TfrmEngineHealth"));
    setWindowTitle(QStringLiteral("Engine health (last 30 days)"));
    resize(1000, 420);

    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("tvEngines"));
    m_table->setAccessibleName(QStringLiteral("Engines"));
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setAlternatingRowColors(true);
    m_table->setHeaderLabels({QStringLiteral("Engine"), QStringLiteral("State"), QStringLiteral("Runs"),
                              QStringLiteral("OK"), QStringLiteral("Blocked"), QStringLiteral("Errors"),
                              QStringLiteral("Layout changed"), QStringLiteral("Median ms"),
                              QStringLiteral("90% ms"), QStringLiteral("Median results"),
                              QStringLiteral("Last failure")});
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(colEngine, Qt::AscendingOrder);

    m_wake = new QPushButton(QStringLiteral("&Wake engine"), this);
    m_wake->setObjectName(QStringLiteral("btnWake"));
    connect(m_wake, &QPushButton::clicked, this, [this] { WakeCurrent(); });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_table, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The state cell's sort key is the resting flag Reload stores, so Wake is enabled only on
        // a resting engine's row.
        m_wake->setEnabled(item && item->data(colState, kSortRole).toBool());
    });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_wake);
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);

    TLangManager::instance().RegisterWindow(this, [this] { Reload(); });
}

void TfrmEngineHealth::Reload() {
    TEngineHealth health(m_statsFile);
    TEngineRest rest(m_restFile);
    std::string note;
    // A damaged file is set aside by the reading; the table starts afresh.
    health.Load(&note);
    rest.Load(&note);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // clear() deletes every row, so the current row is remembered by its engine name and found
    // again while filling.
    const QString current = m_table->currentItem() ? m_table->currentItem()->text(colEngine) : QString();
    // Sorting is off while rows are filled so they do not move as cells are set; turning it on
    // again sorts once by the kept column.
    m_table->setSortingEnabled(false);
    m_table->clear();
    for (const TEngineFigures& f : health.Figures(now)) {
        auto* row = new TSortedRow(m_table);
        row->setText(colEngine, BytesToQString(f.Engine));
        SetNumber(row, colRuns, f.Runs);
        SetNumber(row, colOk, f.Ok);
        SetNumber(row, colBlocked, f.Blocked);
        SetNumber(row, colErrors, f.ErrorCount());
        row->setToolTip(colErrors, ErrorsTip(f));
        SetNumber(row, colLayoutChanged, f.LayoutChanged);
        SetNumber(row, colMedianMs, f.MedianMs);
        SetNumber(row, colP90Ms, f.P90Ms);
        SetNumber(row, colMedianResults, f.MedianResults);
        // A row without a valid failure time gets no key in this column, so its order falls back
        // to comparing text.
        if (f.LastFailure.When.isValid()) {
            const QDateTime when = f.LastFailure.When.toLocalTime();
            row->setText(colLastFailure, QLocale().toString(when, QLocale::ShortFormat) +
                                             QStringLiteral("  ") + BytesToQString(f.LastFailure.Message));
            row->setData(colLastFailure, kSortRole, when);
        }
        QString state;
        // The state column's key is only the resting flag, so sorting by State puts non-resting
        // rows (false) before resting ones in ascending order.
        const bool resting = EngineStanding(f.Engine, rest, health, now, &state) == TEngineStanding::Resting;
        row->setText(colState, state);
        row->setData(colState, kSortRole, resting);
        if (BytesToQString(f.Engine) == current)
            m_table->setCurrentItem(row);
    }
    m_table->setSortingEnabled(true);
    for (int c = 0; c < colCount; ++c)
        m_table->resizeColumnToContents(c);
    QTreeWidgetItem* item = m_table->currentItem();
    // Set again here because the currentItemChanged handler may not have run for a row re-selected
    // during filling.
    m_wake->setEnabled(item && item->data(colState, kSortRole).toBool());
}

bool TfrmEngineHealth::WakeCurrent() {
    QTreeWidgetItem* item = m_table->currentItem();
    if (!item)
        return false;
    // The rest file is read afresh rather than reused from Reload, so changes made since then are
    // kept when saving.
    TEngineRest rest(m_restFile);
    rest.Load();
    const QString engine = item->text(colEngine);
    // When Wake refuses or saving fails, nothing is reloaded and no signal is sent.
    if (!rest.Wake(QStringToBytes(engine), QDateTime::currentDateTimeUtc()) || !rest.Save())
        return false;
    Reload();
    emit engineWoken(engine);
    return true;
}
