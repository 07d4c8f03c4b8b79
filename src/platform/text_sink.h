/*
 * Provides two sinks with the same Ascii, Char and Text calls: one appends to a QString, and the
 * other encodes UTF-16 into UTF-8 in a std::string. Because the calls match, a template such as
 * AppendDecimal writes to either through one code path. Each sink holds a reference to the
 * caller's string, which must outlive the sink.
 */
#pragma once

// Output targets shared by the date and number formatters, so one formatting
// routine can fill either a QString or a UTF-8 byte string without building
// a temporary string per call.

#include <QChar>
#include <QString>
#include <QStringView>

#include <string>

namespace pelagon::detail {

class Utf16Sink {
public:
    explicit Utf16Sink(QString &out) : out_(out) {}

    // The two sinks give the same text only for c below 0x80, since each copies the byte as one
    // character.
    void Ascii(char c) { out_.append(QLatin1Char(c)); }
    void Char(QChar c) { out_.append(c); }
    void Text(QStringView text) { out_.append(text); }

private:
    QString &out_;
};

class Utf8Sink {
public:
    explicit Utf8Sink(std::string &out) : out_(out) {}

    void Ascii(char c) { out_.push_back(c); }

    void Char(QChar c)
    {
        // A lone surrogate has no UTF-8 form.
        CodePoint(c.isSurrogate() ? char32_t(0xFFFD) : char32_t(c.unicode()));
    }

    void Text(QStringView text)
    {
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t unit = text[i].unicode();
            // ASCII units go straight through. A high surrogate followed by a low one becomes a
            // single code point. Any other unit, a lone surrogate included, goes through Char,
            // which turns it into U+FFFD.
            if (unit < 0x80) {
                out_.push_back(static_cast<char>(unit));
            } else if (QChar::isHighSurrogate(unit) && i + 1 < size
                       && QChar::isLowSurrogate(text[i + 1].unicode())) {
                CodePoint(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
                ++i;
            } else {
                Char(QChar(unit));
            }
        }
    }

private:
    // Picks the one- to four-byte UTF-8 form by range; for U+00E9, 0xE9 >> 6 = 3 gives 0xC3, and
    // 0xE9 & 0x3F = 0x29 gives 0xA9.
    void CodePoint(char32_t cp)
    {
        if (cp < 0x80) {
            out_.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out_.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out_.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out_.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out_.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    std::string &out_;
};

// Writes value in decimal with at least minDigits digits, zero-padded.
template <class Sink>
void AppendDecimal(Sink &sink, unsigned long long value, int minDigits)
{
    // Digits are gathered least significant first and written out reversed; 24 places hold the 20
    // digits of the largest unsigned long long.
    char digits[24];
    int count = 0;
    // do-while, so zero still yields one digit.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    // Pads only when there are fewer digits than minDigits: 7 with minDigits 3 gives "007", while
    // 1234 gives "1234".
    for (int i = count; i < minDigits; ++i)
        sink.Ascii('0');
    while (count > 0)
        sink.Ascii(digits[--count]);
}

} // namespace pelagon::detail
