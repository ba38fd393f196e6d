// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a program by the start-up benchmark: when the program's first main window has
// been shown and its first events handled, writes "shown <monotonic ns>" to standard error.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {
class TShownWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_done && event->type() == QEvent::Show && qobject_cast<QMainWindow*>(watched) &&
            static_cast<QWidget*>(watched)->isWindow()) {
            m_done = true;
            // After the events the show queued (layout, the first paint).
            QTimer::singleShot(0, this, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::fprintf(stderr, "shown %lld\n",
                             static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stderr);
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

void installWatch() {
    QCoreApplication::instance()->installEventFilter(new TShownWatch(QCoreApplication::instance()));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installWatch)
