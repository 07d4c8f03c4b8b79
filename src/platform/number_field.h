#pragma once

#include <QChar>
#include <QStringView>

namespace pelagon {

// A number as a user types it into a dialog field: blanks around it, an
// optional sign, decimalSeparator as the decimal point (a "." is refused
// where another separator is the setting, so that "1.5" is not taken for
// fifteen tenths under a comma) and an optional exponent. The digits are
// read by ReadFiniteNumber, the reader of the settings and data files, so
// that "nan", "inf" and "1e999" are refused like any other text that is no
// number, and no range check after it can be passed by a NaN. False, value
// unchanged, for anything else (an empty field included).
bool ReadNumberField(QStringView text, double &value, QChar decimalSeparator = u'.');

} // namespace pelagon
