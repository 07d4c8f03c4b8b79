/*
 * Parses date-time text against a pattern into a TDateTime. Expand first rewrites the short-date
 * and time shorthands into the patterns held in the settings. TryParseDateTime then walks the
 * expanded pattern in runs of one repeated letter, moving one cursor through the trimmed input as
 * it reads digits or matches separators and literal text. Date fields start at -1 and must all be
 * filled; time fields start at zero, so a time left off the end reads as midnight. Nothing is
 * range-checked until TryEncodeDateTime at the end.
 */
#include "platform/date_time_parse.h"

#include <QString>

namespace pelagon {

namespace {

// The pattern with ddddd, tt and t replaced by the formats they stand for.
QString Expand(QStringView format, const TFormatSettings &settings)
{
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QStringView rest = format.mid(i);
        // ddddd is the short date only when it does not begin dddddd, so a run of six d's is
        // copied letter by letter instead.
        if (rest.startsWith(u"ddddd", Qt::CaseInsensitive) && !rest.startsWith(u"dddddd", Qt::CaseInsensitive)) {
            out += settings.ShortDateFormat;
            i += 5;
        } else if (rest.startsWith(u"tt", Qt::CaseInsensitive)) {
            out += settings.LongTimeFormat;
            i += 2;
        } else if (rest.startsWith(u"t", Qt::CaseInsensitive)) {
            out += settings.ShortTimeFormat;
            i += 1;
        } else {
            out += format[i];
            ++i;
        }
    }
    return out;
}

} // namespace

bool TryParseDateTime(QStringView text, QStringView format, TDateTime &result, const TFormatSettings &settings)
{
    const QString pattern = Expand(format, settings);
    const QString input = text.trimmed().toString();
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0, msec = 0;
    int pm = -1;
    bool lastWasHour = false;
    qsizetype at = 0;
    // Reads at most maxDigits digits at the cursor and moves past them; with a width of 2, "123"
    // gives 12 and leaves 3 for the next field.
    const auto number = [&](int maxDigits, int &value) {
        qsizetype start = at;
        while (at < input.size() && at - start < maxDigits && input[at].isDigit())
            ++at;
        if (at == start)
            return false;
        value = input.mid(start, at - start).toInt();
        return true;
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i].toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == c)
            ++run;
        if (at >= input.size()) {
            // The time may be left out entirely.
            if (day >= 0 && month >= 0 && year >= 0 && c != u'd' && c != u'm' && c != u'y')
                break;
            if (c != u' ')
                return false;
        }
        if (c == u'a' && pattern.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            const QString word = input.mid(at, 2).toLower();
            if (word != u"am" && word != u"pm")
                return false;
            pm = word == u"pm";
            at += 2;
            i += 5;
            continue;
        }
        bool ok = true;
        switch (c.unicode()) {
        case u'y': {
            const qsizetype before = at;
            ok = number(4, year);
            if (ok && at - before <= 2)
                year = FullYearOfTwoDigits(year);
            break;
        }
        case u'm':
            // An m run right after an h run is read as minutes, as in hh:mm, because neither ':'
            // nor a blank resets lastWasHour.
            ok = lastWasHour ? number(2, minute) : number(2, month);
            break;
        case u'd':
            ok = number(2, day);
            break;
        case u'h':
            ok = number(2, hour);
            break;
        case u'n':
            ok = number(2, minute);
            break;
        case u's':
            ok = number(2, second);
            break;
        case u'z':
            ok = number(3, msec);
            break;
        case u'/':
            ok = input[at] == settings.DateSeparator;
            at += ok;
            break;
        case u':':
            ok = input[at] == settings.TimeSeparator;
            at += ok;
            break;
        case u' ':
            ok = at < input.size() && input[at].isSpace();
            while (at < input.size() && input[at].isSpace())
                ++at;
            // Each blank in the pattern swallows every blank in the input at that point, so the
            // run is consumed one pattern character at a time.
            run = 1;
            break;
        default:
            for (qsizetype k = 0; k < run && ok; ++k, ++at)
                ok = at < input.size() && input[at] == pattern[i + k];
            break;
        }
        if (!ok)
            return false;
        if (c != u' ' && c != u':')
            lastWasHour = c == u'h';
        // Separators advance by one pattern character, so "//" needs two separators in the input.
        i += (c == u'/' || c == u':' || c == u' ') ? 1 : run;
    }
    if (at != input.size() || year < 0 || month < 0 || day < 0)
        return false;
    if (pm >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 am gives 0, 12 pm gives 12, and 3 pm gives 15.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    return TryEncodeDateTime(year, month, day, hour, minute, second, msec, result);
}

} // namespace pelagon
