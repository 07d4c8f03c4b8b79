// recorder-sim: a software recorder on a pseudo-terminal, for trying the
// program without hardware.
//   recorder-sim --type N --serial S [--firmware V] [--baud B] [--pace]
//                [--memory-fill BYTES | --memory-profile realistic [--measurements N]
//                 [--expected FILE [--expected-option NAME[=VALUE]]...]] [--fault NAME[@WHERE]]...
//                [--satellite SCENARIO] [--upload-fault bad-crc:N|no-ack:N]   (type 32)
//                [--state N] [--sequence N] [--register N=V]... [--power-down]
//                [--next TYPE:SERIAL[:FIRMWARE]]... [--erase-progress COUNT[:MS]]
//                [--box-baud B] [--log FILE|-] [--dump-image FILE]
//                [acoustic options, acoustic_options.h]                    (types 33, 34)
#include "recorder-sim/acoustic_options.h"
#include "recorder-sim/fault_option.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"
#include "recorder-sim/sim_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Set only while Serve runs, so a stop signal arriving outside that window does nothing.
pelagon::sim::TPtyRecorderServer *RunningServer = nullptr;

extern "C" void HandleStopSignal(int)
{
    // Installed for SIGINT and SIGTERM, this makes the server stop instead of the process being
    // ended at once, so Run still dumps the images and returns.
    if (RunningServer)
        RunningServer->Stop();
}

