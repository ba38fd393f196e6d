// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The category editor (TfmCatEditor): builds a category file from engine files. The user picks
// engines, ticks those that take part in searches, chooses a search scheme and result limits,
// writes a description and picks an icon; saving copies the engine files beside the category,
// so that a category and its engines always lie in one package folder.

#include <QMainWindow>
#include <QMessageBox>
#include <string>

#include "core/engines/DataFormats.h"
#include "ui/authoring/AuthoringPrompts.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QSpinBox;

class TfmCatEditor : public QMainWindow {
    Q_OBJECT
public:
    TfmCatEditor(const std::string& appPath, TAuthoringPrompts prompts, QWidget* parent = nullptr);
    ~TfmCatEditor() override;

    // ---- commands ----
    void NewCategory();
    void LoadCategory();
    void SaveCategory();
    void SaveCategoryAs();
    void AddEngine();
    void DeleteEngine();
    void ChangeIcon();
    void MakePackage();

    // ---- operations the commands are made of ----
    // Loads the category file `path` (and the icon beside it).
    bool OpenCategoryFile(const QString& path);
    // Appends the engines of `files` in order; stops at the first that cannot be read.
    void AddEngineFiles(const QStringList& files);
    // Takes the icon file `path` as the category's icon.
    bool SetIconFile(const QString& path);
    // Writes the category (with the engine copies and the icon) to `path`.
    bool SaveTo(const QString& path);
    // Writes the category as the fields hold it to `path` alone (engines and icon stay where
    // they are), asking nothing and keeping the file name and the modified mark.
    bool WriteCopy(const QString& path, std::string* error);
    void SetModified(bool modified);
    // Yes, No or Cancel; No without asking when nothing changed. Yes saves first.
    QMessageBox::StandardButton AskSaveChanges();

    bool Modified() const { return m_modified; }
    const QString& FileName() const { return m_fileName; }
    const TCatEntry& Category() const { return m_category; }
    const TCatEngineList& Entries() const { return m_entries; }
    const std::string& EnginesFolder() const { return m_enginesFolder; }
    bool IconChanged() const { return m_iconChanged; }
    QAction* Action(const QString& name) const;
    QListWidget* lboxEngineList() const { return m_lboxEngineList; }
    QComboBox* cbScheme() const { return m_cbScheme; }
    QSpinBox* seMaxResults() const { return m_seMaxResults; }
    QSpinBox* seMaxResultsPerEngine() const { return m_seMaxResultsPerEngine; }
    QPlainTextEdit* edCatDescription() const { return m_edCatDescription; }
    QLineEdit* edEngDescription() const { return m_edEngDescription; }
    QLabel* lblMainUrl() const { return m_lblMainUrl; }
    QLineEdit* EngineNameBox() const { return m_edEngineName; }
    QLabel* IconBox() const { return m_imgIcon; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    QWidget* createClientArea();
    void updateCaption();
    void schemeChanged();
    void showCategory();
    void storeCategory();
    bool previewEngineFile(const QString& path);
    void showEngineUrl(const QString& url);
    void addListItem(const TCatEngineEntry& entry);
    void itemClicked(QListWidgetItem* item);
    void itemTicked();
    // Each returns one line per file it could not write.
    // What could not be copied or written, a line each, in the interface language.
    QString copyEnginesInto(const QString& folder);
    QString writeIcon(const QString& categoryPath);

    std::string m_appPath;
    TAuthoringPrompts m_prompts;
    std::string m_enginesFolder;
    TCatEntry m_category;
    TCatEngineList m_entries;
    QString m_fileName;
    QString m_iconFile; // the icon shown; empty: the built-in default
    bool m_modified = false;
    bool m_iconChanged = false;
    bool m_filling = false; // the fields are being filled: their changes are not edits

    QLabel* m_imgIcon = nullptr;
    QListWidget* m_lboxEngineList = nullptr;
    QLineEdit* m_edEngineName = nullptr;
    QLineEdit* m_edEngDescription = nullptr;
    QLabel* m_lblMainUrl = nullptr;
    QComboBox* m_cbScheme = nullptr;
    QSpinBox* m_seMaxResultsPerEngine = nullptr;
    QSpinBox* m_seMaxResults = nullptr;
    QPlainTextEdit* m_edCatDescription = nullptr;
};
