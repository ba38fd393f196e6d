// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StopSignals.h"

#include <QSocketNotifier>
#include <unistd.h>

namespace {
// Kept at file scope because the signal handler cannot reach an object; -1 marks an end that is
// not open.
int g_stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char byte = 1;
    // The handler does nothing but one write(), which may be called from a signal handler; if the
    // pipe is full the byte is dropped, and the unread bytes already there still wake the
    // notifier.
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
}
} // namespace

TStopSignals::TStopSignals(std::initializer_list<int> stopSignals, QObject* context,
                           std::function<void()> stop) {
    // While one instance holds the pipe, a second one sets up nothing: no notifier, no handlers,
    // and Received stays false. The same holds when pipe() fails.
    if (g_stopPipe[0] >= 0 || ::pipe(g_stopPipe) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, context, [this, stop = std::move(stop)] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_stopPipe[0], &byte, 1);
        m_received = true;
        stop();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : stopSignals) {
        struct sigaction previous = {};
        if (::sigaction(signal, &action, &previous) == 0)
            m_previous.emplace_back(signal, previous);
    }
}

TStopSignals::~TStopSignals() {
    // The handlers go back first, so no signal can write into the pipe while it is being closed or
    // after.
    for (const auto& [signal, previous] : m_previous)
        ::sigaction(signal, &previous, nullptr);
    m_notifier.reset();
    for (int& fd : g_stopPipe)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}
