/*
 * Corrects a plain interval row, and a TD/PS row with its secondary counter, in place, returning a
 * bit set of marks, and maps those marks to two message lines. WholeMinuteCount and FitCount keep
 * counts within MaxIntervalCount. CheckTdPsRow runs CheckIntervalRow first and fixes the counter
 * before the primary count, since the count rule depends on the counter.
 */
#include "sequences/dialogs/interval_row_checks.h"

#include "core/util/text_format.h"

namespace pelagon {

int WholeMinuteCount(int seconds, int count)
{
    if (seconds <= 0)
        return count;
    const auto up = static_cast<int>(RoundCountToWholeMinutes(static_cast<std::uint32_t>(seconds),
                                                              static_cast<std::uint32_t>(count)));
    if (up <= MaxIntervalCount)
        return up;
    // Nothing at or above the count fits in 16 bits: the largest count that does.
    for (int n = MaxIntervalCount; n > 0; --n)
        if ((std::int64_t(seconds) * n) % 60 == 0)
            return n;
    return 60;
}

int FitCount(int count, int step)
{
    // A count below 1 becomes one step, and a count above the maximum becomes the largest multiple
    // of step that fits.
    if (count >= 1 && count <= MaxIntervalCount)
        return count;
    if (count < 1)
        return step > 0 ? step : 1;
    return step > 0 ? MaxIntervalCount / step * step : MaxIntervalCount;
}

int CheckIntervalRow(TRowTime &row)
{
    int marks = 0;
    if (row.Seconds > 0 && (row.Hours > 0 || row.Minutes > 0)) {
        row.Seconds = 0;
        marks |= MarkA;
    }
    if (row.Seconds == 0 && row.Hours == 0 && row.Minutes == 0) {
        row.Seconds = 10;
        marks |= MarkA;
    }
    // Unlike the seven-interval GPS checks, this whole-minute rule always runs, after the other
    // two.
    if (row.Seconds > 0 && (std::int64_t(row.Seconds) * row.Count) % 60 != 0) {
        row.Count = WholeMinuteCount(row.Seconds, row.Count);
        marks |= MarkB;
    }
    return marks;
}

int CheckTdPsRow(TTdPsRow &row, TCounterRule rule)
{
    int marks = CheckIntervalRow(row.Time);
    int &c = row.Counter;
    int &n = row.Time.Count;
    if (row.Choice > 0) {
        // The counter is kept at 0 or an odd value of 3 or more: 1 becomes 3 and 4 becomes 5.
        if (rule == TCounterRule::Odd) {
            if ((c % 2 == 0 && c != 0) || c == 1) {
                c = c == 1 ? 3 : c + 1;
                marks |= MarkC;
            }
        } else if (rule == TCounterRule::Light) {
            // The counter is kept at 0 or one below a multiple of 4: 1 or 2 becomes 3, 5 becomes 7
            // and 8 becomes 11.
            if (c == 1 || c == 2 || (c > 0 && (c + 1) % 4 != 0)) {
                c = c < 3 ? 3 : c + (3 - c % 4 + 4) % 4;
                marks |= MarkD;
            }
        } else if (c == 1) {
            c = 2;
            marks |= MarkE;
        }
        // With no counter the count is made even (Odd) or raised to the next multiple of 4
        // (Light), so 9 becomes 12; FitCount keeps the result in range.
        if (c == 0) {
            if (rule == TCounterRule::Odd && n % 2 != 0) {
                n = FitCount(n + 1, 2);
                marks |= MarkF;
            } else if (rule == TCounterRule::Light && n % 4 != 0) {
                n = FitCount((n / 4 + 1) * 4, 4);
                marks |= MarkG;
            }
        } else if (n % c != 0 || n < c) {
            // A counter above the count would leave no measurement at all.
            n = n < c ? c : c * (n / c);
            // Counter 3 turns a count of 10 into 9 and a count of 2 into 3.
            marks |= MarkH;
        }
    } else if (c > 0) {
        c = 0;
        marks |= MarkI;
    }
    return marks;
}

// These are the same two lines that marks A and B give.
std::array<QString, 2> IntervalCorrectionLinesMulti()
{
    return {QStringLiteral("Only the combinations hour, min, sec or hour-min is allowed"),
            QStringLiteral("Sec times number must be multiples of 60")};
}

namespace {

struct TMarkLines {
    int Marks;
    const char16_t *First;
    const char16_t *Second;
};

// Marks, first line, second line: the first row whose mark is set is shown.
constexpr std::array<TMarkLines, 8> TdPsLines{{
    {MarkA | MarkB, u"Only the combinations hour, min, sec or hour-min is allowed",
     u"Sec times number must be multiples of 60"},
    {MarkC, u"Only the 0,3,5,7,9..255 secondary counter values are allowed", u"Secondary counter was corrected"},
    {MarkI, u"If Normal then secondary counter should be 0", u"Secondary counter was corrected"},
    {MarkD, u"Only the 0,3,7,11,15..255 secondary counter values are allowed", u"Secondary counter was corrected"},
    {MarkE, u"Secondary counter = 1 not allowed", u"Secondary counter was corrected"},
    {MarkF, u"If not TD-normal and secondary counter = 0 then\rprimary counter should be an equal number.",
     u"Primary counter was corrected"},
    {MarkG, u"If not TL-normal and secondary counter = 0 then\rprimary counter should be dividable by four",
     u"Primary counter was corrected"},
    {MarkH, u"Primary counter must be dividable with secondary counter", u"Primary counter was corrected"},
}};

} // namespace

std::array<QString, 2> TdPsCorrectionLines(int marks)
{
    // With no mark set both lines are empty.
    for (const TMarkLines &row : TdPsLines)
        if (marks & row.Marks)
            return {QString::fromUtf16(row.First), QString::fromUtf16(row.Second)};
    return {};
}

} // namespace pelagon
