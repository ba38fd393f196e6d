// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Signals that stop a long run instead of ending the program at once: the handler only writes to
// a pipe, and the run is told from the event loop, which then ends the run in order (what is
// done so far is kept). Each signal's handler goes back to the default after the first one, so
// a second one ends the program.

#include <QObject>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QSocketNotifier;

class TStopSignals {
public:
    TStopSignals(std::initializer_list<int> stopSignals, QObject* context, std::function<void()> stop);
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;
    // Whether one of the signals came.
    bool Received() const { return m_received; }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<std::pair<int, struct sigaction>> m_previous;
    bool m_received = false;
};
