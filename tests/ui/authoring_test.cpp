// SPDX-License-Identifier: GPL-3.0-or-later
// The category editor, the package maker and the package installer as the user drives them:
// file dialogs and questions answered by the test, files checked on disk.

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include "UiTestSupport.h"
#include "core/authoring/PackageMaker.h"
#include "core/authoring/PackageReader.h"
#include "core/engines/CategoryLibrary.h"
#include "core/search/SearchRun.h"
#include "core/shell/FileUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/authoring/AuthoringCommands.h"
#include "ui/authoring/IPackageMaker.h"
#include "ui/authoring/PackInstall.h"
#include "ui/authoring/vtcated.h"
#include "ui/shell/LangUnit.h"

namespace {
// Dialog answers given in advance, and every message shown.
struct TScriptedPrompts {
    // Each OpenFiles call takes the next list from the front of this queue; once it is empty the
    // caller gets an empty list, the same as a cancelled file dialog.
    std::deque<QStringList> files;
    // Each SaveFile call takes the next path from the front; an empty queue gives an empty string,
    // so the save is dropped.
    std::deque<QString> saveAs;
    // One answer is used per message shown, whatever buttons that message offers.
    std::deque<QMessageBox::StandardButton> answers; // empty: the first button offered
    // Each Exec call runs the next function on the dialog and returns its result; with none left
    // the dialog counts as rejected without running.
    std::deque<std::function<int(QDialog*)>> dialogs;
    // The text of every message, in the order shown, whether the answer came from the queue or by
    // default.
    QStringList messages;
    // Each URL handed to OpenUrl, which always reports success.
    QStringList opened;

    // The callbacks capture this, so every copy of the returned prompts draws on the same queues
    // and must not outlive the script; handing prompts() to several windows makes them share one
    // script.
    TAuthoringPrompts prompts() {
        TAuthoringPrompts p;
        p.OpenFiles = [this](QWidget*, const QString&, const QString&, const QString&, bool) {
            if (files.empty())
                return QStringList();
            QStringList next = files.front();
            files.pop_front();
            return next;
        };
        p.SaveFile = [this](QWidget*, const QString&, const QString&, const QString&) {
            if (saveAs.empty())
                return QString();
            QString next = saveAs.front();
            saveAs.pop_front();
            return next;
        };
        p.Message = [this](QWidget*, QMessageBox::Icon, const QString& text,
                           QMessageBox::StandardButtons buttons) {
            messages << text;
            if (!answers.empty()) {
                const auto next = answers.front();
                answers.pop_front();
                return next;
            }
            // With no queued answer the search goes Ok, then Yes, then Cancel: a Yes/No/Cancel
            // question gets Yes, and a question offering only No gets NoButton.
            for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Cancel})
                if (buttons & b)
                    return b;
            return QMessageBox::NoButton;
        };
        p.Exec = [this](QDialog* dialog) {
            if (dialogs.empty())
                return int(QDialog::Rejected);
            auto next = dialogs.front();
            dialogs.pop_front();
            return next(dialog);
        };
        p.OpenUrl = [this](const QString& url) {
            opened << url;
            return true;
        };
        return p;
    }
};

// The result of ReadWholeFile is not checked; callers compare contents only.
std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// ASSERT_TRUE in a void helper only returns from the helper, so the calling test carries on after
// a failed write.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
}

// Writes a minimal engine and returns its path as bytes; the script is the URL plus a query
// template, so a URL ending in "/" gives "<url>?q=<%SEARCHKEYWORDS%>".
std::string engineFile(const QString& path, const std::string& url, const std::string& info) {
    TEngine engine = NewEngine();
    engine.MainURL = url;
    engine.SearchInfo = info;
    engine.Script = url + "?q=<%SEARCHKEYWORDS%>";
    EXPECT_TRUE(SaveEngineFile(QStringToBytes(path), engine));
    return QStringToBytes(path);
}

