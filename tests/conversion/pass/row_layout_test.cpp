/*
 * Converts one small download for each recorder type allowed in edition 3, plus the -T and -P
 * sub-types where a type has them, under both date/time layouts. For each case it checks that
 * every DAT and DAB row splits into exactly the number of fields its "#3\tColumns:\t" header line
 * declares. Every case starts from Reset and ResetLinkState, then sets the recorder, sub-type and
 * layout before Convert. It also counts how many cases resolve to the pressure-only variant.
 */
#include "conversion_pass_fixture.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/exchange/recorder_identification.h"

#include <QFile>

#include <string>
#include <vector>

namespace pelagon {
namespace {

// One recorder of the edition as identified: its type, firmware and the
// sub-type register that makes it a -T (0x10) or -P (0x20) variant.
struct LayoutCase {
    TLoggerType Type;
    std::uint8_t Firmware;
    std::uint8_t SubType;
};

// A result file as a reader sees it: what its header promises and its rows.
struct ResultFile {
    // This stays -1 when no header line is found, which makes the EXPECT_GT on Columns fail.
    int Columns = -1;
    std::vector<QByteArray> Rows;
};

class RowLayoutTest : public ConversionPassTest {
protected:
    ResultFile Read(const char *ext) const
    {
        ResultFile result;
        QFile file(Path(ext));
        // A missing file gives no rows, which the ASSERT_FALSE on Rows then reports.
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (QByteArray line : file.readAll().split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.startsWith("#3\tColumns:\t"))
                result.Columns = line.mid(12).toInt();
            else if (!line.isEmpty() && !line.startsWith('#'))
                result.Rows.push_back(line);
        }
        return result;
    }
};

TEST_F(RowLayoutTest, EveryRowHasTheColumnsItsHeaderNames)
{
    std::vector<LayoutCase> cases;
    for (const TLoggerType type : Edition3AllowedTypes) {
        // The hulma is a -T variant by its firmware from version 17 on.
        const std::uint8_t firmware = type == TesselHulmaNr ? 16 : DefaultFirmwareVersion[type];
        cases.push_back({type, firmware, 0});
        if (HasTVariant[type]) {
            cases.push_back({type, firmware, 0x10});
            cases.push_back({type, firmware, 0x20});
        }
    }
    cases.push_back({TesselHulmaNr, DefaultFirmwareVersion[TesselHulmaNr], 0});

    // Words 0x110 and 0x220: inside every calibration, nothing erased.
    std::vector<int> download;
    // Each triple 0x10, 0x20, 0x21 unpacks as A = 0x10 + 256·1 = 0x110 and B = 0x20 + 256·2 =
    // 0x220.
    for (int i = 0; i < 12; ++i)
        download.insert(download.end(), {0x10, 0x20, 0x21});

    int pressureOnly = 0;
    for (const LayoutCase &c : cases) {
        // Each case runs twice, with date and time in separate columns and then joined.
        for (const std::uint8_t separate : {1, 0}) {
            const std::string name = "type " + std::to_string(TypeNumber(c.Type)) + " firmware " +
                                     std::to_string(c.Firmware) + " sub-type " + std::to_string(c.SubType) +
                                     (separate ? ", date and time apart" : ", date and time joined");
            // Nothing of the case before carries over.
            Reset();
            ResetLinkState();
            Core().DataFilePrefs.DecimalPointPref = 1;
            UseRecorder(c.Type, c.Firmware);
            Core().MidImage[1] = c.SubType;
            // The sub-type goes into both the MID and RID images, and the variant is then derived
            // from the MID image.
            Core().RidImage[1] = c.SubType;
            SetVariantFromSubType(Core().MidImage);
            // A T-variant with suffix index 2 is the pressure-only form, reached through sub-type
            // 0x20.
            if (Core().CurrentLogger.IsTVariant() && Core().ModelNameSuffixIndex == 2)
                ++pressureOnly;
            Core().DataFilePrefs.SeparateDateTimePref = separate;
            WriteDad(download);
            ASSERT_TRUE(Convert()) << name;
            const char separator = static_cast<char>(Core().DataFormat.DataColumnSeparator.unicode());
            for (const char *ext : {"DAT", "DAB"}) {
                const ResultFile file = Read(ext);
                EXPECT_GT(file.Columns, 0) << name << ' ' << ext;
                ASSERT_FALSE(file.Rows.empty()) << name << ' ' << ext;
                for (const QByteArray &row : file.Rows) {
                    // A row's field count is its separator count plus one. Only the first bad row
                    // of a file is reported.
                    if (static_cast<int>(row.count(separator)) + 1 != file.Columns) {
                        ADD_FAILURE() << name << ' ' << ext << ": " << file.Columns << " fields, row \""
                                      << row.toStdString() << '"';
                        break;
                    }
                }
            }
        }
    }
    // Ten cases: five types with variants, each converted under both date layouts.
    EXPECT_EQ(pressureOnly, 10) << "the five types with variants, each with both date layouts";
}

} // namespace
} // namespace pelagon
