#pragma once
// While it lives, Esc anywhere in the program calls `onEscape`: a long operation that waits in
// its own event loop stops on Esc as on the status bar's Cancel panel.

#include <QObject>
#include <functional>

class TEscapeWatch : public QObject {
public:
    explicit TEscapeWatch(std::function<void()> onEscape);
    ~TEscapeWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onEscape;
};
