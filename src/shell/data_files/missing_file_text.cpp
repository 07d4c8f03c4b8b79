/*
 * Builds the message-box texts for a file the user asked to see that is missing or cannot be
 * named. MissingFileText first checks through HasFileName that the path has a name before its
 * extension. If it has none, the text falls back to NoCurrentFileText with the path's suffix.
 * Otherwise a hint chosen by the upper-cased suffix follows the "does not exist" line. The
 * one-argument MissingFileText takes the Make TSD and Make ROC options from the core state, and
 * ShowNoCurrentFile puts NoCurrentFileText in a stop box.
 */
#include "shell/data_files/missing_file_text.h"

#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/menu_paths.h"

#include <QFileInfo>

namespace pelagon {

namespace {

// Starts with \r like the other added lines here, so the hint goes on a line of its own. made
// either closes the sentence or adds that the option is off now.
QString DerivedFileHint(const QString &kind, const QString &option, const QString &settingsItem, bool made)
{
    QString text = QStringLiteral("\rA ") + kind + QStringLiteral(" file is written by ") + ReconvertDataMenuPath() +
                   QStringLiteral(" while \"") + option + QStringLiteral("\" is ticked in Settings > ") + settingsItem;
    text += made ? QStringLiteral(".") : QStringLiteral("; it is not ticked now.");
    return text;
}

} // namespace

bool HasFileName(const QString &file)
{
    // completeBaseName drops only the last suffix, so ".DAT" gives an empty name and false, while
    // "a.b.DAT" gives "a.b" and true.
    return !QFileInfo(file).completeBaseName().isEmpty();
}

QString NoCurrentFileText(const QString &extension, TFileOwner owner)
{
    const QString what = extension.isEmpty()
                             ? QStringLiteral(", so there is no file to show: ")
                             : QStringLiteral(", so there is no ") + extension + QStringLiteral(" file to show: ");
    switch (owner) {
    case TFileOwner::Recorder:
        return QStringLiteral("No recorder is open") + what +
               QStringLiteral("connect a recorder or select one (File > Select Recorder) first.");
    case TFileOwner::Measurement:
        return QStringLiteral("No measurement is current") + what +
               QStringLiteral("connect a recorder or select a measurement (File > Select Measurement) first.");
    case TFileOwner::Either:
        break;
    }
    // Reached for Either, and for any owner value the switch does not return on.
    return QStringLiteral("No recorder or measurement is open") + what +
           QStringLiteral("connect a recorder or select one (File > Select Recorder, File > Select Measurement) "
                          "first.");
}

void ShowNoCurrentFile(const QString &extension, TFileOwner owner)
{
    ShowKelvaraMessage(NoCurrentFileText(extension, owner), QString(), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

QString MissingFileText(const QString &file, bool makeTsd, bool makeRoc)
{
    const QString suffix = QFileInfo(file).suffix();
    // The suffix goes on with its dot, or empty when the path has none, so the box says ".DAT"
    // rather than "DAT".
    if (!HasFileName(file))
        return NoCurrentFileText(suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix, TFileOwner::Either);
    QString text = file + QStringLiteral(" does not exist.");
    const QString extension = suffix.toUpper();
    // The upper-cased suffix is compared, so "x.tsd" gets the same hint as "x.TSD"; any other
    // extension gets no hint.
    if (extension == u"TSD")
        text += DerivedFileHint(QStringLiteral("TSD"), QStringLiteral("Make TSD file when converting DAD -> DAT"),
                                QStringLiteral("TSD"), makeTsd);
    else if (extension == u"ROC")
        text += DerivedFileHint(QStringLiteral("ROC"), QStringLiteral("Make ROC file when converting DAD->DAT"),
                                QStringLiteral("ROC"), makeRoc);
    else if (extension == u"MDT")
        text += QStringLiteral("\rThe download definition is written when this program starts a measurement "
                               "sequence (Recorder > Start New Measurement Sequence); no start of this sequence "
                               "here wrote one.");
    return text;
}

QString MissingFileText(const QString &file)
{
    const CoreState &core = Core();
    return MissingFileText(file, core.MakeTsdFile, core.MakeRocFile);
}

} // namespace pelagon