// QString::toLongLong gives 0 for non-numeric text, so the ok flag, not the value, decides; the
// bounds are inclusive.
bool ParseNumber(const QString &text, long long low, long long high, long long &value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

std::string RealisticTypeList()
{
    std::string list;
    // A type is listed plainly when its default firmware has realistic memory, with " with
    // firmware 1" when only firmware 1 has it, and left out otherwise; entries are separated by ",
    // ".
    for (const pelagon::sim::TSimType &type : pelagon::sim::SimTypes())
        if (pelagon::sim::HasRealisticMemory(type.Number, type.DefaultFirmware))
            list += (list.empty() ? "" : ", ") + std::to_string(type.Number);
        else if (pelagon::sim::HasRealisticMemory(type.Number, 1))
            list += (list.empty() ? "" : ", ") + std::to_string(type.Number) + " with firmware 1";
    return list;
}

// The registers of both images, one a line: "RID 45 = 3 (0x03)".
QByteArray ImageText(const pelagon::RegisterImage &rid, const pelagon::RegisterImage &ram)
{
    QByteArray text;
    const auto put = [&text](const char *name, const pelagon::RegisterImage &image) {
        // Registers are numbered from 1 up to the image's size, each written as name, number,
        // decimal value and two-digit hex value.
        for (std::size_t n = 1; n <= image.size(); ++n) {
            const std::uint8_t value = image[static_cast<pelagon::RegisterImage::Register>(n)];
            text += QStringLiteral("%1 %2 = %3 (0x%4)\n")
                        .arg(QLatin1String(name))
                        .arg(n)
                        .arg(value)
                        .arg(value, 2, 16, QLatin1Char('0'))
                        .toLatin1();
        }
    };
    put("RID", rid);
    put("RAM", ram);
    return text;
}

bool WriteWhole(const QString &path, const QByteArray &text)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves any earlier file as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

int Fail(const QString &message)
{
    // Every fatal error goes to standard error prefixed with the tool's name, and the process ends
    // with exit code 2.
    std::fprintf(stderr, "recorder-sim: %s\n", qPrintable(message));
    return 2;
}

QString Description()
{
    using namespace pelagon::sim;
    // Only this first part has a placeholder, filled with the simulator's type list; the fault
    // table and the remaining help text are appended after it.
    QString text = QStringLiteral(
        "Serves a software recorder on a pseudo-terminal. It prints the terminal's path, then the\n"
        "program's settings file for the type and the line that points the program at it.\n\n"
        "Types: %1.\n\n"
        "Faults (--fault NAME[@WHERE][*TIMES][+SKIP][=MS], repeatable; each hits one exchange\n"
        "or packet, TIMES times, after leaving SKIP exchanges of its command alone):\n")
                       .arg(QString::fromStdString(SimTypeList()));
    for (const TSimFaultName &fault : FaultNames())
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromUtf8(fault.Name.data(), static_cast<qsizetype>(fault.Name.size())), -18)
                    .arg(QString::fromUtf8(fault.Meaning.data(), static_cast<qsizetype>(fault.Meaning.size())));
    text += QStringLiteral(
        "\nWHERE is a command byte (decimal or 0x hex; 0 is the wake byte), optionally followed by\n"
        ":POSITION, the byte of the answer to spoil (0 the echo, then in sending order); or pN\n"
        "for download packet N (from 1), optionally with :POSITION; \":POSITION\" alone keeps the\n"
        "fault's own command. Without WHERE a fault hits the next identity command (0x0A),\n"
        "clock-mismatch the next read of the clock control bytes (0x19), wrong-data-echo the\n"
        "settings write 0x0F, erase-fails the page erase 0x0E, the progress faults 0x21,\n"
        "read-back-differs 0x06, slow the initiation 0x1C, slow-bytes the settings write 0x0F,\n"
        "and a packet fault packet 1.\n\n"
        "Behaviour of its own, where a real recorder's is not known:\n"
        "  - an exchange the program leaves unfinished is dropped after a silence of 250 ms,\n"
        "    or of 64 characters at the line speed when that is longer, at most 500 ms;\n"
        "  - a written information image or settings block replaces the old registers as it\n"
        "    comes, CRC unchecked;\n"
        "  - clearing the memory, initiating, reading the RAM from the indicator and the\n"
        "    closing command (0x12, or 0x29 for the Vostrel CTD and TD) are acknowledged and\n"
        "    change nothing;\n"
        "  - the sarvo-F (type 15) takes 0x0E and 0x12 with one byte as the erase of that page\n"
        "    or sector of its flash; a sector erase empties its recorded memory;\n"
        "  - the orvi (type 0) sends its identity without waiting for U; at serial 549 and below\n"
        "    it reads and writes its images without U, takes the clock (0x16, six BCD bytes in\n"
        "    the order it reads them out) and goes to sleep on 0x1C, hearing only the wake byte;\n"
        "    it guards only its temperature set (registers 90-149) with its image CRC;\n"
        "  - command 0x27 answers with the firmware version and stores it in register 9, with\n"
        "    the image CRC made again;\n"
        "  - the clock reads the host's local time in 24-hour form (control registers 0x00 and\n"
        "    0x20, trim 0x00); command 0x18 writes the two control registers (each byte echoed\n"
        "    once, after the program's \"U\") and 0x19 reads them back; they do not change how\n"
        "    the clock runs; 0x17 reads the time, 0x19 the control registers and 0x1B the trim,\n"
        "    each an exchange of its own, so a fault can spoil one alone: wrong-echo@0x1B*10\n"
        "    leaves only the trim unread, wrong-echo@0x17*10 with --state 1 the time of a\n"
        "    recorder found asleep;\n"
        "  - the Vostrel CTD and TD have no conductivity calibration in their images;\n"
        "  - its images describe a recorder made on 14 March 2022, initiated (--initiated, a week\n"
        "    ago unless given) at 10:30 with a full battery, to measure every 10 minutes from\n"
        "    12:00, 1000 times, with sensors whose raw counts run from 200 to 3900; the address\n"
        "    registers follow --memory-fill;\n"
        "  - recorded memory is a pattern seeded by the serial number (--memory-fill), or, with\n"
        "    --memory-profile realistic, measurements of a slow temperature swing and a pressure\n"
        "    that goes down and up again, stored as the counts its own calibration gives them,\n"
        "    with counts above and below the calibration range at measurements 7, 13 (temperature)\n"
        "    and 21 (pressure) and a temperature spike at 30; for it interval 1 loses its\n"
        "    per-interval option, the Vostrels get an inner-temperature calibration and the\n"
        "    Vostrel CTD and TD no pressure compensation; --expected writes what each\n"
        "    measurement's counts stand for, a pressure compensated at its temperature held\n"
        "    within the temperature's calibration range; each --expected-option sets the\n"
        "    conversion as the program's reconversion and retrieval options would, and adds\n"
        "    a table of what such a conversion gives: fahrenheit, pressure-unit=bar|m|fathom|psi,\n"
        "    temperature-offset=C, pressure-offset=BAR, fixed-reference=C,\n"
        "    pressure-only-reference=C, temperature-estimation, pressure-estimation, gravity=G,\n"
        "    seawater, zero-negative, no-compensation, outside-temperature=limit|as-is|none,\n"
        "    temperature-limits=LOW:HIGH, pressure-limits=LOW:HIGH, outside-count=keep|last|limit,\n"
        "    pressure-rate=BAR/S, first-elapsed=S, interval=S. --register values are set before it\n"
        "    records and again after: --register 1=16 makes types 2 (from firmware 11), 4 (below\n"
        "    17), 5, 15 and 16 the -T recorder, two temperatures a triple, 1=32 the -P recorder,\n"
        "    two pressures; on the heart-rate types 23, 26 and 29 --register 66=16 records a burst\n"
        "    of 600 ten-bit samples with each measurement from the second on.\n\n"
        "The pop-up recorder (type 32) and its satellite transceiver:\n"
        "  - it answers the transceiver commands; the chip's status bytes, its 27-byte version\n"
        "    text, the 39-byte Tx package, the filter mode, the measurements and the contents of\n"
        "    the five buffers (sized by RAM registers 100-123, else 1000, 600, 300, 200, 100\n"
        "    bytes) are invented; erasing flash block 0 or 1 erases the stored program;\n"
        "  - the program upload (0x31) answers each 256-byte block with its CRC-16, low byte\n"
        "    first; it ends after the blocks the stored header counts, else after a silence;\n"
        "  - the loader image (0x5F) is taken in one write of all 103680 bytes;\n"
        "  - the chip's interrupt lines follow the reads of them, not time: a reset, a\n"
        "    transmission or a detected satellite raise line 1 at once, and while it listens\n"
        "    a message comes after 3 reads of the lines (--satellite):\n"
        "      quiet          no message comes (the default)\n"
        "      downlink       Id 0x0D1F0A35, kind 2 (the session-request test)\n"
        "      round-trip     Id 0x0D1F0A35, kind 1 (the round-trip test)\n"
        "      no-satellite   satellite detection ends with interrupt line 2\n"
        "  - --upload-fault bad-crc:N gives the next N upload blocks a wrong CRC, no-ack:N\n"
        "    leaves out the U after N accepted blocks; --fault no-answer@0x5B keeps the echo\n"
        "    of the chip-program load back.\n\n"
        "Starting, erasing, sleep and restore (rules of its own):\n"
        "  - the settings write (0x0F, 0x12 for types 0 and 1) stores its block from register 16\n"
        "    (15 on type 32); the heart-rate types 23 (firmware 7 on), 26 and 29 take 148 bytes\n"
        "    into registers 16-132 and 201-231, type 23 before firmware 7 takes 117; the types\n"
        "    with clock trim (23, 25, 26, 29, 31, 32, 33 from firmware 1) confirm no byte of it\n"
        "    nor of 0x08 (write mode 1), the others confirm each; an early sarvo (type 2, serial\n"
        "    below 1000, firmware below 8) echoes each byte twice;\n"
        "  - 0x16 sets the clock, which then runs on; the hour is read as 24-hour while bit 0x20\n"
        "    of the second clock control byte is set, else in the 12-hour form (12 midnight, 32\n"
        "    noon, 21-31 for 13-23); type 24 before firmware 7 and type 4 at firmware 17 take no\n"
        "    year in it (the third byte is not a year there) and keep their own; 0x1A (trim\n"
        "    types) stores the trim that 0x1B reads;\n"
        "  - 0x0D empties the recorded memory; 0x1C sets register 45 := 0 (measuring) and 47 := 7\n"
        "    (running without error), both outside the image CRC; 0x09 changes nothing; --state,\n"
        "    --sequence and --register make the image CRC again;\n"
        "  - types 25 and 31 erase a block with 0x12 (chip 1) or 0x14 (chip 2), one byte each,\n"
        "    the PC ending it with 0xCC; types 25, 31 and 32 erase a whole chip with 0x21 (0x22\n"
        "    chip 2): after U they send --erase-progress COUNT progress bytes 0x01, MS apart\n"
        "    (default 3:1000), then U; any erase empties the recorded memory;\n"
        "  - the faults of these commands: wrong-data-echo@CMD:K (data byte K), erase-fails@CMD:N*M\n"
        "    (page, sector or block N fails M times), progress-silence/-refuse/-stop@0x21:K (after\n"
        "    K progress bytes), read-back-differs@:R (register R of the first image read after a\n"
        "    write), wrong-type-code@0x0A or @0x04/0x1E (code 0xEE), wrong-serial (serial + 1),\n"
        "    slow@CMD=MS (the exchange's first answer MS late, e.g. slow@0x1C=700 or =50000),\n"
        "    slow-bytes@CMD=MS (every answer of it: slow-bytes@0x0F=340 stretches a 148-byte\n"
        "    settings write of a trim type to 50 s);\n"
        "    +SKIP leaves the first SKIP exchanges of the command alone (+1 spares the connect's);\n"
        "  - --next: after 0x1C the next wake byte (0x00) finds the next recorder, in turn;\n"
        "  - --box-baud: as a communication box it hears and answers only while the program has\n"
        "    set that speed on the line.");
    return text;
}

