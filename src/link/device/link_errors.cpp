/*
 * Builds the texts of the link's fault boxes from the error tables: the error, its advice and the
 * caller's context, separated by carriage returns.
 */
#include "link/device/link_errors.h"

#include "platform/utf8_text.h"

namespace pelagon {

QString CommErrorMessage(std::uint8_t code, const QString &context)
{
    // A code of 11 or more gives two empty lines before the context.
    const bool known = code < CommErrorText.size();
    const QString text = known ? Utf8ToQString(CommErrorText[code]) : QString();
    const QString advice = known ? Utf8ToQString(CommErrorAdvice[code]) : QString();
    return text + u'\r' + advice + u'\r' + context;
}

QString LostLineMessage(const QString &portName, const QString &context)
{
    return Utf8ToQString(CommErrorText[LinkDeviceError]) + QStringLiteral("\rThe line to the recorder on ") + portName +
           QStringLiteral(" was lost\r") + context;
}

} // namespace pelagon
