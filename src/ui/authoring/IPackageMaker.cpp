// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/IPackageMaker.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/authoring/PackageMaker.h"
#include "core/shell/AppPaths.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"
#include "ui/shell/ErrorTexts.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

TfrmIPackage::TfrmIPackage(const std::string& appPath, const QString& currentCategory,
                           TAuthoringPrompts prompts, QWidget* parent)
    : QDialog(parent), m_appPath(appPath), m_prompts(std::move(prompts)) {
    setObjectName(QStringLiteral("TfrmIPackage"));
    setWindowTitle(QStringLiteral("Internet distributable package compiler"));

    m_edPackageName = new QLineEdit(QStringLiteral("user package"), this);
    m_edPackageName->setObjectName(QStringLiteral("edPackageName"));
    m_edPackageName->setProperty("lngSkip", true); // the user's value
    m_seVersion = new QSpinBox(this);
    m_seVersion->setObjectName(QStringLiteral("seVersion"));
    // The version stays between 1 and 1000. RunPackageMaker stores it as decimal text, so 12
    // becomes "12".
    m_seVersion->setRange(1, 1000);
    m_seVersion->setValue(1);
    m_edContacts = new QLineEdit(QStringLiteral("http://"), this);
    m_edContacts->setObjectName(QStringLiteral("edContacts"));
    m_edContacts->setProperty("lngSkip", true);
    // The starting texts are real values, not placeholders. They go into the package unchanged if
    // the user never edits them.
    m_edComments = new QLineEdit(QStringLiteral("<comments & copyrights>"), this);
    m_edComments->setObjectName(QStringLiteral("edComments"));
    m_edComments->setProperty("lngSkip", true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Package name:"), m_edPackageName);
    form->addRow(QStringLiteral("Version"), m_seVersion);
    form->addRow(QStringLiteral("Author contact URL"), m_edContacts);
    form->addRow(QStringLiteral("Comments"), m_edComments);
    NameFormLabels(form);
    // textEdited fires only when the user types, not for the starting text, so "user package" is
    // never checked here.
    connect(m_edPackageName, &QLineEdit::textEdited, this, &TfrmIPackage::nameEdited);

    auto* lblCats = new QLabel(QStringLiteral("Include categories:"), this);
    lblCats->setObjectName(QStringLiteral("lblCats"));
    m_lstbCats = new QListWidget(this);
    m_lstbCats->setObjectName(QStringLiteral("lstbCats"));
    lblCats->setBuddy(m_lstbCats);
    m_lstbCats->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* btnAdd = new QPushButton(QStringLiteral("Add category"), this);
    btnAdd->setObjectName(QStringLiteral("btnAddCategory"));
    // Without auto-default, Enter does not press the category buttons and reaches the default
    // "Compile and save .." button.
    btnAdd->setAutoDefault(false);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmIPackage::AddCategory);
    auto* btnDelete = new QPushButton(QStringLiteral("Delete category"), this);
    btnDelete->setObjectName(QStringLiteral("btnDeleteCategory"));
    btnDelete->setAutoDefault(false);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmIPackage::DeleteCategory);
    // Insert works anywhere in the dialog. Delete below is bound to the list alone, so Delete in a
    // line edit still erases text there.
    auto* insert = new QShortcut(QKeySequence(Qt::Key_Insert), this);
    connect(insert, &QShortcut::activated, this, &TfrmIPackage::AddCategory);
    auto* remove =
        new QShortcut(QKeySequence(Qt::Key_Delete), m_lstbCats, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &TfrmIPackage::DeleteCategory);
    auto* catButtons = new QVBoxLayout;
    catButtons->addWidget(btnAdd);
    catButtons->addWidget(btnDelete);
    catButtons->addStretch(1);
    auto* cats = new QHBoxLayout;
    cats->addWidget(m_lstbCats, 1);
    cats->addLayout(catButtons);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* compile =
        buttons->addButton(QStringLiteral("Compile and save .."), QDialogButtonBox::AcceptRole);
    compile->setObjectName(QStringLiteral("btnOK"));
    QFont bold = compile->font();
    bold.setBold(true);
    compile->setFont(bold);
    compile->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblCats);
    layout->addLayout(cats, 1);
    layout->addWidget(buttons);
    TLangManager::instance().RegisterWindow(this);
    // The size is the layout's hint widened to at least 460×380: a hint of 400×420 gives 460×420.
    setFixedSize(sizeHint().expandedTo(QSize(460, 380)));

    // The editor's category goes through the same path as chosen files, so it is made absolute and
    // shown by its file name.
    if (!currentCategory.isEmpty())
        AddCategoryFiles({currentCategory});
}

void TfrmIPackage::nameEdited(const QString& name) {
    // Said at each change, and not corrected: the dialog can still be confirmed.
    if (!IsValidPackageName(QStringToBytes(name)))
        m_prompts.Message(this, QMessageBox::Information, LangText(1123), QMessageBox::Ok);
}

