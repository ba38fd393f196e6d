// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The result-detection options of an engine: the extension filter, the result count, the
// excluded link fragments and the keyword filter. The frame holds values only; its owner copies
// them from and to an engine record.

#include <QWidget>
#include <functional>

#include "core/engines/DataFormats.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QSpinBox;

class TfrmDetEngAdj : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDetEngAdj(QWidget* parent);

    // The detection fields of `engine` into the controls, and back.
    void ShowSettings(const TEngine& engine);
    void StoreSettings(TEngine& engine) const;
    void CopyFrom(const TfrmDetEngAdj& other);

    QStringList ExcludedLines() const;
    void SetExcludedLines(const QStringList& lines);
    void AppendExcludedLine(const QString& line);

    void UpdateEnabling();

    // Called after a change of the extension filter, the result count or the description rule.
    std::function<void(TfrmDetEngAdj*)> OnAdjustChange;

    QCheckBox* cbxOnlyLink = nullptr;
    QCheckBox* cbxFilterLinks = nullptr;
    QCheckBox* cbxExcludeLinksExt = nullptr;
    QComboBox* edLinksExt = nullptr;
    QSpinBox* seResultsPerPage = nullptr;
    QCheckBox* cboxExcludeLinks = nullptr;
    QPlainTextEdit* memExclLinks = nullptr;
    QCheckBox* cbxSearchOnServer = nullptr;

signals:
    // Any control changed (the editor marks the engine modified on each).
    void changed();

protected:
    // Side by side where there is room (the preview), one above the other in the narrow wizard.
    void resizeEvent(QResizeEvent* event) override;

private:
    void adjustChanged();
    QBoxLayout* m_layout = nullptr;
    QGroupBox* m_group = nullptr;
    QBoxLayout* m_links = nullptr;
    bool m_showing = false; // values being copied in: no change notices
};
