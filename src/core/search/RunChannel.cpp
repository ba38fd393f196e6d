// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/RunChannel.h"

TRunChannel::TRunChannel(QObject* parent) : QObject(parent) {}

void TRunChannel::Post(std::function<void()> call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(call));
    m_posted.notify_one();
    if (!m_wakePending) {
        m_wakePending = true;
        // Posted by name (no functor object shared between the threads) and under the mutex, so
        // that the wake-up event is made before the owner thread can take the queue.
        QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
    }
}

void TRunChannel::Drain() {
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty()) {
                m_wakePending = false;
                return;
            }
            call = std::move(m_queue.front());
            m_queue.pop_front();
        }
        call();
    }
}

void TRunChannel::DrainUntil(const std::function<bool()>& done) {
    for (;;) {
        Drain();
        if (done())
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_posted.wait(lock, [this] { return !m_queue.empty(); });
    }
}