void TfrmIPackage::AddCategoryFiles(const QStringList& files) {
    // Files are taken last to first, so a dialog returning a, b, c lists c, b, a. Each accepted
    // path is appended before the next is checked, so a file named twice in one call is refused
    // the second time it is met.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        const std::string path = QStringToBytes(QFileInfo(*it).absoluteFilePath());
        // Paths are compared after ASCII lowercasing, so "C:\Cats\News.vnc" and "c:\cats\news.VNC"
        // count as the same file.
        const bool listed = std::any_of(m_paths.begin(), m_paths.end(), [&](const std::string& p) {
            return ToLowerAscii(p) == ToLowerAscii(path);
        });
        if (listed) {
            m_prompts.Message(this, QMessageBox::Critical,
                              LangFormat(1106, {QFileInfo(*it).completeBaseName()}), QMessageBox::Ok);
            continue;
        }
        // The path and the shown name are appended together, so row i of the list and m_paths[i]
        // name the same file; DeleteCategory relies on this.
        m_paths.push_back(path);
        m_lstbCats->addItem(QFileInfo(*it).fileName());
    }
}

void TfrmIPackage::AddCategory() {
    // The open dialog starts in the program folder while nothing is listed, otherwise in the
    // folder of the last listed file.
    const QString folder = m_paths.empty() ? QString::fromStdString(m_appPath)
                                           : QFileInfo(BytesToQString(m_paths.back())).absolutePath();
    // A cancelled dialog gives an empty list, which adds nothing.
    const QStringList files = m_prompts.OpenFiles(this, LangText(1768), folder, LangText(1765), true);
    AddCategoryFiles(files);
}

void TfrmIPackage::DeleteCategory() {
    // Rows go from the bottom up, so removing one does not shift the rows still to be visited.
    // With rows 1 and 3 selected, 3 goes first, then 1, in both lists.
    for (int row = m_lstbCats->count() - 1; row >= 0; --row) {
        if (!m_lstbCats->item(row)->isSelected())
            continue;
        delete m_lstbCats->takeItem(row);
        m_paths.erase(m_paths.begin() + row);
    }
}

std::string TfrmIPackage::PackageName() const {
    return QStringToBytes(m_edPackageName->text());
}
int TfrmIPackage::Version() const {
    return m_seVersion->value();
}
std::string TfrmIPackage::Contacts() const {
    return QStringToBytes(m_edContacts->text());
}
std::string TfrmIPackage::Comments() const {
    return QStringToBytes(m_edComments->text());
}

void TfrmIPackage::accept() {
    // Sorting happens only on confirmation, so while the dialog is open m_paths follows the list
    // order; RunPackageMaker reads the sorted paths afterwards.
    m_paths = SortedCategoryPaths(m_paths);
    QDialog::accept();
}

void RunPackageMaker(QWidget* parent, const std::string& appPath, const QString& currentCategory,
                     const TAuthoringPrompts& prompts) {
    TfrmIPackage dialog(appPath, currentCategory, prompts, parent);
    // A cancelled dialog makes nothing.
    if (prompts.Exec(&dialog) != QDialog::Accepted)
        return;
    const QString chosen =
        prompts.SaveFile(parent, LangText(1771), BytesToQString(DialogStartFolder({})), LangText(1766));
    // A cancelled save dialog or an empty category list ends the command without a message.
    if (chosen.isEmpty() || dialog.CategoryPaths().empty())
        return;
    // Whatever the user typed, the package file's name ends in ".vnp".
    const std::string packagePath = WithExactExtension(QStringToBytes(chosen), ".vnp");

    TPackageInfo values;
    values.Name = dialog.PackageName();
    values.Contacts = dialog.Contacts();
    values.Comments = dialog.Comments();
    // The package keeps the version as text, e.g. "3".
    values.Version = std::to_string(dialog.Version());
    TPackageMakeResult result;
    if (!MakePackage(packagePath, values, dialog.CategoryPaths(), result, appPath)) {
        const TPackageMakeFailure& f = result.Failure;
        switch (f.Problem) {
        // A repeated engine or name is reported as its subject followed by text 1087.
        case TPackageMakeFailure::EngineTwice:
        case TPackageMakeFailure::NameTwice:
            prompts.Message(parent, QMessageBox::Critical,
                            BytesToQString(f.Subject) + QLatin1Char(' ') + LangText(1087), QMessageBox::Ok);
            return;
        // An unreadable category is named in text 1761, with the reason on the next line.
        case TPackageMakeFailure::CategoryUnreadable:
            prompts.Message(parent, QMessageBox::Critical,
                            LangFormat(1761, {BytesToQString(f.Subject)}) + QLatin1Char('\n') +
                                ErrorReasonText(f.Reason),
                            QMessageBox::Ok);
            return;
        case TPackageMakeFailure::WriteFailed:
            prompts.Message(parent, QMessageBox::Critical,
                            LangFormat(1088, {BytesToQString(packagePath)}) + QLatin1Char('\n') +
                                ErrorReasonText(f.Reason),
                            QMessageBox::Ok | QMessageBox::Cancel);
            break;
        // None and NoCategories end the command silently.
        case TPackageMakeFailure::None:
        case TPackageMakeFailure::NoCategories:
            return;
        }
    }
    // Reached after a package is made: a Yes opens a mail to the support address with the subject
    // "Package".
    const QString invitation = LangText(1089) + QLatin1Char('\n') + SupportMail() + QLatin1Char(' ') +
                               QLatin1Char('\n') + LangText(1090) + QLatin1Char('\n') + LangText(1091);
    if (prompts.Message(parent, QMessageBox::Information, invitation, QMessageBox::Yes | QMessageBox::No) ==
        QMessageBox::Yes)
        prompts.OpenUrl(QStringLiteral("mailto:") + SupportMail() + QStringLiteral("?Subject=Package"));
}
