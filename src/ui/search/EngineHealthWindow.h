// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tools > Engine health: how each engine fared in the runs of the last 30 days, one sortable row
// per engine, with the rests of the engines that were blocked; a resting engine can be woken here.

#include <QDialog>
#include <string>

class QPushButton;
class QTreeWidget;

class TfrmEngineHealth : public QDialog {
    Q_OBJECT
public:
    enum TColumn {
        colEngine,
        colState,
        colRuns,
        colOk,
        colBlocked,
        colErrors,
        colLayoutChanged,
        colMedianMs,
        colP90Ms,
        colMedianResults,
        colLastFailure,
        colCount
    };

    // The statistics and rest files (the state folder's by default).
    TfrmEngineHealth(std::string statsFile, std::string restFile, QWidget* parent = nullptr);

    QTreeWidget* tvEngines() const { return m_table; }
    // Reads both files again and fills the table.
    void Reload();
    // Wakes the engine of the current row; false when it was not resting.
    bool WakeCurrent();

signals:
    void engineWoken(const QString& engine);

private:
    std::string m_statsFile;
    std::string m_restFile;
    QTreeWidget* m_table;
    QPushButton* m_wake;
};
