#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pelagon {

// The look of one value axis of a chart.
struct TTemplateAxis {
    QRgb Colour = 0;
    bool Inverted = false;
    bool Grid = false;
    // Fixed ends; none when the axis scales itself.
    std::optional<double> Minimum;
    std::optional<double> Maximum;
    QString LabelFormat;

    bool operator==(const TTemplateAxis &) const = default;
};

// Which axis a series is drawn against.
inline constexpr int TemplateLeftAxis = -1;
inline constexpr int TemplateRightAxis = -2;

struct TTemplateSeries {
    QRgb Colour = 0;
    int PenWidth = 1;
    int PenStyle = 1; // Qt::PenStyle
    bool Visible = true;
    bool Markers = false;
    int Axis = 0; // custom axis k, or TemplateLeftAxis / TemplateRightAxis

    bool operator==(const TTemplateSeries &) const = default;
};

// What a chart template keeps: the look of a chart, never its data nor
// the texts that come from the data (titles, units).
struct TChartLook {
    QRgb Background = 0xffffffff;
    int MarginLeft = 0;
    int MarginTop = 0;
    int MarginRight = 0;
    int MarginBottom = 0;
    QString TitleFont; // QFont::toString
    QString AxisFont;
    std::vector<TTemplateAxis> Axes;
    std::vector<TTemplateSeries> Series;

    bool operator==(const TChartLook &) const = default;
};

inline constexpr int ChartTemplateVersion = 1;
inline constexpr qsizetype MaximumChartTemplateSize = 1024 * 1024;

QByteArray WriteChartTemplate(const TChartLook &look);
// The look in bytes; nothing, with error set, for a file that is damaged,
// too large, not a template or of a newer version. Unknown keys are
// ignored.
std::optional<TChartLook> ReadChartTemplate(const QByteArray &bytes, QString &error);

// "#RRGGBB" and back; false for anything else.
QString ColourText(QRgb colour);
bool ParseColourText(const QString &text, QRgb &colour);

// The templates of one recorder type and column count in a folder.
class TChartTemplateFolder {
public:
    TChartTemplateFolder(QString folder, int recorderType, int columnCount);

    const QString &Folder() const { return folder_; }
    // "<type + 1>_<columns>"
    QString Prefix() const;
    // Creates the folder when it is missing; false with error naming it.
    bool Ensure(QString &error) const;
    // The template file names (with .sct), sorted by name.
    QStringList List() const;
    // The first free "<prefix>-<k>.sct", k from 1.
    QString NextName() const;
    static QString DescriptionName(const QString &templateName);
    QString PathOf(const QString &name) const;

    struct TDescription {
        QString Text;
        std::optional<QString> TimeTitlePrefix; // none when the file is missing or unreadable
        // The file and the reason when the file is there but cannot be read.
        QString Error;
    };
    TDescription Description(const QString &templateName) const;

    // Writes the template and its description, replacing both or neither: a
    // failure leaves the older pair of that name as it was. False with error
    // naming the file and the reason.
    bool Save(const QString &templateName, const TChartLook &look, const QString &description,
              const QString &timeTitlePrefix, QString &error) const;
    // Deletes the template and then its description; the names of the
    // files that could not be deleted, each as "Unable to delete <name>".
    QStringList Delete(const QString &templateName) const;
    // The look of a template; nothing with error naming the file and the reason.
    std::optional<TChartLook> Load(const QString &templateName, QString &error) const;

private:
    QString folder_;
    int recorderType_;
    int columnCount_;
};

} // namespace pelagon
