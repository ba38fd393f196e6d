// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told: every control that takes the keyboard focus in the main window
// and the dialogs has a name (its own, its label's, its text or its hint), in the interface
// language.

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

#include "UiTestSupport.h"
#include "app/ProgramWindows.h"
#include "ui/authoring/EngineEditorCommands.h"
#include "ui/authoring/vtedit.h"
#include "ui/shell/LangUnit.h"

namespace {
// The controls of `window` a keyboard user reaches that a screen reader could not name.
QStringList NamelessControls(QWidget* window) {
    QStringList nameless;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A combo box's list is a window of its own, spoken for by the combo box.
        if (w->focusPolicy() == Qt::NoFocus || !w->isEnabled() || w->window() != window ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Parts of a control (a spin box's line edit, a view's viewport) speak through it.
        if (w->focusProxy() || (w->parentWidget() && w->parentWidget()->focusProxy() == w))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            nameless << QStringLiteral("%1 (%2)").arg(w->objectName(),
                                                      QLatin1String(w->metaObject()->className()));
    }
    return nameless;
}

class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }
    void TearDown() override { ResetLanguages(data); }
    TestDataFolder data;
};
} // namespace

TEST_F(AccessibilityTest, EveryFocusableControlHasANameInBothLanguages) {
    TestWindow w(data);
    // Every window of the program: the list the translators' window texts are written from.
    const TProgramWindows programWindows(data.appPath());
    std::vector<QWidget*> windows = {w.form};
    windows.insert(windows.end(), programWindows.All().begin(), programWindows.All().end());
    for (const char* language : {"English", "Russian"}) {
        ASSERT_TRUE(TLangManager::instance().SelectLanguage(QLatin1String(language)));
        for (QWidget* window : windows) {
            window->show();
            EXPECT_EQ(NamelessControls(window).join(QStringLiteral(", ")).toStdString(), "")
                << language << ": " << window->objectName().toStdString();
            window->hide();
        }
    }
    // The views are named in the interface language.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    for (const char* view : {"KeywordsTree", "ResultsTree", "ResultsList", "treeCats"}) {
        auto* widget = w.form->findChild<QWidget*>(QLatin1String(view));
        ASSERT_NE(widget, nullptr) << view;
        const QString name = widget->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << view;
        EXPECT_TRUE(name.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]"))))
            << view << ": " << name.toStdString();
    }
}

TEST_F(AccessibilityTest, TheEngineEditorNamesItsControlWordButtonAndItsRealButtons) {
    TestWindow w(data);
    w.form->Action(QStringLiteral("actAddEngine"))->trigger();
    TfrmVTEdit* editor = w.window->EngineEditor()->Editor();
    ASSERT_NE(editor, nullptr);
    for (const char* language : {"English", "Russian"}) {
        ASSERT_TRUE(TLangManager::instance().SelectLanguage(QLatin1String(language)));
        auto* button = editor->findChild<QToolButton*>(QStringLiteral("btnExample"));
        ASSERT_NE(button, nullptr);
        const QString hint = editor->Action(QStringLiteral("actChangeKeywords"))->statusTip();
        EXPECT_FALSE(hint.isEmpty()) << language;
        EXPECT_EQ(button->toolTip(), hint) << language;
        EXPECT_EQ(button->accessibleName(), hint) << language;
        // The instructions name the buttons the editor has.
        for (const char* label : {"lblSearchPageInfo", "lblRequestInfo"}) {
            const QString text = editor->findChild<QLabel*>(QLatin1String(label))->text();
            EXPECT_FALSE(text.contains(QStringLiteral("START")) || text.contains(QStringLiteral("REC ")))
                << language << ": " << text.toStdString();
        }
    }
    EXPECT_EQ(editor->Action(QStringLiteral("actChangeKeywords"))->statusTip(),
              QStringLiteral("Изменить контрольное слово"));
    editor->close();
}
