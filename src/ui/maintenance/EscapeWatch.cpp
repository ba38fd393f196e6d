/*
 * For as long as it lives, it sits as an application-wide event filter and calls the callback on
 * each Esc key press. It never consumes the event, so the key still reaches its target.
 */
#include "ui/maintenance/EscapeWatch.h"

#include <QCoreApplication>
#include <QKeyEvent>

TEscapeWatch::TEscapeWatch(std::function<void()> onEscape) : m_onEscape(std::move(onEscape)) {
    QCoreApplication::instance()->installEventFilter(this);
}

TEscapeWatch::~TEscapeWatch() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TEscapeWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        m_onEscape();
    return QObject::eventFilter(watched, event);
}
