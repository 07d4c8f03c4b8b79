/*
 * Formats a long double as text, either through a number pattern of placeholders, separators,
 * quoted text, exponent marks and sections, or in a general form with up to 15 significant digits.
 * Both paths first turn the value into a DecimalValue: a rounded run of significant digits with a
 * decimal exponent, taken from std::to_chars output. WriteFloat picks the pattern section by the
 * value's sign and ScanSection measures it into a SectionLayout. SectionWriter then walks the same
 * section again and places the digits into its placeholders through a text sink. Unusable
 * patterns, non-finite values and huge fixed-point values go to WriteGeneral instead, and the sink
 * type decides whether the text comes out as UTF-16 or UTF-8.
 */
#include "platform/format_float.h"

#include "platform/text_sink.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pelagon {

namespace {

// The number of significant digits read from std::to_chars before any rounding of our own; a
// DecimalValue never holds more.
constexpr int MaxDigits = 18;
// WriteGeneral's limit on significant digits, and also the decimal exponent above which it
// switches to scientific form.
constexpr int GeneralPrecision = 15;
// A decimal count so large that ToDecimal is bounded by its precision alone.
constexpr int AllDecimals = 9999;

// A rounded decimal value 0.d1d2d3... x 10^exponent; no digits means zero.
struct DecimalValue {
    // ASCII digits, not NUL-terminated, and only the first count of them matter; digits[0] is
    // never '0' when count > 0. Example: 1234.5 is digits "12345", count 5, exponent 4.
    char digits[MaxDigits];
    int count = 0;
    int exponent = 0;
    bool negative = false;
};

// The first 18 significant digits of a positive finite value, rounded to
// nearest, and its decimal exponent.
void SignificantDigits(long double magnitude, char (&digits)[MaxDigits], int &exponent)
{
    // The mantissa takes 19 characters, and the rest holds 'e', the sign and the exponent digits.
    char text[48];
    std::to_chars_result written;
    const double asDouble = static_cast<double>(magnitude);
    // Most values are doubles, for which the conversion is much faster.
    if (static_cast<long double>(asDouble) == magnitude)
        written = std::to_chars(text, text + sizeof text, asDouble, std::chars_format::scientific,
                                MaxDigits - 1);
    else
        written = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                MaxDigits - 1);
    // text is "d.ddddddddddddddddde[+-]x..."
    digits[0] = text[0];
    // The digits sit at text[0] and text[2] to text[18]; the loop steps over the point at text[1].
    for (int i = 1; i < MaxDigits; ++i)
        digits[i] = text[i + 1];
    int power = 0;
    // The exponent follows the 'e' at text[19]. std::from_chars takes no leading '+', so a '+' is
    // stepped over, while a '-' is parsed as part of the number.
    std::from_chars(text + MaxDigits + 2 + (text[MaxDigits + 2] == '+' ? 1 : 0), written.ptr, power);
    // One more than the scientific exponent, to fit the 0.d1d2... form: 1.5 gives
    // "1.50000000000000000e+00", power 0, exponent 1.
    exponent = power + 1;
}

