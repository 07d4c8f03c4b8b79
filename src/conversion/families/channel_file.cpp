/*
 * Collects a channel file in memory and writes it as tab-separated text. The text opens with "#n"
 * header lines for the creation time, recorder, column counts, separators and each channel, then
 * has one numbered row per AddRow with its time text and a value per channel. Channels should be
 * defined first, because AddRow sizes each new row by the channels defined at that moment and
 * SetValue fills only the last row. SaveToFile wraps WriteTo in the writer's open and commit and
 * keeps the writer's error text. TA90File presets eight channels and trend type 90.
 */
#include "conversion/families/channel_file.h"

#include "conversion/values/decimal_value_text.h"
#include "core/results/result_header.h"
#include "platform/file_writer.h"

#include <string>

namespace pelagon {

namespace {

// Text goes out as Latin-1 bytes, so a caption such as "X(°)" keeps its degree sign as one byte,
// and characters outside Latin-1 cannot be written as themselves.
void AppendText(std::string &out, const QString &text) { out.append(text.toLatin1().toStdString()); }

} // namespace

TChannelFile::TChannelFile(const QString &recorderText, const QString &fileName)
    : recorderText_(recorderText), fileName_(fileName)
{
}

void TChannelFile::DefineChannel(int index, const QString &caption, const QString &groupCaption, bool secondAxis,
                                 std::int32_t decimals)
{
    // A negative index is dropped silently; a higher one grows the list, and any gap is filled
    // with default descriptions (empty captions, 0 decimals, first axis).
    if (index < 0)
        return;
    if (static_cast<std::size_t>(index) >= channels_.size())
        channels_.resize(static_cast<std::size_t>(index) + 1);
    channels_[static_cast<std::size_t>(index)] = {caption, groupCaption, decimals, secondAxis};
}

void TChannelFile::AddRow(const QString &timeText)
{
    // Rows added before a later DefineChannel keep their shorter value list, so SetValue ignores
    // the new channel for them and WriteTo writes fewer columns on those rows.
    rows_.push_back({timeText, std::vector<long double>(channels_.size(), 0.0L)});
}

void TChannelFile::SetValue(int channel, long double value)
{
    if (rows_.empty() || channel < 0)
        return;
    std::vector<long double> &values = rows_.back().Values;
    if (static_cast<std::size_t>(channel) < values.size())
        values[static_cast<std::size_t>(channel)] = value;
}

bool TChannelFile::SaveToFile(TDateTime created, const TFormatSettings &settings)
{
    // Cleared first so that an earlier failure's text is not reported after a successful save.
    errorText_.clear();
    FileWriter file;
    if (!file.open(fileName_)) {
        errorText_ = file.errorText();
        return false;
    }
    WriteTo(file, created, settings);
    if (!file.commit()) {
        errorText_ = file.errorText();
        return false;
    }
    return true;
}

void TChannelFile::WriteTo(FileWriter &file, TDateTime created, const TFormatSettings &settings) const
{
    std::string line;
    const auto writeLine = [&] {
        file.appendLine(line);
        line.clear();
    };
    const auto channelCount = static_cast<int>(channels_.size());

    line = "#0\tDate-time:\t";
    AppendFormatDateTime(line, u"ddddd tt", created, settings);
    writeLine();
    line = "#1\tRecorder:\t";
    AppendText(line, recorderText_);
    writeLine();
    file.appendLine("#2\tFile type:\t1");
    // Two columns beyond the channels hold the row number and the time text, so the eight-channel
    // TA90File gives "Columns: 10" and "Channels: 8".
    line = "#3\tColumns:\t" + std::to_string(channelCount + 2);
    writeLine();
    line = "#4\tChannels:\t" + std::to_string(channelCount);
    writeLine();
    file.appendLine("#5\tField separation:\t0");
    // The separator characters themselves, unlike the codes of the data files.
    line = "#6\tDecimal point:\t";
    AppendText(line, QString(settings.DecimalSeparator));
    writeLine();
    line = "#7\tDate def.:\t";
    AppendText(line, QString(settings.DateSeparator));
    writeLine();
    line = "#8\tTime def.:\t";
    AppendText(line, QString(settings.TimeSeparator));
    writeLine();
    // Only the channels the header has a tag for are described.
    for (std::size_t i = 0; i < channels_.size() && ChannelTag(static_cast<int>(i) + 1) != 0; ++i) {
        const TChannelDescription &channel = channels_[i];
        const int k = static_cast<int>(i) + 1;
        // Each channel line holds the tag, the channel number counted from 1, the group caption,
        // the caption, the decimals, and the axis as 2 for the second axis or 1 otherwise.
        line = '#' + std::to_string(ChannelTag(k)) + "\tChannel " + std::to_string(k) + ":\t";
        AppendText(line, channel.GroupCaption);
        line.push_back('\t');
        AppendText(line, channel.Caption);
        line += '\t' + std::to_string(channel.Decimals) + '\t' + (channel.SecondAxis ? '2' : '1');
        writeLine();
    }
    line = "#30\tTrend Type Number:\t" + std::to_string(trendType_);
    writeLine();

    std::int64_t number = 0;
    for (const TChannelRow &row : rows_) {
        // Rows are numbered from 1 in file order, whatever number the caller keeps, and each value
        // is written with its channel's decimals.
        line = std::to_string(++number);
        line.push_back('\t');
        AppendText(line, row.TimeText);
        for (std::size_t i = 0; i < row.Values.size(); ++i) {
            line.push_back('\t');
            AppendFloatToDecimalText(line, i < channels_.size() ? channels_[i].Decimals : 0, row.Values[i]);
        }
        writeLine();
    }
}

TA90File::TA90File(const QString &recorderText, const QString &fileName) : TChannelFile(recorderText, fileName)
{
    DefineChannel(0, QStringLiteral("X(°)"), QStringLiteral("XYZ(°)"), false, 0);
    DefineChannel(1, QStringLiteral("Y(°)"), QStringLiteral("XYZ(°)"), false, 0);
    DefineChannel(2, QStringLiteral("Z(°)"), QStringLiteral("XYZ(°)"), false, 0);
    DefineChannel(3, QStringLiteral("Xc(°)"), QStringLiteral("XYZcor(°)"), false, 0);
    DefineChannel(4, QStringLiteral("Yc(°)"), QStringLiteral("XYZcor(°)"), false, 0);
    DefineChannel(5, QStringLiteral("Zc(°)"), QStringLiteral("XYZcor(°)"), false, 0);
    DefineChannel(6, QStringLiteral("Sum(°)"), QStringLiteral("SUM"), false, 0);
    DefineChannel(7, QStringLiteral("SumCor(°)"), QStringLiteral("SUMcor"), false, 0);
    // The trend type goes out on the "#30" header line.
    trendType_ = 90;
}

} // namespace pelagon
