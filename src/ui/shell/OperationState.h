// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window is doing right now: a command that must not be entered twice is running
// (busy), the views are being changed in bulk (their handlers stand still), and whether the
// user asked the running operation to stop (Esc, the Cancel panel).
//
// The flags are set and cleared only through scopes, so that no early return leaves one set.

#include <QObject>
#include <QPointer>

class TOperationState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Sets a flag for its lifetime; scopes nest. A scope may outlive the state (an operation
    // still going on when the window goes): its end then does nothing.
    class TScope {
    public:
        TScope(TScope&& other) noexcept : m_counter(other.m_counter), m_state(other.m_state) {
            other.m_counter = nullptr;
        }
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;
        TScope& operator=(TScope&&) = delete;
        ~TScope() { release(); }
        // Clears the flag before the end of the scope.
        void release();

    private:
        friend class TOperationState;
        TScope(int* counter, TOperationState* state);
        int* m_counter;
        QPointer<TOperationState> m_state;
    };

    // Start-up, closing, a search being set up or running: commands that replace the session wait.
    bool Busy() const { return m_busy > 0; }
    [[nodiscard]] TScope BeginBusy() { return TScope(&m_busy, this); }

    // Bulk changes of the views under way: their selection and click handlers do nothing.
    bool ViewsBusy() const { return m_viewsBusy > 0; }
    [[nodiscard]] TScope BeginViewsBusy() { return TScope(&m_viewsBusy, this); }

    // The stop request of the long operation under way. Each long operation clears it when it
    // starts; Esc and the Cancel panel set it.
    bool StopRequested() const { return m_stop; }
    void RequestStop();
    void ClearStop() { m_stop = false; }
    // For the core's loops, which poll a flag between steps on this same thread.
    const bool* StopFlag() const { return &m_stop; }

signals:
    void busyChanged(bool busy);
    void stopRequested();

private:
    int m_busy = 0;
    int m_viewsBusy = 0;
    bool m_stop = false;
};
