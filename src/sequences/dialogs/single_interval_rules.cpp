/*
 * Pure rules for the single-interval dialogs: interval correction, the secondary-counter rules per
 * recorder type, interval counts, the RF transmission interval, and the primary and counter as
 * stored. Each function computes only from its arguments and, for the stored pair, the RF family
 * table. The caller shows the returned lines and stores the returned values.
 */
#include "sequences/dialogs/single_interval_rules.h"

#include "core/model/type_families.h"

namespace pelagon {

TIntervalCorrection CorrectSingleInterval(THms interval, bool secondsShown)
{
    TIntervalCorrection result{0, interval};
    THms &v = result.Interval;
    // Without a seconds spin, the seconds are dropped first, so they can never trigger case 1. For
    // example, 0:00:45 becomes all zero and then ends as case 3.
    if (!secondsShown)
        v[2] = 0;
    // For example, 0:05:30 becomes 0:05:00 as case 1. After this case, hours or minutes are
    // positive, so the all-zero test below cannot also match.
    if (v[2] > 0 && (v[0] > 0 || v[1] > 0)) {
        v[2] = 0;
        result.Case = 1;
    }
    // For example, 0:00:00 becomes 0:00:10 (case 2) with seconds shown, or 0:01:00 (case 3)
    // without them.
    if (v[0] == 0 && v[1] == 0 && v[2] == 0) {
        if (secondsShown) {
            v[2] = 10;
            result.Case = 2;
        } else {
            v[1] = 1;
            result.Case = 3;
        }
    }
    return result;
}

std::array<QString, 2> IntervalCorrectionLines(int correctionCase)
{
    switch (correctionCase) {
    case 1:
        return {QStringLiteral("Only the combinations hour, min, sec or hour-min is allowed"),
                QStringLiteral("Sec. was cleared")};
    case 2: return {QStringLiteral("All interval parameters where nill"), QStringLiteral("Sec. was changed to 10")};
    case 3: return {QStringLiteral("All interval parameters where nill"), QStringLiteral("Min. was changed to 1")};
    default: return {};
    }
}

bool UsesOddCounterRule(TLoggerType type)
{
    // The listed types are excluded; every other type value, including any not listed, uses the
    // odd rule.
    switch (static_cast<int>(type)) {
    case 11: case 12: case 13: case 17: case 18: case 19: case 20: case 21: case 22: case 24: case 27:
        return false;
    default:
        return true;
    }
}

TCounterCheck CheckSecondaryCounter(TLoggerType type, int primary, int counter)
{
    const int t = static_cast<int>(type);
    TCounterCheck check{counter, {}};
    // A normal sequence (primary 0) always forces the counter to 0, and no lines are shown.
    if (primary == 0) {
        check.Counter = 0;
        return check;
    }
    const QString changed = QStringLiteral("Secondary counter was changed");
    if (UsesOddCounterRule(type)) {
        // 1 becomes 3, and an even value becomes the next odd one: 4 becomes 5, 254 becomes 255. 0
        // and odd values of 3 or more pass unchanged.
        if (counter != 0 && (counter % 2 == 0 || counter == 1)) {
            check.Counter = counter == 1 ? 3 : counter + 1;
            check.Lines = {QStringLiteral("Only values 0,3,5,7,9 -> 255 are allowed "), changed};
        }
    } else if (t == 22) {
        if (counter != 0 && counter % 4 != 3) {
            // Values are rounded up to the next value that leaves 3 when divided by 4. 1 and 2
            // become 3, 5 becomes 7, 6 becomes 7, and 8 becomes 11.
            check.Counter = counter < 3 ? 3 : counter + (3 - counter % 4 + 4) % 4;
            check.Lines = {QStringLiteral("Only values 0,3,7,11 -> 255 are allowed "), changed};
        }
    } else if (t != 24 && t != 27 && counter == 1) {
        check.Counter = 2;
        check.Lines = {QStringLiteral("1 is not allowed "), changed};
    }
    return check;
}

std::uint16_t SingleIntervalCountFor(TLoggerType type, int primary, int counter)
{
    if (primary == 0)
        return 65535;
    // The largest multiple of the counter not above 65535: counter 7 gives 9362 x 7 = 65534,
    // counter 10 gives 65530, and counter 3 gives 65535.
    if (counter > 0)
        return static_cast<std::uint16_t>(65535 / counter * counter);
    return static_cast<int>(type) == 22 ? 65532 : 65534;
}

std::optional<std::uint16_t> RfIntervalMinutesFor(int hours, int minutes, int counter)
{
    // The sum is widened to long long so the product cannot overflow int. For example, 2 h 30 min
    // with counter 5 gives 750, while 24 h with counter 255 gives 367200, which yields nothing.
    const long long value = (static_cast<long long>(hours) * 60 + minutes) * counter;
    if (value < 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::array<QString, 2> RfIntervalTooLongLines()
{
    return {QStringLiteral("The RF interval (interval x secondary counter) exceeds 65535 minutes "),
            QStringLiteral("Choose a shorter interval or a smaller secondary counter")};
}

bool HeartExtraMeasurementsAllowed(int heartFilter)
{
    return heartFilter >= 6;
}

std::array<int, 2> StoredPrimaryAndCounter(TLoggerType type, std::uint8_t firmware, int primary, int counter)
{
    const int t = static_cast<int>(type);
    // This test comes before the RF test, so a type 23 recorder below firmware 12 with primary 0
    // gets {1, 1} even if it is also an RF type.
    if (t == 23 && firmware < 12 && primary == 0)
        return {1, 1};
    // An RF type on a normal sequence is stored with counter 1, so its transmission interval
    // equals the interval.
    if (RFTypes[type] && primary == 0)
        return {0, 1};
    return {primary, counter};
}

} // namespace pelagon
