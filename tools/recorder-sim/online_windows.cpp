#include "recorder-sim/online_windows.h"

#include <algorithm>
#include <array>

namespace pelagon::sim {

namespace {

constexpr std::uint8_t ReadLive = 0x02;
// The recorders that read only their temperature on the live poll.
constexpr std::array<int, 9> TemperatureOnlyTypes{0, 3, 15, 20, 23, 24, 26, 27, 29};

} // namespace

std::vector<TLiveWord> OnlineWindowWords(int type, std::uint8_t command)
{
    if (command != ReadLive)
        return {};
    if (type == 6)
        return {TLiveWord::Temperature, TLiveWord::Pressure, TLiveWord::Conductivity};
    if (std::find(TemperatureOnlyTypes.begin(), TemperatureOnlyTypes.end(), type) != TemperatureOnlyTypes.end())
        return {TLiveWord::Temperature};
    return {};
}

} // namespace pelagon::sim
