// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/ResultProps_unit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangTexts.h"
#include "ui/shell/LangUnit.h"
#include "ui/views/ViewDelegates.h"

namespace {
// Record fields are byte strings. q and b convert them to and from QString through the codec
// helpers.
QString q(const std::string& s) {
    return BytesToQString(s);
}
std::string b(const QString& s) {
    return QStringToBytes(s);
}
QComboBox* schemeBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // The box gets four numbered texts, 304 to 307, and starts at the last one. It is disabled, so
    // it only shows the scheme. ShowRecord and ShowFolder change it only for schemes 0 to 3.
    for (int i = 0; i < 4; ++i)
        box->addItem(LangText(304 + i));
    box->setCurrentIndex(3);
    box->setEnabled(false);
    box->setProperty("lngSkip", true); // numbered texts
    return box;
}
QDateEdit* dateEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // The dates are shown as day.month.year, with a calendar popup for picking a day.
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}
} // namespace

TfmResultProps::TfmResultProps(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmResultProps"));
    setWindowTitle(QStringLiteral("Properties"));
    // The record page is added first and the folder page second. ShowRecord selects index 0 and
    // ShowFolder index 1, so changing the order of the addWidget calls swaps the pages.
    pages = new QStackedWidget(this);

    auto* record = new QWidget(pages);
    record->setObjectName(QStringLiteral("Result"));
    auto* rf = new QFormLayout(record);
    edSDescription = new QLineEdit(record);
    edSDescription->setObjectName(QStringLiteral("edSDescription"));
    rf->addRow(QStringLiteral("Description"), edSDescription);
    auto* linkRow = new QHBoxLayout;
    imgStatus = new QLabel(record);
    imgStatus->setObjectName(QStringLiteral("imgStatus"));
    imgStatus->setProperty("lngSkip", true); // its hint is the record's state
    edLink = new QLineEdit(record);
    edLink->setObjectName(QStringLiteral("edLink"));
    linkRow->addWidget(imgStatus);
    linkRow->addWidget(edLink, 1);
    rf->addRow(QStringLiteral("Main link"), linkRow);
    meFDescription = new QPlainTextEdit(record);
    meFDescription->setObjectName(QStringLiteral("meFDescription"));
    rf->addRow(QStringLiteral("Detailed description"), meFDescription);
    edSource = new QLineEdit(record);
    edSource->setObjectName(QStringLiteral("edSource"));
    rf->addRow(QStringLiteral("Source"), edSource);
    edDate = dateEdit(record, "edDate");
    rf->addRow(QStringLiteral("Last refresh date"), edDate);
    edRel = new QLineEdit(record);
    edRel->setObjectName(QStringLiteral("edRel"));
    // Score and Size are display only. StoreRecord reads neither of them back.
    edRel->setReadOnly(true);
    rf->addRow(QStringLiteral("Score"), edRel);
    edSize = new QLineEdit(record);
    edSize->setObjectName(QStringLiteral("edSize"));
    edSize->setReadOnly(true);
    rf->addRow(QStringLiteral("Size"), edSize);
    edRecSchemes = schemeBox(record, "edRecSchemes");
    rf->addRow(QStringLiteral("Search scheme"), edRecSchemes);
    pages->addWidget(record);

    auto* folder = new QWidget(pages);
    folder->setObjectName(QStringLiteral("ResultFolder"));
    auto* ff = new QFormLayout(folder);
    edKeywords = new QLineEdit(folder);
    edKeywords->setObjectName(QStringLiteral("edKeywords"));
    ff->addRow(QStringLiteral("Keywords"), edKeywords);
    edCategories = new QComboBox(folder);
    edCategories->setObjectName(QStringLiteral("edCategories"));
    edCategories->setEditable(true);
    ff->addRow(QStringLiteral("Category"), edCategories);
    edPackage = new QLineEdit(folder);
    edPackage->setObjectName(QStringLiteral("edPackage"));
    ff->addRow(QStringLiteral("Package"), edPackage);
    meSources = new QPlainTextEdit(folder);
    meSources->setObjectName(QStringLiteral("meSources"));
    ff->addRow(QStringLiteral("Description"), meSources);
    edUpdateDate = dateEdit(folder, "edUpdateDate");
    ff->addRow(QStringLiteral("Last refresh date"), edUpdateDate);
    edRecordsCount = new QLineEdit(folder);
    edRecordsCount->setObjectName(QStringLiteral("edRecordsCount"));
    // The record count is disabled and never read back by StoreFolder.
    edRecordsCount->setEnabled(false);
    ff->addRow(QStringLiteral("Records"), edRecordsCount);
    edSchemes = schemeBox(folder, "edSchemes");
    ff->addRow(QStringLiteral("Search scheme"), edSchemes);
    pages->addWidget(folder);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addWidget(buttons);
    NameFormLabels(rf);
    NameFormLabels(ff);
    NameDialogButtons(buttons);
    resize(520, 420);
    TLangManager::instance().RegisterWindow(this);
}

