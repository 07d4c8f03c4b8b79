#include "conversion/values/compass_sector.h"

#include <span>

namespace pelagon {

namespace {

// Each row: the first heading of a sector and the text of its centre; a
// sector runs to the heading before the next row.
struct TSectorRow {
    int First;
    const char16_t *Text;
};

constexpr TSectorRow FourSectors[] = {
    {0, u"0"}, {46, u"90"}, {136, u"180"}, {226, u"270"}, {316, u"0"},
};

constexpr TSectorRow EightSectors[] = {
    {0, u"0"},     {24, u"45"},   {67, u"90"},   {114, u"135"}, {157, u"180"},
    {204, u"225"}, {247, u"270"}, {294, u"315"}, {337, u"0"},
};

constexpr TSectorRow SixteenSectors[] = {
    {0, u"0"},     {12, u"23"},   {34, u"45"},   {57, u"68"},   {79, u"90"},   {102, u"113"},
    {124, u"135"}, {147, u"157"}, {169, u"180"}, {192, u"203"}, {214, u"225"}, {237, u"248"},
    {259, u"270"}, {282, u"293"}, {304, u"315"}, {327, u"338"}, {349, u"0"},
};

std::span<const TSectorRow> Sectors(int resolution)
{
    switch (resolution) {
    case 0:
        return FourSectors;
    case 1:
        return EightSectors;
    case 2:
        return SixteenSectors;
    default:
        return {};
    }
}

} // namespace

QString CompassSectorText(int resolution, int heading)
{
    const char16_t *text = u"0";
    if (heading >= 0 && heading <= 360) {
        for (const TSectorRow &row : Sectors(resolution)) {
            if (row.First > heading)
                break;
            text = row.Text;
        }
    }
    return QString::fromUtf16(text);
}

} // namespace pelagon
