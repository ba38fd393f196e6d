// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/browser/PageSource.h"

#include <QDialog>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "ui/browser/WebComponents.h"
#include "ui/shell/LangUnit.h"

namespace {
// The source is shown as text, never rendered: it comes from a stranger's page.
QDialog* SourceWindow(QWidget* parent, const QString& address, const QString& html) {
    // The dialog is a top-level window although it has a parent, so it does not block the form,
    // and it deletes itself when closed; the parent still destroys it if the parent goes first.
    auto* window = new QDialog(parent);
    window->setObjectName(QStringLiteral("TfrmHtmlSource"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlag(Qt::Window);
    window->setProperty("lngSkipCaption", true); // the caption names the page
    auto* text = new QPlainTextEdit(window);
    text->setObjectName(QStringLiteral("memSource"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlainText(html);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    window->resize(800, 600);
    // The title goes through the language manager's callback and is also set directly, so the
    // window carries it before its first showing.
    TLangManager::instance().RegisterWindow(
        window, [window, address] { window->setWindowTitle(LangFormat(2253, {address})); });
    window->setWindowTitle(LangFormat(2253, {address}));
    return window;
}
} // namespace

// The address is read before the asynchronous ToHtml, so the title names the page that was asked
// for even if the view has moved on. The QPointer lets the window be skipped when the parent is
// gone by the time the HTML arrives.
void ShowPageSource(IWebView* view, QWidget* parent) {
    const QString address = view->Url().toString();
    view->ToHtml([parent = QPointer<QWidget>(parent), address](const QString& html) {
        if (parent)
            SourceWindow(parent, address, html)->show();
    });
}
