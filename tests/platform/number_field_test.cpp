/*
 * Checks that ReadNumberField accepts a finite number written with the given decimal separator,
 * allowing surrounding spaces and a sign. It refuses NaN, infinities, overflowing exponents, hex,
 * the other separator and non-ASCII digits, and leaves the output as it was whenever it refuses.
 */
#include "platform/number_field.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace pelagon {
namespace {

TEST(NumberField, ReadsAFiniteNumberAsTypedAndNothingElse)
{
    const struct {
        const char16_t *Text;
        char16_t Separator;
        // Empty when the text must be refused.
        std::optional<double> Value;
    } cases[] = {
        {u"9.81", u'.', 9.81},
        {u"  -3.5 ", u'.', -3.5},
        {u"+40", u'.', 40.0},
        {u"2e1", u'.', 20.0},
        {u".5", u'.', 0.5},
        {u"1,25", u',', 1.25},
        {u"99999999", u'.', 99999999.0},
        // No finite number: every range check behind the field must see a refusal.
        {u"nan", u'.', std::nullopt},
        {u"NaN", u'.', std::nullopt},
        {u"-nan", u'.', std::nullopt},
        {u"inf", u'.', std::nullopt},
        {u"-inf", u'.', std::nullopt},
        {u"infinity", u'.', std::nullopt},
        {u"1e999", u'.', std::nullopt},
        {u"-1e999", u'.', std::nullopt},
        // Not numbers as typed.
        {u"", u'.', std::nullopt},
        {u"   ", u'.', std::nullopt},
        {u"-", u'.', std::nullopt},
        {u"+", u'.', std::nullopt},
        {u"+-1", u'.', std::nullopt},
        {u"1 2", u'.', std::nullopt},
        {u"9.8x", u'.', std::nullopt},
        {u"0x10", u'.', std::nullopt},
        {u"1,5", u'.', std::nullopt},
        {u"1.5", u',', std::nullopt},
        {u"\u0661", u'.', std::nullopt}, // an Arabic-Indic one
    };
    for (const auto &c : cases) {
        // Seeded with -7.0, which no accepted case yields, so a refusal that wrote anything would
        // fail the value_or(-7.0) check.
        double value = -7.0;
        const bool read = ReadNumberField(QStringView(c.Text), value, QChar(c.Separator));
        const QString shown = QString::fromUtf16(c.Text);
        // The call succeeds exactly when the case has a value, such as 1.25 for "1,25" with ',' as
        // the separator.
        EXPECT_EQ(read, c.Value.has_value()) << shown.toStdString();
        EXPECT_EQ(value, c.Value.value_or(-7.0)) << shown.toStdString() << ": unchanged when refused";
    }
}

} // namespace
} // namespace pelagon
