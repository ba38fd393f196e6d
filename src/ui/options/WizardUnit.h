// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration wizard of the first start: welcome, proxy, and a closing page with the
// connection set-up and the bookmark imports to run. It writes its choices straight into the
// settings file when it closes, whichever button closed it; the caller reads the imports after.

#include <QDialog>
#include <QList>
#include <string>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// An import the closing page offers: its command, ticked at first when the browser's profile
// it reads was found.
struct TWizardImportOffer {
    QAction* Command = nullptr;
    bool Ticked = false;
};

class TfmWizard : public QDialog {
    Q_OBJECT
public:
    // `imports` are the import commands offered on the closing page, in order; `settingsPath`
    // empty means the user's settings file.
    TfmWizard(std::string settingsPath, const QList<TWizardImportOffer>& imports, QWidget* parent = nullptr);

    int PageIndex() const;
    void Next();
    void Previous();
    // The import commands ticked on the closing page, in the order offered.
    QList<QAction*> ChosenImports() const;

    void done(int result) override;

private:
    void updatePage();
    void updateEnabled();
    void writeChoices();

    std::string m_settingsPath;
    bool m_written = false;
    QStackedWidget* m_pages = nullptr;
    QPushButton* btnPrevious = nullptr;
    QPushButton* btnNext = nullptr;
    QCheckBox* UseProxyCheck = nullptr;
    QLineEdit* HostEdit = nullptr;
    QLineEdit* PortEdit = nullptr;
    QCheckBox* UseAuthorizationCheck = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QRadioButton* rbPresentDay = nullptr;
    QRadioButton* rbClassic = nullptr;
    QList<QPair<QCheckBox*, QAction*>> m_imports;
};
