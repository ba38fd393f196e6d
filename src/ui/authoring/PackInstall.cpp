// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/PackInstall.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/authoring/PackageInstaller.h"
#include "core/authoring/PackageReader.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/ErrorTexts.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"

namespace {
// Makes a label for a value taken from the package. Plain text keeps markup in a package's name or
// version from being drawn as rich text.
QLabel* valueLabel(const char* name, const std::string& text, QWidget* parent) {
    auto* label = new QLabel(BytesToQString(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty("lngSkip", true); // the package's own words
    label->setTextFormat(Qt::PlainText);
    return label;
}

// What the user is told when a package is refused or its installation fails.
QString failureText(const TPackageFailure& f) {
    const QString subject = BytesToQString(f.Subject);
    // The reason text is built once but used only by NotZip, ReadFailed and InstallFailed.
    const QString detail = ErrorReasonText({f.DetailKind, f.Detail});
    switch (f.Problem) {
    // These give an empty text; RunPackageInstaller shows no message for NotFound.
    case TPackageProblem::None:
    case TPackageProblem::NotFound:
        return {};
    case TPackageProblem::NotZip:
        return LangFormat(1751, {detail});
    case TPackageProblem::Damaged:
        return LangText(1750);
    case TPackageProblem::TooManyEntries:
        // Most refusals open with text 916 and add a line naming the cause, often the entry in
        // `subject`.
        return LangText(916) + QLatin1Char('\n') + LangFormat(1752, {int(kMaxPackageEntries)});
    case TPackageProblem::NotAFile:
        return LangText(916) + QLatin1Char('\n') + LangFormat(1753, {subject});
    case TPackageProblem::BadEntryName:
        return LangText(916) + QLatin1Char('\n') + LangFormat(1754, {subject});
    case TPackageProblem::RepeatedName:
        return LangText(916) + QLatin1Char('\n') + LangFormat(1755, {subject});
    case TPackageProblem::EntryTooLarge:
        // Size limits are shown in whole MiB by integer division, so a limit of 3,500,000 bytes
        // would read 3.
        return LangText(916) + QLatin1Char('\n') +
               LangFormat(1756, {subject, int(kMaxPackageEntryBytes / (1024 * 1024))});
    case TPackageProblem::PackageTooLarge:
        return LangText(916) + QLatin1Char('\n') +
               LangFormat(1757, {int(kMaxPackageTotalBytes / (1024 * 1024))});
    case TPackageProblem::ReadFailed:
        // Read and install failures put text 915 first and 916 last, with the entry and its reason
        // between.
        return LangText(915) + QLatin1Char('\n') + LangFormat(1758, {subject}) + QLatin1Char(' ') + detail +
               QLatin1Char('\n') + LangText(916);
    case TPackageProblem::DefaultLibrary:
        return LangText(916) + QLatin1Char('\n') + LangFormat(1759, {subject});
    case TPackageProblem::InstallFailed:
        return LangText(915) + QLatin1Char('\n') + LangFormat(1760, {subject}) + QLatin1Char(' ') + detail +
               QLatin1Char('\n') + LangText(916);
    case TPackageProblem::UserLibraryName:
        return LangText(916) + QLatin1Char('\n') + LangFormat(1773, {subject});
    case TPackageProblem::AlreadyInstalled:
        return LangText(916) + QLatin1Char('\n') + LangFormat(1774, {subject});
    }
    // Reached only for a value outside the listed enumerators, which still gets the general text
    // 916.
    return LangText(916);
}
} // namespace

TfrmPInstall::TfrmPInstall(const TPackageInfo& info, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmPInstall"));
    setWindowTitle(QStringLiteral("Package installation"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgPackage"));
    // The package picture is the default category icon drawn at 48×48.
    picture->setPixmap(DefaultCategoryIcon().pixmap(48, 48));
    m_lblPackage = valueLabel("lblPackageName", info.Name, this);
    QFont bold = m_lblPackage->font();
    bold.setBold(true);
    m_lblPackage->setFont(bold);
    m_lblVersion = valueLabel("lblVersionValue", info.Version, this);
    QLabel* contacts = valueLabel("lblContactsValue", info.Contacts, this);
    QFont link = contacts->font();
    link.setUnderline(true);
    contacts->setFont(link);
    QPalette blue = contacts->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    contacts->setPalette(blue);
    // The contact is drawn like a link but can only be selected and copied; nothing here opens it.
    contacts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lstCategories = new QListWidget(this);
    m_lstCategories->setObjectName(QStringLiteral("lstCategories"));
    m_lstCategories->setProperty("lngSkip", true);
    // Categories are listed in the order the package info holds them.
    for (const std::string& c : info.Categories)
        m_lstCategories->addItem(BytesToQString(c));
    auto* comments = new QPlainTextEdit(BytesToQString(info.Comments), this);
    comments->setObjectName(QStringLiteral("memComments"));
    comments->setProperty("lngSkip", true);
    comments->setReadOnly(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Package:"), m_lblPackage);
    form->addRow(QStringLiteral("Version:"), m_lblVersion);
    form->addRow(QStringLiteral("Author contact URL:"), contacts);
    form->addRow(QStringLiteral("Categories:"), m_lstCategories);
    form->addRow(QStringLiteral("Comments and copyrights:"), comments);
    NameFormLabels(form);

    auto* buttons = new QDialogButtonBox(this);
    m_btnInstall = buttons->addButton(QStringLiteral("Install"), QDialogButtonBox::AcceptRole);
    m_btnInstall->setObjectName(QStringLiteral("btnOK"));
    m_btnInstall->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(form, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    TLangManager::instance().RegisterWindow(this);
    // The size is the layout's hint widened to at least 420×360, and the user cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(420, 360)));
}

bool RunPackageInstaller(QWidget* parent, const std::string& appPath, const QString& path,
                         const TAuthoringPrompts& prompts, const TInstallerHooks& hooks) {
    // A path that is not an existing regular file, such as a folder, returns false without a
    // message.
    if (!QFileInfo(path).isFile())
        return false;
    TPackageReader package;
    if (!package.OpenFile(QStringToBytes(path))) {
        // NotFound stays silent. Any other failure to open is shown with a single Cancel button.
        if (package.Failure().Problem != TPackageProblem::NotFound)
            prompts.Message(parent, QMessageBox::Critical, failureText(package.Failure()),
                            QMessageBox::Cancel);
        return false;
    }
    const TPackageInfo& info = package.Info();
    // Refused before the user is asked: the consent would be for nothing.
    const TPackageProblem refusal = IsUserLibraryName(info.Name) ? TPackageProblem::UserLibraryName
                                    : IsDefaultLibraryPackage(appPath, info.Name)
                                        ? TPackageProblem::DefaultLibrary
                                        : TPackageProblem::None;
    if (refusal != TPackageProblem::None) {
        // The failure names the package as its subject; its reason fields are left empty.
        prompts.Message(parent, QMessageBox::Critical, failureText({refusal, info.Name, {}}),
                        QMessageBox::Cancel);
        return false;
    }
    TfrmPInstall dialog(info, parent);
    if (prompts.Exec(&dialog) != QDialog::Accepted)
        return false;
    // Over an installed package only when the user says so; its folder is kept aside.
    const bool replace = IsPackageInstalled(appPath, info.Name);
    // Any answer but Yes leaves the installed package untouched and returns false.
    if (replace &&
        prompts.Message(parent, QMessageBox::Question, LangFormat(1775, {BytesToQString(info.Name)}),
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    TInstallResult result;
    // `replace` lets the installer go over the package's existing folder.
    if (!InstallPackageFiles(package, appPath, result, replace)) {
        prompts.Message(parent, QMessageBox::Critical, failureText(result.Failure), QMessageBox::Cancel);
        return false;
    }
    const QString installed = LangFormat(917, {BytesToQString(info.Name)});
    // When the customization exists, the user is asked whether to open it, and RefreshBar is not
    // called on that path.
    if (hooks.CustomizeBar) {
        if (prompts.Message(parent, QMessageBox::Question, installed + QLatin1Char('\n') + LangText(918),
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            hooks.CustomizeBar();
    } else {
        // Without the customization the bar is refilled, so that it shows the library as it is now.
        prompts.Message(parent, QMessageBox::Information, installed, QMessageBox::Ok);
        // The refill hook is optional as well; without it only the message is shown.
        if (hooks.RefreshBar)
            hooks.RefreshBar();
    }
    return true;
}
