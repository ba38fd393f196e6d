// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The package maker (TfrmIPackage, "Internet distributable package compiler"): the package's
// name, version, contact and comments and the categories it carries; then the package is
// written where the user chooses.

#include <QDialog>
#include <string>
#include <vector>

#include "ui/authoring/AuthoringPrompts.h"

class QLineEdit;
class QListWidget;
class QSpinBox;

class TfrmIPackage : public QDialog {
    Q_OBJECT
public:
    // `currentCategory`: the category editor's file, listed from the start; empty for none.
    TfrmIPackage(const std::string& appPath, const QString& currentCategory, TAuthoringPrompts prompts,
                 QWidget* parent = nullptr);

    // Appends the category files (taken from the last to the first); a file already listed
    // gives interface text 1106 and is not listed again.
    void AddCategoryFiles(const QStringList& files);
    void AddCategory();
    // Removes the selected categories from both lists.
    void DeleteCategory();

    // The category list in the maker's order (after "Compile and save ..").
    const std::vector<std::string>& CategoryPaths() const { return m_paths; }
    std::string PackageName() const;
    int Version() const;
    std::string Contacts() const;
    std::string Comments() const;

    QLineEdit* edPackageName() const { return m_edPackageName; }
    QListWidget* lstbCats() const { return m_lstbCats; }
    QSpinBox* seVersion() const { return m_seVersion; }

    void accept() override;

private:
    void nameEdited(const QString& name);

    std::string m_appPath;
    TAuthoringPrompts m_prompts;
    std::vector<std::string> m_paths; // item for item with the shown names
    QLineEdit* m_edPackageName = nullptr;
    QSpinBox* m_seVersion = nullptr;
    QLineEdit* m_edContacts = nullptr;
    QLineEdit* m_edComments = nullptr;
    QListWidget* m_lstbCats = nullptr;
};

// The whole command: the dialog, the save dialog, the package, the invitation to send it.
void RunPackageMaker(QWidget* parent, const std::string& appPath, const QString& currentCategory,
                     const TAuthoringPrompts& prompts);
