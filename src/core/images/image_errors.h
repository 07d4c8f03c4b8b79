#pragma once

#include "core/util/kelvara_utils.h"

#include <QString>

#include <stdexcept>

namespace pelagon {

// A register image too short for what is read from it: an older, shorter
// image form, a file of the wrong size, or an image not read yet. The text
// names what was being decoded and the register that is missing.
class EImageTooShort : public EKelvaraError {
public:
    EImageTooShort(const QString &what, const std::out_of_range &cause);
};

// Runs body; a register beyond the end of an image becomes EImageTooShort
// naming what. Nothing is read out of bounds either way: the images check
// every access themselves.
template <class Body>
decltype(auto) DecodeImage(const QString &what, Body &&body)
{
    try {
        return body();
    } catch (const std::out_of_range &e) {
        throw EImageTooShort(what, e);
    }
}

} // namespace pelagon