// Rounds to the given decimals but to no more than precision significant
// digits, half away from zero; trailing zeros are dropped.
DecimalValue ToDecimal(long double value, int precision, int decimals)
{
    // The defaults describe zero: no digits, exponent 0, not negative.
    DecimalValue result;
    if (value == 0)
        return result;
    SignificantDigits(std::fabs(value), result.digits, result.exponent);
    const bool negative = std::signbit(value);
    // cut counts the leading digits at or above the last decimal kept. For 1.005 with 2 decimals,
    // exponent 1 gives cut 3; "100" is kept, and the fourth digit '4' decides the rounding.
    long long cut = static_cast<long long>(result.exponent) + decimals;
    if (cut < 0) {
        // Every digit lies beyond the last decimal kept.
        result.exponent = 0;
        // Example: 0.0004 with 2 decimals has exponent -3 and cut -1, so it comes back as a plain
        // zero with exponent 0, not negative.
        return result;
    }
    // precision caps the kept digits as significant digits, and MaxDigits keeps the index inside
    // digits.
    cut = std::min<long long>(cut, precision);
    int count = static_cast<int>(std::min<long long>(cut, MaxDigits));
    // A '5' or more at the first dropped place rounds up, away from zero. With count 18 nothing is
    // dropped, because to_chars has already rounded there.
    if (count < MaxDigits && result.digits[count] >= '5') {
        // Trailing 9s would become zeros, so they are dropped by shortening count, and the
        // increment lands on the last digit that is not 9.
        int i = count - 1;
        while (i >= 0 && result.digits[i] == '9')
            --i;
        // Every kept digit was 9, or none was kept. For example, 99.7 to 0 decimals becomes "1"
        // with exponent 3, that is 100; 0.96 with cut 0 becomes "1" with exponent 1.
        if (i < 0) {
            result.digits[0] = '1';
            result.count = 1;
            ++result.exponent;
        } else {
            ++result.digits[i];
            result.count = i + 1;
        }
        // A value that rounded up always has at least one digit, so it keeps its sign.
        result.negative = negative;
        return result;
    }
    // Dropping trailing zeros leaves count as the digits that matter: 1.5 keeps "15" of the
    // eighteen read.
    while (count > 0 && result.digits[count - 1] == '0')
        --count;
    result.count = count;
    // A value rounded down to nothing keeps its exponent; the pattern writer
    // places its leading zeros by it.
    result.negative = count > 0 && negative;
    return result;
}

bool IsQuote(char16_t c)
{
    return c == u'\'' || c == u'"';
}

char16_t At(QStringView format, qsizetype pos)
{
    // Reading past the end yields '\0', which every scanner here treats as the end of the pattern,
    // so a NUL character inside the pattern ends it as well.
    return pos < format.size() ? format[pos].unicode() : u'\0';
}

// Start of the pattern section for positive (0), negative (1) or zero (2)
// values, or -1 when the first section itself is empty.
qsizetype FindSection(QStringView format, int index)
{
    qsizetype pos = 0;
    int found = 0;
    // Counts the ';' outside quotes until index of them have been passed. If the text ends first,
    // or a quote is never closed, the section counts as missing.
    while (found < index) {
        const char16_t c = At(format, pos++);
        if (c == u'\0') {
            found = -1;
            break;
        }
        if (IsQuote(c)) {
            while (At(format, pos) != u'\0' && At(format, pos) != c)
                ++pos;
            if (At(format, pos) == u'\0') {
                found = -1;
                break;
            }
            ++pos;
        } else if (c == u';') {
            ++found;
        }
    }
    // A section that is present but empty, such as the zero part of "0;-0;", also counts as
    // missing. In "0.00;(0.00)", index 1 starts at 5, while index 2 falls back to 0.
    if (found == index && At(format, pos) != u'\0' && At(format, pos) != u';')
        return pos;
    // The fallback is the first section, unless that one is empty as well.
    return format.isEmpty() || format[0] == u';' ? -1 : 0;
}

// The measurements of one pattern section that SectionWriter needs before it places any digit.
struct SectionLayout {
    qsizetype start = 0;
    int digitCount = 0;    // placeholders, "0" and "#"
    int decimalIndex = 0;  // placeholders before the decimal point
    int firstDigit = 0;    // integer places that are always written
    int lastDigit = 0;     // minus the decimal places that are always written
    bool thousands = false;
    bool scientific = false;
};