// A category of one used engine in `folder`, the engine file beside it.
QString oneEngineCategory(const QString& folder, const QString& name, const std::string& engine) {
    // The engine file is named after the engine, its info text being that same name: engine "z" in
    // folder F gives F/z.vse with info "z".
    engineFile(folder + QLatin1Char('/') + QString::fromStdString(engine) + QStringLiteral(".vse"),
               "http://127.0.0.1:9/", engine);
    TCatEntry category = NewCategory();
    TCatEngineList entries;
    // The list owns each entry through unique_ptr, so the entry is moved in.
    auto entry = std::make_unique<TCatEngineEntry>();
    entry->EngineName = engine;
    entry->Used = true;
    entries.push_back(std::move(entry));
    // Name "Zeta" gives <folder>/Zeta.vnc, the path returned to the caller.
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".vnc");
    EXPECT_TRUE(SaveCategoryFile(QStringToBytes(path), category, entries));
    return path;
}

QString writeIcon(const QString& path, Qt::GlobalColor color) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    // An empty string signals that no ICO writer is available; callers check for it before using
    // the icon.
    return image.save(path, "ICO") ? path : QString();
}

class AuthoringTest : public ::testing::Test {
protected:
    // The library folder and a separate source folder let the tests tell files copied into
    // UserMade from the ones they came from.
    void SetUp() override {
        ResetLanguages(data);
        QDir().mkpath(data.path(QStringLiteral("Data/Engines/UserMade")));
        QDir().mkpath(data.path(QStringLiteral("elsewhere")));
    }
    QString userMade(const QString& name) const {
        return data.path(QStringLiteral("Data/Engines/UserMade/") + name);
    }
    QString elsewhere(const QString& name) const { return data.path(QStringLiteral("elsewhere/") + name); }
    TestDataFolder data;
    TScriptedPrompts script;
};

TEST_F(AuthoringTest, CategoryEditorSchemesAndAFreshCategory) {
    TfmCatEditor editor(data.appPath(), script.prompts());
    // The asterisk marks unsaved changes, which is why saving is enabled on a new editor.
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Category editor - Untitled.vnc*"));
    EXPECT_TRUE(editor.Action(QStringLiteral("actSaveCategory"))->isEnabled());
    EXPECT_FALSE(editor.IconBox()->pixmap().isNull()) << "the built-in default icon";
    EXPECT_EQ(editor.edCatDescription()->toPlainText(), QStringLiteral("User category"));

    // The scheme index, whether both limit boxes are editable, and the per-engine and per-search
    // limits expected after choosing it.
    struct Case {
        int scheme;
        bool enabled;
        int perEngine, perSearch;
    };
    // Only scheme 3 enables the boxes; the last case shows 10 and 50 for scheme 0 after scheme 1,
    // not the 10 and 100 of the first case, so the expected values follow the order the schemes
    // are visited in.
    for (const Case& c : {Case{0, false, 10, 100}, Case{3, true, 10, 100}, Case{2, false, 20, 200},
                          Case{1, false, 15, 100}, Case{0, false, 10, 50}}) {
        // The first case checks the state at construction, so the index is only set when it
        // differs.
        if (editor.cbScheme()->currentIndex() != c.scheme)
            editor.cbScheme()->setCurrentIndex(c.scheme);
        SCOPED_TRACE(c.scheme);
        EXPECT_EQ(editor.seMaxResults()->isEnabled(), c.enabled);
        EXPECT_EQ(editor.seMaxResultsPerEngine()->isEnabled(), c.enabled);
        EXPECT_EQ(editor.seMaxResultsPerEngine()->value(), c.perEngine);
        EXPECT_EQ(editor.seMaxResults()->value(), c.perSearch);
    }

    // A category needs an engine before it can be saved.
    script.saveAs = {userMade(QStringLiteral("empty"))};
    editor.SaveCategoryAs();
    // A save without engines shows exactly one message and writes no file.
    EXPECT_EQ(script.messages, QStringList{LangText(1122)});
    EXPECT_FALSE(QFileInfo::exists(userMade(QStringLiteral("empty.vnc"))));
}