// The command line's options, for the parser and for reading it.
struct TCommandLine {
    // Each option is a member, so ParseOptions can query the same objects the parser was given.
    const QCommandLineOption Type{QStringLiteral("type"), QStringLiteral("Recorder type number."), QStringLiteral("N")};
    const QCommandLineOption Serial{QStringLiteral("serial"), QStringLiteral("Serial number, 0 to 65535."),
                                    QStringLiteral("S")};
    const QCommandLineOption Firmware{QStringLiteral("firmware"),
                                      QStringLiteral("Firmware version byte (default: the type's default)."),
                                      QStringLiteral("V")};
    const QCommandLineOption Baud{QStringLiteral("baud"),
                                  QStringLiteral("Line speed for --pace (default: the type's speed)."),
                                  QStringLiteral("B")};
    const QCommandLineOption Pace{QStringLiteral("pace"), QStringLiteral("Send answers at the line speed.")};
    const QCommandLineOption MemoryFill{
        QStringLiteral("memory-fill"),
        QStringLiteral("Bytes of recorded memory, a pattern seeded by the serial number (default: none)."),
        QStringLiteral("BYTES")};
    // The realistic-type list in this help text is computed when TCommandLine is constructed.
    const QCommandLineOption Profile{
        QStringLiteral("memory-profile"),
        QStringLiteral("Recorded memory of realistic measurements: \"realistic\" (types %1).")
            .arg(QString::fromStdString(RealisticTypeList())),
        QStringLiteral("PROFILE")};
    const QCommandLineOption Measurements{QStringLiteral("measurements"),
                                          QStringLiteral("Measurements of --memory-profile (default 1000)."),
                                          QStringLiteral("N")};
    const QCommandLineOption Expected{QStringLiteral("expected"),
                                      QStringLiteral("File to write the values of --memory-profile's measurements to."),
                                      QStringLiteral("FILE")};
    const QCommandLineOption ExpectedOption{
        QStringLiteral("expected-option"),
        QStringLiteral("A conversion setting for --expected's converted table (see above)."),
        QStringLiteral("NAME[=VALUE]")};
    const QCommandLineOption Fault{QStringLiteral("fault"), QStringLiteral("A fault to make (see above)."),
                                   QStringLiteral("NAME[@WHERE][*TIMES][+SKIP][=MS]")};
    const QCommandLineOption Satellite{QStringLiteral("satellite"),
                                       QStringLiteral("Satellite traffic of type 32 (see above)."),
                                       QStringLiteral("SCENARIO")};
    const QCommandLineOption UploadFault{QStringLiteral("upload-fault"),
                                         QStringLiteral("A fault of type 32's program upload (see above)."),
                                         QStringLiteral("bad-crc:N|no-ack:N")};
    const QCommandLineOption State{
        QStringLiteral("state"), QStringLiteral("State register 45: 0 measuring, 1 to 3 asleep."), QStringLiteral("N")};
    const QCommandLineOption Sequence{QStringLiteral("sequence"),
                                      QStringLiteral("Sequence number, registers 43-44 (0 to 65535)."),
                                      QStringLiteral("N")};
    const QCommandLineOption Register{
        QStringLiteral("register"),
        QStringLiteral("Sets register N of the information image to V (e.g. 47=9, 12-14, 16-17); repeatable."),
        QStringLiteral("N=V")};
    const QCommandLineOption PowerDown{QStringLiteral("power-down"),
                                       QStringLiteral("The RAM's power-down flag (register 57) set.")};
    const QCommandLineOption Next{
        QStringLiteral("next"),
        QStringLiteral("The recorder found after this one was initiated (see above); repeatable."),
        QStringLiteral("TYPE:SERIAL[:FIRMWARE]")};
    const QCommandLineOption EraseProgress{QStringLiteral("erase-progress"),
                                           QStringLiteral("Progress bytes of a whole-chip erase and their spacing."),
                                           QStringLiteral("COUNT[:MS]")};
    const QCommandLineOption BoxBaud{QStringLiteral("box-baud"),
                                     QStringLiteral("Act as a communication box heard only at this speed."),
                                     QStringLiteral("B")};
    const QCommandLineOption Log{QStringLiteral("log"),
                                 QStringLiteral("Timestamped log of commands and changes (\"-\": standard error)."),
                                 QStringLiteral("FILE")};
    const QCommandLineOption Initiated{QStringLiteral("initiated"),
                                       QStringLiteral("The day the sequence was initiated (default: a week ago)."),
                                       QStringLiteral("YYYY-MM-DD")};
    const QCommandLineOption Dump{QStringLiteral("dump-image"),
                                  QStringLiteral("Writes both register images to FILE after each change and at exit."),
                                  QStringLiteral("FILE")};

