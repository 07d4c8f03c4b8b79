/*
 * Opens a data file for a chart window. It picks the file for a name and kind and reads its
 * header; without a header, it applies the preferred format and checks it against the first row.
 * Every row then goes into a TData. ReadDataFileForView catches what the reading throws, shows it
 * in a box and returns null, and leaves in state the format it used. Helpers map a menu item's
 * name to a kind, and a header-less file's base name to a recorder type through each type's
 * file-ID letters.
 */
#include "shell/data_files/view_data_file.h"

#include "shell/data_files/missing_file_text.h"

#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/results/data_table.h"
#include "core/services/message_box.h"
#include "core/util/kelvara_utils.h"
#include "platform/utf8_text.h"
#include "shell/data_files/data_line_reader.h"
#include "shell/data_files/data_row_parser.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <string>
#include <utility>

namespace pelagon {

namespace {

void StopBox(const QString &text)
{
    ShowKelvaraMessage(text, QString(), MB_OK | MB_ICONSTOP);
}

// A data file that could not be read: told and kept in the event log.
void ReadFailureBox(const QString &text)
{
    ShowLoggedFailure(text, QString(), MB_OK | MB_ICONSTOP);
}

// The chart's titles, channel captions and recorder data come from the read format. The channel
// count is clamped to 0..9 whatever the file declared, so 12 becomes 9 and -1 becomes 0.
TChartDefinition DefinitionFor(const QString &titleBase, int kind, TLoggerType type, const TDataFileReading &state,
                               const TDataFileViewContext &context)
{
    TChartDefinition definition;
    definition.TitleLine1 = titleBase + state.HeaderCorrectionsText;
    definition.TitleLine2 = state.HeaderRocText;
    // The tilt flag also comes on for VostrelCTDnr in every kind but 11.
    definition.TiltFlag = TiltTypes[type] || (type == VostrelCTDnr && kind != 11);
    definition.ChannelCount = std::clamp(state.ChannelCount, 0, 9);
    definition.RecorderType = type;
    definition.TrendKind = state.TrendTypeNumber;
    definition.SequenceNumber = context.SequenceNumber;
    definition.Serial = context.Serial;
    for (std::size_t i = 0; i < definition.Channels.size(); ++i) {
        const TChannelCaption &caption = state.ChannelCaptions[i];
        definition.Channels[i] = {caption.LongCaption, caption.ShortCaption, caption.Decimals, caption.SecondAxis,
                                  caption.LineColor};
    }
    return definition;
}

} // namespace

TLoggerType RecorderTypeFromFileName(const QString &baseName, TLoggerType currentType)
{
    const QString name = baseName.toUpper();
    // For TesselHeartNr, any V in the name keeps the current type before any letters are matched.
    if (currentType == TesselHeartNr && name.contains(u'V'))
        return currentType;
    int matches = 0;
    TLoggerType found = VostrelOrviNr;
    // Every type whose non-empty file-ID letters occur in the name counts. One match returns that
    // type, two or more return currentType, and none returns VostrelOrviNr.
    for (const TLoggerType candidate : AllLoggerTypes) {
        const QString letters = Utf8ToQString(RecorderTypes[candidate].FileID);
        if (!letters.isEmpty() && name.contains(letters)) {
            ++matches;
            found = candidate;
        }
    }
    if (matches == 1)
        return found;
    return matches > 1 ? currentType : VostrelOrviNr;
}

int DataTrendItemKind(const QString &itemName)
{
    // Searched in order with a case-sensitive compare, so "viewdat" gives 0.
    static const std::array<std::pair<const char *, int>, 19> kinds = {{
        {"ViewDAT", 1},        {"ViewTSD", 2},         {"ViewROC", 3},         {"ViewDAB", 4},
        {"ViewTNR", 5},        {"ViewMNR", 6},         {"ViewMHN", 7},         {"ViewAccel", 8},
        {"ViewMag", 9},        {"ViewPressCorr", 10},  {"ViewCondCorr", 11},   {"ilt90A901", 12},
        {"ShowBMD", 13},       {"ShowBAD", 14},        {"Hat1", 15},           {"Has1", 16},
        {"ViewTempTiCorr", 17}, {"ViewVOH", 52},       {"PressurebinTempTiCorrBPI1", 53},
    }};
    for (const auto &[name, kind] : kinds)
        if (itemName == QLatin1String(name))
            return kind;
    return 0;
}

QString DataFileForView(const QString &name, int kind)
{
    // Kind 99 takes the extension of kind 1.
    const QString kindName = DataFileKindName(kind == 99 ? 1 : kind);
    const QString file = ChangeFileExt(name, QStringLiteral(".") + kindName);
    // Names are case-sensitive here: a file named with its kind in other
    // letters ("x.dat") is that file.
    if (!QFileInfo::exists(file) && QFileInfo(name).suffix().compare(kindName, Qt::CaseInsensitive) == 0 &&
        QFileInfo::exists(name))
        return name;
    return file;
}

std::unique_ptr<TData> ReadDataFileForView(const QString &name, int kind, TDataFileReading &state,
                                           const TDataFileViewContext &context)
{
    // Kind 99 is read as kind 1 from here on, for the title, the checks and the chart definition
    // alike.
    if (kind == 99)
        kind = 1;
    const QString kindName = DataFileKindName(kind);
    const QString file = DataFileForView(name, kind);
    // The file's name as the window title shows it, with its dot.
    const QString titleBase = QFileInfo(ChangeFileExt(name, QString())).fileName() + u'.' + kindName;

    // A kind 4 file is refused unless its first line contains "#B". A missing kind 4 file falls
    // through to the missing-file box below.
    if (kind == 4 && QFileInfo::exists(file)) {
        QFile dab(file);
        if (!dab.open(QIODevice::ReadOnly)) {
            ReadFailureBox(QStringLiteral("Error reading ") + file);
            return nullptr;
        }
        // readLine stops after the first newline, so only the first line is searched.
        if (!dab.readLine().contains("#B")) {
            StopBox(QStringLiteral("The ") + file + QStringLiteral(" is an old type. Please Reconvert."));
            return nullptr;
        }
    }
    if (!QFileInfo::exists(file)) {
        StopBox(MissingFileText(file));
        return nullptr;
    }
    // Called only once the file is known to exist, so a missing file never brings up the loading
    // window.
    if (context.ShowLoading)
        context.ShowLoading();

    QFile source(file);
    bool hasHeader = false;
    try {
        if (!source.open(QIODevice::ReadOnly))
            throw EKelvaraError(source.errorString());
        TDataLineReader reader(source);
        auto table = std::make_unique<TData>();
        table->SetOutputFileName(file);
        TLoggerType type = VostrelOrviNr;
        const int channelCount = RecorderTypes[context.CurrentType].ChannelCount;
        std::string firstLine;
        std::string_view line;
        // The first line tells whether the file has a header; the header
        // reader starts over with it.
        if (reader.Next(line))
            hasHeader = line.find('#') != std::string_view::npos;
        // Puts the reader back to the file's start. Without this, the header-less branch's Next
        // would take the second line as the first row.
        reader.Rewind();
        if (hasHeader) {
            ReadDataFileHeader(reader, firstLine, *table, type, state, context.Prefs, channelCount);
        } else {
            ApplyDataFileFormat(state, context.Prefs, channelCount);
            SetDefaultChannelCaptions(state.ChannelCaptions);
            // Without a header, the recorder type comes only from the file's base name, checked
            // against the current type.
            type = RecorderTypeFromFileName(QFileInfo(file).completeBaseName(), context.CurrentType);
            if (reader.Next(line))
                firstLine.assign(line);
            // A mismatch is shown, but reading goes on with the format as it stands. The file is
            // also opened as text when the caller can show one.
            if (!DetectDataFileFormat(state, QString::fromLatin1(firstLine.data(),
                                                                 static_cast<qsizetype>(firstLine.size())))) {
                ShowKelvaraMessage(QStringLiteral("Data-file settings do not match PC settings"),
                                   QStringLiteral("Data-file/PC settings mismatch"), MB_OK | MB_ICONINFORMATION);
                if (context.ShowTextFile)
                    context.ShowTextFile(file);
            }
        }
        // The chart is defined from state only when the table records no header lines.
        if (table->HeaderLineCount() == 0)
            table->DefineChart(DefinitionFor(titleBase, kind, type, state, context));
        // Passes the line number the reader has reached, so that an error in the first data row
        // names a line.
        ReadDataRows(reader, firstLine, reader.LineNumber(), *table, state);
        return table;
    } catch (const EDataRowError &error) {
        // With a header, the box names the line. Without one, it sends the user to the settings
        // instead, and the CIT file is shown after the catch.
        if (hasHeader)
            ReadFailureBox(QStringLiteral("Error in reading ") + file + QStringLiteral(" (line ") +
                           QString::number(error.Line) + u')');
        else
            ReadFailureBox(QStringLiteral("Check the settings against the CIT file"));
    } catch (const EDataFileLimit &error) {
        // Said whatever the header: no setting makes such a file readable.
        ReadFailureBox(QStringLiteral("Error in reading ") + file + QStringLiteral(" (line ") + QString::number(error.Line) +
                       QStringLiteral("): ") + QString::fromLatin1(error.what()));
        // Returns at once, so unlike the other two failures a limit error never opens the CIT
        // file.
        return nullptr;
    } catch (const std::exception &) {
        ReadFailureBox(hasHeader ? QStringLiteral("Error in reading ") + file
                          : QStringLiteral("Check the settings against the CIT file"));
    }
    // Without a current measurement there is no report to show beside the box.
    if (!hasHeader && kind == 1 && context.ShowTextFile && HasFileName(context.CurrentDataFile))
        context.ShowTextFile(ChangeFileExt(context.CurrentDataFile, QStringLiteral(".CIT")));
    // Reached only after a row error or another exception. A header-less kind 1 file then also
    // shows the current measurement's .CIT file, when there is one with a name.
    return nullptr;
}

} // namespace pelagon
