// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window, the first-start wizard, and the chooser that customizes the
// categories bar and the trees' columns.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "core/engines/CategoryLibrary.h"
#include "core/engines/DataFormats.h"
#include "core/shell/Autostart.h"
#include "core/shell/SecretBox.h"
#include "core/shell/TextCodec.h"
#include "ui/engines/CategoriesBar.h"
#include "ui/maintenance/ImportCommands.h"
#include "ui/options/MyDualListDlg.h"
#include "ui/options/OptionsCommands.h"
#include "ui/options/OptionsDlg.h"
#include "ui/options/WizardUnit.h"
#include "ui/shell/LangUnit.h"

namespace {
// The fixture resets the languages around each test. settings() gives the settings path in the
// std::string form that TFinderOpts takes. readSettings returns the raw file text, so tests can
// check that a password never appears in it verbatim.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }
    void TearDown() override { ResetLanguages(data); }
    std::string settings() const { return data.settingsPath().toStdString(); }
    // Reads the whole settings file as UTF-8. readAll on a file that failed to open yields an
    // empty array, so a missing file reads as empty text.
    QString readSettings() const {
        QFile f(data.settingsPath());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    TestDataFolder data;
};

// Looks a child up by object name. If it is absent, the non-fatal expectation reports the name,
// and whatever findChild returned is passed back.
template <class T> T* child(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Every property of two settings objects, as text, for comparing them whole.
std::map<std::string, std::string> allValues(TFinderOpts& o) {
    std::map<std::string, std::string> out;
    VisitProperties(o, [&](const char* name, auto& field) {
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>)
            out[name] = field;
        else
            out[name] = std::to_string(static_cast<int64_t>(field));
    });
    return out;
}

// Fills settings across all the preference pages with distinct values. A page that drops or alters
// a value on OK then shows up in the whole-object comparisons.
TFinderOpts unusualSettings() {
    TFinderOpts o;
    o.ToTray = true;
    o.CloseAsMinimize = true;
    o.NewBrowserWindow = true;
    o.OpenLinkOnDClick = false;
    o.MarkAfterVisit = false;
    o.ReadTime = 7;
    o.LogFileSize = 123;
    o.MaxConnects = 11;
    o.Priority = 4;
    o.TimeOutTime = 77;
    o.ValidTimeOutTime = 33;
    o.UseProxy = true;
    o.Proxy = "proxy.example";
    o.ProxyPort = "3128";
    o.UseAuthorization = true;
    o.ProxyUserName = "alice";
    o.ProxyPassword = "s3cret-Pa55";
    o.UserAgent = "TestAgent/1";
    o.SpellCustomDic = "/tmp/words.dic";
    o.SpellShowMessage = true;
    o.SpellMessage = "All done";
    o.HTMLFontSize = 17;
    // Colours are held as 0x00BBGGRR, as the colour-scheme test below states.
    o.HTMLTextColor = 0x112233;
    o.HTMLKeywordColor = 0x00FF00;
    o.RemoveTrackers = false;
    o.ExtraTrackers = "ref sid*";
    return o;
}
} // namespace

TEST_F(OptionsTest, PagesFillFromTheSettingsAndOkAtOnceKeepsThemAll) {
    TFinderOpts stored = unusualSettings();
    // The values are saved and then loaded into opts. The window fills from the stored file, and
    // before records the loaded state, so a loss inside Save and Load alone does not count here.
    ASSERT_TRUE(stored.Save(settings()));
    TFinderOpts opts;
    opts.Load(settings());
    const auto before = allValues(opts);

    // opts is passed by reference and updated on OK. The last argument is the program path that
    // the log-in start entry uses.
    TfmOptions dialog(opts, settings(), "/usr/bin/questrel");
    EXPECT_TRUE(child<QCheckBox>(&dialog, "ToTrayCheck")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&dialog, "rbSystemBrowser")->isChecked());
    // With MarkAfterVisit false, rbMarkAfterViewing is the radio button that comes up checked.
    EXPECT_TRUE(child<QRadioButton>(&dialog, "rbMarkAfterViewing")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&dialog, "seReadTime")->value(), 7);
    EXPECT_EQ(child<QSpinBox>(&dialog, "MaxThreads")->value(), 11);
    // The combo index maps one to one onto Priority: 4 gives index 4.
    EXPECT_EQ(child<QComboBox>(&dialog, "PriorityCombo")->currentIndex(), 4);
    EXPECT_EQ(child<QLineEdit>(&dialog, "ProxyHostNameEdit")->text(), QStringLiteral("proxy.example"));
    // The host box is enabled because UseProxy is true. The password box masks its text.
    EXPECT_TRUE(child<QLineEdit>(&dialog, "ProxyHostNameEdit")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&dialog, "ProxyPasswordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>(&dialog, "UserAgentEdit")->text(), QStringLiteral("TestAgent/1"));
    EXPECT_FALSE(child<QCheckBox>(&dialog, "cbxRemoveTrackers")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&dialog, "edExtraTrackers")->text(), QStringLiteral("ref sid*"));
    // The extra trackers box still shows its text but is disabled, because RemoveTrackers is
    // false.
    EXPECT_FALSE(child<QLineEdit>(&dialog, "edExtraTrackers")->isEnabled());
    // SpellMemo is enabled because SpellShowMessage is true.
    EXPECT_TRUE(child<QWidget>(&dialog, "SpellMemo")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(&dialog, "FontSizeEdit")->value(), 17);
    // Colour reads a colour box by object name, in the same 0x00BBGGRR form the settings use.
    EXPECT_EQ(dialog.Colour("KeywordsColorCombo"), 0x00FF00u);

    // OK with nothing changed must leave both the settings in memory and those reloaded from the
    // file equal to before.
    dialog.accept();
    EXPECT_EQ(allValues(opts), before);
    TFinderOpts back;
    back.Load(settings());
    EXPECT_EQ(allValues(back), before) << "the password and user name included";
    // The password must round-trip through the file while never appearing in it as plain text.
    EXPECT_FALSE(readSettings().contains(QStringLiteral("s3cret-Pa55"))) << "stored only protected";
}

