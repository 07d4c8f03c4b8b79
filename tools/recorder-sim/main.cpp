// recorder-sim: a software recorder on a pseudo-terminal, for trying the
// program without hardware.
//   recorder-sim --type N --serial S [--firmware V] [--baud B] [--pace] [--memory-fill BYTES]
#include "core/model/model_table.h"
#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

pelagon::sim::TPtyRecorderServer *RunningServer = nullptr;

extern "C" void HandleStopSignal(int)
{
    if (RunningServer)
        RunningServer->Stop();
}

bool ParseNumber(const QString &text, long long low, long long high, long long &value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

int Fail(const QString &message)
{
    std::fprintf(stderr, "recorder-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("recorder-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves a software recorder on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption typeOption(QStringLiteral("type"), QStringLiteral("Recorder type number, 0 to 35."),
                                        QStringLiteral("N"));
    const QCommandLineOption serialOption(QStringLiteral("serial"), QStringLiteral("Serial number, 0 to 65535."),
                                          QStringLiteral("S"));
    const QCommandLineOption firmwareOption(QStringLiteral("firmware"),
                                            QStringLiteral("Firmware version byte (default: the type's default)."),
                                            QStringLiteral("V"));
    const QCommandLineOption baudOption(QStringLiteral("baud"),
                                        QStringLiteral("Line speed for --pace (default: the type's speed)."),
                                        QStringLiteral("B"));
    const QCommandLineOption paceOption(QStringLiteral("pace"), QStringLiteral("Send answers at the line speed."));
    const QCommandLineOption memoryFillOption(
        QStringLiteral("memory-fill"),
        QStringLiteral("Bytes of recorded memory, a pattern seeded by the serial number (default: none)."),
        QStringLiteral("BYTES"));
    parser.addOptions({typeOption, serialOption, firmwareOption, baudOption, paceOption, memoryFillOption});
    parser.process(app);

    long long type = 0;
    long long serial = 0;
    if (!parser.isSet(typeOption) || !ParseNumber(parser.value(typeOption), 0, 35, type))
        return Fail(QStringLiteral("--type needs a recorder type number from 0 to 35"));
    if (!parser.isSet(serialOption) || !ParseNumber(parser.value(serialOption), 0, 65535, serial))
        return Fail(QStringLiteral("--serial needs a serial number from 0 to 65535"));
    const auto loggerType = static_cast<pelagon::TLoggerType>(type);
    std::optional<std::uint8_t> firmware;
    if (parser.isSet(firmwareOption)) {
        long long version = 0;
        if (!ParseNumber(parser.value(firmwareOption), 0, 255, version))
            return Fail(QStringLiteral("--firmware needs a version byte from 0 to 255"));
        firmware = static_cast<std::uint8_t>(version);
    }
    long long baud = pelagon::RecorderTypes[loggerType].BaudRate;
    if (parser.isSet(baudOption) && !ParseNumber(parser.value(baudOption), 50, 4000000, baud))
        return Fail(QStringLiteral("--baud needs a line speed from 50 to 4000000"));

    pelagon::sim::TRecorderSim recorder(loggerType, static_cast<std::uint16_t>(serial), firmware);
    if (parser.isSet(memoryFillOption)) {
        const auto capacity = static_cast<long long>(recorder.MemoryCapacity());
        long long used = 0;
        if (!ParseNumber(parser.value(memoryFillOption), 0, capacity, used))
            return Fail(QStringLiteral("--memory-fill needs a byte count from 0 to %1 for this recorder").arg(capacity));
        recorder.FillMemory(static_cast<std::uint32_t>(serial), static_cast<std::size_t>(used));
    }
    pelagon::sim::TPtyRecorderServer server(recorder, parser.isSet(paceOption) ? static_cast<int>(baud) : 0);
    if (!server.Open())
        return Fail(QString::fromStdString(server.ErrorText()));

    RunningServer = &server;
    std::signal(SIGINT, HandleStopSignal);
    std::signal(SIGTERM, HandleStopSignal);
    std::printf("%s\n", server.SlavePath().c_str());
    std::fflush(stdout);

    const bool served = server.Serve();
    RunningServer = nullptr;
    if (!served)
        return Fail(QString::fromStdString(server.ErrorText()));
    return 0;
}