    void AddTo(QCommandLineParser &parser) const
    {
        // The acoustic options are added after the rest, from the same list ApplyAcousticOptions
        // later queries.
        parser.addOptions({Type, Serial, Firmware, Baud, Pace, MemoryFill, Profile, Measurements, Expected, ExpectedOption, Fault,
                           Satellite, UploadFault, State, Sequence, Register, PowerDown, Next, EraseProgress, BoxBaud,
                           Log, Initiated, Dump});
        parser.addOptions(pelagon::sim::AcousticOptions());
    }
};

// What the command line asks for, every value checked.
struct TSimOptions {
    int Type = 0;
    std::uint16_t Serial = 0;
    // Left empty when --firmware is absent; the recorder and the checks then use the type's
    // default firmware.
    std::optional<std::uint8_t> Firmware;
    std::vector<pelagon::sim::TFaultOption> Faults;
    // Set before the memory is recorded, as they say what it records (the
    // sub-type, the interval flags), and again afterwards, so that they
    // stand over what recording sets.
    std::vector<std::pair<int, std::uint8_t>> Registers;
    // Always set: the type's own speed unless --baud is given; Run uses it for pacing and for the
    // abandon time.
    int Baud = 0;
    bool Pace = false;
    std::optional<std::size_t> MemoryFill;
    std::optional<int> Measurements; // --memory-profile realistic
    std::optional<QString> Expected;
    std::optional<pelagon::sim::TSimConversionOptions> Conversion; // --expected-option
    struct TSatellite {
        pelagon::sim::TSimArtic::TScenario Scenario;
        // The quiet and no-satellite scenarios are built from the scenario alone and keep these
        // defaults.
        std::uint32_t MessageId = 0x0D1F0A35;
        std::uint8_t MessageKind = 2;
    };
    std::optional<TSatellite> Satellite;
    struct TUploadFault {
        bool BadCrc; // else no acknowledge
        int Times;
    };
    std::vector<TUploadFault> UploadFaults;
    std::optional<std::uint8_t> State;
    std::optional<std::uint16_t> Sequence;
    bool PowerDown = false;
    struct TNext {
        int Type;
        std::uint16_t Serial;
        std::optional<std::uint8_t> Firmware;
    };
    std::vector<TNext> Next;
    std::optional<std::pair<int, int>> EraseProgress; // count, milliseconds apart
    std::optional<int> BoxBaud;
    std::optional<QString> Log;
    // Always valid after parsing: a week before today unless --initiated sets it.
    QDate Initiated;
    // Empty when --dump-image is not given, and an empty path turns dumping off.
    QString Dump;
};

