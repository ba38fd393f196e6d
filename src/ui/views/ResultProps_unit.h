// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The properties dialog of a record ("Result" page) or a folder ("ResultFolder" page).

#include <QDialog>

#include "core/session/Records.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

class TfmResultProps : public QDialog {
    Q_OBJECT
public:
    explicit TfmResultProps(QWidget* parent = nullptr);

    // Fills the "Result" page from a record; `scheme` is its folder's search scheme.
    void ShowRecord(const TEntryRec& record, int scheme);
    // Fills the "ResultFolder" page; `recentCategories` fill the category box.
    void ShowFolder(const TEntryPRec& folder, int recordCount, const QStringList& recentCategories);
    // Writes the edited fields back.
    void StoreRecord(TEntryRec& record) const;
    void StoreFolder(TEntryPRec& folder) const;

    // "Result" page
    QLineEdit* edSDescription;
    QLabel* imgStatus;
    QLineEdit* edLink;
    QPlainTextEdit* meFDescription;
    QLineEdit* edSource;
    QDateEdit* edDate;
    QLineEdit* edRel;
    QLineEdit* edSize;
    QComboBox* edRecSchemes;
    // "ResultFolder" page
    QLineEdit* edKeywords;
    QComboBox* edCategories;
    QLineEdit* edPackage;
    QPlainTextEdit* meSources;
    QDateEdit* edUpdateDate;
    QLineEdit* edRecordsCount;
    QComboBox* edSchemes;

    QStackedWidget* pages;

private:
    int m_score = 0;
    double m_originalDate = 0;
};
