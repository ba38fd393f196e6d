// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's wait for a run of the core (search, validation, local search): the run
// starts and signals its end; the program waits for that in its own event loop.

#include <QEventLoop>
#include <QObject>
#include <utility>

// Starts the run and returns once its Finished signal came. False when the run did not start.
template <class TRunObject, class... TArgs> bool RunToEnd(TRunObject& run, TArgs&&... args) {
    QEventLoop wait;
    QObject::connect(&run, &TRunObject::Finished, &wait, &QEventLoop::quit);
    if (!run.Start(std::forward<TArgs>(args)...))
        return false;
    if (run.IsRunning())
        wait.exec();
    return true;
}