// The options in the order they are checked; the first wrong one is named
// in error.
std::optional<TSimOptions> ParseOptions(const QCommandLineParser &parser, const TCommandLine &line, QString &error)
{
    using namespace pelagon::sim;
    TSimOptions options;
    // Stores the message and returns nullopt, so each check can fail with one return.
    const auto fail = [&error](const QString &message) {
        error = message;
        return std::nullopt;
    };
    const QString types = QString::fromStdString(SimTypeList());
    long long type = 0;
    long long serial = 0;
    // The type must be given, lie in 0-255 and be one the simulator knows; the serial is checked
    // next, so a bad type is reported before a bad serial.
    if (!parser.isSet(line.Type) || !ParseNumber(parser.value(line.Type), 0, 255, type) ||
        !FindSimType(static_cast<int>(type)))
        return fail(QStringLiteral("--type needs one of the recorder types %1").arg(types));
    if (!parser.isSet(line.Serial) || !ParseNumber(parser.value(line.Serial), 0, 65535, serial))
        return fail(QStringLiteral("--serial needs a serial number from 0 to 65535"));
    options.Type = static_cast<int>(type);
    options.Serial = static_cast<std::uint16_t>(serial);
    if (parser.isSet(line.Firmware)) {
        long long version = 0;
        if (!ParseNumber(parser.value(line.Firmware), 0, 255, version))
            return fail(QStringLiteral("--firmware needs a version byte from 0 to 255"));
        options.Firmware = static_cast<std::uint8_t>(version);
    }
    // Faults are parsed right after type, serial and firmware; the first malformed one fails with
    // the text given and the parser's reason.
    for (const QString &text : parser.values(line.Fault)) {
        std::string message;
        const std::optional<TFaultOption> fault = ParseFaultOption(text.toStdString(), message);
        if (!fault)
            return fail(QStringLiteral("--fault %1: %2").arg(text, QString::fromStdString(message)));
        options.Faults.push_back(*fault);
    }

    // What the recorder will be: its images and memory bound some values.
    const TSimType &row = *FindSimType(options.Type);
    const std::uint8_t firmware = options.Firmware.value_or(row.DefaultFirmware);
    // The information image's length at this firmware bounds --register N; if it were 150, then
    // 151=0 would be refused.
    const int ridLength = RidLengthAt(row, firmware);
    for (const QString &text : parser.values(line.Register)) {
        const QStringList parts = text.split(QLatin1Char('='));
        long long number = 0;
        long long value = 0;
        if (parts.size() != 2 || !ParseNumber(parts[0], 1, ridLength, number) || !ParseNumber(parts[1], 0, 255, value))
            return fail(QStringLiteral("--register needs N=V, N from 1 to %1, V from 0 to 255").arg(ridLength));
        options.Registers.emplace_back(static_cast<int>(number), static_cast<std::uint8_t>(value));
    }
    long long baud = row.BaudRate;
    // --baud is parsed only when given, so baud keeps the type's speed otherwise.
    if (parser.isSet(line.Baud) && !ParseNumber(parser.value(line.Baud), 50, 4000000, baud))
        return fail(QStringLiteral("--baud needs a line speed from 50 to 4000000"));
    options.Baud = static_cast<int>(baud);
    options.Pace = parser.isSet(line.Pace);
    if (parser.isSet(line.MemoryFill)) {
        // The capacity depends on type and firmware, so the same --memory-fill count may pass for
        // one recorder and fail for another.
        const auto capacity = static_cast<long long>(MemoryCapacity(row, firmware));
        long long used = 0;
        if (!ParseNumber(parser.value(line.MemoryFill), 0, capacity, used))
            return fail(
                QStringLiteral("--memory-fill needs a byte count from 0 to %1 for this recorder").arg(capacity));
        options.MemoryFill = static_cast<std::size_t>(used);
    }
    if (parser.isSet(line.Profile)) {
        // Checked after --memory-fill has been parsed, so a bad fill count is reported before the
        // two options' conflict.
        if (parser.isSet(line.MemoryFill))
            return fail(QStringLiteral("--memory-profile and --memory-fill exclude each other"));
        if (parser.value(line.Profile) != QStringLiteral("realistic"))
            return fail(QStringLiteral("--memory-profile knows only \"realistic\""));
        if (!HasRealisticMemory(options.Type, firmware))
            return fail(QStringLiteral("--memory-profile realistic needs one of the recorder types %1")
                            .arg(QString::fromStdString(RealisticTypeList())));
        // 1000 measurements unless --measurements gives 0 to 10000000.
        long long measurements = 1000;
        if (parser.isSet(line.Measurements) && !ParseNumber(parser.value(line.Measurements), 0, 10000000, measurements))
            return fail(QStringLiteral("--measurements needs a count from 0 to 10000000"));
        options.Measurements = static_cast<int>(measurements);
        if (parser.isSet(line.Expected))
            options.Expected = parser.value(line.Expected);
        if (parser.isSet(line.ExpectedOption)) {
            if (!options.Expected)
                return fail(QStringLiteral("--expected-option goes with --expected"));
            // The conversion starts from its defaults and each --expected-option changes it in the
            // order given; a false from ParseConversionOption is reported as an unknown setting.
            options.Conversion.emplace();
            for (const QString &setting : parser.values(line.ExpectedOption))
                if (!ParseConversionOption(setting.toStdString(), *options.Conversion))
                    return fail(QStringLiteral("--expected-option: no such setting \"%1\"").arg(setting));
        }
    } else if (parser.isSet(line.Measurements) || parser.isSet(line.Expected) || parser.isSet(line.ExpectedOption)) {
        return fail(QStringLiteral("--measurements and --expected go with --memory-profile"));
    }
    if (parser.isSet(line.Satellite) || parser.isSet(line.UploadFault)) {
        using TScenario = TSimArtic::TScenario;
        if (options.Type != 32)
            return fail(QStringLiteral("--satellite and --upload-fault need the pop-up recorder, type 32"));
        if (parser.isSet(line.Satellite)) {
            const QString scenario = parser.value(line.Satellite);
            // Downlink and round-trip use the same scenario and Id and differ only in the message
            // kind, 2 against 1.
            if (scenario == QStringLiteral("quiet"))
                options.Satellite = TSimOptions::TSatellite{TScenario::Quiet};
            else if (scenario == QStringLiteral("downlink"))
                options.Satellite = TSimOptions::TSatellite{TScenario::Downlink, 0x0D1F0A35, 2};
            else if (scenario == QStringLiteral("round-trip"))
                options.Satellite = TSimOptions::TSatellite{TScenario::Downlink, 0x0D1F0A35, 1};
            else if (scenario == QStringLiteral("no-satellite"))
                options.Satellite = TSimOptions::TSatellite{TScenario::NoSatellite};
            else
                return fail(QStringLiteral("--satellite knows quiet, downlink, round-trip and no-satellite"));
        }
        for (const QString &text : parser.values(line.UploadFault)) {
            const QStringList parts = text.split(QLatin1Char(':'));
            long long times = 0;
            // For example, "bad-crc:3" gives BadCrc with Times 3 and "no-ack:1" a skipped
            // acknowledge; any other first part, a missing part, or N outside 1-1000 fails.
            if (parts.size() != 2 || !ParseNumber(parts[1], 1, 1000, times) ||
                (parts[0] != QStringLiteral("bad-crc") && parts[0] != QStringLiteral("no-ack")))
                return fail(QStringLiteral("--upload-fault needs bad-crc:N or no-ack:N, N from 1 to 1000"));
            options.UploadFaults.push_back({parts[0] == QStringLiteral("bad-crc"), static_cast<int>(times)});
        }
    }

    if (parser.isSet(line.State)) {
        long long state = 0;
        // The state register takes only 0, measuring, to 3.
        if (!ParseNumber(parser.value(line.State), 0, 3, state))
            return fail(QStringLiteral("--state needs 0 (measuring) to 3"));
        options.State = static_cast<std::uint8_t>(state);
    }
    if (parser.isSet(line.Sequence)) {
        long long sequence = 0;
        if (!ParseNumber(parser.value(line.Sequence), 0, 65535, sequence))
            return fail(QStringLiteral("--sequence needs a number from 0 to 65535"));
        options.Sequence = static_cast<std::uint16_t>(sequence);
    }
    options.PowerDown = parser.isSet(line.PowerDown);
    for (const QString &text : parser.values(line.Next)) {
        const QStringList parts = text.split(QLatin1Char(':'));
        long long nextType = 0;
        long long nextSerial = 0;
        long long nextFirmware = 0;
        // Each --next needs a known type and a serial, with an optional firmware byte; entries
        // keep the order given.
        if (parts.size() < 2 || parts.size() > 3 || !ParseNumber(parts[0], 0, 255, nextType) ||
            !FindSimType(static_cast<int>(nextType)) || !ParseNumber(parts[1], 0, 65535, nextSerial) ||
            (parts.size() == 3 && !ParseNumber(parts[2], 0, 255, nextFirmware)))
            return fail(QStringLiteral("--next needs TYPE:SERIAL[:FIRMWARE], TYPE one of %1").arg(types));
        // Firmware stays nullopt when the third part is left out.
        options.Next.push_back({static_cast<int>(nextType), static_cast<std::uint16_t>(nextSerial),
                                parts.size() == 3 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(nextFirmware))
                                                  : std::nullopt});
    }
    if (parser.isSet(line.EraseProgress)) {
        const QStringList parts = parser.value(line.EraseProgress).split(QLatin1Char(':'));
        long long count = 0;
        long long interval = 1000;
        // split always gives at least one part, so parts[0] exists; "5" gives 5 progress bytes
        // 1000 ms apart and "5:0" no spacing at all.
        if (parts.size() > 2 || !ParseNumber(parts[0], 0, 100000, count) ||
            (parts.size() == 2 && !ParseNumber(parts[1], 0, 600000, interval)))
            return fail(QStringLiteral("--erase-progress needs COUNT[:MS], COUNT up to 100000, MS up to 600000"));
        options.EraseProgress = {static_cast<int>(count), static_cast<int>(interval)};
    }
    if (parser.isSet(line.BoxBaud)) {
        long long boxBaud = 0;
        // The box speed has its own range, narrower than --baud's.
        if (!ParseNumber(parser.value(line.BoxBaud), 300, 460800, boxBaud))
            return fail(QStringLiteral("--box-baud needs a line speed from 300 to 460800"));
        options.BoxBaud = static_cast<int>(boxBaud);
    }
    if (parser.isSet(line.Log))
        options.Log = parser.value(line.Log);
    // A recorder that answers has battery left: initiated a week ago, it
    // has about finished its 1000 measurements and spent little.
    options.Initiated = QDate::currentDate().addDays(-7);
    if (parser.isSet(line.Initiated)) {
        // An unparsable day gives an invalid QDate, refused together with years outside 2000-2099.
        options.Initiated = QDate::fromString(parser.value(line.Initiated), Qt::ISODate);
        if (!options.Initiated.isValid() || options.Initiated.year() < 2000 || options.Initiated.year() > 2099)
            return fail(QStringLiteral("--initiated needs a day YYYY-MM-DD from 2000 to 2099"));
    }
    // value() is empty when the option is not set, which leaves dumping off.
    options.Dump = parser.value(line.Dump);
    return options;
}

