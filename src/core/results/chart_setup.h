#pragma once

#include "core/services/interface_thread.h"
#include "core/model/logger_type.h"

#include <QRgb>
#include <QString>

#include <cstdint>

namespace pelagon {

// Receives the "##" chart lines of a data table or data file, in file order:
// the chart window builds its axes, series and title from them, a data table
// its columns.
class IChartSetup : public virtual IKelvaraInterface {
public:
    // "##\tAxis\t<index>\t<caption>\t<colour>\t<inverted>"
    virtual void SetAxis(int index, const QString &caption, bool inverted, QRgb colour) = 0;
    // "##\tSeries\t<index>\t<caption>\t<colour>\t<axis>\t<column caption>\t<decimals>"; the
    // decimals come as written, a receiver decides what a non-number means.
    virtual void SetSeries(int index, const QString &caption, QRgb colour, int axisIndex,
                           const QString &columnCaption, const QString &decimalsText) = 0;
    // "##\tChart\t<line 1>[\t<line 2>]"; line 2 is empty when absent.
    virtual void SetChartTitle(const QString &line1, const QString &line2) = 0;
    // "##\tRecorder\t<sequence number>\t<model name>\t<serial>", the model name
    // looked up among the recorder types.
    virtual void SetRecorder(int sequenceNumber, TLoggerType type, int serial) = 0;
    // "##\tHistogram Setting\t<kind>"
    virtual void SetHistogramSetting(std::uint8_t value) = 0;
    // "##\tPU Settings": reference temperature, PU result, time and the extra
    // (CO2) text, in the order the writer was given them.
    virtual void SetPUSettings(const QString &referenceTemperature, const QString &puResult, const QString &time,
                               const QString &extra) = 0;
};

} // namespace pelagon
