#pragma once

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace pelagon {

class FileWriter;

// How one channel of a channel file is described in its header.
struct TChannelDescription {
    QString Caption;
    QString GroupCaption;
    std::int32_t Decimals = 0;
    bool SecondAxis = false;
};

// One row: the time text as the caller made it and one value per channel.
struct TChannelRow {
    QString TimeText;
    std::vector<long double> Values;
};

// A result file kept in memory row by row and written as a whole, with its
// "#n" header, once the conversion has finished.
class TChannelFile {
public:
    TChannelFile(const QString &recorderText, const QString &fileName);
    virtual ~TChannelFile() = default;
    TChannelFile(const TChannelFile &) = delete;
    TChannelFile &operator=(const TChannelFile &) = delete;

    // Sets channel index (from 0), growing the list when needed.
    void DefineChannel(int index, const QString &caption, const QString &groupCaption, bool secondAxis,
                       std::int32_t decimals);
    // A new row with every channel defined so far at 0.
    void AddRow(const QString &timeText);
    // The value of a channel in the last row; ignored without a row or for a
    // channel the row does not have.
    void SetValue(int channel, long double value);

    // Writes the file through the file writer; false with errorText when it
    // could not be written (an older file of the name stays as it was).
    // created stamps the "#0" line.
    bool SaveToFile(TDateTime created, const TFormatSettings &settings = DefaultFormatSettings());
    bool SaveToFile() { return SaveToFile(Now()); }
    // The whole file into an open writer, which the caller commits.
    void WriteTo(FileWriter &file, TDateTime created, const TFormatSettings &settings = DefaultFormatSettings()) const;

    const QString &FileName() const { return fileName_; }
    const QString &ErrorText() const { return errorText_; }
    std::int64_t LastIndex() const { return static_cast<std::int64_t>(rows_.size()) - 1; }
    const std::vector<TChannelDescription> &Channels() const { return channels_; }
    const std::deque<TChannelRow> &Rows() const { return rows_; }
    std::uint8_t TrendType() const { return trendType_; }

protected:
    std::uint8_t trendType_ = 0;

private:
    QString recorderText_;
    QString fileName_;
    QString errorText_;
    std::vector<TChannelDescription> channels_;
    // A deque keeps earlier rows in place as the file grows to millions of rows.
    std::deque<TChannelRow> rows_;
};

// The tilt recorders' angle file: eight whole-degree channels.
class TA90File : public TChannelFile {
public:
    TA90File(const QString &recorderText, const QString &fileName);
};

} // namespace pelagon
