#pragma once

// What the "#n" header writers share: the number formats of the header
// values, and the builder that takes the recorder, the unit settings and the
// data-file preferences once from the core state and collects the lines.

#include "core/model/logger_type.h"
#include "core/results/header_captions.h"
#include "core/results/result_header.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelagon {

struct CoreState;
class TCurrentLogger;

namespace header_builder {

QString Number(long long value);
// Offsets, references and factors: three decimals with a point, at least five
// characters wide.
QString Fixed3Width5(double value);
QString IntWidth5(long long value);
// A blank where the sign of a negative value would stand, then d.dE+dddd.
QString ExponentWidth5(long double value);
// The body of a channel line: long name, short name, decimals, axis.
QString Body(const QString &longName, const QString &shortName, int decimals, int axis);
QString Body(const TChannelName &name, int decimals, int axis);
// Unit indexes come from settings files; one outside its list reads as the first.
int UnitIndex(std::uint8_t unit, int count);

class THeaderBuilder {
public:
    explicit THeaderBuilder(const CoreState &core);

    TLoggerType Model() const { return model_; }
    bool TVariant() const { return tVariant_; }
    bool PressureType() const { return pressureType_; }
    bool PressureOnly() const;
    // The suffixes up to "-P" count a single channel.
    bool OneChannelVariant() const;
    bool VariantWithoutPressure() const;
    bool HeartRate() const;
    bool ConductivityType() const;
    const CoreState &Core() const { return core_; }

    const header_captions::TDatForm &DatForm() const;
    const header_captions::TDabForm &DabForm() const;

    void Add(const QString &line) { lines_.append(line); }
    void Add(const QString &tag, const QString &captionAndValues) { lines_.append(u'#' + tag + u'\t' + captionAndValues); }

    // Lines 1 to 9 of every writer; columns is the count with date and time
    // in two columns.
    void Common(bool datFile, int columns, int channels, const THeaderStamp &stamp);
    void Channel(int k, const QString &body);
    void LineColor(const QString &colors);
    void Trend(int trend);
    void HeartLines(const THeartBurst &heart);

    // "#19": the same for the .DAT and the .DAB.
    QString DatLineColors() const;
    // The body of a .DAT channel line.
    QString Caption(const header_captions::TCaption &caption) const;
    // Channel k's line of a form, when the form has one.
    void DatChannel(int k, const header_captions::TCaption &caption);
    void DabChannel(int k, const header_captions::TRawCaption &caption);

    QString Temperature() const;

    QStringList Take() { return std::move(lines_); }

private:
    QString Pressure() const;
    // The conductivity column: salinity unless the unit setting asks for conductivity.
    QString Conductivity(const QString &conductivityShort) const;
    QString Light() const;
    QString InnerTemperature() const;
    // With the degree sign, as the compass channels are captioned.
    QString CompassName() const;

    const CoreState &core_;
    const TCurrentLogger &recorder_;
    TLoggerType model_;
    int firmware_;
    bool tVariant_;
    int k_;
    bool pressureType_;
    QStringList lines_;
};

} // namespace header_builder
} // namespace pelagon
