// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The browser engine is a plugin library loaded the first time a browser tab or the engine
// editor's browser opens, so that a start-up without a browser pays nothing for it. The program
// and the plugin meet only through these two abstract classes: every virtual is pure or inline,
// so neither side needs a symbol of the other besides the one entry function.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWidget;

// A web view: the widget with its guarded page. It lives as long as its widget.
class IWebView {
public:
    virtual ~IWebView() = default;

    virtual QWidget* Widget() = 0;
    // Opens an address the program chose (a record's link, a typed address); a local file is
    // allowed for this load only.
    virtual void OpenFromProgram(const QUrl& url) = 0;
    virtual QUrl Url() const = 0;
    virtual QString Title() const = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Stop() = 0;
    virtual void Reload() = 0;
    virtual void SetZoomFactor(double factor) = 0;
    virtual void SavePage() = 0;
    virtual void PrintToPdf(const QString& path) = 0;
    // Runs `script` in a world of its own, apart from the page's scripts (the page may be a
    // stranger's); `done` gets the script's value.
    virtual void RunJavaScript(const QString& script, std::function<void(const QVariant&)> done = {}) = 0;
    // The document as it stands now, as HTML text.
    virtual void ToHtml(std::function<void(const QString&)> done) = 0;
    // Recording views only: shows a copy of a page the program made (a result page with its
    // results marked), `base` resolving its relative links, with the page's own scripts off
    // until the next navigation.
    virtual void ShowCopy(const QByteArray& html, const QUrl& base) = 0;
    virtual bool ShowingCopy() const = 0;

    // The owner's hooks; the owner drops them before it goes.
    std::function<void(const QUrl&)> OnRefused;
    std::function<void(const QUrl&)> OnUrlChanged;
    std::function<void()> OnLoadStarted;
    std::function<void(bool ok)> OnLoadFinished;
    std::function<void(const QString&)> OnLinkHovered;
    std::function<void(bool ok)> OnPrintFinished;
    // Recording views only: each main-frame navigation before it is sent, with the form body
    // of a POST (empty for a GET); false cancels it.
    std::function<bool(const QUrl& url, const QByteArray& postBody)> OnBeforeNavigate;

    void DropHooks() {
        OnRefused = nullptr;
        OnUrlChanged = nullptr;
        OnLoadStarted = nullptr;
        OnLoadFinished = nullptr;
        OnLinkHovered = nullptr;
        OnPrintFinished = nullptr;
        OnBeforeNavigate = nullptr;
    }
};

class IWebComponents {
public:
    virtual ~IWebComponents() = default;

    enum class TViewKind { Browsing, Recording };
    // A new view, owned by `parent` as a child widget.
    virtual IWebView* CreateView(QWidget* parent, TViewKind kind) = 0;
};

// Raised whenever the classes above change: a plugin of another build refuses to serve.
inline constexpr int kWebComponentsVersion = 2;
// The plugin's one exported function: `IWebComponents* QuestrelWebComponents(int version)`,
// null when `version` is not its own.
inline constexpr char kWebComponentsEntry[] = "QuestrelWebComponents";
using TWebComponentsEntry = IWebComponents* (*)(int version);
