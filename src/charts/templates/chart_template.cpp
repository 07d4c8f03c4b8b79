/*
 * Turns a chart's look into a JSON template and reads it back, and keeps a folder of such
 * templates beside description files. The reader checks size, format name and version, then takes
 * each field with a fallback and a clamped range, so a bad field gives a default rather than a
 * failure. TChartTemplateFolder names templates "<type+1>_<columns>-<k>.sct", each paired with a
 * ".desc" file of two lines. Save writes both through FileWriter and commits them as a pair.
 */
#include "charts/templates/chart_template.h"

#include "platform/app_paths.h"
#include "platform/file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pelagon {

namespace {

const QString FormatName = QStringLiteral("pelagon-chart-template");

QJsonValue OptionalNumber(const std::optional<double> &value)
{
    // An absent value is written as JSON null, which ReadOptionalNumber reads back as nullopt.
    return value ? QJsonValue(*value) : QJsonValue();
}

std::optional<double> ReadOptionalNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Anything other than a finite number reads as no value.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

int ReadInt(const QJsonObject &object, const QString &key, int fallback, int lowest, int highest)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return fallback;
    // Clamping in double before the cast keeps huge values in int range: 1e12 for penWidth gives
    // 20. Fractions are truncated, so 2.7 gives 2.
    return static_cast<int>(std::clamp(d, double(lowest), double(highest)));
}

QRgb ReadColour(const QJsonObject &object, const QString &key, QRgb fallback)
{
    QRgb colour = fallback;
    if (!ParseColourText(object.value(key).toString(), colour))
        return fallback;
    return colour;
}

} // namespace

QString ColourText(QRgb colour)
{
    // Alpha is dropped, and the six digits are zero-padded and upper-case: 0xff00a0ff gives
    // "#00A0FF".
    return QStringLiteral("#%1").arg(colour & 0xffffff, 6, 16, QLatin1Char('0')).toUpper();
}

bool ParseColourText(const QString &text, QRgb &colour)
{
    // Only '#' followed by exactly six hex digits passes: "#abc" and "00A0FF" fail and leave
    // colour untouched.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!pattern.match(text).hasMatch())
        return false;
    // The colour is made opaque, so a ColourText round trip gives back the colour with full alpha.
    colour = 0xff000000u | text.mid(1).toUInt(nullptr, 16);
    return true;
}