SectionLayout ScanSection(QStringView format, qsizetype start)
{
    SectionLayout layout;
    layout.start = start;
    // 32767 stands for "no '0' seen", which makes firstDigit 0 below.
    int firstZero = 32767;
    int endOfZeros = 0;
    int decimalIndex = -1;
    qsizetype pos = start;
    char16_t c = At(format, pos++);
    for (;;) {
        if (c == u'\0' || c == u';')
            break;
        if (c == u'#') {
            ++layout.digitCount;
        } else if (c == u'0') {
            firstZero = std::min(firstZero, layout.digitCount);
            // endOfZeros ends up one past the last '0' among the placeholders.
            endOfZeros = ++layout.digitCount;
        } else if (c == u'.') {
            // Only the first '.' sets the decimal index; SectionWriter writes nothing for any '.',
            // since PutDigit places the separator.
            if (decimalIndex == -1)
                decimalIndex = layout.digitCount;
        } else if (c == u',') {
            // A ',' anywhere turns grouping on, wherever it stands.
            layout.thousands = true;
        } else if (IsQuote(c)) {
            while (At(format, pos) != u'\0' && At(format, pos) != c)
                ++pos;
            if (At(format, pos) == u'\0')
                break;
            ++pos;
        } else if (c == u'E' || c == u'e') {
            // Only an E followed by '+' or '-' is an exponent. Otherwise the E is literal text and
            // the character after it is examined again through the continue, so "0E0" still counts
            // two placeholders, just as SectionWriter writes them.
            c = At(format, pos++);
            if (c == u'+' || c == u'-') {
                layout.scientific = true;
                // The exponent's zeros are skipped so that they are not counted as digit
                // placeholders.
                do
                    c = At(format, pos++);
                while (c == u'0');
            }
            // c is looked at as an ordinary pattern character.
            continue;
        }
        c = At(format, pos++);
    }
    // Without a '.', every placeholder is an integer place.
    layout.decimalIndex = decimalIndex == -1 ? layout.digitCount : decimalIndex;
    // Example "#,##0.00": six placeholders, decimalIndex 4, first '0' at 3 and zeros ending at 6,
    // so firstDigit is 1 and lastDigit is -2.
    layout.lastDigit = std::min(0, layout.decimalIndex - endOfZeros);
    layout.firstDigit = std::max(0, layout.decimalIndex - firstZero);
    return layout;
}

// Writes the letter, then '-' for a negative exponent or '+' when plusSign asks for it, then the
// magnitude through detail::AppendDecimal with minDigits.
template <class Sink>
void AppendExponent(Sink &sink, char16_t letter, bool plusSign, int minDigits, int exponent)
{
    sink.Char(QChar(letter));
    if (exponent < 0) {
        sink.Ascii('-');
        exponent = -exponent;
    } else if (plusSign) {
        sink.Ascii('+');
    }
    detail::AppendDecimal(sink, static_cast<unsigned long long>(exponent), minDigits);
}

template <class Sink>
void WriteGeneral(Sink &sink, long double value, const TFormatSettings &settings)
{
    if (std::isnan(value)) {
        sink.Text(u"NAN");
        return;
    }
    if (std::isinf(value)) {
        sink.Text(value < 0 ? QStringView(u"-INF") : QStringView(u"INF"));
        return;
    }
    // AllDecimals leaves only the 15-digit precision in force, so this is rounding to 15
    // significant digits.
    const DecimalValue decimal = ToDecimal(value, GeneralPrecision, AllDecimals);
    if (decimal.negative)
        sink.Ascii('-');
    const auto separator = [&] {
        // A null DecimalSeparator writes no separator at all.
        if (!settings.DecimalSeparator.isNull())
            sink.Char(settings.DecimalSeparator);
    };
    const int exponent = decimal.exponent;
    int next = 0;
    // Exponent 16 or more means 1e15 or more, and below -3 means below 1e-4. For example, 1.5e-5
    // has digits "15" and exponent -4, and prints "1.5E-5".
    if (exponent > GeneralPrecision || exponent < -3) {
        sink.Ascii(decimal.digits[next++]);
        if (next < decimal.count) {
            separator();
            while (next < decimal.count)
                sink.Ascii(decimal.digits[next++]);
        }
        // One digit stands before the separator, so the written exponent is one less than the
        // decimal exponent.
        AppendExponent(sink, u'E', false, 0, exponent - 1);
    } else if (exponent > 0) {
        // Integer places beyond the significant digits are padded with '0': 1200 has digits "12",
        // exponent 4, and prints "1200".
        for (int place = 0; place < exponent; ++place)
            sink.Ascii(next < decimal.count ? decimal.digits[next++] : '0');
        if (next < decimal.count) {
            separator();
            while (next < decimal.count)
                sink.Ascii(decimal.digits[next++]);
        }
    } else {
        // Below 1 the exponent is 0 or negative and counts the zeros after the separator: 0.0012
        // has exponent -2 and prints "0.0012". Zero has no digits and prints just "0".
        sink.Ascii('0');
        if (decimal.count > 0) {
            separator();
            for (int zero = exponent; zero < 0; ++zero)
                sink.Ascii('0');
            while (next < decimal.count)
                sink.Ascii(decimal.digits[next++]);
        }
    }
}

