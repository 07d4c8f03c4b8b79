#pragma once

// The guard's seam of the menus (core/widgets/menu_command.h) for a test's
// life, throwing in the handlers of one action, menu or widget at a time;
// the count of a signal's slots; and a watch that acts on each pop-up menu as it shows, from the event loop
// the pop-up runs, and closes it.
#include "core/widgets/menu_command.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

namespace pelagon::test {

class ThrowingMenuSeam {
public:
    ThrowingMenuSeam()
        : previous_(SetMenuHandlerSeam([this](const QObject &source) {
              if (&source != source_)
                  return;
              ++guarded_;
              if (guarded_ == throwAt_)
                  throw_();
          }))
    {
    }
    ~ThrowingMenuSeam() { SetMenuHandlerSeam(previous_); }
    ThrowingMenuSeam(const ThrowingMenuSeam &) = delete;
    ThrowingMenuSeam &operator=(const ThrowingMenuSeam &) = delete;

    struct TRun {
        int Guarded = 0;      // source's handlers that ran through the guard
        bool Escaped = false; // something left act
    };

    // Runs act with the at-th guarded handler of source calling thrower (none
    // when at is 0) before it would run.
    TRun Run(const QObject &source, int at, std::function<void()> thrower, const std::function<void()> &act)
    {
        source_ = &source;
        guarded_ = 0;
        throwAt_ = at;
        throw_ = std::move(thrower);
        TRun run;
        try {
            act();
        } catch (...) {
            run.Escaped = true;
        }
        source_ = nullptr;
        run.Guarded = guarded_;
        return run;
    }

private:
    const QObject *source_ = nullptr;
    int guarded_ = 0;
    int throwAt_ = 0;
    std::function<void()> throw_;
    TMenuHandlerSeam previous_;
};

// How many slots are connected to signal of object (SIGNAL(...)), the
// program's and Qt's own alike. QObject::receivers is protected; naming it
// through a derived class gives a member pointer any QObject can be asked
// with.
inline int SignalReceivers(const QObject &object, const char *signal)
{
    struct Receivers : QObject {
        using QObject::receivers;
    };
    int (QObject::*count)(const char *) const = &Receivers::receivers;
    return (object.*count)(signal);
}

// Calls shown with each pop-up menu once it shows, then closes it: the
// pop-up's own loop ends there, whatever shown did.
class PopupWatch : public QObject {
public:
    explicit PopupWatch(std::function<void(QMenu &)> shown) : shown_(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    ~PopupWatch() override { qApp->removeEventFilter(this); }
    PopupWatch(const PopupWatch &) = delete;
    PopupWatch &operator=(const PopupWatch &) = delete;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *menu = qobject_cast<QMenu *>(watched); menu && event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this, menu = QPointer<QMenu>(menu)] {
                if (menu)
                    shown_(*menu);
                if (menu)
                    menu->close();
            });
        return false;
    }

private:
    std::function<void(QMenu &)> shown_;
};

} // namespace pelagon::test
