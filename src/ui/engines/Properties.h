// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Category properties" (TfmProperties): which engines of one category take part in searches,
// and the category's search scheme and result limits, optionally copied into the settings.

#include <QDialog>
#include <string>

#include "core/engines/DataFormats.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
struct TFinderOpts;

// Results per engine and per search of scheme `index` (0 fast, 1 normal, 2 wide); false for the
// custom scheme, which keeps the values it has.
bool SchemePreset(int index, int& perEngine, int& perSearch);

class TfmProperties : public QDialog {
    Q_OBJECT
public:
    // Opens the category `category` of package folder `package`. When it cannot be loaded a
    // message says so and NotLoaded() is true: the opener then does not show the dialog.
    TfmProperties(const std::string& appPath, const std::string& package, const std::string& category,
                  TFinderOpts& opts, QWidget* parent = nullptr);

    bool NotLoaded() const { return m_notLoaded; }
    const std::string& CategoryPath() const { return m_path; }

    // Creates the dialog and shows it modally unless the category could not be loaded.
    // True when the category file was written.
    static bool Execute(const std::string& appPath, const std::string& package, const std::string& category,
                        TFinderOpts& opts, QWidget* parent = nullptr);

    QComboBox* cbSearchScheme() const { return m_cbSearchScheme; }
    QSpinBox* seMaxResults() const { return m_seMaxResults; }
    QSpinBox* seMaxResultsPerEngine() const { return m_seMaxResultsPerEngine; }
    QCheckBox* cbxUseGlobalCategorySet() const { return m_cbxUseGlobal; }
    QListWidget* lboxEngineList() const { return m_lboxEngineList; }
    const TCatEngineList& Entries() const { return m_entries; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applySchemeRule();
    void copyChecksToEntries();
    void setAllChecks(bool checked);

    TFinderOpts& m_opts;
    std::string m_appPath;
    std::string m_path;
    TCatEntry m_category;
    TCatEngineList m_entries;
    bool m_notLoaded = false;
    bool m_written = false;

    QLabel* m_lblCategory = nullptr;
    QLabel* m_lblPackage = nullptr;
    QLabel* m_imgIco = nullptr;
    QTabWidget* m_pages = nullptr;
    QListWidget* m_lboxEngineList = nullptr;
    QComboBox* m_cbSearchScheme = nullptr;
    QSpinBox* m_seMaxResults = nullptr;
    QSpinBox* m_seMaxResultsPerEngine = nullptr;
    QCheckBox* m_cbxUseGlobal = nullptr;
    QPlainTextEdit* m_memCatDescription = nullptr;
    QLabel* m_lblEnginesUsed = nullptr;
};