QByteArray WriteChartTemplate(const TChartLook &look)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), FormatName);
    root.insert(QStringLiteral("version"), ChartTemplateVersion);
    root.insert(QStringLiteral("background"), ColourText(look.Background));
    // Written in the order left, top, right, bottom, which the reader relies on.
    root.insert(QStringLiteral("margins"),
                QJsonArray{look.MarginLeft, look.MarginTop, look.MarginRight, look.MarginBottom});
    root.insert(QStringLiteral("titleFont"), look.TitleFont);
    root.insert(QStringLiteral("axisFont"), look.AxisFont);
    QJsonArray axes;
    for (const TTemplateAxis &axis : look.Axes)
        axes.append(QJsonObject{
            {QStringLiteral("colour"), ColourText(axis.Colour)},
            {QStringLiteral("inverted"), axis.Inverted},
            {QStringLiteral("grid"), axis.Grid},
            {QStringLiteral("minimum"), OptionalNumber(axis.Minimum)},
            {QStringLiteral("maximum"), OptionalNumber(axis.Maximum)},
            {QStringLiteral("labelFormat"), axis.LabelFormat},
        });
    root.insert(QStringLiteral("axes"), axes);
    QJsonArray series;
    for (const TTemplateSeries &s : look.Series) {
        QJsonValue axis;
        // The two special axes are written as the strings "left" and "right", and any other axis
        // as its number.
        if (s.Axis == TemplateLeftAxis)
            axis = QStringLiteral("left");
        else if (s.Axis == TemplateRightAxis)
            axis = QStringLiteral("right");
        else
            axis = s.Axis;
        series.append(QJsonObject{
            {QStringLiteral("colour"), ColourText(s.Colour)},
            {QStringLiteral("penWidth"), s.PenWidth},
            {QStringLiteral("penStyle"), s.PenStyle},
            {QStringLiteral("visible"), s.Visible},
            {QStringLiteral("markers"), s.Markers},
            {QStringLiteral("axis"), axis},
        });
    }
    root.insert(QStringLiteral("series"), series);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<TChartLook> ReadChartTemplate(const QByteArray &bytes, QString &error)
{
    // The error texts are phrases that Load completes with the path, as in "The template <path> is
    // damaged.".
    if (bytes.size() > MaximumChartTemplateSize) {
        error = QStringLiteral("is larger than 1 MiB");
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = QStringLiteral("is damaged");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    // The version must be a number. Versions equal to or older than ChartTemplateVersion are
    // accepted.
    if (root.value(QStringLiteral("format")).toString() != FormatName ||
        !root.value(QStringLiteral("version")).isDouble()) {
        error = QStringLiteral("is not a chart template");
        return std::nullopt;
    }
    if (root.value(QStringLiteral("version")).toDouble() > ChartTemplateVersion) {
        error = QStringLiteral("was written by a newer version");
        return std::nullopt;
    }
    TChartLook look;
    // Fields missing or malformed in the file keep TChartLook's initial values.
    look.Background = ReadColour(root, QStringLiteral("background"), look.Background);
    const QJsonArray margins = root.value(QStringLiteral("margins")).toArray();
    int *marginFields[] = {&look.MarginLeft, &look.MarginTop, &look.MarginRight, &look.MarginBottom};
    // At most four margins are read. A missing or non-finite entry keeps its default, and the
    // others are clamped to 0..1000.
    for (qsizetype i = 0; i < std::min<qsizetype>(margins.size(), 4); ++i)
        if (margins[i].isDouble() && std::isfinite(margins[i].toDouble()))
            *marginFields[i] = static_cast<int>(std::clamp(margins[i].toDouble(), 0.0, 1000.0));
    look.TitleFont = root.value(QStringLiteral("titleFont")).toString();
    look.AxisFont = root.value(QStringLiteral("axisFont")).toString();
    // A missing or non-array "axes" reads as empty. Each non-object entry still adds an axis with
    // default fields.
    for (const QJsonValue &value : root.value(QStringLiteral("axes")).toArray()) {
        const QJsonObject o = value.toObject();
        TTemplateAxis axis;
        axis.Colour = ReadColour(o, QStringLiteral("colour"), 0xff000000u);
        axis.Inverted = o.value(QStringLiteral("inverted")).toBool();
        axis.Grid = o.value(QStringLiteral("grid")).toBool();
        axis.Minimum = ReadOptionalNumber(o, QStringLiteral("minimum"));
        axis.Maximum = ReadOptionalNumber(o, QStringLiteral("maximum"));
        axis.LabelFormat = o.value(QStringLiteral("labelFormat")).toString();
        look.Axes.push_back(axis);
    }
    for (const QJsonValue &value : root.value(QStringLiteral("series")).toArray()) {
        const QJsonObject o = value.toObject();
        TTemplateSeries s;
        s.Colour = ReadColour(o, QStringLiteral("colour"), 0xff000080u);
        s.PenWidth = ReadInt(o, QStringLiteral("penWidth"), 1, 0, 20);
        s.PenStyle = ReadInt(o, QStringLiteral("penStyle"), 1, 1, 5);
        // A series without "visible" is visible, while "markers" defaults to off.
        s.Visible = o.value(QStringLiteral("visible")).toBool(true);
        s.Markers = o.value(QStringLiteral("markers")).toBool();
        // "left" and "right" map back to the special axes. A number is clamped to 0..1000, and
        // anything else gives axis 0.
        const QJsonValue axis = o.value(QStringLiteral("axis"));
        if (axis.toString() == QStringLiteral("left"))
            s.Axis = TemplateLeftAxis;
        else if (axis.toString() == QStringLiteral("right"))
            s.Axis = TemplateRightAxis;
        else
            s.Axis = ReadInt(o, QStringLiteral("axis"), 0, 0, 1000);
        look.Series.push_back(s);
    }
    return look;
}

TChartTemplateFolder::TChartTemplateFolder(QString folder, int recorderType, int columnCount)
    : folder_(std::move(folder)), recorderType_(recorderType), columnCount_(columnCount)
{
}

QString TChartTemplateFolder::Prefix() const
{
    // A recorder type of 0 with 5 columns gives the prefix "1_5".
    return QStringLiteral("%1_%2").arg(recorderType_ + 1).arg(columnCount_);
}

bool TChartTemplateFolder::Ensure(QString &error) const
{
    return EnsureFolder(folder_, &error);
}

QStringList TChartTemplateFolder::List() const
{
    QStringList names = QDir(folder_).entryList({Prefix() + QStringLiteral("-*.sct")}, QDir::Files, QDir::Name);
    return names;
}

QString TChartTemplateFolder::NextName() const
{
    for (int k = 1;; ++k) {
        const QString name = QStringLiteral("%1-%2.sct").arg(Prefix()).arg(k);
        // A number is taken only when neither the template nor its description exists, so a
        // leftover ".desc" is not paired with a new template.
        if (!QFileInfo::exists(PathOf(name)) && !QFileInfo::exists(PathOf(DescriptionName(name))))
            return name;
    }
}

QString TChartTemplateFolder::DescriptionName(const QString &templateName)
{
    QString name = templateName;
    // The suffix is matched without regard to case: "1_5-3.SCT" gives "1_5-3.desc". A name without
    // ".sct" gets ".desc" appended whole.
    if (name.endsWith(QStringLiteral(".sct"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral(".desc");
}

QString TChartTemplateFolder::PathOf(const QString &name) const
{
    return QDir(folder_).filePath(name);
}

TChartTemplateFolder::TDescription TChartTemplateFolder::Description(const QString &templateName) const
{
    TDescription result;
    const QString path = PathOf(DescriptionName(templateName));
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // At most 64 KiB is read, as only the first two lines are used.
    const QByteArray bytes = opened ? file.read(64 * 1024) : QByteArray();
    if (!opened || file.error() != QFileDevice::NoError) {
        // Only a missing description reads as none; one that is there is told.
        const QFileInfo info(path);
        // isSymLink also catches a link whose target is gone, which exists() reports as missing.
        if (info.exists() || info.isSymLink())
            result.Error = FileErrorText(QStringLiteral("Cannot read file"), path, file.errorString());
        return result;
    }
    // Bytes are decoded as Latin-1, and lines split at any of the three line ends. value() gives
    // an empty string for a line that is not there.
    const QStringList lines = QString::fromLatin1(bytes).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    result.Text = lines.value(0);
    result.TimeTitlePrefix = lines.value(1);
    return result;
}

bool TChartTemplateFolder::Save(const QString &templateName, const TChartLook &look, const QString &description,
                                const QString &timeTitlePrefix, QString &error) const
{
    // A file that cannot be created says so when the pair is committed.
    FileWriter sct;
    sct.open(PathOf(templateName));
    sct.append(WriteChartTemplate(look));
    FileWriter desc;
    desc.open(PathOf(DescriptionName(templateName)));
    desc.appendLine(description);
    desc.appendLine(timeTitlePrefix);
    // No template without its description, and no older template lost to a
    // description that failed: the two are replaced together or not at all.
    FileWriter *const pair[] = {&sct, &desc};
    const TSetCommit commit = CommitAllOrNone(pair);
    if (!commit.Ok)
        error = commit.ErrorText;
    return commit.Ok;
}

QStringList TChartTemplateFolder::Delete(const QString &templateName) const
{
    QStringList failures;
    // Both files are tried even when the first fails, and each failure is listed. An empty list
    // means both were removed.
    for (const QString &name : {templateName, DescriptionName(templateName)})
        if (!QFile::remove(PathOf(name)))
            failures << QStringLiteral("Unable to delete ") + name;
    return failures;
}

std::optional<TChartLook> TChartTemplateFolder::Load(const QString &templateName, QString &error) const
{
    const QString path = PathOf(templateName);
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // Reading one byte beyond the limit lets ReadChartTemplate see an oversized file without
    // reading all of it.
    const QByteArray bytes = opened ? file.read(MaximumChartTemplateSize + 1) : QByteArray();
    if (!opened || file.error() != QFileDevice::NoError) {
        error = FileErrorText(QStringLiteral("Cannot read file"), path, file.errorString());
        return std::nullopt;
    }
    QString reason;
    std::optional<TChartLook> look = ReadChartTemplate(bytes, reason);
    if (!look)
        error = QStringLiteral("The template ") + path + QStringLiteral(" ") + reason + QStringLiteral(".");
    return look;
}

} // namespace pelagon
