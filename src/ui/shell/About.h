// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about box: version, where to get new versions and where to write, a legal notice and
// a scrolling list of acknowledgements.

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);

    QWidget* pnlAknol() const { return m_aknol; }
    bool IsScrolling() const;
    QString VersionText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void showVersion();
    void showAcknowledgements();
    void toggleAcknowledgements();
    void scrollStep();
    void stopAcknowledgements();

    QLabel* m_version;
    QWidget* m_aknol;
    QLabel* m_aknolText;
    QTimer* m_scroll;
    int m_offset = 0;
};
