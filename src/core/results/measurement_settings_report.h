#pragma once

#include "platform/date_time.h"
#include "platform/register_image.h"

#include <QString>
#include <QStringList>

namespace pelagon {

class FileWriter;

// The block every sequence report holds: start time, start delay, the
// interval periods with their counts and options, and the interval sequence,
// decoded from a settings image for the current recorder. The acoustic
// transmitter (type 33) also names its transmission time. Throws
// EImageTooShort, before anything is written, when the image does not hold
// the registers the block needs.
QStringList MeasurementSettingsLines(const RegisterImage &image, TDateTime startTime, TDateTime endTime,
                                     const QString &transmissionTime = {});
void WriteMeasurementSettings(FileWriter &file, const RegisterImage &image, TDateTime startTime,
                              TDateTime endTime, const QString &transmissionTime = {});

} // namespace pelagon