TEST_F(OptionsTest, OkStoresEveryPageAndCancelStoresNothing) {
    TFinderOpts opts;
    // Defaults are saved first, so both windows start from the same stored state.
    ASSERT_TRUE(opts.Save(settings()));
    // One edit covers several pages, and the same edit is applied to both windows, so Cancel and
    // OK are judged on identical changes.
    auto edit = [](TfmOptions& d) {
        child<QCheckBox>(&d, "CloseAsMinimizeCheck")->setChecked(true);
        child<QRadioButton>(&d, "rbSystemBrowser")->setChecked(true);
        child<QSpinBox>(&d, "seLogSize")->setValue(999);
        child<QSpinBox>(&d, "MaxThreads")->setValue(16);
        child<QSpinBox>(&d, "seTimeOutTime")->setValue(5); // below the box's range: 15
        // Carriage return and line feed are typed into the agent box.
        child<QLineEdit>(&d, "UserAgentEdit")->setText(QStringLiteral("Agent\r\nX-Injected: 1"));
        child<QCheckBox>(&d, "ShowMessageAfterSpell")->setChecked(true);
        child<QSpinBox>(&d, "FontSizeEdit")->setValue(22);
        d.SetColour("BgColor", 0x0000FF);
    };
    {
        TfmOptions dialog(opts, settings(), {});
        edit(dialog);
        // Escape rejects the window, so nothing may reach opts.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    TFinderOpts untouched;
    // A fresh TFinderOpts serves as the reference because opts held defaults before the cancelled
    // window.
    EXPECT_EQ(allValues(opts), allValues(untouched));

    TfmOptions dialog(opts, settings(), {});
    edit(dialog);
    dialog.accept();
    TFinderOpts back;
    back.Load(settings());
    EXPECT_TRUE(back.CloseAsMinimize);
    EXPECT_TRUE(back.NewBrowserWindow);
    EXPECT_EQ(back.LogFileSize, 999);
    EXPECT_EQ(back.MaxConnects, 16);
    // The value 5 is clamped to the box's minimum, and 15 is what gets stored.
    EXPECT_EQ(back.TimeOutTime, 15);
    // The CR and LF are removed and the remaining parts are joined, so the stored agent is one
    // line.
    EXPECT_EQ(back.UserAgent, "AgentX-Injected: 1") << "no line break reaches a request header";
    EXPECT_TRUE(back.SpellShowMessage);
    EXPECT_EQ(back.HTMLFontSize, 22);
    // The BgColor box is stored as HTMLBgColor.
    EXPECT_EQ(back.HTMLBgColor, 0x0000FFu);
}

// The pages show the stored settings, not a change made in memory and not saved; what the pages
// do not show keeps its value in memory.
TEST_F(OptionsTest, PagesShowTheStoredSettings) {
    TFinderOpts opts;
    opts.ReadTime = 3;
    opts.HTMLFontSize = 12;
    ASSERT_TRUE(opts.Save(settings()));
    opts.ReadTime = 9;            // not saved
    opts.ViewScore = false;       // a View menu choice, saved at the program's end
    TFinderOpts elsewhere = opts; // another window of the program saves a new font size
    elsewhere.ReadTime = 3;
    elsewhere.ViewScore = true;
    elsewhere.HTMLFontSize = 30;
    ASSERT_TRUE(elsewhere.Save(settings()));

    TfmOptions dialog(opts, settings(), {});
    // Read time shows 3 from the file, not the 9 held only in memory. The font size shows the 30
    // another writer saved, not 12.
    EXPECT_EQ(child<QSpinBox>(&dialog, "seReadTime")->value(), 3);
    EXPECT_EQ(child<QSpinBox>(&dialog, "FontSizeEdit")->value(), 30);
    dialog.accept();
    // On OK the page values replace the in-memory ones, so the unsaved 9 is gone.
    EXPECT_EQ(opts.ReadTime, 3);
    EXPECT_EQ(opts.HTMLFontSize, 30);
    EXPECT_FALSE(opts.ViewScore) << "the window's own choices stay";
}

// Unticking the proxy and authorisation boxes disables their fields. On OK the host and user name
// are emptied, the port goes back to "80", and the password is cleared.
TEST_F(OptionsTest, ProxyBoxesOffClearWhatTheyHeld) {
    TFinderOpts opts = unusualSettings();
    TfmOptions dialog(opts, settings(), {});
    child<QCheckBox>(&dialog, "UseProxyCheck")->setChecked(false);
    child<QCheckBox>(&dialog, "UseAuthorizationCheck")->setChecked(false);
    EXPECT_FALSE(child<QLineEdit>(&dialog, "ProxyPortEdit")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(&dialog, "ProxyPasswordEdit")->isEnabled());
    dialog.accept();
    EXPECT_EQ(opts.Proxy, "");
    EXPECT_EQ(opts.ProxyPort, "80");
    EXPECT_EQ(opts.ProxyUserName, "");
    EXPECT_EQ(opts.ProxyPassword, "");
}

TEST_F(OptionsTest, ColourPreviewSchemesAndReset) {
    // Values are given as 0x00BBGGRR and written to HTML as #RRGGBB. The keyword colour 0x0000FF
    // becomes ff0000 and appears exactly once, and the background 0x00FFFF becomes ffff00.
    EXPECT_EQ(ColourPreviewHtml(0x0000FF, 0x00FFFF).count(QStringLiteral("ff0000")), 1);
    const QString page = ColourPreviewHtml(0x0000FF, 0x00FFFF);
    EXPECT_TRUE(page.contains(QStringLiteral("<FONT COLOR=#ff0000 STYLE=background:#ffff00>keywords</FONT>")))
        << page.toStdString();

    TFinderOpts opts;
    {
        TfmOptions dialog(opts, settings(), {});
        dialog.SetColour("KeywordsColorCombo", 0x0000FF);
        // The preview is rebuilt as soon as a colour box changes, before OK.
        EXPECT_TRUE(dialog.Preview()->toHtml().contains(QStringLiteral("#ff0000"))) << "the preview follows";
        const auto& schemes = ColourSchemes();
        // Searches the scheme table for the second variation of the Purple scheme. The ASSERT
        // stops the test if the table has no such entry.
        const auto purple2 = std::find_if(schemes.begin(), schemes.end(), [](const TColourScheme& s) {
            return std::string(s.Scheme) == "Purple" && s.Variation == 2;
        });
        ASSERT_NE(purple2, schemes.end());
        dialog.ApplyScheme(*purple2);
        EXPECT_EQ(dialog.Colour("BgColor"), 0x9999FFu); // #FF9999 as 0x00BBGGRR
        // Cancel drops the page colours, so opts keeps its defaults for them. The scheme's two
        // link colours are written to opts at once and survive the Cancel.
        dialog.reject();
    }
    TFinderOpts defaults;
    EXPECT_EQ(opts.HTMLBgColor, defaults.HTMLBgColor);
    EXPECT_EQ(opts.HTMLTextColor, defaults.HTMLTextColor);
    EXPECT_EQ(opts.HTMLLinkColor, defaults.HTMLLinkColor);
    EXPECT_EQ(opts.HTMLALinkColor, 0x6666FFu) << "the link colours of a scheme act at once";
    EXPECT_EQ(opts.HTMLVLinkColor, 0xCCFFFFu);

    // A new window is reset: the boxes return to 0 and 65535. The link colours in opts are reset
    // directly as well, without waiting for OK.
    TfmOptions dialog(opts, settings(), {});
    dialog.SetColour("TextColor", 0x123456);
    dialog.ResetColours();
    EXPECT_EQ(dialog.Colour("TextColor"), 0u);
    EXPECT_EQ(dialog.Colour("KeywordsBGColorCombo"), 65535u);
    EXPECT_EQ(opts.HTMLALinkColor, 16711680u);
    EXPECT_EQ(opts.HTMLVLinkColor, 255u) << "the score bars go back too";
}

TEST_F(OptionsTest, LogInStartIsWrittenAndRemovedAtOnce) {
    TFinderOpts opts;
    // Path of the log-in start entry that the checkbox writes and removes.
    const QString file = QString::fromStdString(AutostartFilePath());
    TfmOptions dialog(opts, settings(), "/opt/my apps/questrel");
    QStringList errors;
    // Errors are collected instead of shown, so the test can assert that none occurred.
    dialog.ShowError = [&](const QString& text) { errors << text; };
    auto* box = child<QCheckBox>(&dialog, "AutoStartCheck");
    // The first click writes the entry at once, without waiting for OK, and the second click
    // removes it.
    box->click();
    ASSERT_TRUE(QFile::exists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The path is quoted as a whole, so the space in it stays part of the program's name.
    EXPECT_TRUE(f.readAll().contains("\nExec=\"/opt/my apps/questrel\"\n"));
    box->click();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(errors.isEmpty());
    dialog.reject();
    EXPECT_FALSE(opts.AutoStart) << "the setting itself is stored on OK";

    // A path cannot add arguments or field codes to the command.
    struct Case {
        const char* path;
        const char* exec;
    };
    // Inside the quotes a double quote or a dollar sign gets two backslashes in the file, a
    // percent sign is doubled to "%%", and one backslash becomes four. For example, /50%/q is
    // written as "/50%%/q".
    for (const Case& c : {Case{"/a b/q", "\"/a b/q\""}, Case{"/x\"y/q", "\"/x\\\\\"y/q\""},
                          Case{"/x$HOME/q", "\"/x\\\\$HOME/q\""}, Case{"/50%/q", "\"/50%%/q\""},
                          Case{"/a\\b/q", "\"/a\\\\\\\\b/q\""}})
        EXPECT_EQ(AutostartExecLine(c.path), c.exec) << c.path;
    std::string error;
    // A path containing a line break is refused with an error, and no entry is left behind.
    EXPECT_FALSE(SetAutostart(true, "/a\nb", &error));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(OptionsTest, PresentDayDefaultsOnTheConnectionPage) {
    TFinderOpts opts;
    TfmOptions dialog(opts, settings(), {});
    // The button fills the connection boxes with 8 threads, a 20-second timeout and a browser-like
    // agent. MaxResults has no box here and still reads 50 until OK stores 500.
    child<QPushButton>(&dialog, "btnPresentDayDefaults")->click();
    EXPECT_EQ(child<QSpinBox>(&dialog, "MaxThreads")->value(), 8);
    EXPECT_EQ(child<QSpinBox>(&dialog, "seTimeOutTime")->value(), 20);
    EXPECT_TRUE(child<QLineEdit>(&dialog, "UserAgentEdit")->text().startsWith(QStringLiteral("Mozilla/5.0")));
    EXPECT_EQ(opts.MaxResults, 50) << "nothing stored before OK";
    dialog.accept();
    EXPECT_EQ(opts.MaxResults, 500);
    EXPECT_EQ(opts.MaxConnects, 8);
}

// With no proxy set, the environment's applies, and the proxy box says so.
TEST_F(OptionsTest, TheProxyBoxNamesTheEnvironmentsProxy) {
    TFinderOpts opts;
    TfmOptions dialog(opts, settings(), {});
    // The note must sit inside the proxy group box and name all three variables.
    auto* note = child<QLabel>(&dialog, "lblProxyFromEnvironment");
    EXPECT_EQ(note->parentWidget()->objectName(), QStringLiteral("gbProxy"));
    for (const char* name : {"http_proxy", "https_proxy", "no_proxy"})
        EXPECT_TRUE(note->text().contains(QLatin1String(name))) << name;
}

TEST_F(OptionsTest, MenuCommandsOpenTheirPageAndTheWindowTakesTheSettings) {
    TestWindow w(data);
    TOptionsCommands* options = w.window->Options();
    int changes = 0;
    // Counts viewOptionsChanged emissions, one per accepted window.
    QObject::connect(w.form, &TMainForm::viewOptionsChanged, w.form, [&] { ++changes; });
    struct Case {
        const char* action;
        const char* page;
    };
    for (const Case& c :
         {Case{"actViewGenOptions", "tsGeneral"}, Case{"actViewColorOptions", "tsColors"},
          Case{"actViewConectOptions", "tsConnection"}, Case{"actViewSpellOptions", "tsSpellchecker"}}) {
        QAction* action = w.form->Action(QLatin1String(c.action));
        ASSERT_TRUE(action->isEnabled()) << c.action;
        QString shown;
        // Replaces the modal run: records the current tab's object name, sets a font size and
        // accepts, so no real dialog blocks the test.
        options->RunModal = [&](QDialog& d) {
            shown = d.findChild<QTabWidget*>(QStringLiteral("PageControl"))->currentWidget()->objectName();
            d.findChild<QSpinBox*>(QStringLiteral("FontSizeEdit"))->setValue(21);
            d.accept();
            return int(QDialog::Accepted);
        };
        // Each menu command opens the same window on its own tab.
        action->trigger();
        EXPECT_EQ(shown, QLatin1String(c.page)) << c.action;
    }
    EXPECT_EQ(w.form->Action(QStringLiteral("actViewGenOptions"))->shortcut(), QKeySequence(Qt::Key_F9));
    // Four accepted windows produce four signals. The last font size reaches both the settings and
    // the viewer.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(w.form->Opts.HTMLFontSize, 21);
    EXPECT_EQ(w.form->Viewer()->font().pointSize(), 21) << "the window applied the settings";
}

TEST_F(OptionsTest, WizardWritesOnlyWhatWasTickedAndThePasswordProtected) {
    QAction nn(QStringLiteral("Netscape Navigator bookmarks.."));
    QAction opera(QStringLiteral("Opera hotlist v.2.x .."));
    opera.setEnabled(false);
    {
        // Nothing ticked, closed with Esc on the first page: only the connection set-up.
        TfmWizard wizard(settings(), {{&nn, false}});
        QTest::keyClick(&wizard, Qt::Key_Escape);
        QSettings s(data.settingsPath(), QSettings::IniFormat);
        EXPECT_FALSE(s.contains(QStringLiteral("Proxy")));
        EXPECT_FALSE(s.contains(QStringLiteral("UseAuthorization")));
        EXPECT_EQ(s.value(QStringLiteral("MaxConnects")).toString(), QStringLiteral("8"));
        EXPECT_EQ(s.value(QStringLiteral("TimeOutTime")).toString(), QStringLiteral("20"));
        EXPECT_EQ(s.value(QStringLiteral("MaxResults")).toString(), QStringLiteral("500"));
        EXPECT_TRUE(wizard.ChosenImports().isEmpty());
    }
    // The file is removed, so the second run starts from nothing.
    QFile::remove(data.settingsPath());
    {
        TfmWizard wizard(settings(), {{&nn, false}});
        auto* next = child<QPushButton>(&wizard, "btnNext");
        EXPECT_EQ(next->text(), QStringLiteral("&Next >"));
        // The first Next leads to the proxy page. The second reaches the last page, where the
        // button reads Finish.
        next->click();
        child<QCheckBox>(&wizard, "UseAuthorizationCheck")->setChecked(true);
        child<QLineEdit>(&wizard, "UserEdit")->setText(QStringLiteral("bob"));
        child<QLineEdit>(&wizard, "PasswordEdit")->setText(QStringLiteral("pr0xy-Secret"));
        next->click();
        EXPECT_EQ(next->text(), QStringLiteral("Finish"));
        // With rbClassic chosen, the stored values become 4 connections and 180 seconds instead of
        // 8 and 20.
        child<QRadioButton>(&wizard, "rbClassic")->setChecked(true);
        // The import boxes are found by their text matching the action's text.
        const QList<QCheckBox*> imports = wizard.findChildren<QCheckBox*>();
        for (QCheckBox* box : imports)
            if (box->text() == nn.text())
                box->setChecked(true);
        next->click();
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
        // ChosenImports returns the actions whose boxes were ticked.
        EXPECT_EQ(wizard.ChosenImports(), QList<QAction*>{&nn});
    }
    QSettings s(data.settingsPath(), QSettings::IniFormat);
    // Authorisation was ticked but the proxy box was not, so Proxy is absent while the user name
    // is stored.
    EXPECT_FALSE(s.contains(QStringLiteral("Proxy"))) << "proxy box not ticked";
    EXPECT_EQ(s.value(QStringLiteral("UseAuthorization")).toString(), QStringLiteral("1"));
    EXPECT_EQ(s.value(QStringLiteral("ProxyUserName")).toString(), QStringLiteral("bob"));
    EXPECT_EQ(s.value(QStringLiteral("MaxConnects")).toString(), QStringLiteral("4"));
    EXPECT_EQ(s.value(QStringLiteral("TimeOutTime")).toString(), QStringLiteral("180"));
    // The password is absent from the raw text, yet Load recovers it.
    EXPECT_FALSE(readSettings().contains(QStringLiteral("pr0xy-Secret")));
    TFinderOpts loaded;
    loaded.Load(settings());
    EXPECT_EQ(loaded.ProxyPassword, "pr0xy-Secret");
    EXPECT_TRUE(loaded.UseAuthorization);
}

TEST_F(OptionsTest, FirstStartRunsTheWizardAndThenTheChosenImports) {
    TestWindow w(data, false);
    // Stand-ins for the import commands: one that works, one whose work is not built.
    auto* nn = new QAction(QStringLiteral("&Working import"), w.form);
    auto* waiting = new QAction(QStringLiteral("Waiting import"), w.form);
    // A disabled import action must not be offered at all.
    waiting->setEnabled(false);
    int imported = 0;
    QObject::connect(nn, &QAction::triggered, w.form, [&] { ++imported; });
    QStringList offered;
    // Ticks the proxy box and sets the host. Every check box without an object name is treated as
    // an import box: its text is recorded and it is ticked.
    w.window->Options()->RunModal = [&](QDialog& d) {
        auto* proxy = d.findChild<QCheckBox*>(QStringLiteral("UseProxyCheck"));
        proxy->setChecked(true);
        d.findChild<QLineEdit*>(QStringLiteral("HostEdit"))->setText(QStringLiteral("gate.example"));
        for (QCheckBox* box : d.findChildren<QCheckBox*>())
            if (box != proxy && box->objectName().isEmpty()) {
                offered << box->text();
                box->setChecked(true);
            }
        d.accept();
        return int(QDialog::Accepted);
    };
    // The window's own wizard steps aside for this one.
    QObject::disconnect(w.form, &TMainForm::firstStartWizardDue, nullptr, nullptr);
    QObject::connect(w.form, &TMainForm::firstStartWizardDue, w.form, [&] {
        w.window->Options()->RunFirstStartWizard({{nn, false}, {waiting, false}});
    });
    w.Start();
    // Only the enabled action is offered, shown with its & mnemonic stripped.
    EXPECT_EQ(offered, QStringList{nn->text().remove(QLatin1Char('&'))}) << "working imports only";
    EXPECT_EQ(w.form->Opts.Proxy, "gate.example");
    // A host set without a port gets port "80".
    EXPECT_EQ(w.form->Opts.ProxyPort, "80");
    EXPECT_EQ(w.form->Opts.MaxConnects, 8);
    // The imports ask for their files over the main window: not before it shows.
    QCoreApplication::processEvents();
    EXPECT_EQ(imported, 0);
    w.form->show();
    // After show, waits up to 20 seconds for the enabled import to fire once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return imported == 1; }, 20000));
}

// ---------------------------------------------------------------- the chooser

namespace {
QStringList names(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items)
        out << QLatin1String(item);
    return out;
}

// Creates the parent folders, then truncates the file and writes the bytes, which default to none.
void touch(const QString& path, const QByteArray& bytes = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QStringList texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Clears the selection, then selects every item whose text is listed.
void select(QListWidget* list, const QStringList& items) {
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (items.contains(list->item(i)->text()))
            list->item(i)->setSelected(true);
}
} // namespace

TEST_F(OptionsTest, CategoriesBarChooserWritesTheIndexInTheChosenOrder) {
    const QString engines = data.path(QStringLiteral("Data/Engines/"));
    // Two packages of category files. News.old.vnc is listed as "News" in the chooser.
    for (const char* f : {"Web/Alpha.vnc", "Web/Beta.vnc", "Web/News.old.vnc", "Books/Gamma.vnc"})
        touch(engines + QLatin1String(f));
    // Bytes that are not an icon, so Beta must show no icon.
    touch(engines + QStringLiteral("Web/Beta.ico"), "not an icon");
    TestWindow w(data);
    // Written after the start, whose filling of the bar drops a category that is gone.
    touch(engines + QStringLiteral("Categories.ini"), "Books\\Gamma\r\nWeb\\Gone\r\n");
    int refills = 0;
    // The refill is counted here instead of done: done, it would drop the category that is gone.
    QObject::disconnect(w.window->Options(), &TOptionsCommands::categoriesChanged, nullptr, nullptr);
    QObject::connect(w.window->Options(), &TOptionsCommands::categoriesChanged, [&] { ++refills; });
    w.window->Options()->RunModal = [&](QDialog& d) {
        auto& chooser = static_cast<TfrmMyDualList&>(d);
        // The title is text 289, and the help button is hidden.
        EXPECT_EQ(d.windowTitle(), LangText(289));
        EXPECT_FALSE(chooser.HelpBtn->isVisibleTo(&d));
        // The destination holds the index entries in index order, the missing one included. The
        // source holds the remaining categories.
        EXPECT_EQ(texts(chooser.DstList), (names({"Gamma", "Gone"})));
        EXPECT_EQ(texts(chooser.SrcList), (names({"Alpha", "Beta", "News"})));
        EXPECT_FALSE(chooser.DstList->item(1)->icon().isNull())
            << "a missing category shows the default icon";
        EXPECT_TRUE(chooser.SrcList->item(1)->icon().isNull()) << "a damaged icon shows none";
        select(chooser.SrcList, names({"Alpha", "Beta", "News"}));
        // Included items are appended in source order. With the source empty, the include button
        // is disabled.
        chooser.IncBtn->click();
        EXPECT_EQ(chooser.SrcList->count(), 0);
        EXPECT_FALSE(chooser.IncBtn->isEnabled());
        EXPECT_EQ(texts(chooser.DstList), (names({"Gamma", "Gone", "Alpha", "Beta", "News"})));
        // News to the top with the move button; Ctrl+Up on the first place moves nothing.
        chooser.DstList->setCurrentRow(4);
        // Four moves up from row 4 bring News to row 0. Ctrl+Up at row 0 then changes nothing.
        for (int i = 0; i < 4; ++i)
            chooser.btnMoveUP->click();
        QTest::keyClick(chooser.DstList, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(chooser.DstList->currentRow(), 0);
        EXPECT_EQ(texts(chooser.DstList), (names({"News", "Gamma", "Gone", "Alpha", "Beta"})));
        chooser.OkBtn->click();
        return d.result();
    };
    w.form->Action(QStringLiteral("actCustomizeCats"))->trigger();
    QFile index(engines + QStringLiteral("Categories.ini"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    // The index is written in list order, one Package\Name per CRLF line, with the missing entry
    // kept in place.
    EXPECT_EQ(index.readAll(),
              QByteArray("Web\\News\r\nBooks\\Gamma\r\nWeb\\Gone\r\nWeb\\Alpha\r\nWeb\\Beta\r\n"));
    // One accepted chooser run emits categoriesChanged once.
    EXPECT_EQ(refills, 1);
}

TEST_F(OptionsTest, RepeatedCategoryNamesShowTheirPackageInTheBarAndTheChooser) {
    const std::string engines = QStringToBytes(data.path(QStringLiteral("Data/Engines/")));
    TCatEntry cat = NewCategory();
    // Web and WEB differ only in case across two packages, while News is unique.
    for (const char* file : {"Standard/Web.vnc", "Test/WEB.vnc", "Test/News.vnc"}) {
        QDir().mkpath(QFileInfo(QString::fromStdString(engines + file)).absolutePath());
        ASSERT_TRUE(SaveCategoryFile(engines + file, cat, {}));
    }
    touch(QString::fromStdString(engines) + QStringLiteral("Categories.ini"),
          "Standard\\Web\r\nTest\\WEB\r\n");
    TestWindow w(data);
    QTreeWidget* bar = w.form->treeCats();
    // Both indexed categories appear in the bar.
    ASSERT_EQ(bar->topLevelItemCount(), 2);
    // The item's text stays the name a search takes; what is shown and said names the package.
    EXPECT_EQ(bar->topLevelItem(0)->text(kCatText), QStringLiteral("Web"));
    EXPECT_EQ(bar->topLevelItem(0)->data(kCatText, Qt::AccessibleTextRole).toString(),
              QStringLiteral("Web (Standard)"));
    EXPECT_EQ(bar->topLevelItem(1)->data(kCatText, Qt::AccessibleTextRole).toString(),
              QStringLiteral("WEB (Test)"));

    w.window->Options()->RunModal = [&](QDialog& d) {
        auto& chooser = static_cast<TfrmMyDualList&>(d);
        // Names equal apart from case count as repeated and get their package in parentheses,
        // while the unique name stays bare.
        EXPECT_EQ(texts(chooser.DstList), (names({"Web (Standard)", "WEB (Test)"})));
        EXPECT_EQ(texts(chooser.SrcList), (names({"News"}))) << "a name of its own stays alone";
        return int(QDialog::Rejected);
    };
    w.form->Action(QStringLiteral("actCustomizeCats"))->trigger();
}

TEST_F(OptionsTest, ChooserMovesKeepCompanionsAndSelectTheNextItem) {
    // Uses the chooser component directly. List1 is the source, and Widths1 holds a companion for
    // each item at the same position.
    TDualListDialog component;
    component.List1 = names({"A", "B", "C", "D"});
    for (const char* width : {"10", "20", "30", "40"})
        component.Widths1 << TDualCompanion{QLatin1String(width), {}};
    // Makes the width box visible.
    component.WidthVisible = true;
    component.RunModal = [](TfrmMyDualList& chooser) {
        // B and C are moved. The selection passes to D, which now sits at B's old index 1.
        select(chooser.SrcList, names({"B", "C"}));
        chooser.IncBtn->click();
        EXPECT_EQ(texts(chooser.SrcList), (names({"A", "D"})));
        EXPECT_EQ(chooser.SrcList->selectedItems().value(0)->text(), QStringLiteral("D"))
            << "the item now at the first moved one's place";
        // All in, all out, all in: the order B, C, A, D survives the round trip.
        chooser.IncAllBtn->click();
        chooser.ExclAllBtn->click();
        chooser.IncAllBtn->click();
        EXPECT_EQ(texts(chooser.DstList), (names({"B", "C", "A", "D"})));
        // Nothing focused: the width box changes nothing.
        chooser.DstList->setCurrentItem(nullptr);
        chooser.seWidth->setValue(99);
        // Row 2 is A, so the box shows A's width of 10. Setting 15 then applies to A.
        chooser.DstList->setCurrentRow(2);
        EXPECT_EQ(chooser.seWidth->value(), 10) << "the box shows the focused item's width";
        chooser.seWidth->setValue(15);
        chooser.accept();
        return int(QDialog::Accepted);
    };
    // Execute returns true on accept. It moves the destination into List2 and Widths2 with each
    // width kept beside its item, and empties List1.
    ASSERT_TRUE(component.Execute());
    QStringList widths;
    for (const TDualCompanion& c : component.Widths2)
        widths << c.Text;
    EXPECT_EQ(component.List2, (names({"B", "C", "A", "D"})));
    EXPECT_EQ(widths, (names({"20", "30", "15", "40"})));
    EXPECT_TRUE(component.List1.isEmpty());

    // The second run starts from List2. Its ExclAll is discarded on Cancel.
    component.RunModal = [](TfrmMyDualList& chooser) {
        chooser.ExclAllBtn->click();
        chooser.reject();
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(component.Execute());
    EXPECT_EQ(component.List2.size(), 4) << "Cancel takes nothing back";
}

TEST_F(OptionsTest, ColumnChooserShowsOrdersAndSizesTheColumnsAndStoresThem) {
    QStringList expected;
    {
        TestWindow w(data);
        QAbstractItemView* tree = RecordsView(w.form);
        QHeaderView* header = RecordsHeader(w.form);
        ASSERT_GE(header->count(), 3);
        const QString first = tree->model()->headerData(header->logicalIndex(0), Qt::Horizontal).toString();
        const QString third = tree->model()->headerData(header->logicalIndex(2), Qt::Horizontal).toString();
        // The header's saved state is kept as raw bytes, so Cancel can be checked byte for byte.
        const QByteArray untouched = header->saveState();

        w.window->Options()->RunModal = [](QDialog& d) {
            static_cast<TfrmMyDualList&>(d).ExclAllBtn->click();
            d.reject();
            return int(QDialog::Rejected);
        };
        w.form->Action(QStringLiteral("actCustomizeResultsTree"))->trigger();
        EXPECT_EQ(header->saveState(), untouched) << "Cancel leaves the columns as they were";

        // Only the third column stays, 123 wide; then the first comes back behind it.
        w.window->Options()->RunModal = [&](QDialog& d) {
            auto& chooser = static_cast<TfrmMyDualList&>(d);
            EXPECT_TRUE(chooser.WidthPanel->isVisibleTo(&d));
            chooser.ExclAllBtn->click();
            select(chooser.SrcList, {third});
            chooser.IncBtn->click();
            // The width is set on the sole remaining row, which is the third column.
            chooser.DstList->setCurrentRow(0);
            chooser.seWidth->setValue(123);
            chooser.accept();
            return int(QDialog::Accepted);
        };
        w.form->Action(QStringLiteral("actCustomizeResultsTree"))->trigger();
        int shown = 0;
        // Counts the sections that are not hidden, so that only one column is shown.
        for (int i = 0; i < header->count(); ++i)
            shown += header->isSectionHidden(i) ? 0 : 1;
        EXPECT_EQ(shown, 1);
        // Visual position 0 now holds the third column, whose logical index is kept to check its
        // width later.
        const int thirdLogical = header->logicalIndex(0);
        EXPECT_EQ(tree->model()->headerData(thirdLogical, Qt::Horizontal).toString(), third);

        w.window->Options()->RunModal = [&](QDialog& d) {
            auto& chooser = static_cast<TfrmMyDualList&>(d);
            select(chooser.SrcList, {first});
            chooser.IncBtn->click();
            chooser.accept();
            return int(QDialog::Accepted);
        };
        w.form->Action(QStringLiteral("actCustomizeResultsTree"))->trigger();
        // Recorded for the reopened window, which must show the same columns.
        expected = {third, first};
        EXPECT_EQ(tree->model()->headerData(header->logicalIndex(0), Qt::Horizontal).toString(), third);
        EXPECT_EQ(tree->model()->headerData(header->logicalIndex(1), Qt::Horizontal).toString(), first);
        EXPECT_EQ(header->sectionSize(thirdLogical), 123);
        // The column layout is stored under this key at once.
        EXPECT_TRUE(QSettings(data.settingsPath(), QSettings::IniFormat)
                        .contains(QStringLiteral("Placement/ResultsTree.Columns")));
    }
    // The next start shows the same columns.
    TestWindow again(data);
    QAbstractItemView* tree = RecordsView(again.form);
    QHeaderView* header = RecordsHeader(again.form);
    QStringList visible;
    // Walks the sections in visual order, skipping hidden ones.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            visible << tree->model()->headerData(logical, Qt::Horizontal).toString();
    }
    EXPECT_EQ(visible, expected);
    EXPECT_EQ(header->sectionSize(header->logicalIndex(0)), 123);
}

TEST_F(OptionsTest, PreferenceWindowsHaveTheirRussianTexts) {
    TFinderOpts opts;
    QAction import(QStringLiteral("Opera"));
    TfmOptions options(opts, settings(), {});
    TfmWizard wizard(settings(), {{&import, false}});
    const TLanguageFile russian = [&] {
        TLanguageFile f;
        LoadLanguageFile(data.path(QStringLiteral("LNG/Russian.lng")), f);
        return f;
    }();
    for (QWidget* window : std::initializer_list<QWidget*>{&options, &wizard}) {
        // Every text listed has its Russian form (the translation tests check that); here: no
        // Russian entry names a text the windows do not have.
        const QMap<QString, QString> texts = TLangManager::WindowTexts(window);
        const auto section = russian.Windows.value(window->objectName());
        // Each window must have a non-empty Russian section.
        EXPECT_FALSE(section.isEmpty());
        for (auto it = section.begin(); it != section.end(); ++it)
            EXPECT_TRUE(texts.contains(it.key())) << "no such window text " << it.key().toStdString();
    }
    // Switching renames windows that are already open, including the wizard's button.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Настройки"));
    EXPECT_EQ(child<QPushButton>(&wizard, "btnNext")->text(), QStringLiteral("&Далее >"));
}

// The wizard offers every import; the ones whose browser profile is in the home folder are
// ticked, and after the start they are read from there without a file dialog.
TEST_F(OptionsTest, WizardOffersEveryImportAndReadsTheProfilesFound) {
    QTemporaryDir home;
    // HOME is replaced so the profile lookup sees only the temporary folder. It is restored after
    // the imports finish.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    touch(home.filePath(QStringLiteral(".config/chromium/Default/Bookmarks")),
          R"({"roots":{"bookmark_bar":{"name":"Bookmarks bar","type":"folder","children":[
              {"name":"Qt","type":"url","url":"https://doc.qt.io/"}]}},"version":1})");
    touch(home.filePath(QStringLiteral(".opera/bookmarks.adr")),
          "Opera Hotlist version 2.0\n\n#FOLDER\n\tNAME=Reading\n\n#URL\n\tNAME=News\n"
          "\tURL=https://news.example/\n\n");
    TestWindow w(data, false);
    auto* imports = w.form->findChild<TImportCommands*>(QStringLiteral("ImportCommands"));
    ASSERT_NE(imports, nullptr);
    int asked = 0;
    // Any file or folder prompt increments asked. The comma operator then returns an empty string.
    imports->Prompts.ChooseFile = [&](const QString&, const QString&, const QString&) {
        return ++asked, QString();
    };
    imports->Prompts.ChooseFolder = [&](const QString&, const QString&) { return ++asked, QString(); };
    std::map<QString, bool> offered;
    // Records each import box and whether it came up ticked, then accepts.
    w.window->Options()->RunModal = [&](QDialog& d) {
        for (QCheckBox* box : d.findChildren<QCheckBox*>())
            if (box->objectName().isEmpty())
                offered[box->text()] = box->isChecked();
        d.accept();
        return int(QDialog::Accepted);
    };
    // The test windows leave the wizard out; this one brings the window's own back.
    QObject::connect(w.form, &TMainForm::firstStartWizardDue, w.window.get(),
                     &TQuestrelWindow::RunFirstStartWizard);
    w.Start();
    // The imports run once the window shows, one after another.
    w.form->show();
    // Waits up to 20 seconds until both profiles have produced folders, then for pending
    // operations.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.form->SessionTree.FolderCount() == 2; }, 20000));
    ASSERT_TRUE(WaitForOperations(w.form));
    qputenv("HOME", oldHome);

    std::map<QString, bool> expected;
    // Every import action is expected, captioned with & stripped. Only the two whose profile files
    // were written start ticked.
    for (const char* name :
         {"actImportIEUrl", "actImportFromNN", "actImportFromOpera", "actImportFromFirefox",
          "actImportFromChromium", "actImportFromHTML", "actImportOnlyLink"}) {
        const QString caption = w.form->Action(QLatin1String(name))->text().remove(QLatin1Char('&'));
        expected[caption] =
            std::string(name) == "actImportFromOpera" || std::string(name) == "actImportFromChromium";
    }
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(asked, 0) << "the profiles found are read without a dialog";
    QStringList folders;
    for (const auto& child : w.form->SessionTree.Root()->Children())
        folders << QString::fromStdString(child->Folder()->Keywords);
    // The folders appear in the order the two actions have in the list above: the hotlist's folder
    // first, then the bookmarks bar.
    EXPECT_EQ(folders, (QStringList{QStringLiteral("Reading"), QStringLiteral("Bookmarks bar")}));
}
