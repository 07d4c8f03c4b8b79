#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace pelagon {

// An exception that reaches the edge of a Qt slot, a timer or a thread's body
// would end the program (terminate) or leave Qt's event loop in an undefined
// state; every such edge goes through GuardedCall (or GuardedWorker) instead.

// What the exception says: the program's own error its message, a standard
// one its what(), running out of memory and anything else in words.
QString EscapedErrorText(const std::exception_ptr &error);

// How the box of an escaped exception is shown: Wait until it is answered
// (the GUI thread; a worker whose GUI thread runs a modal loop until the
// worker ends), or Queued, for a long-lived worker that the GUI thread may
// be joining just then and that must not wait for an answer.
enum class TEscapedBox { Wait, Queued };

// Tells an exception that reached such an edge: a cancelled wait for a held
// folder as the user's choice (the "Wait cancelled" warning), anything else
// as an error box under caption, the program's title when caption is empty,
// so that no box comes without one. Logged under logLead (the text alone when
// empty). Throws nothing: a box that cannot be shown leaves the log line.
void TellEscapedError(const std::exception_ptr &error, const QString &logLead, const QString &caption = QString(),
                      TEscapedBox box = TEscapedBox::Wait) noexcept;

// Runs fn; what it throws is told (TellEscapedError, its box as box says)
// and does not leave. True when fn returned.
template <typename Fn>
bool GuardedCall(const QString &logLead, Fn &&fn, const QString &caption = QString(),
                 TEscapedBox box = TEscapedBox::Wait) noexcept
{
    try {
        std::invoke(std::forward<Fn>(fn));
        return true;
    } catch (...) {
        TellEscapedError(std::current_exception(), logLead, caption, box);
        return false;
    }
}

// The body of a long-lived worker thread: as GuardedCall, with the box queued.
template <typename Fn>
bool GuardedWorker(const QString &logLead, Fn &&fn) noexcept
{
    return GuardedCall(logLead, std::forward<Fn>(fn), QString(), TEscapedBox::Queued);
}

// fn as a slot for QObject::connect (a timer, a queued call; menus have their
// own, core/widgets/menu_command.h): the signal's arguments are dropped and
// what fn throws is told (GuardedCall) instead of leaving the slot.
template <typename Fn>
auto Guarded(QString logLead, Fn fn)
{
    return [logLead = std::move(logLead), fn = std::move(fn)]() mutable { GuardedCall(logLead, fn); };
}

} // namespace pelagon
