#pragma once

#include <QRgb>
#include <QString>
#include <QStringView>

#include <optional>

namespace pelagon {

// Colours as chart lines and templates write them: the name of a colour
// constant ("clRed", "clMoneyGreen", ...) when there is one, otherwise "$"
// and eight hexadecimal digits of the $00BBGGRR value ("$004080FF").
QString ColorToString(QRgb color);
// Reads either form (names in any letter case, "$" hexadecimal or decimal
// numbers); nothing for any other text or a value beyond $00FFFFFF.
std::optional<QRgb> StringToColor(QStringView text);

} // namespace pelagon