TEST_F(AuthoringTest, CategoryEditorAddsEnginesCopiesThemAndWritesTheIcon) {
    engineFile(elsewhere(QStringLiteral("weather.vse")), "http://weather.example.org/", "Weather");
    engineFile(elsewhere(QStringLiteral("news.vse")), "http://news.example.org/", "News");
    const QString icon = writeIcon(elsewhere(QStringLiteral("blue.ico")), Qt::blue);
    ASSERT_FALSE(icon.isEmpty()) << "no ICO image writer";

    TfmCatEditor editor(data.appPath(), script.prompts());
    // An unreadable file stops the adding; the engines before it stay.
    script.files = {{elsewhere(QStringLiteral("weather.vse")), elsewhere(QStringLiteral("absent.vse")),
                     elsewhere(QStringLiteral("news.vse"))}};
    // The second of three chosen files does not exist: weather is added, the failure stops the
    // loop, and news is never reached, so one entry remains.
    editor.AddEngine();
    ASSERT_EQ(editor.Entries().size(), 1u);
    script.files = {{elsewhere(QStringLiteral("news.vse"))}};
    editor.AddEngine();
    ASSERT_EQ(editor.lboxEngineList()->count(), 2);
    // A list item reads "<MainURL> - <SearchInfo>".
    EXPECT_EQ(editor.lboxEngineList()->item(0)->text(),
              QStringLiteral("http://weather.example.org/ - Weather"));
    // The engine name is the file's base name: "weather.vse" gives "weather".
    EXPECT_EQ(editor.Entries()[0]->EngineName, "weather");
    // Unchecking a list item clears Used on the matching entry at once.
    editor.lboxEngineList()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(editor.Entries()[1]->Used);
    script.files = {{icon}};
    editor.ChangeIcon();
    EXPECT_TRUE(editor.IconChanged());

    script.saveAs = {userMade(QStringLiteral("Forecasts"))};
    editor.SaveCategory(); // never saved: Save runs Save as
    const QString saved = userMade(QStringLiteral("Forecasts.vnc"));
    EXPECT_EQ(editor.FileName(), saved);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Category editor - Forecasts.vnc"));
    EXPECT_FALSE(editor.Action(QStringLiteral("actSaveCategory"))->isEnabled());
    // The first save copies each engine from its source into UserMade byte for byte.
    EXPECT_EQ(ReadFileBytes(userMade(QStringLiteral("weather.vse")).toStdString()),
              ReadFileBytes(elsewhere(QStringLiteral("weather.vse")).toStdString()));
    // The chosen icon is copied beside the category under the category's base name, here
    // Forecasts.ico.
    EXPECT_EQ(ReadFileBytes(userMade(QStringLiteral("Forecasts.ico")).toStdString()),
              ReadFileBytes(icon.toStdString()));
    TCatEntry category;
    TCatEngineList entries;
    ASSERT_TRUE(LoadCategoryFile(QStringToBytes(saved), category, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->EngineName, "weather");
    // Once copied the entry no longer keeps a source path.
    EXPECT_TRUE(entries[0]->SourceFile.empty());
    EXPECT_FALSE(entries[1]->Used);
    // EngineCount counts the unused entry too.
    EXPECT_EQ(category.EngineCount, 2);

    // Saving again copies nothing more.
    WriteFileBytes(elsewhere(QStringLiteral("weather.vse")).toStdString(), "changed at the source");
    editor.edCatDescription()->setPlainText(QStringLiteral("Two lines\nof description"));
    EXPECT_TRUE(editor.Modified());
    editor.SaveCategory();
    EXPECT_NE(ReadFileBytes(userMade(QStringLiteral("weather.vse")).toStdString()), "changed at the source");
    entries.clear();
    ASSERT_TRUE(LoadCategoryFile(QStringToBytes(saved), category, entries));
    // Line breaks are written as CR LF on disk; the reload further down shows them as plain
    // newlines again.
    EXPECT_EQ(category.Description, "Two lines\r\nof description");

    // The extension is added unless it is exactly ".vnc".
    script.saveAs = {userMade(QStringLiteral("news")), userMade(QStringLiteral("news.VNC"))};
    editor.SaveCategoryAs();
    editor.SaveCategoryAs();
    EXPECT_TRUE(QFileInfo::exists(userMade(QStringLiteral("news.vnc"))));
    EXPECT_TRUE(QFileInfo::exists(userMade(QStringLiteral("news.VNC.vnc"))));

    // Loading shows the file as saved, with its icon.
    TfmCatEditor again(data.appPath(), script.prompts());
    ASSERT_TRUE(again.OpenCategoryFile(saved));
    EXPECT_FALSE(again.Modified());
    EXPECT_EQ(again.lboxEngineList()->count(), 2);
    EXPECT_EQ(again.lboxEngineList()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(again.IconBox()->pixmap().isNull());
    EXPECT_EQ(again.edCatDescription()->toPlainText(), QStringLiteral("Two lines\nof description"));
    // A save without a new icon leaves the icon file alone.
    const std::string ownIcon =
        ReadFileBytes(writeIcon(elsewhere(QStringLiteral("red.ico")), Qt::red).toStdString());
    WriteFileBytes(userMade(QStringLiteral("Forecasts.ico")).toStdString(), ownIcon);
    again.cbScheme()->setCurrentIndex(3);
    again.SaveCategory();
    EXPECT_EQ(ReadFileBytes(userMade(QStringLiteral("Forecasts.ico")).toStdString()), ownIcon);
    entries.clear();
    ASSERT_TRUE(LoadCategoryFile(QStringToBytes(saved), category, entries));
    // The changed scheme was written even though the icon was left alone.
    EXPECT_EQ(category.SchemeIndex, 3);
}

TEST_F(AuthoringTest, UnsavedChangesAreAskedAboutBeforeLoadingAndClosing) {
    const QString path = userMade(QStringLiteral("Plain.vnc"));
    TCatEntry category = NewCategory();
    TCatEngineList none;
    // The file is written straight to disk, so a category with no engines exists to be loaded.
    ASSERT_TRUE(SaveCategoryFile(QStringToBytes(path), category, none));

    // Heap-made with WA_DeleteOnClose so closing deletes it; the QPointer turns null once that
    // happens.
    auto* editor = new TfmCatEditor(data.appPath(), script.prompts());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TfmCatEditor> alive(editor);
    editor->show();
    // The editor is unsaved from the start, so loading first asks about Untitled.vnc; Cancel stops
    // the load.
    script.answers = {QMessageBox::Cancel};
    script.files = {{path}};
    editor->LoadCategory();
    EXPECT_EQ(script.messages, QStringList{LangFormat(1092, {QStringLiteral("Untitled.vnc")})});
    EXPECT_EQ(editor->FileName(), QStringLiteral("Untitled.vnc")) << "Cancel keeps the editor as it was";

    script.answers = {QMessageBox::No};
    // No discards the changes and the load goes ahead.
    editor->LoadCategory();
    EXPECT_EQ(editor->FileName(), path);
    editor->NewCategory(); // discards without asking
    // Only the two questions from the two LoadCategory calls were shown.
    EXPECT_EQ(script.messages.size(), 2);

    script.answers = {QMessageBox::Cancel};
    // Escape closes the window, which asks again; the queued Cancel keeps it open.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(alive) << "Cancel keeps the window";
    script.answers = {QMessageBox::No};
    editor->close();
    // Deletion on close is deferred, so the posted deletes must run before the QPointer can be
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

TEST_F(AuthoringTest, MainWindowOpensOneEditorAtATime) {
    TestWindow window(data);
    QAction* run = window.form->Action(QStringLiteral("actRunCatEditor"));
    ASSERT_TRUE(run->isEnabled());
    EXPECT_TRUE(window.form->Action(QStringLiteral("actInstallPackage"))->isEnabled());
    TAuthoringCommands* commands = window.window->Authoring();
    ASSERT_NE(commands, nullptr);
    commands->Prompts = script.prompts();
    run->trigger();
    QPointer<TfmCatEditor> first = commands->Editor();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // A second trigger brings back the same editor rather than making another.
    run->trigger();
    EXPECT_EQ(commands->Editor(), first.data());
    script.answers = {QMessageBox::No};
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    // Closing the editor clears the command's reference to it.
    EXPECT_EQ(commands->Editor(), nullptr);
}

TEST_F(AuthoringTest, PackageMakerDialogAndTheWrittenPackage) {
    const QString folder = data.path(QStringLiteral("Data/Engines/UserMade"));
    const QString zeta = oneEngineCategory(folder, QStringLiteral("Zeta"), "z");
    const QString alpha = oneEngineCategory(folder, QStringLiteral("Alpha"), "a");

    TfrmIPackage dialog(data.appPath(), zeta, script.prompts());
    ASSERT_EQ(dialog.lstbCats()->count(), 1) << "the editor's category is listed from the start";
    // The second path differs from zeta only in letter case and is refused as a duplicate, with
    // one message naming it by its base name as given.
    dialog.AddCategoryFiles(
        {alpha, zeta.toUpper().replace(QStringLiteral("/ZETA.VNC"), QStringLiteral("/zeta.vnc"))});
    EXPECT_EQ(dialog.lstbCats()->count(), 2);
    EXPECT_EQ(script.messages, QStringList{LangFormat(1106, {QStringLiteral("zeta")})});
    dialog.edPackageName()->clear();
    // Each keystroke once the name holds "|" gives one message: "my|", "my|p" and "my|pk" make
    // three.
    QTest::keyClicks(dialog.edPackageName(), QStringLiteral("my|pk"));
    EXPECT_EQ(script.messages.size(), 1 + 3) << "said at each keystroke once the name is bad";
    EXPECT_EQ(script.messages.back(), LangText(1123));
    dialog.accept();
    // The paths come back sorted, alpha first, whatever order they were added in.
    EXPECT_EQ(dialog.CategoryPaths(),
              (std::vector<std::string>{QStringToBytes(alpha), QStringToBytes(zeta)}));

    // The whole command, from the editor's category.
    script.messages.clear();
    // Stands in for the user: adds alpha, sets version 12 and accepts.
    script.dialogs = {[&](QDialog* d) {
        auto* maker = static_cast<TfrmIPackage*>(d);
        maker->AddCategoryFiles({alpha});
        maker->seVersion()->setValue(12);
        maker->accept();
        return int(QDialog::Accepted);
    }};
    // "pack.VNP" gets ".vnp" added, as the category editor does with ".vnc".
    script.saveAs = {data.path(QStringLiteral("pack.VNP"))};
    // Yes answers the one message shown after writing, which leads to the mail link being opened.
    script.answers = {QMessageBox::Yes};
    RunPackageMaker(nullptr, data.appPath(), zeta, script.prompts());
    const QString written = data.path(QStringLiteral("pack.VNP.vnp"));
    TPackageReader package;
    ASSERT_TRUE(package.OpenFile(QStringToBytes(written))) << package.Failure().Describe();
    // The dialog's name box was left as it was, so the package carries its default name.
    EXPECT_EQ(package.Info().Name, "user package");
    EXPECT_EQ(package.Info().Version, "12");
    // Categories are stored by base name in sorted order.
    EXPECT_EQ(package.Info().Categories, (std::vector<std::string>{"Alpha", "Zeta"}));
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages[0].startsWith(LangText(1089))) << "the invitation to send it";
    EXPECT_EQ(script.opened,
              QStringList{QStringLiteral("mailto:support@questrel.tarnwell.example?Subject=Package")});
}

class InstallerTest : public AuthoringTest {
protected:
    // A package of two categories made with the maker from a library of its own.
    QString makePackage(const std::string& name) {
        // A library outside Data/Engines, so making the package installs nothing by itself.
        const QString lib = data.path(QStringLiteral("source"));
        QDir().mkpath(lib);
        std::vector<std::string> categories;
        // Each category holds one engine named "engine-" plus the category name.
        for (const char* c : {"Web", "News"})
            categories.push_back(
                QStringToBytes(oneEngineCategory(lib, QLatin1String(c), std::string("engine-") + c)));
        TPackageInfo values;
        values.Name = name;
        values.Contacts = "http://example.org";
        values.Comments = "from the test";
        values.Version = "2";
        TPackageMakeResult result;
        const QString path = data.path(QString::fromStdString(name) + QStringLiteral(".vnp"));
        EXPECT_TRUE(MakePackage(QStringToBytes(path), values, SortedCategoryPaths(categories), result));
        return path;
    }
    // Accepts the installation dialog after looking at it.
    std::function<int(QDialog*)> install(QStringList* shown = nullptr) {
        // Records the title, package name, version, button text and listed categories when asked,
        // then accepts.
        return [shown](QDialog* d) {
            auto* dialog = static_cast<TfrmPInstall*>(d);
            if (shown) {
                *shown << dialog->windowTitle() << dialog->lblPackage()->text()
                       << dialog->lblVersion()->text() << dialog->InstallButton()->text();
                for (int i = 0; i < dialog->lstCategories()->count(); ++i)
                    *shown << dialog->lstCategories()->item(i)->text();
            }
            return int(QDialog::Accepted);
        };
    }
};

TEST_F(InstallerTest, PackageNamedOnTheCommandLineInstallsOnceTheWindowIsReady) {
    const QString package = makePackage("Shared");
    // The window is made but not started; Start then receives the package path.
    TestWindow window(data, false);
    TAuthoringCommands* commands = window.window->Authoring();
    QStringList shown;
    script.dialogs = {install(&shown)};
    commands->Prompts = script.prompts();
    window.Start(package);

    // The categories appear as News then Web, the sorted order the maker stored.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Package installation"), QStringLiteral("Shared"),
                                  QStringLiteral("2"), QStringLiteral("Install"), QStringLiteral("News"),
                                  QStringLiteral("Web")}));
    // The bar's customization is offered (the window's chooser is answered with Cancel).
    EXPECT_EQ(script.messages,
              QStringList{LangFormat(917, {QStringLiteral("Shared")}) + QLatin1Char('\n') + LangText(918)});
    // No view is left busy once the installation has finished.
    EXPECT_FALSE(window.form->Operations().ViewsBusy());
    // The installed categories resolve under the package's name to two engine files that exist on
    // disk.
    const std::vector<std::string> queue =
        TSearchRun::BuildQueue(data.appPath(), {"Shared\\Web", "Shared\\News"}, {});
    ASSERT_EQ(queue.size(), 2u);
    for (const std::string& engine : queue)
        EXPECT_TRUE(FileExists(engine)) << engine;

    // Installing again asks first: No keeps the package as it is, Yes replaces it and says so
    // again; Cancel in the dialog installs nothing.
    script.dialogs = {install()};
    script.answers = {QMessageBox::No};
    // The package is already there, so the replace question comes first; No refuses and returns
    // false.
    EXPECT_FALSE(commands->InstallPackage(package));
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_EQ(script.messages[1], LangFormat(1775, {QStringLiteral("Shared")}));
    // No answer is queued, so the replace question gets Yes by default; with it and the
    // customization message the count reaches four.
    script.dialogs = {install()};
    EXPECT_TRUE(commands->InstallPackage(package));
    EXPECT_EQ(script.messages.size(), 4);
    // One hidden folder holding the replaced files exists beside the engines.
    EXPECT_EQ(QDir(data.path(QStringLiteral("Data/Engines")))
                  .entryList({QStringLiteral(".replaced-Shared-*")}, QDir::Dirs | QDir::Hidden)
                  .size(),
              1)
        << "the replaced files are kept aside";
    const QString other = makePackage("Other");
    // The dialog queue is empty, so Exec returns Rejected and nothing is installed.
    EXPECT_FALSE(commands->InstallPackage(other));
    EXPECT_FALSE(QFileInfo::exists(data.path(QStringLiteral("Data/Engines/Other"))));
    EXPECT_FALSE(commands->InstallPackage(data.path(QStringLiteral("absent.vnp"))));
    // A missing file is refused with no message at all.
    EXPECT_EQ(script.messages.size(), 4) << "no file, no message";
}

