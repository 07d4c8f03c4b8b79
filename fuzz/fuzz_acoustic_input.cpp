// Whatever bytes a transmitter sends as MES pages, the retrieval keeps only
// whole packages of accepted pages and never more than were asked for; and
// whatever a receiver streams, the statistics count every package once.
#include "link/device/communication_device.h"
#include "telemetry/acoustic/mes_retrieval.h"
#include "telemetry/acoustic/tarnel_statistics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// Answers reads from the fuzz input, in the sizes asked for.
class TInputPort final : public pelagon::ICommunicationDevice {
public:
    explicit TInputPort(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t WriteSmall(std::span<const std::uint8_t> bytes) override { return bytes.size(); }
    std::size_t ReadSmall(std::span<std::uint8_t> buffer) override
    {
        const std::size_t n = std::min(buffer.size(), bytes_.size() - at_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
        at_ += n;
        return n;
    }
    std::size_t WriteLarge(std::span<const std::uint8_t> bytes) override { return WriteSmall(bytes); }
    std::size_t ReadLarge(std::span<std::uint8_t> buffer) override { return ReadSmall(buffer); }
    void Reset() override {}
    std::size_t Purge() override { return 0; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const auto count = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const std::span<const std::uint8_t> rest(data + 2, size - 2);

    TInputPort port(rest);
    pelagon::TRetrieveMESData retrieval(port, 0, count);
    retrieval.ReadAllPages();
    const std::size_t packages = retrieval.Packages().size();
    if (retrieval.PageCount() > retrieval.PagesWanted() || packages > count ||
        packages != std::min<std::size_t>(count, pelagon::MesStreamBytesIn(retrieval.PageCount()) / 6))
        std::abort();

    pelagon::TStatistics statistics;
    statistics.Reset(data[2] % pelagon::TarnelPackageTypeCount);
    statistics.SetExpectedInterval(1.0 / 86400);
    int added = 0;
    for (std::size_t at = 0; at + 6 <= rest.size(); at += 6, ++added)
        statistics.Add(rest.subspan(at).first<6>(), 5, pelagon::TDateTime(static_cast<double>(rest[at]) / 86400));
    const auto c = statistics.Counts();
    if (c.GoodPacks + c.PacksWithErrors != added || c.LostPacks < 0 || c.LostWindows > c.LostPacks)
        std::abort();
    return 0;
}