// Walks one pattern section and writes the digits into its placeholders.
template <class Sink>
class SectionWriter {
public:
    // digitPlace_ numbers the place of the next digit, with 1 the units and 0 the first decimal.
    // digitDelta_ compares the place of the value's leading digit with the number of integer
    // placeholders.
    SectionWriter(Sink &sink, const SectionLayout &layout, const DecimalValue &decimal,
                  const TFormatSettings &settings)
        : sink_(sink), layout_(layout), decimal_(decimal), settings_(settings)
    {
        if (layout.scientific) {
            // In scientific form the leading digit always fills the first integer placeholder, and
            // the written exponent absorbs the difference.
            digitPlace_ = layout.decimalIndex;
            digitDelta_ = 0;
        } else {
            // When the value has more integer digits than the pattern has integer placeholders
            // (delta > 0), the first placeholder takes the extra digits. When it has fewer (delta
            // < 0), the first -delta placeholders stand above the leading digit. For example, 5 in
            // "#,##0.00" gives place 4 and delta -3.
            digitPlace_ = std::max(decimal.exponent, layout.decimalIndex);
            digitDelta_ = decimal.exponent - layout.decimalIndex;
        }
    }

    void Write(QStringView format)
    {
        // Only the first section writes the minus sign; the others spell out
        // their own.
        if (decimal_.negative && layout_.start == 0)
            sink_.Ascii('-');
        qsizetype pos = layout_.start;
        for (;;) {
            const char16_t c = At(format, pos);
            if (c == u'\0' || c == u';')
                return;
            const qsizetype start = pos++;
            if (c == u'#' || c == u'0') {
                PutPlaceholder();
            } else if (c == u'.' || c == u',') {
                // Placed by PutDigit.
            } else if (IsQuote(c)) {
                while (At(format, pos) != u'\0' && At(format, pos) != c)
                    ++pos;
                // Quoted text is written without its quotes; an unclosed quote writes the rest of
                // the pattern and ends the output.
                sink_.Text(format.mid(start + 1, pos - start - 1));
                if (At(format, pos) == u'\0')
                    return;
                ++pos;
            } else if ((c == u'E' || c == u'e') && (At(format, pos) == u'+' || At(format, pos) == u'-')) {
                const bool plusSign = At(format, pos) == u'+';
                ++pos;
                int zeros = 0;
                while (At(format, pos) == u'0') {
                    ++zeros;
                    ++pos;
                }
                // The exponent that matches the digits as placed. For 1234.5 in "0.00E+00", the
                // digits "123", exponent 4 and one integer placeholder give exponent 3. Zero
                // writes exponent 0.
                const int exponent = decimal_.count == 0 ? 0 : decimal_.exponent - layout_.decimalIndex;
                // At most four exponent digits are requested, however many zeros follow the sign.
                AppendExponent(sink_, c, plusSign, std::min(zeros, 4), exponent);
            } else {
                // Copy a run of ordinary characters at once, which also keeps
                // surrogate pairs together.
                while (IsLiteral(At(format, pos)))
                    ++pos;
                sink_.Text(format.mid(start, pos - start));
            }
        }
    }

private:
    static bool IsLiteral(char16_t c)
    {
        return c != u'\0' && c != u';' && c != u'#' && c != u'0' && c != u'.' && c != u','
               && !IsQuote(c) && c != u'E' && c != u'e';
    }

    void PutPlaceholder()
    {
        // Example: 1234 in "0" has delta 3, so the single placeholder writes all four digits.
        if (digitDelta_ > 0) {
            // The first placeholder takes the integer digits the pattern has
            // no room for.
            for (; digitDelta_ > 0; --digitDelta_)
                PutNextDigit();
            PutNextDigit();
        } else if (digitDelta_ < 0) {
            // A place above the leading digit writes '0' only from firstDigit down, which starts
            // at the pattern's first '0'; above that it writes nothing. So 5 in "#,##0.00" passes
            // places 4 to 2 silently, and the '0' placeholder then takes the 5.
            ++digitDelta_;
            if (digitPlace_ <= layout_.firstDigit)
                PutDigit('0');
            else
                --digitPlace_;
        } else {
            PutNextDigit();
        }
    }

