#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace pelagon {

// The satellite pop-up recorder's transceiver program is written by the
// telemetry library, which the sequence programming may not link; the
// program installs these two steps of the start at start-up.

struct TTransceiverProgramResult {
    bool Ok = false;
    // The program's header, kept in the settings image.
    std::vector<std::uint8_t> Header;
    // A chip file missing or malformed (naming the file and its setting), or
    // a stop; empty when the link failed.
    QString ErrorText;
};

struct TTransceiverUpload {
    // Builds the program from the chip files, writes it into the recorder and
    // reads it back.
    std::function<TTransceiverProgramResult()> WriteProgram;
    // Sends the loader image (0x5F), then 0x56. False with errorText for a
    // file that cannot be used, with it empty when the link failed.
    std::function<bool(QString &errorText)> SendLoader;
};

// Installs the steps; returns those they replace. Without them a start on
// the pop-up recorder fails at its transceiver step.
TTransceiverUpload SetTransceiverUpload(TTransceiverUpload upload);

// The installed steps, each answering failure when missing.
TTransceiverProgramResult WriteTransceiverProgram();
bool SendTransceiverLoader(QString &errorText);

// The register from which the settings image keeps the program's header.
inline constexpr int TransceiverHeaderRegister = 281;

} // namespace pelagon
