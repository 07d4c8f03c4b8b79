#include "recorder-sim/sim_images.h"

#include "core/images/checksums.h"
#include "core/state/core_state.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "link/registers/register_map.h"
#include "platform/extended_codec.h"

#include <QRegularExpression>

#include <bit>
#include <optional>
#include <string_view>
#include <vector>

namespace pelagon::sim {

namespace {

struct TNamedValue {
    std::string_view Name;
    int Value;
};

// Register values by name, wherever a layout puts the name.
std::vector<TNamedValue> NamedValues(const TSimRecorderFacts &facts)
{
    const int serialLow = facts.Serial & 0xFF;
    const int serialHigh = facts.Serial >> 8;
    const int sequenceLow = facts.SequenceNumber & 0xFF;
    const int sequenceHigh = facts.SequenceNumber >> 8;
    constexpr int intervalSeconds = 600;
    constexpr int intervalCount = 1000;
    return {
        // identity and versions; calibration number 2 makes the ranges count
        // whatever the firmware
        {"SubTYPE", 0}, {"PTN", EpIdTypeCodes[0][facts.Type]}, {"PSN", 0x2A},
        {"ITEM_0", serialLow}, {"ITEM_1", serialHigh}, {"Serial-L", serialLow}, {"Serial-H", serialHigh},
        {"SW_VER", facts.Firmware}, {"PCB_Arc", 1}, {"EEP_TYPE", 0},
        {"P_DATE_D", 14}, {"P_DATE_M", 3}, {"P_DATE_Y", 22},
        {"C_DATE_D", 21}, {"C_DATE_M", 3}, {"C_DATE_Y", 22}, {"C_NUM", 2},
        // a full battery
        {"BP_pr_L", 255}, {"BP_pr_H", 255},
        // initiated on 1 May 2024 at 10:30:00, measuring from 12:00:00: the
        // start date where the firmware keeps one, else a delay of 1 h 30 min
        {"I_DATE_D", 1}, {"I_DATE_M", 5}, {"I_DATE_Y", 24}, {"I_Time_s", 0}, {"I_Time_m", 30}, {"I_Time_h", 10},
        {"S_Year", 24}, {"S_Month", 5}, {"S_Day", 1}, {"S_Hour", 12}, {"S_Minute", 0}, {"S_second", 0},
        {"Start_Year", 24}, {"Start_Mont", 5}, {"Start_Day", 1}, {"Start_Hour", 12}, {"Start_Min", 0},
        {"S_CNTH0", 1}, {"S_CNTM", 30}, {"S_M0", 91},
        {"NSNR_L", sequenceLow}, {"NSNR_H", sequenceHigh},
        {"PSSM", facts.State}, {"RUN_STAT", 7}, {"RunStatus", 7},
        // interval 1 active, every 10 minutes, 1000 times, and the only one
        // the sequence runs
        {"1_ITC", 0x08}, {"1_ITCV", 0x08},
        {"1_CNTM", intervalSeconds / 60}, {"1_M0", intervalSeconds / 60},
        {"1_ICO", intervalSeconds & 0xFF}, {"1_IC1", intervalSeconds >> 8},
        {"1_NCNT0", intervalCount & 0xFF}, {"1_NCNT1", intervalCount >> 8},
        {"1_N0", intervalCount & 0xFF}, {"1_N1", intervalCount >> 8},
        {"1_ISP", 1}, {"1_SP", 1}, {"Sequence01", 1},
    };
}

// A 12-bit calibration range packed in three registers: the high end's low
// byte, both ends' top nibbles, the low end's low byte.
std::optional<int> RangeValue(const QString &name)
{
    const QString upper = name.toUpper();
    if (upper.startsWith(u"MAX") && upper.endsWith(u"B_L"))
        return SimRawHigh & 0xFF;
    if (upper.startsWith(u"MM") && upper.endsWith(u"B_H"))
        return (SimRawHigh >> 8) | ((SimRawLow >> 8) << 4);
    if (upper.startsWith(u"MIN") && upper.endsWith(u"B_L"))
        return SimRawLow & 0xFF;
    return std::nullopt;
}

long double Coefficient(const QString &set, int k)
{
    const QString upper = set.toUpper();
    if (upper.startsWith(u'T'))
        return k == 0 ? SimTemperatureC0 : k == 1 ? SimTemperatureC1 : 0.0L;
    if (upper.startsWith(u'P'))
        return k == 1 ? SimPressureC1 : 0.0L;
    return k == 1 ? 1.0L : 0.0L;
}

// Every coefficient cell run "<set>_C<k>_0" ... "<set>_C<k>_9" holds one
// 10-byte extended value; the few sets of eight cells hold doubles.
void WriteCoefficients(RegisterImage &image, const TRegisterNames &names)
{
    static const QRegularExpression firstCell(QStringLiteral("^(.+)_C(\\d+)_0$"));
    const int last = static_cast<int>(image.size());
    for (int n = 1; n <= last; ++n) {
        const QRegularExpressionMatch match = firstCell.match(names[static_cast<std::size_t>(n)].trimmed());
        if (!match.hasMatch())
            continue;
        const QString prefix = match.captured(1) + QStringLiteral("_C") + match.captured(2) + u'_';
        int cells = 1;
        while (n + cells <= last && cells < 10 &&
               names[static_cast<std::size_t>(n + cells)].trimmed() == prefix + QString::number(cells))
            ++cells;
        const long double value = Coefficient(match.captured(1), match.captured(2).toInt());
        if (cells == static_cast<int>(ExtendedSize)) {
            EncodeExtended(value, image.Range(n, ExtendedSize).data());
        } else if (cells == 8) {
            auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(value));
            for (std::uint8_t &byte : image.Range(n, 8)) {
                byte = static_cast<std::uint8_t>(bits & 0xFF);
                bits >>= 8;
            }
        }
        n += cells - 1;
    }
}

RegisterImage BuildImage(const TRegisterNames &names, const TSimRecorderFacts &facts)
{
    RegisterImage image(names.empty() ? 0 : names.size() - 1);
    const std::vector<TNamedValue> values = NamedValues(facts);
    for (std::size_t n = 1; n < names.size(); ++n) {
        const QString name = names[n].trimmed();
        for (const TNamedValue &named : values)
            if (name == QLatin1StringView(named.Name.data(), static_cast<qsizetype>(named.Name.size())))
                image[static_cast<RegisterImage::Register>(n)] = static_cast<std::uint8_t>(named.Value);
        if (const std::optional<int> range = RangeValue(name))
            image[static_cast<RegisterImage::Register>(n)] = static_cast<std::uint8_t>(*range);
    }
    WriteCoefficients(image, names);
    return image;
}

// The layout the program picks for this recorder once it has identified it.
TRegisterMapVariant Variant(const TSimRecorderFacts &facts)
{
    TRegisterMapVariant variant;
    variant.Type = facts.Type;
    variant.FirmwareVersion = facts.Firmware;
    variant.OrviGen22 = facts.Type == VostrelOrviNr && facts.Firmware >= 22;
    variant.BmdOutputEnabled = facts.Firmware >= 5 || (facts.Firmware == 4 && facts.Serial >= 535);
    variant.BadOutputEnabled = facts.Firmware >= 5;
    return variant;
}

// Puts back the parts of the core state that the image CRC reads.
class TCurrentRecorderSwap {
public:
    TCurrentRecorderSwap(TLoggerType type, std::uint8_t firmware)
        : core_(Core()),
          model_(core_.CurrentLogger.Model),
          firmware_(core_.CurrentLogger.FirmwareVersion),
          oldImageCTD_(core_.OldImageCTD),
          oldImageMagnetic_(core_.OldImageMagnetic)
    {
        core_.CurrentLogger.Model = type;
        core_.CurrentLogger.FirmwareVersion = firmware;
        // The simulated images always have their type's full length.
        core_.OldImageCTD = false;
        core_.OldImageMagnetic = false;
    }
    ~TCurrentRecorderSwap()
    {
        core_.CurrentLogger.Model = model_;
        core_.CurrentLogger.FirmwareVersion = firmware_;
        core_.OldImageCTD = oldImageCTD_;
        core_.OldImageMagnetic = oldImageMagnetic_;
    }
    TCurrentRecorderSwap(const TCurrentRecorderSwap &) = delete;
    TCurrentRecorderSwap &operator=(const TCurrentRecorderSwap &) = delete;

private:
    CoreState &core_;
    TLoggerType model_;
    std::uint8_t firmware_;
    bool oldImageCTD_;
    bool oldImageMagnetic_;
};

} // namespace

RegisterImage BuildInformationImage(const TSimRecorderFacts &facts)
{
    RegisterImage image = BuildImage(InformationRegisterNames(Variant(facts)), facts);
    if (!image.empty())
        StoreSimImageCRC(image, facts.Type, facts.Firmware);
    return image;
}

RegisterImage BuildRamImage(const TSimRecorderFacts &facts)
{
    return BuildImage(RamRegisterNames(Variant(facts)), facts);
}

std::uint16_t StoreSimImageCRC(RegisterImage &image, TLoggerType type, std::uint8_t firmware)
{
    const TCurrentRecorderSwap swap(type, firmware);
    return StoreRegisterImageCRC(image, type);
}

} // namespace pelagon::sim
