// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/options/WizardUnit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "core/shell/ConnectionPresets.h"
#include "core/shell/FileUtil.h"
#include "core/shell/LogUnit.h"
#include "core/shell/SecretBox.h"
#include "ui/shell/LangUnit.h"

namespace {
// Page indices follow the order the pages are added to the stack below (welcome 0, proxy 1,
// closing 2). Next, Previous and updatePage compare the current index with them, so a new page
// must be added in the matching place.
enum { kWelcome, kProxy, kClosing };

// Builds a word-wrapped label with an object name. A heading is bold and 1.4 times the font's
// point size, so a 10 pt font becomes 14 pt.
QLabel* label(QWidget* parent, const char* name, const QString& text, bool heading = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setWordWrap(true);
    if (heading) {
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.4);
        l->setFont(f);
    }
    return l;
}
} // namespace

// Builds the three pages in the order the page indices expect, then the button row. Nothing is
// written to the settings here; the choices are written once, when the dialog closes.
TfmWizard::TfmWizard(std::string settingsPath, const QList<TWizardImportOffer>& imports, QWidget* parent)
    : QDialog(parent), m_settingsPath(std::move(settingsPath)) {
    setObjectName(QStringLiteral("fmWizard"));
    setWindowTitle(QStringLiteral("Questrel configuration wizard"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    auto* welcome = new QWidget(m_pages);
    auto* welcomeLayout = new QHBoxLayout(welcome);
    auto* icon = new QLabel(welcome);
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    welcomeLayout->addWidget(icon, 0, Qt::AlignTop);
    auto* welcomeText = new QVBoxLayout;
    welcomeText->addWidget(label(welcome, "lblWelcome", QStringLiteral("Welcome to Questrel!"), true));
    welcomeText->addWidget(
        label(welcome, "lblWelcomeText",
              QStringLiteral("This wizard allows you to quickly set up program "
                             "configuration.\nYou can supplement or change it in future.")));
    welcomeText->addStretch(1);
    welcomeLayout->addLayout(welcomeText, 1);
    m_pages->addWidget(welcome);

    auto* proxy = new QWidget(m_pages);
    auto* proxyForm = new QFormLayout(proxy);
    UseProxyCheck = new QCheckBox(QStringLiteral("Yes, I use proxy server"), proxy);
    UseProxyCheck->setObjectName(QStringLiteral("UseProxyCheck"));
    proxyForm->addRow(UseProxyCheck);
    HostEdit = new QLineEdit(proxy);
    HostEdit->setObjectName(QStringLiteral("HostEdit"));
    proxyForm->addRow(QStringLiteral("Host name"), HostEdit);
    // The port starts as "80", but it is written only when the proxy box is ticked.
    PortEdit = new QLineEdit(QStringLiteral("80"), proxy);
    PortEdit->setObjectName(QStringLiteral("PortEdit"));
    proxyForm->addRow(QStringLiteral("Port"), PortEdit);
    UseAuthorizationCheck = new QCheckBox(QStringLiteral("Yes, I use proxy authorization"), proxy);
    UseAuthorizationCheck->setObjectName(QStringLiteral("UseAuthorizationCheck"));
    proxyForm->addRow(UseAuthorizationCheck);
    UserEdit = new QLineEdit(proxy);
    UserEdit->setObjectName(QStringLiteral("UserEdit"));
    proxyForm->addRow(QStringLiteral("Username"), UserEdit);
    PasswordEdit = new QLineEdit(proxy);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    proxyForm->addRow(QStringLiteral("Password"), PasswordEdit);
    NameFormLabels(proxyForm);
    m_pages->addWidget(proxy);
    // Both toggles re-run updateEnabled. Host and port follow the proxy box, while user and
    // password follow the authorization box alone, so authorization can be ticked without a proxy.
    connect(UseProxyCheck, &QCheckBox::toggled, this, &TfmWizard::updateEnabled);
    connect(UseAuthorizationCheck, &QCheckBox::toggled, this, &TfmWizard::updateEnabled);

    auto* closing = new QWidget(m_pages);
    auto* closingLayout = new QVBoxLayout(closing);
    closingLayout->addWidget(label(closing, "lblThanks", QStringLiteral("Thanks!"), true));
    closingLayout->addWidget(label(closing, "lblThanksText",
                                   QStringLiteral("You can change program configuration later.\nPress finish "
                                                  "button to start work.")));
    auto* connection = new QGroupBox(QStringLiteral("Connection"), closing);
    connection->setObjectName(QStringLiteral("gbConnection"));
    auto* connectionLayout = new QVBoxLayout(connection);
    rbPresentDay = new QRadioButton(
        QStringLiteral("Present-day settings: all engines of a category at once, 20 s time-out, 500 results"),
        connection);
    rbPresentDay->setObjectName(QStringLiteral("rbPresentDay"));
    rbClassic = new QRadioButton(
        QStringLiteral("The program's classic settings: 4 engines at once, 180 s, 50 results"), connection);
    rbClassic->setObjectName(QStringLiteral("rbClassic"));
    // Present-day is preselected, so writeChoices uses the present-day preset unless the user
    // picks classic.
    rbPresentDay->setChecked(true);
    connectionLayout->addWidget(rbPresentDay);
    connectionLayout->addWidget(rbClassic);
    closingLayout->addWidget(connection);
    // The import group exists only when offers are passed. Without offers m_imports stays empty
    // and ChosenImports returns an empty list.
    if (!imports.isEmpty()) {
        auto* importBox = new QGroupBox(QStringLiteral("Run Imports from"), closing);
        importBox->setObjectName(QStringLiteral("gbImports"));
        auto* importLayout = new QVBoxLayout(importBox);
        for (const TWizardImportOffer& offer : imports) {
            // The command's own caption, translated with the main window.
            auto* box = new QCheckBox(offer.Command->text().remove(QLatin1Char('&')), importBox);
            box->setProperty("lngSkip", true);
            box->setChecked(offer.Ticked);
            importLayout->addWidget(box);
            // Each box is paired with its action so that ChosenImports can map ticks back to
            // actions.
            m_imports.append({box, offer.Command});
        }
        closingLayout->addWidget(importBox);
    }
    closingLayout->addStretch(1);
    m_pages->addWidget(closing);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnPrevious = new QPushButton(QStringLiteral("< &Previous"), this);
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnNext = new QPushButton(QStringLiteral("&Next >"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setProperty("lngSkip", true); // its caption follows the page
    btnNext->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnPrevious);
    buttons->addWidget(btnNext);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(btnPrevious, &QPushButton::clicked, this, &TfmWizard::Previous);
    connect(btnNext, &QPushButton::clicked, this, &TfmWizard::Next);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Both checkboxes start unticked, so this first call disables all four proxy edits.
    updateEnabled();
    // The registered callback re-runs updatePage, which sets the Next caption again from LangText.
    TLangManager::instance().RegisterWindow(this, [this] { updatePage(); });
    updatePage();
}

int TfmWizard::PageIndex() const {
    return m_pages->currentIndex();
}

// On the closing page Next accepts the dialog, which ends in done and so writes the choices.
// Elsewhere it moves one page forward; it never passes kClosing because that case returns first.
void TfmWizard::Next() {
    if (m_pages->currentIndex() == kClosing) {
        accept();
        return;
    }
    m_pages->setCurrentIndex(m_pages->currentIndex() + 1);
    updatePage();
}

// Previous stays on the welcome page rather than going below index 0. updatePage runs either way.
void TfmWizard::Previous() {
    if (m_pages->currentIndex() > kWelcome)
        m_pages->setCurrentIndex(m_pages->currentIndex() - 1);
    updatePage();
}

// Returns the actions whose boxes are ticked, in the order the offers were given.
QList<QAction*> TfmWizard::ChosenImports() const {
    QList<QAction*> chosen;
    for (const auto& [box, action] : m_imports)
        if (box->isChecked())
            chosen.append(action);
    return chosen;
}

// Previous is disabled only on the welcome page. Next takes text 1950 on the closing page and 1951
// on the others.
void TfmWizard::updatePage() {
    btnPrevious->setEnabled(m_pages->currentIndex() > kWelcome);
    btnNext->setText(m_pages->currentIndex() == kClosing ? LangText(1950) : LangText(1951));
}

void TfmWizard::updateEnabled() {
    HostEdit->setEnabled(UseProxyCheck->isChecked());
    PortEdit->setEnabled(UseProxyCheck->isChecked());
    UserEdit->setEnabled(UseAuthorizationCheck->isChecked());
    PasswordEdit->setEnabled(UseAuthorizationCheck->isChecked());
}

// Finish (accept) and Cancel or Esc (reject) all reach done, so the choices are written on every
// close, not only on finish. They are written before the base class closes the dialog.
void TfmWizard::done(int result) {
    writeChoices();
    QDialog::done(result);
}

// The m_written flag makes a second call to done write nothing.
void TfmWizard::writeChoices() {
    if (m_written)
        return;
    m_written = true;
    // An empty settings path means the default settings file.
    const std::string path = m_settingsPath.empty() ? TFinderOpts::DefaultSettingsPath() : m_settingsPath;
    std::string why;
    // All keys are set inside one edit of the file. When the edit fails, the reason comes back in
    // `why` and is logged with the path.
    const bool written = EditIniFile(
        path,
        [&](QSettings& s) {
            // The proxy keys are set only when the box is ticked; otherwise the lambda sets none
            // of them. The flag is stored as the text "1".
            if (UseProxyCheck->isChecked()) {
                s.setValue(QStringLiteral("UseProxy"), QStringLiteral("1"));
                s.setValue(QStringLiteral("Proxy"), HostEdit->text().trimmed());
                s.setValue(QStringLiteral("ProxyPort"), PortEdit->text().trimmed());
            }
            if (UseAuthorizationCheck->isChecked()) {
                std::string stored, keyProblem;
                // The password is stored only in its protected form. If ProtectSecret fails, none
                // of the three authorization keys are set, including the user name. The failure is
                // logged and the connection keys are still written.
                if (ProtectSecret(PasswordEdit->text().toStdString(), stored, &keyProblem)) {
                    s.setValue(QStringLiteral("UseAuthorization"), QStringLiteral("1"));
                    s.setValue(QStringLiteral("ProxyUserName"), UserEdit->text());
                    s.setValue(QStringLiteral("ProxyPassword"), QString::fromStdString(stored));
                } else {
                    PostLogNotice('T', "The proxy password was not stored: " + keyProblem);
                }
            }
            // A fresh TFinderOpts is filled from the chosen preset. Only its four connection
            // fields are copied out, with the numbers written as decimal text.
            TFinderOpts connection;
            if (rbPresentDay->isChecked())
                ApplyPresentDayConnection(connection);
            else
                ApplyClassicConnection(connection);
            s.setValue(QStringLiteral("MaxConnects"), QString::number(connection.MaxConnects));
            s.setValue(QStringLiteral("TimeOutTime"), QString::number(connection.TimeOutTime));
            s.setValue(QStringLiteral("MaxResults"), QString::number(connection.MaxResults));
            s.setValue(QStringLiteral("UserAgent"), QString::fromStdString(connection.UserAgent));
        },
        &why);
    if (!written)
        PostLogNotice('T', "The first-start choices were not saved in " + path + ": " + why);
}
