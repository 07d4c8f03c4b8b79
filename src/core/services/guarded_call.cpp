/*
 * Turns an escaped exception into text and tells it to the log and the user without letting
 * anything further escape. EscapedErrorText rethrows the exception to choose a message by its
 * type. TellEscapedError rethrows it once more only to see whether it is a cancelled folder wait,
 * then logs it and shows a box, either waited on or queued.
 */
#include "core/services/guarded_call.h"

#include "core/services/message_box.h"
#include "core/util/application_title.h"
#include "core/util/kelvara_utils.h"
#include "platform/folder_lock.h"

#include <new>
#include <stdexcept>

namespace pelagon {

QString EscapedErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EKelvaraError &e) {
        return e.Message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("There was not enough memory to finish the operation.");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("The operation was stopped by an error of unknown kind.");
    }
}

void TellEscapedError(const std::exception_ptr &error, const QString &logLead, const QString &caption,
                      TEscapedBox box) noexcept
{
    bool logged = false;
    try {
        bool cancelled = false;
        try {
            // This rethrow only classifies; the text comes from EscapedErrorText below.
            std::rethrow_exception(error);
        } catch (const EWaitCancelled &) {
            cancelled = true;
        } catch (...) {
        }
        const QString text = EscapedErrorText(error);
        // As TellFilesNotPlaced tells a cancelled wait: its own caption and
        // a warning, logged under that caption.
        const QString cancelCaption = QString::fromLatin1(FolderWaitCancelledCaption);
        const QString shownCaption = cancelled ? cancelCaption : caption.isEmpty() ? ApplicationTitle() : caption;
        const int flags = MB_OK | (cancelled ? MB_ICONWARNING : MB_ICONERROR) | MB_SETFOREGROUND;
        // The log line is written before any box, and logged stops the catch below from logging
        // the same failure twice.
        LogFailure(text, cancelled ? cancelCaption : logLead);
        logged = true;
        // The queued path returns before FolderRefusalTold, which follows only a box that was
        // waited on.
        if (box == TEscapedBox::Queued) {
            ThreadSafeMessageBox(shownCaption, text, flags, false);
            return;
        }
        ShowKelvaraMessage(text, shownCaption, flags);
        FolderRefusalTold();
    } catch (...) {
        // Even the box failed (no memory left for it): the log line alone,
        // if that can still be written; nothing leaves.
        if (logged)
            return;
        try {
            LogFailure(EscapedErrorText(error), logLead);
        } catch (...) {
        }
    }
}

} // namespace pelagon
