// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command tables of the editor windows: each row becomes a named action of the window, with
// its caption, status hint, shortcut and icon, that calls the row's handler on the window.

#include <QAction>
#include <QKeySequence>
#include <cstddef>
#include <functional>

#include "ui/shell/Icons.h"

// `Handler` is a member function of `Window` or a function taking the window.
template <class Window, class Handler> struct TEditorCommand {
    const char* Name;
    const char* Caption;
    const char* Hint;     // "" for none
    const char* Shortcut; // "" for none
    const char* Icon;     // null for none
    Handler OnTrigger;
};

template <class Window, class Handler, std::size_t N>
void AddEditorActions(Window* window, const TEditorCommand<Window, Handler> (&commands)[N]) {
    for (const auto& c : commands) {
        auto* action = new QAction(QString::fromLatin1(c.Caption), window);
        action->setObjectName(QLatin1String(c.Name));
        if (*c.Hint)
            action->setStatusTip(QString::fromLatin1(c.Hint));
        if (*c.Shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(c.Shortcut)));
        if (c.Icon)
            action->setIcon(ProjectIcon(QLatin1String(c.Icon)));
        QObject::connect(action, &QAction::triggered, window,
                         [window, handler = c.OnTrigger] { std::invoke(handler, window); });
        window->addAction(action);
    }
}
