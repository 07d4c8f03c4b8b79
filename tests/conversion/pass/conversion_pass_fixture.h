/*
 * Sets up a fake recorder's register images, writes a download as decimal text into a temporary
 * folder, runs the conversion on it and reads the result files back. SetUp resets the link state
 * and picks a default recorder; a test may call UseRecorder again to switch model, firmware or
 * interval. UseRecorder replaces both the MID and the RID image, so a test that edits one image
 * afterwards must copy it to the other itself. Rows and Text return "<missing>" for an absent
 * file, so comparisons fail with a readable value.
 */
#pragma once

#include "conversion/pass/conversion_driver.h"
#include "conversion_fixture.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/state/link_state.h"
#include "platform/extended_codec.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace pelagon {

using Values = std::vector<int>;

// The triple of two 12-bit words: A in B1 and the low nibble of B3, B in B2
// and the high nibble.
inline Values Triple(int a, int b)
{
    // For example, Triple(0x123, 0x456) gives {0x23, 0x56, 0x41}: 0x123 >> 8 = 1, and (0x456 >> 8)
    // << 4 = 0x40.
    return {a & 0xFF, b & 0xFF, (a >> 8) | ((b >> 8) << 4)};
}

inline bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

inline Values Join(std::initializer_list<Values> parts)
{
    Values all;
    for (const Values &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A recorder whose sequence began 01.02.24 10:00:00 and measures at one
// interval, with temperature = 0.01 x count (°C) and pressure = 0.01 x
// count (bar) and no compensation; its download and result files live in a
// temporary folder as R.*.
class ConversionPassTest : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        ResetLinkState();
        InstallRecordingMainWindow();
        Core().DataFilePrefs.DecimalPointPref = 1;
        Core().DataFilePrefs.SeparateDateTimePref = 1;
        UseRecorder(TesselHulmaNr, 1);
    }

    void UseRecorder(TLoggerType type, std::uint8_t firmware, std::uint32_t intervalSeconds = 60)
    {
        CoreState &core = Core();
        core.CurrentLogger.Model = type;
        core.CurrentLogger.FirmwareVersion = firmware;
        core.CurrentLogger.SeqNumber = 3;
        core.CurrentLogger.RecorderID = QStringLiteral("R");
        RegisterImage mid(2400);
        mid[18] = 1;  // day
        mid[19] = 2;  // month
        mid[20] = 24; // year
        mid[23] = 10; // hour
        SetInterval(mid, intervalSeconds, type, firmware);
        mid.SetWord(71, 60000);
        for (RegisterImage::Register r = 115; r <= 128; ++r)
            mid[r] = 1;
        const TRec &row = RecorderTypes[type];
        // The first coefficient is the constant and the second the factor on the count, so {0,
        // 0.01} gives 0.01 x count; the third channel is all zero.
        Put(mid, row.CalibOffset1, {0, 0.01L, 0, 0, 0, 0});
        Put(mid, row.CalibOffset2, {0, 0.01L, 0, 0, 0, 0});
        Put(mid, row.CalibOffset3, {0, 0, 0, 0, 0, 0});
        core.MidImage = mid;
        core.RidImage = mid;
    }

    // Interval 1 (below an hour) in the image layout of the firmware in use.
    static void SetInterval(RegisterImage &mid, std::uint32_t seconds, TLoggerType type, std::uint8_t firmware)
    {
        // The newest layout stores seconds as one word. The middle layout stores minutes as a word
        // plus a seconds byte, and the oldest stores a minutes byte plus a seconds byte. For
        // example, 90 s gives 90 in the newest layout, word 1 and byte 30 in the middle one, and
        // bytes 1 and 30 in the oldest.
        if (firmware >= IntervalFlagsVersion[type]) {
            mid.SetWord(67, static_cast<std::uint16_t>(seconds));
        } else if (firmware >= NewFirmwareVersion[type]) {
            mid.SetWord(67, static_cast<std::uint16_t>(seconds / 60));
            mid[70] = static_cast<std::uint8_t>(seconds % 60);
        } else {
            mid[69] = static_cast<std::uint8_t>(seconds / 60);
            mid[70] = static_cast<std::uint8_t>(seconds % 60);
        }
    }

    static void Put(RegisterImage &image, RegisterImage::Register at, const std::vector<long double> &values)
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Values are laid back to back, so value i starts at at + i x ExtendedSize.
            const auto bytes = EncodeExtended(values[i]);
            for (std::size_t k = 0; k < ExtendedSize; ++k)
                image[at + static_cast<RegisterImage::Register>(i * ExtendedSize + k)] = bytes[k];
        }
    }

    void TearDown() override
    {
        // Clears link state such as ExtraMeasurements, so a test's settings do not carry into the
        // next one.
        ResetLinkState();
        ConversionTest::TearDown();
    }

    QString Path(const char *ext) const { return dir.filePath(QStringLiteral("R.") + QLatin1String(ext)); }

    // Each value is written as decimal text on its own CRLF-ended line rather than as a raw byte;
    // an empty vector gives an empty file.
    void WriteDad(const std::vector<int> &values)
    {
        std::string text;
        for (const int v : values)
            text += std::to_string(v) + "\r\n";
        WriteDadText(text);
    }
    void WriteDadText(const std::string &text)
    {
        QFile file(Path("DAD"));
        // A failed assertion returns only from this helper, so the test still runs on and fails
        // later.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // The data rows of a result file: every line that does not start with
    // "#" (the header).
    std::vector<std::string> Rows(const char *ext) const
    {
        std::vector<std::string> rows;
        QFile file(Path(ext));
        if (!file.open(QIODevice::ReadOnly))
            return {"<missing>"};
        // Splitting on LF and chopping a trailing CR handles both LF and CRLF line ends.
        for (const QByteArray &line : file.readAll().split('\n')) {
            QByteArray l = line;
            if (l.endsWith('\r'))
                l.chop(1);
            if (!l.isEmpty() && !l.startsWith('#'))
                rows.push_back(l.toStdString());
        }
        return rows;
    }
    std::string Text(const char *ext) const
    {
        QFile file(Path(ext));
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll().toStdString();
    }

    TConvertDataRequest Request(bool reconversion = false) const
    {
        TConvertDataRequest r;
        r.FileName = Path("DAT");
        r.Reconversion = reconversion;
        return r;
    }
    // oors is a member, so repeated calls within one test use the same object.
    bool Convert(bool reconversion = false) { return ConvertData(Request(reconversion), oors); }

    QTemporaryDir dir;
    TConversionOORs oors;
};

} // namespace pelagon