void TfmResultProps::ShowRecord(const TEntryRec& r, int scheme) {
    pages->setCurrentIndex(0);
    edSDescription->setText(q(r.Title));
    // The picture comes from the status and the local file. The tooltip text is 308 plus the
    // status clamped to 0..3, so status 5 gives 311 and status -1 gives 308.
    const int picture = StatePictureIndex(r.Status, r.LocalFile);
    imgStatus->setPixmap(LegendPicture(picture));
    imgStatus->setToolTip(LangText(308 + std::clamp<int>(r.Status, 0, 3)));
    edLink->setText(q(r.Link));
    meFDescription->setPlainText(q(r.Description));
    edSource->setText(q(r.Source));
    // The full stored date, including any part below a whole day, is kept so that editedDate can
    // return it untouched when the day is not changed.
    m_originalDate = r.Date;
    edDate->setDate(DateTimeFromDayNumber(r.Date).date());
    // The score is capped at 100 and padded to two digits: 7 shows as "07%", 250 shows as "100%".
    m_score = std::min<int>(100, r.Score);
    edRel->setText(QStringLiteral("%1%").arg(m_score, 2, 10, QLatin1Char('0')));
    edSize->setText(LangSizeText(r.DocSize));
    // A scheme outside 0..3 leaves the box at whatever index it had before, which is 3 when the
    // dialog is new.
    if (scheme >= 0 && scheme < 4)
        edRecSchemes->setCurrentIndex(scheme);
    // Focus goes to the title with all of its text selected, so typing replaces it.
    edSDescription->setFocus();
    edSDescription->selectAll();
}

void TfmResultProps::ShowFolder(const TEntryPRec& f, int recordCount, const QStringList& recentCategories) {
    pages->setCurrentIndex(1);
    edKeywords->setText(q(f.Keywords));
    // The recent categories fill the drop-down and the last one is selected. setEditText then puts
    // the folder's own category in the edit field, whether or not it is in the list.
    edCategories->clear();
    edCategories->addItems(recentCategories);
    if (!recentCategories.isEmpty())
        edCategories->setCurrentIndex(recentCategories.size() - 1);
    edCategories->setEditText(q(f.Category));
    edPackage->setText(q(f.Package));
    meSources->setPlainText(q(f.Description));
    // The same m_originalDate serves both pages. StoreFolder must therefore follow ShowFolder, and
    // StoreRecord must follow ShowRecord, with no other Show call in between.
    m_originalDate = f.Date;
    edUpdateDate->setDate(DateTimeFromDayNumber(f.Date).date());
    edRecordsCount->setText(QString::number(recordCount));
    if (f.SchemeIndex >= 0 && f.SchemeIndex < 4)
        edSchemes->setCurrentIndex(f.SchemeIndex);
    edKeywords->setFocus();
    edKeywords->selectAll();
}

namespace {
// The edit shows whole days: an unchanged date keeps its time of day.
double editedDate(const QDateEdit* edit, double original) {
    // The original's day is compared with the edited day. For example, a stored value with a
    // fraction of a day whose day is left alone comes back with that fraction intact. Only a
    // changed day is rebuilt through DayNumberFromDate.
    if (DateTimeFromDayNumber(original).date() == edit->date())
        return original;
    return DayNumberFromDate(edit->date());
}
} // namespace

void TfmResultProps::StoreRecord(TEntryRec& r) const {
    r.Title = b(edSDescription->text());
    r.Link = b(edLink->text());
    // The edit returns lines separated by '\n'. They are stored with "\r\n", so "a\nb" is stored
    // as "a\r\nb".
    r.Description = b(meFDescription->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    r.Source = b(edSource->text());
    r.Date = editedDate(edDate, m_originalDate);
    // The score is shown only (capped at 100); the stored value stays.
}

void TfmResultProps::StoreFolder(TEntryPRec& f) const {
    f.Keywords = b(edKeywords->text());
    // The box is editable, so currentText is the typed text, which may not be in the list.
    f.Category = b(edCategories->currentText());
    f.Package = b(edPackage->text());
    f.Description = b(meSources->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    f.Date = editedDate(edUpdateDate, m_originalDate);
}
