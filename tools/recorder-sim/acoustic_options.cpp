/*
 * Declares the simulator's acoustic command-line options and applies them to a TRecorderSim once
 * its type is known. AcousticOptions supplies one list both to the parser and to
 * ApplyAcousticOptions. ApplyAcousticOptions first checks whether any option in that list is set
 * and, if so, requires recorder type 33 or 34. Each value is range-checked by Number and written
 * into the recorder's acoustic state or its RAM image. The first bad value returns its message,
 * leaving the options handled before it already applied.
 */
#include "recorder-sim/acoustic_options.h"

#include "recorder-sim/recorder_sim.h"

#include <algorithm>

namespace pelagon::sim {

namespace {

QCommandLineOption Option(const char *name, const char *help, const char *value)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value));
}

// QString::toInt gives 0 when the text is no number, so value is overwritten even when the answer
// is false; the bounds are inclusive.
bool Number(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= low && value <= high;
}

} // namespace

QList<QCommandLineOption> AcousticOptions()
{
    // The last option has no value name, so the parser treats it as a flag.
    return {Option("mes-packages", "Type 33: MES packages in its memory.", "N"),
            Option("mes-page-fault", "Type 33: a fault of MES page P (from 0): bad-crc, wrong-sequence, short or none.",
                   "P:KIND[:TIMES]"),
            Option("stream-interval", "Type 34: milliseconds between streamed packages, besides the air time.", "MS"),
            Option("drop-every", "Type 34: leave out every N-th streamed package.", "N"),
            Option("error-every", "Type 34: spoil a byte of every N-th streamed package.", "N"),
            Option("package-id", "Type 34: the ID of the streamed MAT packages.", "ID"),
            Option("first-number", "Type 34: the first measurement number streamed (16383 shows the wrap).", "N"),
            QCommandLineOption(QStringLiteral("rx-readings"),
                               QStringLiteral("Type 34: command 1 answers an online reading (the online measurement "
                                              "frame) instead of starting the package stream."))};
}

QString ApplyAcousticOptions(const QCommandLineParser &parser, TRecorderSim &recorder)
{
    const QList<QCommandLineOption> options = AcousticOptions();
    // Only each option's first name is tested; with none set the type is not checked at all, so
    // other recorder types return with an empty message.
    const bool any = std::any_of(options.begin(), options.end(),
                                 [&parser](const QCommandLineOption &o) { return parser.isSet(o.names().first()); });
    if (!any)
        return {};
    if (recorder.Type() != 33 && recorder.Type() != 34)
        return QStringLiteral("the acoustic options need type 33 or 34");
    TSimAcoustic &acoustic = recorder.Acoustic();
    int value = 0;
    if (parser.isSet(QStringLiteral("mes-packages"))) {
        if (!Number(parser.value(QStringLiteral("mes-packages")), 0, 65535, value))
            return QStringLiteral("--mes-packages needs 0 to 65535");
        // The RAM image is copied, its word at 108 is set and the whole image is written back; the
        // 0-65535 range matches the 16-bit word.
        RegisterImage ram = recorder.Ram();
        ram.SetWord(108, static_cast<std::uint16_t>(value));
        recorder.SetRam(ram);
    }
    // The option may repeat, and each text is split at ':'; e.g. 3:short:2 injects Short on page 3
    // twice, while 3:short injects it once, as times starts at 1.
    for (const QString &fault : parser.values(QStringLiteral("mes-page-fault"))) {
        const QStringList parts = fault.split(u':');
        int page = 0, times = 1;
        if (parts.size() < 2 || parts.size() > 3 || !Number(parts[0], 0, 340, page) ||
            (parts.size() == 3 && !Number(parts[2], 1, 1000, times)))
            return QStringLiteral("--mes-page-fault needs P:KIND[:TIMES]");
        const QString kind = parts[1];
        // Value-initialised only so it has a value; every kind that passes overwrites it, and an
        // unknown kind returns first.
        TSimAcoustic::TPageFault f{};
        if (kind == QStringLiteral("bad-crc"))
            f = TSimAcoustic::TPageFault::BadCrc;
        else if (kind == QStringLiteral("wrong-sequence"))
            f = TSimAcoustic::TPageFault::WrongSequence;
        else if (kind == QStringLiteral("short"))
            f = TSimAcoustic::TPageFault::Short;
        else if (kind == QStringLiteral("none"))
            f = TSimAcoustic::TPageFault::None;
        else
            return QStringLiteral("--mes-page-fault: KIND is bad-crc, wrong-sequence, short or none");
        acoustic.InjectPageFault(static_cast<std::size_t>(page), f, times);
    }
    // The type-34 numeric options with their inclusive bounds and the acoustic field each writes;
    // an option left unset keeps that field's current value.
    const struct {
        const char *Name;
        int Low, High;
        int *Target;
    } numbers[] = {{"stream-interval", 0, 60000, &acoustic.StreamIntervalMs},
                   {"drop-every", 0, 1000000, &acoustic.DropEvery},
                   {"error-every", 0, 1000000, &acoustic.ErrorEvery},
                   {"package-id", 0, 15, &acoustic.PackageId},
                   {"first-number", 0, 0x3FFF, &acoustic.FirstNumber}};
    for (const auto &n : numbers) {
        const QString name = QString::fromLatin1(n.Name);
        if (!parser.isSet(name))
            continue;
        if (!Number(parser.value(name), n.Low, n.High, value))
            return QStringLiteral("--%1 needs %2 to %3").arg(name).arg(n.Low).arg(n.High);
        *n.Target = value;
    }
    // This flag alone is limited to type 34; the page-fault and numeric options above are applied
    // to either acoustic type.
    if (parser.isSet(QStringLiteral("rx-readings"))) {
        if (recorder.Type() != 34)
            return QStringLiteral("--rx-readings needs type 34");
        acoustic.CommandOneReads = true;
    }
    // An empty string means every option set was applied.
    return {};
}

} // namespace pelagon::sim
