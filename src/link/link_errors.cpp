/*
 * Builds the text of the link's error box from the text and advice tables, indexed by error code.
 */
#include "link/link_errors.h"

namespace pelagon {

namespace {

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString CommErrorMessage(std::uint8_t code, const QString &context)
{
    // A code past the end of the tables gives empty text and advice, so the result is two carriage
    // returns followed by the context.
    const bool known = code < CommErrorText.size();
    const QString text = known ? Text(CommErrorText[code]) : QString();
    const QString advice = known ? Text(CommErrorAdvice[code]) : QString();
    return text + u'\r' + advice + u'\r' + context;
}

} // namespace pelagon
