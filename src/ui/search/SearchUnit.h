// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search dialog (TfmSearch): keywords with history and spell checking, and where to search:
// a package folder and one of its categories, or drives and file options for a local search.
// Its choice goes to the search state of the main window and to the settings.

#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "ui/search/SpellCheckWindow.h"

class QAction;
class QCheckBox;
class QLabel;
class QGroupBox;
class QListWidget;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TRecentList;
struct TFinderOpts;

// What a confirmed dialog hands to the run: the main window's current search fields.
struct TSearchState {
    std::string Keywords;
    std::string Package;
    std::string Category;
    std::vector<std::string> Queue; // drive roots of a local search
};

// A list drawn with icons, or reading "MultiSearch" on the button face in multisearch form.
class TIconCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    bool Multisearch = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The places a local search was last given, as the setting Drives keeps them: each preceded by
// a blank, a blank or "%" inside escaped ("%20", "%25").
std::string StoreSearchPlaces(const QStringList& places);
QStringList StoredSearchPlaces(const std::string& stored);

class TfmSearch : public QDialog {
    Q_OBJECT
public:
    TfmSearch(TFinderOpts& opts, std::string appPath, TRecentList& keywordHistory, TSearchState& state,
              QWidget* parent = nullptr);
    ~TfmSearch() override;

    // Set by the opener before Prepare().
    bool Multisearch = false;
    bool NewSearch = false;
    // Saves the settings (the confirmation saves them).
    std::function<void()> SaveSettings;
    // Opens the category properties of package/category ("Customize category ..").
    std::function<void(const std::string& package, const std::string& category)> CustomizeCategory;
    // The engine rests and statistics: the chosen category's engines that rest or fail are named
    // under the category (empty: none named).
    std::string RestFile;
    std::string StatsFile;

    // The folder a local search adds to its places ("Add folder .."); empty: cancelled.
    std::function<QString(const QString& start)> ChooseFolder;

    // Fills the lists and applies the form (new-search or main) and the mode setter with `local`.
    void Prepare(bool local);
    // The mode setter: web or local search, the caption, the check box of local mode.
    void SetMode(bool local);
    bool LocalMode() const { return m_local; }
    // "Search!": checks the input, stores the choice and closes with OK.
    void Confirm();
    // "Next >>": from the category page of the new-search form to the keywords.
    void Next();
    void ToggleAdvanced();
    // Runs the spell checker over the keywords.
    void CheckSpelling();

    QComboBox* edSearchString() const { return m_edSearchString; }
    QLineEdit* KeywordsEdit() const;
    TIconCombo* cbCountry() const { return m_cbCountry; }
    TIconCombo* cbCategory() const { return m_cbCategory; }
    QPushButton* btnCustomize() const { return m_btnCustomize; }
    QPushButton* SearchButton() const { return m_searchButton; }
    QPushButton* btnShowAdvanced() const { return m_btnShowAdvanced; }
    QPushButton* btnNext() const { return m_btnNext; }
    QWidget* pnlMain() const { return m_pnlMain; }
    QWidget* pnlButtons() const { return m_pnlButtons; }
    QWidget* pnlAdvanced() const { return m_pnlAdvanced; }
    QStackedWidget* pgcAdvanced() const { return m_pgcAdvanced; }
    QListWidget* chboxDrives() const { return m_chboxDrives; }
    QPushButton* btnAddFolder() const { return m_btnAddFolder; }
    // Adds `folder` to the places of a local search (once) and selects it.
    void AddSearchFolder(const QString& folder);
    QCheckBox* cbxAutoKillDup() const { return m_cbxAutoKillDup; }
    QCheckBox* cbxAutoPing() const { return m_cbxAutoPing; }
    QLabel* lblResultLimit() const { return m_lblResultLimit; }
    QLabel* lblEngineStates() const { return m_lblEngineStates; }
    QCheckBox* cbxCaseInsens() const { return m_cbxCaseInsens; }
    QRadioButton* rbOr() const { return m_rbOr; }
    QRadioButton* rbAnd() const { return m_rbAnd; }
    TfmSpellCheck* SpellChecker() const { return m_checker; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Describes the run's result limits (MaxResults, ResultsPerEngine) on the web page.
    void showResultLimit();
    // Names the engines of the chosen category that rest or fail in most recent runs.
    void showEngineStates();
    void buildWindow();
    void fillPackages();
    void packageChanged();
    void updateAdvancedButton();
    void updateCaption();
    QStringList selectedDriveRoots() const;
    // The places of a local search: the home folder, the mounted volumes and the folders chosen
    // before; those stored in Drives are selected, the home folder when none is.
    void fillSearchPlaces();
    int placeRow(const QString& root) const; // -1: not listed

    TFinderOpts& m_opts;
    std::string m_appPath;
    TRecentList& m_history;
    TSearchState& m_state;
    bool m_local = false;
    bool m_mainShown = false;
    QString m_advancedBase;

    QWidget* m_pnlMain = nullptr;
    QWidget* m_pnlButtons = nullptr;
    QWidget* m_pnlAdvanced = nullptr;
    QComboBox* m_edSearchString = nullptr;
    QToolButton* m_btnCheckOrfo = nullptr;
    QCheckBox* m_cbxCaseInsens = nullptr;
    QToolButton* m_btnSearchSwitch = nullptr;
    QAction* m_actSwitchToLSearch = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_btnShowAdvanced = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnNext = nullptr;
    QStackedWidget* m_pgcAdvanced = nullptr;
    TIconCombo* m_cbCountry = nullptr;
    TIconCombo* m_cbCategory = nullptr;
    QPushButton* m_btnCustomize = nullptr;
    QCheckBox* m_cbxAutoKillDup = nullptr;
    QCheckBox* m_cbxAutoPing = nullptr;
    QLabel* m_lblResultLimit = nullptr; // the run's result limits, described
    QLabel* m_lblEngineStates = nullptr;
    QListWidget* m_chboxDrives = nullptr;
    QPushButton* m_btnAddFolder = nullptr;
    QCheckBox* m_cbxArchive = nullptr;
    QCheckBox* m_cbxReadOnly = nullptr;
    QCheckBox* m_cbxSystem = nullptr;
    QCheckBox* m_cbxHidden = nullptr;
    QCheckBox* m_cbxIncSubDirs = nullptr;
    QLineEdit* m_edFileMasks = nullptr;
    QCheckBox* m_cbxSearchFilename = nullptr;
    QSpinBox* m_seMaxLResults = nullptr;
    QSpinBox* m_seMaxLResPerDisk = nullptr;
    QGroupBox* m_rgLogic = nullptr;
    QRadioButton* m_rbAnd = nullptr;
    QRadioButton* m_rbOr = nullptr;
    QPointer<TfmSpellCheck> m_checker;
};
