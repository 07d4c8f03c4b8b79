/*
 * Checks and corrects the GPS recorder's interval rows and their STDI, and checks each sequence
 * entry against the entry before it. CheckStdi and CheckGpsRow edit their arguments in place and
 * return a bit set of TGpsFinding values, which GpsFindingBox turns into texts one finding at a
 * time. Both row and sequence checks measure the STDI through StdiMinutes and, when it fits, fill
 * a TGpsCorrection. CheckGpsSequenceEntry returns text lines instead, and an empty first line
 * means the entry passed.
 */
#include "sequences/dialogs/gps_rules.h"

#include <algorithm>

namespace pelagon {

std::array<std::uint16_t, 4> TGpsCorrection::Bytes() const
{
    // Count goes out as two bytes, low byte first: a count of 300 gives 44 and 1.
    return {static_cast<std::uint16_t>(Hours), static_cast<std::uint16_t>(Minutes),
            static_cast<std::uint16_t>(Count & 0xFF), static_cast<std::uint16_t>((Count >> 8) & 0xFF)};
}

// Seconds are converted by integer division, so 10 s x 6 is 1 minute but 10 s x 5 is 0; 1 h 30 m x
// 2 is 180.
int StdiMinutes(const TRowTime &stdi)
{
    if (stdi.Seconds > 0)
        return int(std::int64_t(stdi.Seconds) * stdi.Count / 60);
    return int(std::int64_t(stdi.Hours * 60 + stdi.Minutes) * stdi.Count);
}

int CheckStdi(TRowTime &stdi, bool multi)
{
    bool changed = false;
    if (stdi.Seconds > 0 && (stdi.Hours > 0 || stdi.Minutes > 0)) {
        stdi.Seconds = 0;
        changed = true;
    }
    if (stdi.Seconds == 0 && stdi.Hours == 0 && stdi.Minutes == 0) {
        stdi.Seconds = 10;
        if (multi)
            stdi.Count = 6;
        changed = true;
    }
    if ((!multi || !changed) && stdi.Seconds > 0 && (std::int64_t(stdi.Seconds) * stdi.Count) % 60 != 0) {
        stdi.Count = WholeMinuteCount(stdi.Seconds, stdi.Count);
        changed = true;
    }
    return changed ? GpsStdiFinding : 0;
}

int CheckGpsRow(TGpsRow &row, const TRowTime &stdi, bool multi, TGpsCorrection &correction)
{
    // The correction is cleared first, so every path that does not set it, an "Only once" row
    // included, leaves zeros.
    correction = {};
    int findings = 0;
    TRowTime &t = row.Time;
    if (t.Seconds > 0 && (t.Hours > 0 || t.Minutes > 0)) {
        t.Seconds = 0;
        findings |= GpsIntervalFinding;
    }
    if (t.Seconds == 0 && t.Hours == 0 && t.Minutes == 0) {
        t.Seconds = 10;
        findings |= GpsIntervalTenFinding;
    }
    if (multi && t.Seconds > 0 && (std::int64_t(t.Seconds) * t.Count) % 60 != 0) {
        t.Count = WholeMinuteCount(t.Seconds, t.Count);
        findings |= GpsIntervalFinding;
    }
    // The primary flag is dropped first; only when it was already off does a counter force the
    // seconds to zero, so one pass fixes at most one of the two.
    if (t.Seconds > 0 && row.GpsPrimary) {
        row.GpsPrimary = false;
        findings |= GpsPrimaryFinding;
    } else if (t.Seconds > 0 && row.Counter > 0) {
        t.Seconds = 0;
        findings |= GpsSecondaryFinding;
    }
    if (t.Hours > 0 && t.Minutes == 1 && row.HasGps()) {
        t.Hours = 0;
        findings |= GpsHourFinding;
    }
    // After any correction the STDI fit is not judged in this pass and the correction stays zero.
    if (findings != 0)
        return findings;

    if (row.HasGps() && row.Stdi == StdiAlways) {
        const int si = StdiMinutes(stdi);
        const int total = t.Hours * 60 + t.Minutes;
        // Only one measurement counts here, and the STDI must end at least two minutes before it:
        // a 10 min interval takes an STDI of 8, not 9.
        if (si + 1 >= total) {
            findings |= GpsTooBigFinding;
        } else if (t.Hours > 0 && si >= 60) {
            const int q = si / 60;
            const int r = si % 60;
            if (q < t.Hours) {
                correction.Hours = q;
                if (t.Minutes > 0 && r > 0) {
                    if (r + 2 <= t.Minutes)
                        correction.Minutes = r;
                    else
                        findings |= GpsHourMismatchFinding;
                }
            } else {
                findings |= GpsHourMismatchFinding;
            }
        } else if (t.Minutes == 0) {
            if (si > 58)
                findings |= GpsTooBigFinding;
            else
                correction.Minutes = si;
        } else if (si == 0 || si + 1 < t.Minutes) {
            correction.Minutes = si;
        } else {
            findings |= GpsTooBigFinding;
        }
    } else if (!row.HasGps() && row.Stdi != StdiNever) {
        row.Stdi = StdiNever;
        findings |= GpsSiNeverFinding;
    }
    return findings;
}

TGpsBox GpsFindingBox(TGpsFinding finding, bool multi)
{
    const QString siError = QStringLiteral("Error in SI definition");
    // A value with several bits set matches no case and yields an empty box.
    switch (finding) {
    case GpsIntervalFinding:
        return {QStringLiteral("Interval correction"),
                QStringLiteral("Only the combinations hour, min, sec or hour-min is allowed"),
                QStringLiteral("Sec. was cleared")};
    case GpsIntervalTenFinding:
        return {QStringLiteral("Interval correction"), QStringLiteral("All interval parameters where nill"),
                QStringLiteral("Sec. was changed to 10")};
    case GpsStdiFinding:
        return {multi ? QStringLiteral("SI interval correction") : QStringLiteral("Interval correction"),
                QStringLiteral("Only the combinations hour, min, sec or hour-min is allowed"),
                QStringLiteral("Sec times number must be multiples of 60")};
    case GpsSecondaryFinding:
        return {QStringLiteral("GPS secondary correction"), QStringLiteral("GPS measurements are not allowed with sec"),
                QStringLiteral("GPS secondary measurement def. was cleared")};
    case GpsPrimaryFinding:
        return {QStringLiteral("GPS primary meas. def. correction"),
                QStringLiteral("Primary GPS measurements are not allowed with sec"),
                QStringLiteral("S measurement def. was cleared")};
    case GpsTooBigFinding:
        if (multi)
            return {QStringLiteral("Interval correction"), QStringLiteral("Only minutes/hours and GPS meas. are allowed"),
                    QStringLiteral("Seconds are cleared and minutes sat as 1")};
        return {siError, QStringLiteral("SI = always, and too big to fit in meas. interval"),
                QStringLiteral("Max SI is Meas.interval - 2min.")};
    case GpsHourMismatchFinding:
        return {siError, QStringLiteral("SI = always, and hour/minute mismatch"),
                QStringLiteral("Max SI hour = Meas.interval h - 1h.")};
    case GpsSiNeverFinding:
        return {siError, QStringLiteral("No GPS measurements scheduled and SI <> Never"),
                QStringLiteral("SI changed to never")};
    case GpsHourFinding:
        return {QStringLiteral("Hour meas. def. correction"),
                QStringLiteral("GPS measurements are not allowed with H > 0 and M = 1"),
                QStringLiteral("hour measurement def. was cleared")};
    }
    return {};
}

namespace {

QString Where(int entry, int row)
{
    return QStringLiteral("sequence.nr/interval.nr: ") + QString::number(entry) + u'/' + QString::number(row);
}

} // namespace

TSequenceCheck CheckGpsSequenceEntry(int entry, int previousEntry, int currentRow, int previousRowNumber,
                                     const TGpsRow &current, const TGpsRow &previous, const TRowTime &stdi)
{
    TSequenceCheck check;
    // Only an entry after a GPS interval is checked; otherwise lines and correction stay empty.
    if (!previous.HasGps())
        return check;
    const TRowTime &c = current.Time;
    const QString gpsBefore = QStringLiteral("Not allowed to have GPS meas. in ") + Where(previousEntry, previousRowNumber);
    // A failure clears any correction already written, so a failing result never carries
    // correction values.
    const auto found = [&](const QString &line1, const QString &line2) {
        check.Line1 = line1;
        check.Line2 = line2;
        check.Correction = {};
        return check;
    };
    if (c.Hours > 0 && c.Minutes == 1)
        return found(gpsBefore, QStringLiteral("and followed by (H > 0) and (M = 1) in ") + Where(entry, currentRow));
    // With no hours, a single one-minute measurement (1 min or 60 s) after a GPS interval is
    // refused; a count of 2 or more passes.
    if (c.Hours == 0 && (c.Minutes == 1 || c.Seconds == 60) && c.Count < 2)
        return found(gpsBefore, QStringLiteral("and followed by (H=0)&(M=1)/(S=60)& (N=1) in ") + Where(entry, currentRow));
    if (previous.Stdi == StdiOnce && current.Stdi == StdiAlways)
        return found(QStringLiteral("Not allowed to have \"SI=Only Once\" in ") + Where(previousEntry, previousRowNumber),
                     QStringLiteral("and followed by \"SI=Always\" in ") + Where(entry, currentRow));
    if (previous.Stdi == StdiNever)
        return check;

    const int si = StdiMinutes(stdi);
    const auto fail = [&](const char16_t *text) { return found(QString::fromUtf16(text) + Where(entry, currentRow), {}); };
    // Unlike CheckGpsRow, every measurement counts: 5 min x 4 is 20 minutes, 10 s x 9 is 1 minute.
    const int length = c.Seconds > 0 ? int(std::int64_t(c.Seconds) * c.Count / 60)
                                     : int(std::int64_t(c.Hours * 60 + c.Minutes) * c.Count);
    if (length < si + 2)
        return fail(u"SI interval is too big to be corrected in ");
    TGpsCorrection &cor = check.Correction;
    if (c.Seconds > 0) {
        // STDI 2 min at 10 s gives a count of 12.
        cor.Count = si * 60 / c.Seconds;
    } else if (c.Minutes == 0) {
        // Hours only: the STDI must be whole hours.
        const int h = si / 60;
        if (si % 60 != 0 || h < 1)
            return fail(u"SI interval does not fit hours only correction in ");
        // When the interval's hours do not exceed the STDI's, the STDI spans several measurements:
        // 2 h x 5 with STDI 180 gives Cor-N 1 and Cor-H 1, and the measurements needed must stay
        // below the count.
        if (c.Hours < h + 1) {
            if (h / c.Hours >= c.Count)
                return fail(u"SI interval does not fit hours only correction in ");
            cor.Count = h / c.Hours;
            cor.Hours = h % c.Hours;
        }
    } else if (c.Hours > 0) {
        // Interval 2 h 30 m with STDI 75 gives Cor-H 1 and Cor-M 15.
        const int h = si / 60;
        const int m = si % 60;
        cor.Hours = h;
        cor.Minutes = m;
        if (h > 0 && m > 0 && !(c.Hours >= h + 1 && m + 2 < c.Minutes))
            return fail(u"Hours and minutes in SI interval can not be corrected in ");
        if (h > 0 && m == 0 && c.Hours < h + 1)
            return fail(u"Hours in SI interval can not be corrected in ");
        if (h == 0 && c.Minutes < m + 2)
            return fail(u"Minutes part in SI interval too big for correction in ");
    } else if (c.Minutes >= si + 2) {
        cor.Minutes = si;
    } else {
        // The STDI spans q whole measurements plus r minutes: 5 min x 4 with STDI 12 gives Cor-N 2
        // and Cor-M 2, needing at least 3 measurements and 4 minutes of room.
        const int q = si / c.Minutes;
        const int r = si % c.Minutes;
        if (!(c.Count >= q + 1 && (r == 0 || c.Minutes >= r + 2)))
            return fail(u"Minutes and number of measurements in SI interval can not be corrected in ");
        cor.Count = q;
        cor.Minutes = r;
    }
    return check;
}

} // namespace pelagon