    void PutNextDigit()
    {
        // ToDecimal kept no more decimals than the pattern has places, so the digits never outrun
        // the placeholders. Once they run out, a place writes '0' unless it lies at or below
        // lastDigit, which is where only trailing '#' placeholders remain.
        if (next_ < decimal_.count)
            PutDigit(decimal_.digits[next_++]);
        else if (digitPlace_ <= layout_.lastDigit)
            --digitPlace_;
        else
            PutDigit('0');
    }

    // Place 1 is the units digit, place 0 the first decimal.
    void PutDigit(char digit)
    {
        // The separator is written only together with a digit at place 0, so "0.##" prints 1 as
        // "1", with no point.
        if (digitPlace_ == 0) {
            if (!settings_.DecimalSeparator.isNull())
                sink_.Char(settings_.DecimalSeparator);
            sink_.Ascii(digit);
        } else {
            sink_.Ascii(digit);
            // A separator follows the digits at places 4, 7, 10 and so on, so 1234.5 in "#,##0.00"
            // gives "1,234.50".
            if (layout_.thousands && digitPlace_ > 1 && digitPlace_ % 3 == 1
                && !settings_.ThousandSeparator.isNull())
                sink_.Char(settings_.ThousandSeparator);
        }
        --digitPlace_;
    }

    // These are references, so the writer must not outlive the sink, layout, value and settings it
    // was built with.
    Sink &sink_;
    const SectionLayout &layout_;
    const DecimalValue &decimal_;
    const TFormatSettings &settings_;
    int digitPlace_ = 0;
    int digitDelta_ = 0;
    // The index into decimal_.digits of the next digit to place.
    int next_ = 0;
};

template <class Sink>
void WriteFloat(Sink &sink, QStringView format, long double value, const TFormatSettings &settings)
{
    // NaN and infinities have no digits to place.
    if (!std::isfinite(value)) {
        WriteGeneral(sink, value, settings);
        return;
    }
    // A negative zero has its sign bit set, so it looks in the negative section first; because it
    // has no digits, it moves on to the zero section below.
    const int sectionIndex = std::signbit(value) ? 1 : value == 0 ? 2 : 0;
    qsizetype start = FindSection(format, sectionIndex);
    if (start < 0) {
        WriteGeneral(sink, value, settings);
        return;
    }
    SectionLayout layout = ScanSection(format, start);
    // A scientific pattern keeps as many significant digits as it has placeholders. A fixed
    // pattern keeps its own number of decimals, up to 18 significant digits.
    const DecimalValue decimal =
        layout.scientific ? ToDecimal(value, layout.digitCount, AllDecimals)
                          : ToDecimal(value, MaxDigits, layout.digitCount - layout.decimalIndex);
    // A fixed value of 1e18 or more has more integer digits than a DecimalValue holds.
    if (!layout.scientific && decimal.exponent > MaxDigits) {
        WriteGeneral(sink, value, settings);
        return;
    }
    // A value that rounds to nothing uses the zero section, or the first section when there is no
    // zero section. Its negative flag is false, so no '-' is written.
    if (decimal.count == 0) {
        start = FindSection(format, 2);
        if (start < 0) {
            WriteGeneral(sink, value, settings);
            return;
        }
        // The value keeps the rounding done for the earlier layout; only the layout is rescanned.
        if (start != layout.start)
            layout = ScanSection(format, start);
    }
    SectionWriter<Sink>(sink, layout, decimal, settings).Write(format);
}

} // namespace

QString FormatFloat(QStringView format, long double value, const TFormatSettings &settings)
{
    QString result;
    result.reserve(format.size() + 24);
    detail::Utf16Sink sink(result);
    WriteFloat(sink, format, value, settings);
    return result;
}

// Appends to out without clearing it first.
void AppendFormatFloat(std::string &out, QStringView format, long double value,
                       const TFormatSettings &settings)
{
    detail::Utf8Sink sink(out);
    WriteFloat(sink, format, value, settings);
}

// Uses no pattern; of the settings, only DecimalSeparator has an effect.
QString FloatToStr(long double value, const TFormatSettings &settings)
{
    QString result;
    detail::Utf16Sink sink(result);
    WriteGeneral(sink, value, settings);
    return result;
}

} // namespace pelagon
