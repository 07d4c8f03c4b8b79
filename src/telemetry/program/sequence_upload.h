#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace pelagon {

// What the start of a measurement sequence does with the pop-up recorder's
// transceiver program, on the program's link.

struct TArticUploadResult {
    bool Ok = false;
    std::vector<std::uint8_t> Header; // the 6 header bytes, for the settings image
    QString ErrorText;                // a file that could not be read, or a stop
};

// Builds the program from the memory files, writes it into the recorder and
// reads it back; the header comes back for the settings image.
TArticUploadResult WriteArticProgramForSequence();

// The command that takes the whole loader image.
inline constexpr std::uint8_t ArticImageCommand = 0x5F;
inline constexpr std::uint8_t ArticImageDoneCommand = 0x56;

// Sends the loader image (loaded from its file when not yet held) in one
// acknowledged write of all its bytes, then the closing command. False with
// errorText when the file is missing or malformed; false with errorText empty
// when the link failed (LinkErrorCode says why).
bool SendArticLoaderImage(QString &errorText);

} // namespace pelagon
