// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hands calls from search threads to the thread that owns the channel, in the order they were
// made: notifications return at once, calls that need an answer wait for it. The queue is guarded
// by a standard mutex, so every hand-over is a visible synchronisation for thread checkers; the
// owner thread's event loop is only woken, it carries no data. A call that runs a nested event
// loop holds back the calls queued after it until it returns.

#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class TRunChannel : public QObject {
    Q_OBJECT
public:
    explicit TRunChannel(QObject* parent = nullptr);

    // Any thread: queues the call; it runs on the owner thread after every call queued before.
    void Post(std::function<void()> call);

    // A thread other than the owner: queues the call and waits for its answer (on the owner
    // thread itself the call runs at once).
    template <class R> R Call(std::function<R()> call) {
        if (QThread::currentThread() == thread())
            return call(); // waiting for ourselves would never end
        std::optional<R> answer;
        bool answered = false;
        Post([&] {
            R value = call();
            std::lock_guard<std::mutex> lock(m_mutex);
            answer.emplace(std::move(value));
            answered = true;
            m_answered.notify_all();
        });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_answered.wait(lock, [&] { return answered; });
        return std::move(*answer);
    }

    // Owner thread, without its event loop (which may have been told to quit): runs the queued
    // calls as they come until `done` holds.
    void DrainUntil(const std::function<bool()>& done);

public slots:
    // Owner thread: runs every queued call now, in order.
    void Drain();

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
    bool m_wakePending = false;
};
