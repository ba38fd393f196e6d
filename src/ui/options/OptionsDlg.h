// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preferences window: four pages over the settings object, a live preview of the report
// colours with predefined schemes, and starting the program at log-in. Its pages open with the
// stored settings; OK stores the pages into the settings it is given and saves, Cancel and Esc store nothing
// (apart from the log-in start and the link colours a scheme or reset sets, which act at once).

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/shell/finderOptsUnit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextBrowser;

// The sample page of the colour preview: keywords coloured as the report marks them.
QString ColourPreviewHtml(TColor keywordColour, TColor keywordBackground);

// One predefined colour scheme variation.
struct TColourScheme {
    const char* Scheme;
    int Variation; // 1..3
    TColor Background, Text, Link, ActiveLink, VisitedLink;
};
const std::vector<TColourScheme>& ColourSchemes();

class TfmOptions : public QDialog {
    Q_OBJECT
public:
    enum TPage { General, Connection, Spellchecker, Colors };

    // `settingsPath` empty means the user's settings file; `executable` is what the log-in
    // start runs.
    TfmOptions(TFinderOpts& opts, std::string settingsPath, std::string executable,
               QWidget* parent = nullptr);

    void ShowPage(TPage page);
    // The colour boxes' current values (stored on OK).
    TColor Colour(const char* box) const;
    // What a box shows: the desktop's colour while the colours follow it, else its value.
    TColor ShownColour(const char* box) const;
    // The user's choice of a colour: the background, text or link box ends following the desktop.
    void SetColour(const char* box, TColor colour);
    bool FollowsDesktop() const { return m_desktopColours; }
    // A scheme variation: the boxes take its colours, the link colours go to the settings at once.
    void ApplyScheme(const TColourScheme& scheme);
    void ResetColours();
    QTextBrowser* Preview() const { return Viewer; }

    // Where errors are shown (tests answer them).
    std::function<void(const QString& text)> ShowError;

    // Stores every page into the settings and saves them.
    void accept() override;

private:
    QWidget* buildGeneralPage();
    QWidget* buildConnectionPage();
    QWidget* buildTrackersBox(QWidget* page);
    QWidget* buildSpellPage();
    QWidget* buildColorsPage();
    void fillFromSettings(const TFinderOpts& o);
    void storeIntoSettings();
    void updateEnabled();
    void updatePreview();
    void showColour(const char* box, TColor colour);
    void autoStartClicked(bool on);
    void presentDayDefaults();
    QPushButton* colourButton(const char* name, const QString& caption);

    TFinderOpts& m_opts;
    std::string m_settingsPath;
    std::string m_executable;
    int32_t m_maxResults;

    QTabWidget* PageControl = nullptr;
    // General
    QCheckBox* AutoStartCheck = nullptr;
    QCheckBox* ToTrayCheck = nullptr;
    QCheckBox* CloseAsMinimizeCheck = nullptr;
    QCheckBox* cbxShowSplash = nullptr;
    QRadioButton* rbBuiltInBrowser = nullptr;
    QRadioButton* rbSystemBrowser = nullptr;
    QCheckBox* cbxOpenOnDClick = nullptr;
    QRadioButton* rbMarkAfterViewing = nullptr;
    QRadioButton* rbMarkAfterVisit = nullptr;
    QSpinBox* seReadTime = nullptr;
    QCheckBox* OpenLastCheck = nullptr;
    QCheckBox* cbxAutoSaveSession = nullptr;
    QCheckBox* cbxNotifyWhenDone = nullptr;
    QSpinBox* seLogSize = nullptr;
    // Connection
    QSpinBox* MaxThreads = nullptr;
    QComboBox* PriorityCombo = nullptr;
    QSpinBox* seTimeOutTime = nullptr;
    QSpinBox* seValidTimeOut = nullptr;
    QCheckBox* UseProxyCheck = nullptr;
    QLineEdit* ProxyHostNameEdit = nullptr;
    QLineEdit* ProxyPortEdit = nullptr;
    QCheckBox* UseAuthorizationCheck = nullptr;
    QLineEdit* ProxyUserNameEdit = nullptr;
    QLineEdit* ProxyPasswordEdit = nullptr;
    QLineEdit* UserAgentEdit = nullptr;
    QCheckBox* cbxRemoveTrackers = nullptr;
    QLineEdit* edExtraTrackers = nullptr;
    // Spellchecker
    QComboBox* LanguagesCombo = nullptr;
    QLineEdit* CustomDicFilename = nullptr;
    QCheckBox* ShowMessageAfterSpell = nullptr;
    QPlainTextEdit* SpellMemo = nullptr;
    // Colors
    QComboBox* FontListBox = nullptr;
    QSpinBox* FontSizeEdit = nullptr;
    QTextBrowser* Viewer = nullptr;
    std::map<std::string, TColor> m_colours;
    bool m_desktopColours = false;
    QString m_fontName;
};
