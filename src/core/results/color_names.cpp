/*
 * Converts chart colours to and from their text form, working on the $00BBGGRR value rather than
 * Qt's ARGB layout. ColorToString looks that value up in the named-colour table and otherwise
 * writes eight hexadecimal digits. StringToColor tries the names first, case-insensitively, and
 * then parses a strictly checked number.
 */
#include "core/results/color_names.h"

#include "core/state/core_state.h"

#include <array>
#include <cstdint>

namespace pelagon {

namespace {

struct NamedColor {
    std::uint32_t Bgr;
    const char16_t *Name;
};

constexpr std::array<NamedColor, 20> NamedColors{{
    {0x000000, u"clBlack"},  {0x000080, u"clMaroon"}, {0x008000, u"clGreen"},      {0x008080, u"clOlive"},
    {0x800000, u"clNavy"},   {0x800080, u"clPurple"}, {0x808000, u"clTeal"},       {0x808080, u"clGray"},
    {0xC0C0C0, u"clSilver"}, {0x0000FF, u"clRed"},    {0x00FF00, u"clLime"},       {0x00FFFF, u"clYellow"},
    {0xFF0000, u"clBlue"},   {0xFF00FF, u"clFuchsia"}, {0xFFFF00, u"clAqua"},      {0xFFFFFF, u"clWhite"},
    {0xC0DCC0, u"clMoneyGreen"}, {0xF0CAA6, u"clSkyBlue"}, {0xF0FBFF, u"clCream"}, {0xA4A0A0, u"clMedGray"},
}};

// Drops alpha and swaps red and blue: qRgb(0xFF, 0x80, 0x40) gives 0x4080FF.
std::uint32_t ToBgr(QRgb color)
{
    return static_cast<std::uint32_t>(qRed(color)) | (static_cast<std::uint32_t>(qGreen(color)) << 8) |
           (static_cast<std::uint32_t>(qBlue(color)) << 16);
}

} // namespace

QString ColorToString(QRgb color)
{
    const std::uint32_t bgr = ToBgr(color);
    for (const NamedColor &named : NamedColors)
        if (named.Bgr == bgr)
            return QString::fromUtf16(named.Name);
    // Width 8 with zero fill, then toUpper, gives e.g. "$004080FF"; the dollar sign is unaffected
    // by the case change.
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<QRgb> StringToColor(QStringView text)
{
    for (const NamedColor &named : NamedColors)
        if (text.compare(QStringView(named.Name), Qt::CaseInsensitive) == 0)
            return BgrToRgb(named.Bgr);

    // Only plain digits: the number readers would also take blanks and signs.
    const bool dollar = text.startsWith(u'$');
    const bool hex = dollar || text.startsWith(u"0x", Qt::CaseInsensitive);
    const QStringView digits = text.mid(dollar ? 1 : hex ? 2 : 0);
    // More than ten digits is rejected before parsing, which also keeps the text short enough for
    // the unsigned 64-bit parse.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    for (const QChar c : digits) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit && !(hex && letter))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
    // A number that parses but exceeds 0xFFFFFF is refused, so "$01000000" yields nothing.
    if (!ok || value > 0xFFFFFF)
        return std::nullopt;
    return BgrToRgb(static_cast<std::uint32_t>(value));
}

} // namespace pelagon