TEST_F(InstallerTest, RefusedPackagesAreSaidAndInstallNothing) {
    TestWindow window(data);
    TAuthoringCommands* commands = window.window->Authoring();
    commands->Prompts = script.prompts();
    // Builds a zip from name, bytes and Unix mode triples; a nonzero mode goes into the top 16
    // bits of the external attributes, as zip stores Unix modes.
    const auto zipOf = [&](const QString& name,
                           const std::vector<std::tuple<std::string, std::string, uint32_t>>& e) {
        const std::string path = QStringToBytes(data.path(name));
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const auto& [entry, bytes, mode] : e) {
            const zip_int64_t i = zip_file_add(archive, entry.c_str(),
                                               zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
            if (mode)
                zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                                 mode << 16);
        }
        EXPECT_EQ(zip_close(archive), 0);
        return data.path(name);
    };
    const std::string descriptor = "[Package]\r\nName=Evil\r\n";
    const QString link = zipOf(QStringLiteral("link.vnp"),
                               {{"a.vse", "/etc/passwd", S_IFLNK | 0777u}, {"vtpackage.ini", descriptor, 0}});
    const QString damaged =
        zipOf(QStringLiteral("damaged.vnp"), {{"vtpackage.ini", "[Package]\r\nName=..\r\n", 0}});
    const QString shipped =
        zipOf(QStringLiteral("shipped.vnp"), {{"vtpackage.ini", "[Package]\r\nName=Standard\r\n", 0}});
    const QString own = zipOf(QStringLiteral("own.vnp"),
                              {{"a.vse", "x", 0}, {"vtpackage.ini", "[Package]\r\nName=usermade\r\n", 0}});
    // A file that is no archive at all, whose message starts with the text of 1751.
    WriteFileBytes(QStringToBytes(data.path(QStringLiteral("text.vnp"))), "not an archive");

    // A snapshot of Data/Engines, hidden entries included, so the last check proves nothing was
    // added.
    const QStringList before =
        QDir(data.path(QStringLiteral("Data/Engines"))).entryList(QDir::AllEntries | QDir::Hidden);
    // One accepting dialog per package; all five still queued at the end show that none was shown.
    script.dialogs = {install(), install(), install(), install(), install()};
    for (const QString& p : {link, damaged, shipped, data.path(QStringLiteral("text.vnp")), own})
        EXPECT_FALSE(commands->InstallPackage(p)) << p.toStdString();
    ASSERT_EQ(script.messages.size(), 5);
    EXPECT_EQ(script.messages[0],
              LangText(916) + QLatin1Char('\n') + LangFormat(1753, {QStringLiteral("a.vse")}));
    EXPECT_EQ(script.messages[1], QStringLiteral("Package damaged!"));
    EXPECT_EQ(script.messages[2],
              LangText(916) + QLatin1Char('\n') + LangFormat(1759, {QStringLiteral("Standard")}));
    EXPECT_TRUE(script.messages[3].startsWith(LangFormat(1751, {QString()})))
        << script.messages[3].toStdString();
    EXPECT_EQ(script.messages[4],
              LangText(916) + QLatin1Char('\n') + LangFormat(1773, {QStringLiteral("usermade")}));
    EXPECT_EQ(script.dialogs.size(), 5u) << "no refused package reaches the dialog";
    EXPECT_EQ(QDir(data.path(QStringLiteral("Data/Engines"))).entryList(QDir::AllEntries | QDir::Hidden),
              before);
}

