/*
 * Builds the EImageTooShort text from what was decoded and the out_of_range message.
 */
#include "core/images/image_errors.h"

namespace pelagon {

EImageTooShort::EImageTooShort(const QString &what, const std::out_of_range &cause)
    : EKelvaraError(what + QStringLiteral(": the register image is too short (")
                    + QString::fromUtf8(cause.what()) + QStringLiteral(")"))
{
}

} // namespace pelagon