// Makes the recorder the options describe and serves it until stopped. The
// acoustic options are read here, from the parser, as they script the
// recorder made.
int Run(const TSimOptions &options, const QCommandLineParser &parser)
{
    using namespace pelagon::sim;
    // An empty firmware lets the recorder take its type's default.
    TRecorderSim recorder(options.Type, options.Serial, options.Firmware);
    recorder.SetInitiationDay({options.Initiated.year(), options.Initiated.month(), options.Initiated.day()});
    const auto setRegisters = [&recorder, &options]() {
        for (const auto &[number, value] : options.Registers)
            recorder.SetRidRegister(number, value);
    };
    setRegisters();
    // The serial number seeds the fill pattern, so the same serial and count give the same memory.
    if (options.MemoryFill)
        recorder.FillMemory(options.Serial, *options.MemoryFill);
    // Measurements is set only when --memory-profile realistic passed its checks, so --memory-fill
    // and the profile never both apply.
    if (options.Measurements) {
        TSimProfile profile = RealisticProfile(*options.Measurements);
        // The recording keeps the expected values only when an --expected file is to be written.
        profile.KeepExpected = options.Expected.has_value();
        const TSimRecording recording = recorder.UseRealisticMemory(profile);
        if (options.Expected) {
            std::string text = ExpectedValuesText(recorder.TypeRow(), recording);
            // The converted table is appended to the expected values, in the same file.
            if (options.Conversion)
                text += ConvertedValuesText(recorder.TypeRow(), recorder.Rid(), recording, *options.Conversion);
            // A failed write ends the run before anything is served.
            if (!WriteWhole(*options.Expected, QByteArray::fromStdString(text)))
                return Fail(QStringLiteral("--expected: cannot write %1").arg(*options.Expected));
        }
    }
    // Faults are injected in the order given, after the memory is in place.
    for (const TFaultOption &fault : options.Faults)
        Inject(recorder, fault);
    if (options.Satellite)
        recorder.SetArticScenario(options.Satellite->Scenario, options.Satellite->MessageId,
                                  options.Satellite->MessageKind);
    for (const TSimOptions::TUploadFault &fault : options.UploadFaults) {
        // Each upload fault is passed on with its count, in the order given.
        if (fault.BadCrc)
            recorder.FailUploadBlockCrc(fault.Times);
        else
            recorder.SkipUploadAcknowledge(fault.Times);
    }
    if (options.State)
        recorder.SetRidRegister(45, *options.State);
    if (options.Sequence) {
        // The sequence is stored low byte first: 300 gives register 43 = 0x2C and register 44 =
        // 0x01.
        recorder.SetRidRegister(43, static_cast<std::uint8_t>(*options.Sequence & 0xFF));
        recorder.SetRidRegister(44, static_cast<std::uint8_t>(*options.Sequence >> 8));
    }
    // This second pass comes after --state and --sequence, so --register 45=V or 43/44 overrides
    // them.
    setRegisters();
    if (options.PowerDown)
        recorder.SetPowerDown(true);
    for (const TSimOptions::TNext &next : options.Next)
        recorder.QueueNextRecorder(next.Type, next.Serial, next.Firmware);
    if (options.EraseProgress)
        recorder.SetEraseProgress(options.EraseProgress->first, options.EraseProgress->second);
    if (options.BoxBaud)
        recorder.SetBoxBaudRate(*options.BoxBaud);
    std::unique_ptr<QFile> logFile;
    if (options.Log) {
        logFile = std::make_unique<QFile>();
        // "-" wraps standard error through QFile::open(FILE*); otherwise the comma expression sets
        // the name and then opens the file for appending, so earlier runs' lines are kept.
        const bool opened =
            *options.Log == QStringLiteral("-")
                ? logFile->open(stderr, QIODevice::WriteOnly)
                : (logFile->setFileName(*options.Log), logFile->open(QIODevice::WriteOnly | QIODevice::Append));
        if (!opened)
            return Fail(QStringLiteral("--log: cannot write %1").arg(*options.Log));
    }
    const QString dumpPath = options.Dump;
    // The sink runs with the recorder locked, so the images it dumps are
    // fetched after the command, by the flag it leaves.
    bool imageChanged = false;
    recorder.SetLogSink([&logFile, &imageChanged](const std::string &line, bool changed) {
        // Changes are recorded even without a log file, so --dump-image works on its own.
        imageChanged = imageChanged || changed;
        if (!logFile)
            return;
        // Each line is prefixed with the local time to the millisecond.
        const QByteArray text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1() +
                                "  " + QByteArray::fromStdString(line) + "\n";
        logFile->write(text);
        // Flushing each line keeps the file current while Serve blocks.
        logFile->flush();
    });
    const auto dumpImages = [&]() {
        // A failed dump only prints a warning and does not stop the recorder.
        if (!dumpPath.isEmpty() && !WriteWhole(dumpPath, ImageText(recorder.Rid(), recorder.Ram())))
            std::fprintf(stderr, "recorder-sim: --dump-image: cannot write %s\n", qPrintable(dumpPath));
    };
    // The first dump is written before the acoustic options are applied and before serving starts.
    dumpImages();
    if (const QString error = ApplyAcousticOptions(parser, recorder); !error.isEmpty())
        return Fail(error);

    // Answers are paced at the line speed only with --pace (0 means no pacing), while the abandon
    // time is always derived from the speed.
    TPtyRecorderServer server(recorder, options.Pace ? options.Baud : 0, AbandonAfterMs(options.Baud));
    if (!server.Open())
        return Fail(QString::fromStdString(server.ErrorText()));

    // After each input the flag is cleared before the dump is rewritten, so one change gives one
    // dump.
    server.SetAfterInput([&]() {
        if (!imageChanged)
            return;
        imageChanged = false;
        dumpImages();
    });
    // The pointer is set before the handlers are installed, so a signal never finds it unset while
    // the server runs.
    RunningServer = &server;
    std::signal(SIGINT, HandleStopSignal);
    std::signal(SIGTERM, HandleStopSignal);
    const QString port = QString::fromStdString(server.SlavePath());
    // The terminal's path is the first line of output, followed by where to point the program's
    // settings at it.
    std::printf("%s\n", qPrintable(port));
    std::printf("To use it, set in %s, section %s, the line:\n%s\n",
                qPrintable(ProgramSettingsFileFor(recorder.TypeRow())), SettingsSection,
                qPrintable(PortSettingLine(port)));
    // Flushed because stdout may be buffered when piped, and Serve blocks until stopped.
    std::fflush(stdout);

    // Serve returns when Stop is called or the server fails; false carries its error text.
    const bool served = server.Serve();
    RunningServer = nullptr;
    // The sink is unhooked before the log file and the flag it captures by reference go out of
    // scope.
    recorder.SetLogSink({});
    // The images are dumped once more at exit, whatever happened while serving.
    dumpImages();
    if (!served)
        return Fail(QString::fromStdString(server.ErrorText()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // QCoreApplication must exist before the parser processes its arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("recorder-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(Description());
    parser.addHelpOption();
    const TCommandLine line;
    line.AddTo(parser);
    // process() handles --help and unknown options itself, printing and ending the program.
    parser.process(app);

    QString error;
    const std::optional<TSimOptions> options = ParseOptions(parser, line, error);
    if (!options)
        return Fail(error);
    // The parser is passed on because the acoustic options are read from it only once the recorder
    // exists.
    return Run(*options, parser);
}
