/*
 * Builds one text listing of the header lines a data table produces after DefineChart, across
 * every recorder type index, both tilt settings, three channel counts and two trend kinds, and
 * compares it with the listing kept in the fixtures. Each combination writes a "== type ... tilt
 * ... channels ... kind ..." banner before its header lines, so a difference against the fixture
 * points straight at the combination that changed.
 */
#include "core/model/logger_type.h"
#include "core/results/data_table.h"
#include "fresh_state.h"
#include "support/fixture_listing.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// The chart lines DefineChart writes for every recorder type, with and
// without the tilt layouts, for three channel counts and two trend kinds,
// against the listing kept in the fixtures.
class ChartLinesOfEveryType : public FreshState {
protected:
    static QString Listing()
    {
        QString text;
        // Type indices run from 0 below LoggerTypeCount and are cast to TLoggerType, so adding a
        // type lengthens the listing and the comparison fails until the fixture holds the new
        // section.
        for (std::size_t n = 0; n < LoggerTypeCount; ++n)
            for (const bool tilt : {false, true})
                for (const int count : {3, 4, 5})
                    for (const int kind : {1, 20}) {
                        TChartDefinition definition;
                        definition.TitleLine1 = QStringLiteral("T%1").arg(n);
                        definition.TiltFlag = tilt;
                        definition.ChannelCount = count;
                        definition.RecorderType = static_cast<TLoggerType>(n);
                        definition.TrendKind = kind;
                        definition.SequenceNumber = 2;
                        definition.Serial = 57;
                        // All nine channel slots are filled even when ChannelCount is 3, 4 or 5,
                        // so any slot DefineChart reads past the count shows up with its own
                        // caption. Decimals cycle 0, 1, 2, 3, only the second channel is inverted,
                        // and colour indices run 1 to 9.
                        for (int i = 0; i < 9; ++i) {
                            TChT &channel = definition.Channels[static_cast<std::size_t>(i)];
                            channel.Caption = QStringLiteral("c:Channel %1").arg(i + 1);
                            channel.ColumnCaption = QStringLiteral("Column %1").arg(i + 1);
                            channel.Decimals = static_cast<std::uint8_t>(i % 4);
                            channel.Inverted = i == 1;
                            channel.ColorIndex = static_cast<std::uint8_t>(i + 1);
                        }
                        // A fresh TData per combination keeps one chart's lines from carrying into
                        // the next.
                        TData table;
                        table.DefineChart(definition);
                        text += QStringLiteral("== type %1 tilt %2 channels %3 kind %4\n")
                                    .arg(n)
                                    .arg(tilt ? 1 : 0)
                                    .arg(count)
                                    .arg(kind);
                        for (const QString &line : table.HeaderLines())
                            text += line + u'\n';
                    }
        return text;
    }
};

TEST_F(ChartLinesOfEveryType, AreTheListing)
{
    test::ExpectListing(QStringLiteral("core/chart_lines_per_type.txt"), Listing());
}

} // namespace
} // namespace pelagon