// Compares the windows' texts with the Russian file both ways: every text needs a Russian form and
// every Russian key a text.
TEST_F(AuthoringTest, EveryWindowTextOfTheAuthoringWindowsHasItsRussianForm) {
    TfmCatEditor editor(data.appPath(), script.prompts());
    TfrmIPackage maker(data.appPath(), {}, script.prompts());
    TPackageInfo info;
    TfrmPInstall installer(info);
    TLanguageFile russian;
    ASSERT_TRUE(LoadLanguageFile(data.path(QStringLiteral("LNG/Russian.lng")), russian));
    for (QWidget* window : std::initializer_list<QWidget*>{&editor, &maker, &installer}) {
        const QMap<QString, QString> texts = TLangManager::WindowTexts(window);
        ASSERT_FALSE(texts.isEmpty());
        // The Russian section is looked up by the window's object name.
        const QHash<QString, QString> section = russian.Windows.value(window->objectName());
        for (auto it = texts.begin(); it != texts.end(); ++it)
            EXPECT_TRUE(section.contains(it.key()))
                << window->objectName().toStdString() << ": " << it.key().toStdString() << "="
                << it.value().toStdString();
        for (auto it = section.begin(); it != section.end(); ++it)
            EXPECT_TRUE(texts.contains(it.key())) << "no such window text " << it.key().toStdString();
    }
    // After switching, the editor's title starts with the Russian form of text 1084.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    EXPECT_TRUE(editor.windowTitle().startsWith(LangText(1084)));
    EXPECT_EQ(installer.InstallButton()->text(),
              russian.Windows.value(QStringLiteral("TfrmPInstall")).value(QStringLiteral("btnOK.Caption")));
}
} // namespace
