#pragma once

#include "core/model/logger_type.h"
#include "platform/register_image.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace pelagon {

// A register file is the raw image of a recorder's registers, register n at
// file offset n - 1, with no header. Four types still meet files of an older,
// shorter information image; Older is 0 for the others.
struct TRegisterFileLengths {
    std::uint16_t Current = 0;
    std::uint16_t Older = 0;
};
TRegisterFileLengths RegisterFileLengths(TLoggerType type);

// The type's older-layout switch (null for a type without an older image).
bool *OlderLayoutSwitch(TLoggerType type);

enum class TRegisterFileFit : std::uint8_t { Current, Older, Wrong };
TRegisterFileFit FitRegisterFile(TLoggerType type, qint64 byteCount);

// Takes the bytes of a register file into image when their count fits the
// type: the current length clears the type's older-layout switch, the older
// one sets it. A count that fits neither leaves image and switch as they
// were and answers false with the reason (expected and found sizes).
bool TakeRegisterImage(const QByteArray &bytes, TLoggerType type, RegisterImage &image, const QString &fileName,
                       QString *reason = nullptr);

// Reads a register file (.RID, .MID, .RBD, .MED, .MDD, .RDD) into image with
// the check above. A missing, unreadable or wrongly sized file answers false,
// leaves image as it was, and gives the reason (naming the file) to the caller
// and to the event log; no box is shown, the caller words its own message.
bool LoadRegisterImageFile(const QString &fileName, TLoggerType type, RegisterImage &image,
                           QString *reason = nullptr);

// RAM bytes whose value shows a power-down: 381 for the two USB CTD types, 57
// for the others.
std::size_t PowerDownRamByte(TLoggerType type);

// Takes a stored RAM image (.MRD) into the link's receive buffer. A file
// shorter than the type's RAM image answers true and takes nothing, since the
// register listing of such files relies on it; otherwise the power-down flag
// is set (never cleared) from the RAM byte above and, for the satellite
// recorder, its 24-byte buffer copied from RAM byte 100 on. Missing or
// unreadable: the first two extra measurements are cleared and false.
bool TakeRamImage(const QByteArray &bytes, TLoggerType type);
bool LoadMrdFile(const QString &fileName, TLoggerType type, QString *reason = nullptr);

} // namespace pelagon
