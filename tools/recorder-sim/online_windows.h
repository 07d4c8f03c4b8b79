#pragma once

#include <cstdint>
#include <vector>

namespace pelagon::sim {

// What one word of a live reading holds.
enum class TLiveWord { Temperature, Pressure, Inner, Middle, Package, Conductivity };

// The live reading of the recorders that the program watches in an online
// window (no frame): the words of the reply to command, in order; empty
// when the type answers nothing of the kind. Type 0: the temperature; 6:
// temperature, pressure and conductivity; the other Tessel recorders
// without a frame of their own: the temperature.
std::vector<TLiveWord> OnlineWindowWords(int type, std::uint8_t command);

} // namespace pelagon::sim
