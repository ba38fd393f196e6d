// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/SesInfo.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/shell/TextCodec.h"
#include "ui/session/AskPassw.h"
#include "ui/shell/ExternalBrowser.h"
#include "ui/shell/LangUnit.h"

// A modal dialog for editing a session entry's description, author, URL, comments and password
// setting, working on the TSesEntry and TFinderOpts it was given by reference. The text fields
// start from the entry's byte strings and are written back only in accept. The password checkbox
// and the Set password button write into the entry as soon as they are used. "Set author info as
// default" copies the current author and URL text into the options immediately. Password prompting
// and URL opening go through the AskForPassword and OpenUrl members, which the handlers call
// instead of calling AskPassword or OpenURLExternal directly.
TfrmSesInfo::TfrmSesInfo(QWidget* parent, TSesEntry& properties, TFinderOpts& opts)
    : QDialog(parent), m_props(properties), m_opts(opts) {
    setObjectName(QStringLiteral("frmSesInfo"));
    setWindowTitle(QStringLiteral("Session properties"));
    auto* layout = new QVBoxLayout(this);
    auto* statsBox = new QGroupBox(QStringLiteral("Statistics"), this);
    statsBox->setObjectName(QStringLiteral("gbStatistics"));
    auto* statsLayout = new QVBoxLayout(statsBox);
    memStats = new QPlainTextEdit(statsBox);
    memStats->setObjectName(QStringLiteral("memStats"));
    memStats->setReadOnly(true);
    memStats->setMaximumHeight(100);
    statsLayout->addWidget(memStats);
    layout->addWidget(statsBox);

    auto* form = new QFormLayout;
    edDescription = new QLineEdit(BytesToQString(m_props.Description), this);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    form->addRow(QStringLiteral("Description"), edDescription);
    edAuthor = new QLineEdit(BytesToQString(m_props.Author), this);
    edAuthor->setObjectName(QStringLiteral("edAuthor"));
    form->addRow(QStringLiteral("Author"), edAuthor);
    auto* urlRow = new QHBoxLayout;
    edURL = new QLineEdit(BytesToQString(m_props.URL), this);
    edURL->setObjectName(QStringLiteral("edURL"));
    btnGoUrl = new QPushButton(QStringLiteral("Go!"), this);
    btnGoUrl->setObjectName(QStringLiteral("btnGoUrl"));
    urlRow->addWidget(edURL, 1);
    urlRow->addWidget(btnGoUrl);
    form->addRow(QStringLiteral("Author URL"), urlRow);
    memComments = new QPlainTextEdit(BytesToQString(m_props.Comments), this);
    memComments->setObjectName(QStringLiteral("memComments"));
    form->addRow(QStringLiteral("Comments"), memComments);
    layout->addLayout(form);

    auto* passwordRow = new QHBoxLayout;
    cbxPasswProtected = new QCheckBox(QStringLiteral("Password protected"), this);
    cbxPasswProtected->setObjectName(QStringLiteral("cbxPasswProtected"));
    cbxPasswProtected->setChecked(m_props.PasswordProtected);
    btnSetPassw = new QPushButton(QStringLiteral("Set password ..."), this);
    btnSetPassw->setObjectName(QStringLiteral("btnSetPassw"));
    // The Set password button is usable only while the entry is protected; the toggled handler
    // below keeps the two in step afterwards.
    btnSetPassw->setEnabled(m_props.PasswordProtected);
    btnSetAsDef = new QPushButton(QStringLiteral("Set author info as default"), this);
    btnSetAsDef->setObjectName(QStringLiteral("btnSetAsDef"));
    passwordRow->addWidget(cbxPasswProtected);
    passwordRow->addWidget(btnSetPassw);
    passwordRow->addStretch(1);
    passwordRow->addWidget(btnSetAsDef);
    layout->addLayout(passwordRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSesInfo::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    NameFormLabels(form);
    NameDialogButtons(buttons);
    TLangManager::instance().RegisterWindow(this);

    // The handlers call these members rather than the helpers directly, so assigning other
    // functions changes how a password is asked and how a URL is opened.
    AskForPassword = [this](QString& password) { return AskPassword(this, true, password); };
    OpenUrl = [](const QString& url) { OpenURLExternal(url); };

    connect(cbxPasswProtected, &QCheckBox::toggled, this, [this](bool on) {
        m_props.PasswordProtected = on;
        btnSetPassw->setEnabled(on);
    });
    connect(btnSetPassw, &QPushButton::clicked, this, &TfrmSesInfo::setPassword);
    connect(btnSetAsDef, &QPushButton::clicked, this, [this] {
        // Takes the text now in the edit boxes, not the values saved in the entry, so unsaved
        // edits become the defaults.
        m_opts.DefSesAuthor = QStringToBytes(edAuthor->text());
        m_opts.DefAuthURL = QStringToBytes(edURL->text());
    });
    connect(btnGoUrl, &QPushButton::clicked, this, [this] {
        const QString url = edURL->text().trimmed();
        if (!url.isEmpty() && url.toLower() != QLatin1String("http://"))
            OpenUrl(url);
    });
    resize(460, 440);
}

void TfrmSesInfo::SetStatistics(const QStringList& lines) {
    // Each string becomes one line; for example {"Records: 5", "Folders: 2"} shows as two lines.
    memStats->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmSesInfo::setPassword() {
    // The prompt is prefilled with the stored password only while protection is on; otherwise it
    // starts empty.
    QString password = m_props.PasswordProtected ? BytesToQString(m_props.Password) : QString();
    if (!AskForPassword(password))
        return;
    m_props.Password = QStringToBytes(password);
    // An empty password turns protection off. Unchecking the box also fires the toggled handler,
    // which disables the Set password button.
    if (password.isEmpty()) {
        m_props.PasswordProtected = false;
        cbxPasswProtected->setChecked(false);
    }
}

void TfrmSesInfo::accept() {
    m_props.Description = QStringToBytes(edDescription->text());
    m_props.Author = QStringToBytes(edAuthor->text());
    m_props.URL = QStringToBytes(edURL->text());
    m_props.Comments = QStringToBytes(memComments->toPlainText());
    // The checkbox is read last, so its final state is what the entry keeps, including any change
    // setPassword made.
    m_props.PasswordProtected = cbxPasswProtected->isChecked();
    QDialog::accept();
}
