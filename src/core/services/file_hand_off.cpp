/*
 * Stores one process-wide hand-off function. HandFileOff calls it only when one is set, so with an
 * empty function a hand-off does nothing.
 */
#include "core/services/file_hand_off.h"

#include <utility>

namespace pelagon {

namespace {

TFileHandOff &Installed()
{
    static TFileHandOff handOff;
    return handOff;
}

} // namespace

void SetFileHandOff(TFileHandOff handOff)
{
    Installed() = std::move(handOff);
}

bool FileHandOffInstalled()
{
    return static_cast<bool>(Installed());
}

void HandFileOff(const QString &fileName)
{
    if (const TFileHandOff &handOff = Installed())
        handOff(fileName);
}

} // namespace pelagon
