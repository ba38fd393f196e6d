// SPDX-License-Identifier: GPL-3.0-or-later
// Working on the records through the windows: reading marks, parking, deleting, Select All,
// the duplicate purges with their messages and log lines, empty folders, the shown-items
// choice, Find, hand-made records and folders, dragging records onto folders, and a walk
// over the whole command table.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "core/session/SessionFile.h"
#include "core/shell/TextCodec.h"
#include "ui/session/FindDialog.h"
#include "ui/session/RecordCommands.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/CommandTable.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/views/ResultProps_unit.h"
#include "ui/views/SessionPresentation.h"
#include "ui/views/SessionViews.h"
#include "ui/views/ViewDelegates.h"

namespace {
struct Rec {
    std::string title;
    std::string link;
    bool parked = false;
    bool read = false;
    std::string description = {};
};

// Adds a top-level folder (parent nullptr) holding the given records as children in list order,
// and returns the new folder node; the tests mostly reach folders again by position through
// folder(i).
TSessionNode* addFolder(TSessionTree& tree, const std::string& keywords, const std::vector<Rec>& records) {
    TEntryPRec f;
    f.Keywords = keywords;
    f.Category = "Web";
    f.Package = "Default";
    f.Date = 46000;
    TSessionNode* node = tree.AddItem(nullptr, f);
    for (const Rec& r : records) {
        TEntryRec e;
        e.Title = r.title;
        e.Link = r.link;
        e.Parked = r.parked;
        e.Read = r.read;
        e.Status = r.read ? lsVisited : lsNew;
        e.Description = r.description;
        tree.AddItem(node, e);
    }
    return node;
}

// Titles of the folder's children in tree order, so purge, delete and drag results can be compared
// as whole lists, order included.
std::vector<std::string> titles(const TSessionNode* folder) {
    std::vector<std::string> out;
    for (const auto& r : folder->Children())
        out.push_back(r->Record()->Title);
    return out;
}

// Keywords of each top-level folder in tree order; folder deletions are checked through these
// names.
std::vector<std::string> folderNames(const TSessionTree& tree) {
    std::vector<std::string> out;
    for (const auto& f : tree.Root()->Children())
        out.push_back(f->Folder()->Keywords);
    return out;
}

// The receivers of an action's triggered signal (the count is protected in QObject).
struct ActionReceivers : QAction {
    // Counts the connections to the action's triggered(bool) signal; zero means triggering the
    // action reaches no slot at all.
    static int of(QAction* a) { return static_cast<ActionReceivers*>(a)->receivers(SIGNAL(triggered(bool))); }
};

// Each test gets a fresh data folder and window; message boxes are replaced by a recorder, so
// every text shown lands in `messages` and the reply is whatever `answer` holds at that moment.
class RecordCommandsTest : public ::testing::Test {
protected:
    // Languages are reset before the window is built, so message texts match
    // LangPlural/LangFormat. The view, session and record-command objects must all be found, or
    // the test stops here.
    void SetUp() override {
        ResetLanguages(data);
        w = std::make_unique<TestWindow>(data);
        form = w->form;
        form->Opts.AutoSave = false;
        form->Opts.ViewFThreadsBy = 0;
        form->Opts.ViewThreadsBy = 0;
        views = w->window->Views();
        session = w->window->Session();
        commands = form->findChild<TRecordCommands*>();
        ASSERT_TRUE(views && session && commands);
        // No modal box is ever shown: the icon and offered buttons are ignored, and the stored
        // answer is returned even when it is not among the offered buttons, as with Cancel in the
        // drag test.
        commands->Prompts.Message = [this](QMessageBox::Icon, const QString& text,
                                           QMessageBox::StandardButtons) {
            messages << text;
            return answer;
        };
        // The form is shown and made active so that setFocus in focus() can actually move
        // QApplication::focusWidget to a view.
        form->show();
        QApplication::setActiveWindow(form);
    }
    void TearDown() override {
        // Modified is cleared before the window is destroyed, so its teardown always sees an
        // unmodified session.
        session->SetModified(false);
        w.reset();
    }
    void show() {
        // Displays the tree the test built with addFolder, then clears Modified, so a later
        // Modified check reflects only the commands the test ran.
        views->ShowLoadedSession();
        session->SetModified(false);
    }
    // Waits up to 20 s for the view to take focus, then refreshes the actions, because which
    // commands are enabled depends on the focused view; trigger() asserts the action is enabled.
    void focus(QAbstractItemView* view) {
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }, 20000));
        views->UpdateCommands();
    }
    // Makes the index-th top-level folder current and shows its records in the records view.
    void showFolder(int index) {
        views->FocusFolder(form->SessionTree.Root()->Child(index));
        views->ShowFocusedFolder(false);
    }
    // Selects the records of the shown folder at these positions, the first one focused.
    void selectRecords(const std::vector<int>& rows) {
        // The first listed row becomes current with NoUpdate, so making it current does not change
        // the selection; every row, the first included, is then added as a whole row. An empty
        // list only clears the selection.
        QAbstractItemView* records = RecordsView(form);
        QItemSelectionModel* selection = records->selectionModel();
        selection->clearSelection();
        for (int row : rows) {
            if (row == rows.front())
                selection->setCurrentIndex(RowIndex(records, row), QItemSelectionModel::NoUpdate);
            selection->select(RowIndex(records, row),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Fails with the action's name if the command is disabled, instead of triggering a no-op.
    void trigger(const char* action) {
        QAction* a = form->Action(QLatin1String(action));
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
        // The purges walk the records from the event loop.
        ASSERT_TRUE(WaitForOperations(form));
    }
    // Positions shift as folders are deleted or created, so folder(0) is whatever folder is first
    // at the time of the call.
    TSessionNode* folder(int i) { return form->SessionTree.Root()->Child(i); }

    TestDataFolder data;
    // Holds the session files written by the end-to-end test.
    QTemporaryDir dir;
    std::unique_ptr<TestWindow> w;
    TMainForm* form = nullptr;
    TSessionViews* views = nullptr;
    TSessionCommands* session = nullptr;
    TRecordCommands* commands = nullptr;
    QStringList messages;
    // Yes unless a test changes it; the drag test also uses Cancel.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};
} // namespace

// ---------------------------------------------------------------- the command table

TEST_F(RecordCommandsTest, EveryEnabledCommandHasAHandlerAndUnbuiltOnesStayDisabled) {
    // Two folders are needed so commands that work on another folder, such as moving to the next,
    // have somewhere to go.
    addFolder(form->SessionTree, "one", {{"A", "http://a/"}, {"B", "http://b/"}});
    addFolder(form->SessionTree, "two", {{"C", "http://c/"}});
    show();
    // Both views are walked because the enabled set of each command differs with the focused view.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(FoldersView(form)), RecordsView(form)}) {
        focus(view);
        for (const TCommandDef& def : CommandTable()) {
            QAction* a = form->Action(QLatin1String(def.Name));
            ASSERT_NE(a, nullptr) << def.Name;
            // Enabled commands must have a handler. A disabled command with no handler must be
            // marked as not working in the table; disabled commands that do have handlers are not
            // checked.
            const int receivers = ActionReceivers::of(a);
            if (a->isEnabled()) {
                EXPECT_GT(receivers, 0) << def.Name << " is enabled and does nothing";
            } else if (receivers == 0) {
                EXPECT_FALSE(def.Works) << def.Name << " works but has no handler";
            }
        }
    }
}

// The cases run in order on one tree, so each check depends on those before it; only the folder
// shown, the focus and the first-record selection are set again for each case.
TEST_F(RecordCommandsTest, EachCommandOfTheRecordsDoesSomethingVisible) {
    struct Case {
        const char* action;
        bool inRecords;
        std::function<bool()> changed;
    };
    // A and A2 differ only in the letter case of the host, so the folder purge counts them as one
    // link; B starts read.
    addFolder(form->SessionTree, "one",
              {{"A", "http://a/"}, {"A2", "http://A/"}, {"B", "http://b/", false, true}});
    addFolder(form->SessionTree, "empty", {});
    show();
    answer = QMessageBox::Yes;
    // The properties dialog is accepted unchanged, so creating a record or folder goes through
    // with its defaults.
    commands->Prompts.ExecProperties = [](TfmResultProps&) { return true; };
    // Traced through: Unread with A unread leaves A, A2 shown (2 of 3); the folder purge takes the
    // tree to 2 records; creating one brings it to 3; the empty folder goes (1 folder), a new one
    // comes (2); the session purge then finds nothing (count 0); deleting the first record leaves
    // 2.
    const Case cases[] = {
        {"actMarkAsRead", true, [&] { return folder(0)->Child(0)->Record()->Read; }},
        {"actMarkAsUnread", true, [&] { return !folder(0)->Child(0)->Record()->Read; }},
        {"actParkSelected", true, [&] { return folder(0)->Child(0)->Record()->Parked; }},
        {"actUnParkSelected", true, [&] { return !folder(0)->Child(0)->Record()->Parked; }},
        {"actSelectAll", true, [&] { return SelectedRows(RecordsView(form)) == 3; }},
        {"actShowResultsUnread", true, [&] { return TopRows(RecordsView(form)) == 2; }},
        {"actShowResultsAll", true, [&] { return TopRows(RecordsView(form)) == 3; }},
        {"actDeleteDupInCurFolder", false, [&] { return folder(0)->ChildCount() == 2; }},
        {"actCreateRecord", false, [&] { return folder(0)->ChildCount() == 3; }},
        {"actDelEmptyFolders", false, [&] { return form->SessionTree.FolderCount() == 1; }},
        {"actCreatFolder", false, [&] { return form->SessionTree.FolderCount() == 2; }},
        {"actDeleteDup", false, [&] { return messages.last() == LangPlural(282, 0, {0}); }},
        {"actDelete", true, [&] { return folder(0)->ChildCount() == 2; }},
        {"actFind", true, [&] { return commands->FindDialog()->isVisible(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        showFolder(0);
        focus(c.inRecords ? RecordsView(form) : FoldersView(form));
        if (c.inRecords)
            selectRecords({0});
        views->UpdateCommands();
        trigger(c.action);
        EXPECT_TRUE(c.changed());
    }
}

TEST_F(RecordCommandsTest, ShownItemsCommandsMarkThemselvesAndTheComboBox) {
    addFolder(
        form->SessionTree, "one",
        {{"new", "http://a/"}, {"read", "http://b/", false, true}, {"parked", "http://c/", true, true}});
    show();
    focus(RecordsView(form));
    // Which of the folder's records the records view leaves out.
    auto hidden = [&] {
        std::vector<bool> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(!views->RecordRows()->IndexOfNode(folder(0)->Child(i)).isValid());
        return out;
    };
    // Only "new" stays shown; combo index 1 and the checked radio-style action follow the command.
    trigger("actShowResultsUnread");
    EXPECT_EQ(hidden(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("cbxPresentation"))->currentIndex(), 1);
    EXPECT_TRUE(form->Action(QStringLiteral("actShowResultsUnread"))->isChecked());
    EXPECT_FALSE(form->Action(QStringLiteral("actShowResultsAll"))->isChecked());

    // Marking read records unread while they are hidden brings them back.
    commands->SelectAll();
    trigger("actMarkAsUnread");
    EXPECT_EQ(hidden(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(folder(0)->Child(1)->Record()->Status, lsNew);

    trigger("actShowResultsParked");
    EXPECT_EQ(hidden(), (std::vector<bool>{true, true, false}));
    // Emitting activated(0) directly acts as a user pick in the combo box, without changing
    // currentIndex first.
    form->findChild<QComboBox*>(QStringLiteral("cbxPresentation"))->activated(0);
    EXPECT_EQ(hidden(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(form->Action(QStringLiteral("actShowResultsAll"))->isChecked());
}

// ---------------------------------------------------------------- marks and parking

TEST_F(RecordCommandsTest, ReadingMarksFollowTheStateAndCountTheUnread) {
    addFolder(form->SessionTree, "one", {{"A", "http://a/"}, {"B", "http://b/"}, {"C", "http://c/"}});
    // C gets a status that is neither new nor visited, to show that neither mark touches it.
    folder(0)->Child(2)->Record()->Status = lsReachable;
    show();
    focus(RecordsView(form));
    selectRecords({0, 2});
    trigger("actMarkAsRead");
    EXPECT_TRUE(session->Modified());
    EXPECT_EQ(folder(0)->Child(0)->Record()->Status, lsVisited);
    EXPECT_EQ(folder(0)->Child(2)->Record()->Status, lsReachable);
    EXPECT_FALSE(folder(0)->Child(1)->Record()->Read);
    // Only B is unread after marking A and C read, so the folder's new-count column reads 1; after
    // marking unread all three count again.
    EXPECT_EQ(CurrentText(FoldersView(form), fcNew), QStringLiteral("1"));
    trigger("actMarkAsUnread");
    EXPECT_EQ(folder(0)->Child(0)->Record()->Status, lsNew);
    EXPECT_EQ(folder(0)->Child(2)->Record()->Status, lsReachable);
    EXPECT_EQ(CurrentText(FoldersView(form), fcNew), QStringLiteral("3"));

    // Parking works on the same selection {0, 2}, which the marks left in place.
    trigger("actParkSelected");
    EXPECT_TRUE(folder(0)->Child(0)->Record()->Parked && folder(0)->Child(2)->Record()->Parked);
    EXPECT_FALSE(folder(0)->Child(1)->Record()->Parked);
    trigger("actUnParkSelected");
    EXPECT_FALSE(folder(0)->Child(0)->Record()->Parked || folder(0)->Child(2)->Record()->Parked);
}

// ---------------------------------------------------------------- delete

TEST_F(RecordCommandsTest, DeletingRecordsSparesTheParkedAndCountsTheSelection) {
    // B is parked; the selection {0, 1, 2} includes it.
    addFolder(form->SessionTree, "one",
              {{"A", "http://a/"}, {"B", "http://b/", true}, {"C", "http://c/"}, {"D", "http://d/"}});
    show();
    focus(RecordsView(form));
    selectRecords({0, 1, 2});

    answer = QMessageBox::No;
    trigger("actDelete");
    // The question counts the whole selection, parked B included, and answering No removes nothing
    // and leaves Modified clear.
    EXPECT_EQ(messages, QStringList{LangPlural(276, 3, {3})});
    EXPECT_EQ(folder(0)->ChildCount(), 4);
    EXPECT_FALSE(session->Modified());

    answer = QMessageBox::Yes;
    selectRecords({0, 1, 2});
    // The Delete key reaches the same command; A and C go, parked B stays, unselected D stays, and
    // the folder's total column drops to 2.
    QTest::keyClick(RecordsView(form), Qt::Key_Delete);
    EXPECT_EQ(titles(folder(0)), (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(TopRows(RecordsView(form)), 2);
    EXPECT_EQ(CurrentText(FoldersView(form), fcAll), QStringLiteral("2"));
    EXPECT_TRUE(session->Modified());
}

TEST_F(RecordCommandsTest, SelectAllTakesHiddenReadRecordsAndDeleteRemovesThem) {
    addFolder(form->SessionTree, "one",
              {{"A", "http://a/"}, {"B", "http://b/", false, true}, {"C", "http://c/", false, true}});
    show();
    focus(RecordsView(form));
    // With Unread shown, B and C are hidden; Select All still takes them, so all three are
    // deleted.
    trigger("actShowResultsUnread");
    trigger("actSelectAll");
    trigger("actDelete");
    EXPECT_EQ(messages, QStringList{LangPlural(276, 3, {3})});
    EXPECT_EQ(folder(0)->ChildCount(), 0);
}

TEST_F(RecordCommandsTest, DeletingFoldersSkipsThoseWithParkedRecords) {
    addFolder(form->SessionTree, "plain", {{"A", "http://a/"}});
    addFolder(form->SessionTree, "kept", {{"P", "http://p/", true}});
    addFolder(form->SessionTree, "empty", {});
    show();
    focus(FoldersView(form));
    // All three folders are selected; the first message counts all three, a second names the
    // folder kept because it holds a parked record.
    commands->SelectAll();
    trigger("actDelete");
    EXPECT_EQ(messages, (QStringList{LangPlural(277, 3, {3}), LangFormat(278, {QStringLiteral("kept")})}));
    EXPECT_EQ(folderNames(form->SessionTree), std::vector<std::string>{"kept"});
    EXPECT_EQ(TopRows(FoldersView(form)), 1);
    // The kept folder becomes current and its single record is shown.
    EXPECT_EQ(CurrentNode(FoldersView(form)), folder(0));
    EXPECT_EQ(TopRows(RecordsView(form)), 1) << "the remaining folder's records are shown";
}

// ---------------------------------------------------------------- purges

TEST_F(RecordCommandsTest, FolderPurgeReportsLogsAndMarksOnlyWhenItPurged) {
    // Both copies of A go, so parked B, whose link differs from theirs only in letter case and a
    // space, is the one kept; D's trailing slash makes its link count as different.
    addFolder(form->SessionTree, "one",
              {{"A", "http://x.org/a"},
               {"B", "HTTP://X.org/ a", true},
               {"C", "http://x.org/a"},
               {"D", "http://x.org/a/"}});
    addFolder(form->SessionTree, "two", {{"E", "http://x.org/a"}});
    show();
    focus(FoldersView(form));
    trigger("actDeleteDupInCurFolder");
    EXPECT_EQ(titles(folder(0)), (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(titles(folder(1)), std::vector<std::string>{"E"}) << "other folders are left alone";
    EXPECT_EQ(messages, QStringList{LangPlural(282, 2, {2})});
    EXPECT_TRUE(session->Modified());
    EXPECT_EQ(TopRows(RecordsView(form)), 2);
    // The purge leaves the stop flag set when it ends and leaves progress mode.
    EXPECT_TRUE(form->Operations().StopRequested()) << "the stop request flag is set again at the end";
    EXPECT_FALSE(form->StatusBar()->InProgressMode());
    EXPECT_EQ(QApplication::focusWidget(), FoldersView(form));

    session->SetModified(false);
    // A second purge finds nothing, reports 0 and leaves Modified clear.
    trigger("actDeleteDupInCurFolder");
    EXPECT_EQ(messages.last(), LangPlural(282, 0, {0}));
    EXPECT_FALSE(session->Modified());

    // In these tests the log is written to the data folder's program path, where both purge counts
    // appear.
    QFile log(QString::fromStdString(data.appPath() + "questrel.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("2 duplicates purged"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0 duplicates purged")));
}

TEST_F(RecordCommandsTest, SessionPurgeWalksEveryFolderAndNeedsMoreThanOneRecord) {
    // A single record in a single folder gives the session purge nothing to compare, so no message
    // at all is shown.
    addFolder(form->SessionTree, "one", {{"A", "http://x.org/"}});
    show();
    focus(FoldersView(form));
    trigger("actDeleteDup");
    EXPECT_TRUE(messages.isEmpty()) << "one folder and one record: nothing to do";

    // B's link matches A's apart from letter case, and C's matches parked D's, so B and C go
    // (count 2), leaving folder two empty with a total of 0.
    addFolder(form->SessionTree, "two", {{"B", "http://X.org/"}, {"C", "http://y.org/"}});
    addFolder(form->SessionTree, "three", {{"D", "http://y.org/", true}});
    show();
    focus(RecordsView(form));
    trigger("actDeleteDup");
    EXPECT_EQ(titles(folder(0)), std::vector<std::string>{"A"});
    EXPECT_EQ(titles(folder(1)), std::vector<std::string>{});
    EXPECT_EQ(titles(folder(2)), std::vector<std::string>{"D"});
    EXPECT_EQ(messages, QStringList{LangPlural(282, 2, {2})});
    EXPECT_EQ(RowText(FoldersView(form), 1, fcAll), QStringLiteral("0"));
    // Focus returns to the view the command was started from, here the records view.
    EXPECT_EQ(QApplication::focusWidget(), RecordsView(form));
}

TEST_F(RecordCommandsTest, CancelStopsThePurgeAndKeepsWhatWasPurged) {
    std::vector<Rec> records;
    // 20000 records on one link, so a full run would leave 1.
    for (int i = 0; i < 20000; ++i)
        records.push_back({std::to_string(i), "http://same.example/"});
    addFolder(form->SessionTree, "many", records);
    show();
    focus(FoldersView(form));
    // The Cancel panel is pressed once the walk has let events in a few times.
    QTimer cancel;
    int ticks = 0;
    QObject::connect(&cancel, &QTimer::timeout, form, [&] {
        if (++ticks == 3)
            emit form->StatusBar()->cancelRequested();
    });
    cancel.start(0);
    trigger("actDeleteDupInCurFolder");
    cancel.stop();
    const int left = folder(0)->ChildCount();
    EXPECT_GT(left, 1) << "stopped before the end";
    EXPECT_LT(left, 20000) << "what was decided before Cancel is purged";
    // The count reported is what was removed before stopping: 15000 left would report 5000.
    EXPECT_EQ(messages, QStringList{LangPlural(282, 20000 - left, {20000 - left})});
    EXPECT_EQ(TopRows(RecordsView(form)), left);
}

TEST_F(RecordCommandsTest, ThePurgeAfterARunLeavesTheShownRecordsInStep) {
    std::vector<Rec> records;
    // Links repeat every 1000 records, so each distinct link appears three times: 3000 records,
    // 2000 duplicates.
    for (int i = 0; i < 3000; ++i)
        records.push_back({std::to_string(i), "http://site.example/" + std::to_string(i % 1000)});
    addFolder(form->SessionTree, "large", records);
    show();
    views->ShowFocusedFolder(false);
    // Called directly with false, the purge returns the removed count and shows no message; the
    // records view must then show the 1000 left.
    EXPECT_EQ(commands->PurgeFolderDuplicates(false, folder(0)), 2000);
    EXPECT_TRUE(messages.isEmpty()) << "the automatic purge shows no message";
    EXPECT_EQ(TopRows(RecordsView(form)), 1000);
}

TEST_F(RecordCommandsTest, EmptyFoldersAreDeletedAndCounted) {
    // Two empty folders around one with a record; both empty ones go and the message counts 2.
    addFolder(form->SessionTree, "e1", {});
    addFolder(form->SessionTree, "full", {{"A", "http://a/"}});
    addFolder(form->SessionTree, "e2", {});
    show();
    focus(FoldersView(form));
    trigger("actDelEmptyFolders");
    EXPECT_EQ(folderNames(form->SessionTree), std::vector<std::string>{"full"});
    EXPECT_EQ(messages, QStringList{LangPlural(302, 2, {2})});
    EXPECT_TRUE(session->Modified());
    session->SetModified(false);
    // With no empty folder left, the command shows nothing and leaves Modified clear.
    trigger("actDelEmptyFolders");
    EXPECT_EQ(messages.size(), 1) << "none left: no message";
    EXPECT_FALSE(session->Modified());
}

// ---------------------------------------------------------------- find

TEST_F(RecordCommandsTest, FindWalksTheFoldersInBothDirections) {
    // Folder two's second record matches only through its description; the empty folder sits
    // between, to be stepped over.
    addFolder(form->SessionTree, "one", {{"Intro", "http://a/"}, {"Qt guide", "http://b/"}});
    addFolder(form->SessionTree, "empty", {});
    addFolder(form->SessionTree, "two",
              {{"More Qt", "http://c/"}, {"Other", "http://d/", false, false, "about widgets"}});
    show();
    focus(RecordsView(form));
    TFindDialog* dialog = commands->FindDialog();
    auto found = [&] { return CurrentNode(RecordsView(form))->Record()->Title; };
    auto shownFolder = [&] { return CurrentNode(FoldersView(form))->Folder()->Keywords; };

    // Spaces around and inside the text are ignored, and without Match case "qt" finds "Qt guide".
    dialog->edFindText->setText(QStringLiteral("   qt    "));
    ASSERT_TRUE(commands->RunFind());
    EXPECT_EQ(found(), "Qt guide");
    trigger("actFindNext");
    // Find Next skips the empty folder and lands on the first matching record of folder two.
    EXPECT_EQ(found(), "More Qt") << "the first record of the next folder with records";
    EXPECT_EQ(shownFolder(), "two");

    // Without Whole word one matching word is enough: "widgets" in Other's description matches
    // "Widgets".
    dialog->edFindText->setText(QStringLiteral("nothing  Widgets"));
    ASSERT_TRUE(commands->RunFind()) << "any word is enough without whole word";
    EXPECT_EQ(found(), "Other");
    dialog->cbWholeWord->setChecked(true);
    // With Whole word the same text fails, and the not-found message quotes the text as typed,
    // spaces included.
    EXPECT_FALSE(commands->RunFind());
    EXPECT_EQ(messages, QStringList{LangFormat(298, {QStringLiteral("nothing  Widgets")})});
    EXPECT_EQ(shownFolder(), "two") << "left on the last folder it stepped onto";
    EXPECT_EQ(TopRows(RecordsView(form)), 2);

    dialog->cbWholeWord->setChecked(false);
    dialog->cbMatchCase->setChecked(true);
    dialog->edFindText->setText(QStringLiteral("Intro"));
    // Searching up from folder two goes back into folder one, with Match case on.
    dialog->rbUp->setChecked(true);
    ASSERT_TRUE(commands->RunFind()) << "upwards into the previous folders";
    EXPECT_EQ(found(), "Intro");
    EXPECT_EQ(shownFolder(), "one");
    dialog->edFindText->setText(QStringLiteral("intro"));
    EXPECT_FALSE(commands->RunFind()) << "match case";
}

// ---------------------------------------------------------------- new record, new folder

TEST_F(RecordCommandsTest, NewRecordsAndFoldersComeFromThePropertiesDialog) {
    addFolder(form->SessionTree, "one", {{"A", "http://a/"}});
    show();
    focus(FoldersView(form));
    // Cancelling the dialog makes nothing: Count covers folders and records, here one of each.
    commands->Prompts.ExecProperties = [](TfmResultProps&) { return false; };
    trigger("actCreateRecord");
    trigger("actCreatFolder");
    EXPECT_EQ(form->SessionTree.Count(), 2) << "Cancel makes nothing";
    EXPECT_FALSE(session->Modified());

    // The checks inside run on the dialog's defaults for a new record; the title is taken from the
    // short description field.
    commands->Prompts.ExecProperties = [](TfmResultProps& d) {
        EXPECT_EQ(d.edLink->text(), QStringLiteral("http://"));
        EXPECT_EQ(d.edSDescription->text(), LangText(312));
        EXPECT_EQ(d.edSource->text(), QStringLiteral("Usermade"));
        EXPECT_EQ(d.edSize->text(), QStringLiteral("N/A"));
        d.edSDescription->setText(QStringLiteral("Mine"));
        d.edLink->setText(QStringLiteral("https://mine.example/"));
        return true;
    };
    trigger("actCreateRecord");
    ASSERT_EQ(folder(0)->ChildCount(), 2);
    const TEntryRec& made = *folder(0)->Child(1)->Record();
    EXPECT_EQ(made.Title, "Mine");
    EXPECT_EQ(made.Link, "https://mine.example/");
    EXPECT_EQ(made.Status, lsNew);
    // A record made by hand gets status new and score 100, and becomes current in the focused
    // records view.
    EXPECT_EQ(made.Score, 100);
    EXPECT_EQ(CurrentNode(RecordsView(form)), folder(0)->Child(1));
    EXPECT_EQ(QApplication::focusWidget(), RecordsView(form));
    EXPECT_TRUE(session->Modified());

    // A new folder starts with the default keywords; it is added last, becomes current and shows
    // no records.
    commands->Prompts.ExecProperties = [](TfmResultProps& d) {
        EXPECT_EQ(d.edKeywords->text(), QStringLiteral("New folder"));
        d.edKeywords->setText(QStringLiteral("by hand"));
        return true;
    };
    trigger("actCreatFolder");
    EXPECT_EQ(folderNames(form->SessionTree), (std::vector<std::string>{"one", "by hand"}));
    EXPECT_EQ(CurrentNode(FoldersView(form)), folder(1));
    EXPECT_EQ(TopRows(RecordsView(form)), 0);
}

// ---------------------------------------------------------------- dragging

TEST_F(RecordCommandsTest, DraggingMovesOrCopiesUnparkedRecords) {
    // B is parked and C read; the selection {0, 1, 2} takes A, B and C.
    addFolder(
        form->SessionTree, "from",
        {{"A", "http://a/"}, {"B", "http://b/", true}, {"C", "http://c/", false, true}, {"D", "http://d/"}});
    addFolder(form->SessionTree, "to", {});
    show();
    focus(RecordsView(form));
    QTreeView* folders = FoldersView(form);
    TSessionNode* target = RowNode(folders, 1);

    selectRecords({0, 1, 2});
    // The snapshot takes the selection before any drop; each drop below is preceded by a new one.
    commands->TakeDragSnapshot();
    // The folder whose records are being dragged is refused as a target.
    EXPECT_FALSE(commands->AcceptsDrop(RowNode(folders, 0))) << "the folder being shown";
    EXPECT_TRUE(commands->AcceptsDrop(target));
    // Cancel at the question drops nothing and returns false.
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(commands->DropRecords(target, false));
    EXPECT_EQ(folder(1)->ChildCount(), 0);

    // C's size and status are changed so the copy can be seen to keep them.
    folder(0)->Child(2)->Record()->DocSize = 4096;
    folder(0)->Child(2)->Record()->Status = lsReachable;
    answer = QMessageBox::Yes;
    commands->TakeDragSnapshot();
    EXPECT_TRUE(commands->DropRecords(RowNode(folders, 1), true));
    // The message counts all three selected, but only unparked A and C land in "to", in the order
    // C then A.
    EXPECT_EQ(messages.last(), LangPlural(299, 3, {3, QStringLiteral("to")}));
    EXPECT_EQ(titles(folder(0)).size(), 4u) << "a copy leaves the records where they were";
    ASSERT_EQ(titles(folder(1)), (std::vector<std::string>{"C", "A"}));
    const TEntryRec& copy = *folder(1)->Child(0)->Record();
    EXPECT_EQ(copy.DocSize, 4096);
    EXPECT_TRUE(copy.Read);
    EXPECT_EQ(copy.Status, lsReachable);

    // The same selection is moved: A and C leave "from", whose view shows 2, and are appended
    // again, giving "to" four records.
    selectRecords({0, 1, 2});
    commands->TakeDragSnapshot();
    EXPECT_TRUE(commands->DropRecords(RowNode(folders, 1), false));
    EXPECT_EQ(messages.last(), LangPlural(300, 3, {3, QStringLiteral("to")}));
    EXPECT_EQ(titles(folder(0)), (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(titles(folder(1)), (std::vector<std::string>{"C", "A", "C", "A"}));
    EXPECT_EQ(TopRows(RecordsView(form)), 2);
    EXPECT_EQ(RowText(folders, 1, fcAll), QStringLiteral("4"));
    EXPECT_TRUE(session->Modified());
}

TEST_F(RecordCommandsTest, ADropOnTheFoldersViewAsksAfterTheDrag) {
    addFolder(form->SessionTree, "from", {{"A", "http://a/"}});
    addFolder(form->SessionTree, "to", {});
    show();
    focus(RecordsView(form));
    selectRecords({0});
    commands->TakeDragSnapshot();
    QWidget* viewport = FoldersView(form)->viewport();
    // The drop point is the centre of the second folder row.
    const QPoint at = FoldersView(form)->visualRect(RowIndex(FoldersView(form), 1)).center();
    QMimeData mime;
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent over(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &over);
    EXPECT_TRUE(over.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // The view gets Copy back even for a move, so Qt's own item view does not delete the dragged
    // rows after the drag ends.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the records view must not remove rows itself";
    // The question comes after the drag ends, so the move shows up later; with the default Yes, A
    // moves to "to".
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder(1)->ChildCount() == 1; }, 20000));
    EXPECT_EQ(folder(0)->ChildCount(), 0);
}

// ---------------------------------------------------------------- end to end

TEST_F(RecordCommandsTest, SavedSessionCountsMatchWhatTheMessagesSaid) {
    // 5 folders of 200 records; every fifth record repeats the one before it.
    TSessionTree tree;
    for (int f = 0; f < 5; ++f) {
        std::vector<Rec> records;
        for (int r = 0; r < 200; ++r) {
            // Every fifth record takes the link of the one before: r = 4 uses 3, r = 9 uses 8, so
            // each folder has 40 duplicates, 200 in all.
            const int n = r % 5 == 4 ? r - 1 : r;
            records.push_back(
                {"r" + std::to_string(r), "http://f" + std::to_string(f) + ".example/" + std::to_string(n)});
        }
        addFolder(tree, "folder " + std::to_string(f), records);
    }
    const QString before = dir.filePath(QStringLiteral("before.vns"));
    const QString after = dir.filePath(QStringLiteral("after.vns"));
    // The session is written to a file and loaded, so the before and after summaries come from
    // files.
    ASSERT_TRUE(SaveSessionFile(before.toStdString(), tree));
    ASSERT_TRUE(session->LoadSession(before, false));

    // Runs the command-line tool on a session file and returns its trimmed summary line.
    auto summary = [](const QString& path) {
        QProcess cli;
        cli.start(TestPaths::Cli(),
                  {QStringLiteral("session"), QStringLiteral("show"), path, QStringLiteral("--summary")});
        EXPECT_TRUE(cli.waitForFinished(20000));
        return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(summary(before), QStringLiteral("5 folders, 1000 records"));

    focus(FoldersView(form));
    trigger("actDeleteDup");
    ASSERT_EQ(messages, QStringList{LangPlural(282, 200, {200})});
    focus(RecordsView(form));
    // Ten records of the shown folder are deleted after the purge, so 1000 - 200 - 10 = 790 should
    // remain in the saved file.
    selectRecords({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    trigger("actDelete");
    ASSERT_EQ(messages.last(), LangPlural(276, 10, {10}));
    ASSERT_TRUE(session->SaveSession(after));
    EXPECT_EQ(summary(after), QStringLiteral("5 folders, 790 records"));
}
