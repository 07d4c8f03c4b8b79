/*
 * Gathers facts about the program, the recorder and the system from the core state and the main
 * window, then renders them as the text block a support ticket carries. CurrentSystemInfoFacts
 * reads the live state at the moment it is called. WriteSystemInfo only formats, so it renders
 * whatever facts it is given, as UTF-8 with CR LF line ends.
 */
#include "shell/ticket/system_info.h"

#include "core/model/current_logger.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "shell/registry_values.h"

#include <QCoreApplication>
#include <QDir>
#include <QSerialPortInfo>
#include <QSysInfo>

namespace pelagon {

TSystemInfoFacts CurrentSystemInfoFacts()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    TSystemInfoFacts facts;
    facts.Application = ProgramName();
    facts.Version = QCoreApplication::applicationVersion();
    facts.ComPort = Link().ComPortNumber;
    facts.CurrentDir = QDir::currentPath();
    facts.TypePath = Core().DataDirectory;
    facts.DataPath = MainWindow().GetDataPath();
    facts.UserDef = logger.UserDirectory;
    // The type text comes from the model and the variant flag together.
    facts.Type = TCurrentLogger::ModelName(logger.Model, logger.VariantFlag);
    facts.Recorder = logger.RecorderID;
    // The sequence number is written as decimal text.
    facts.Sequence = QString::number(logger.SeqNumber);
    facts.Online = Core().RecorderOnLine;
    return facts;
}

QByteArray WriteSystemInfo(const TSystemInfoFacts &facts)
{
    QStringList lines;
    // Both boolean facts are written as the words TRUE or FALSE.
    const auto flag = [](bool value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); };
    // The trailing empty string becomes the blank line that closes the section.
    lines << QStringLiteral("[Application Settings]") << QStringLiteral("Application: ") + facts.Application
          << QStringLiteral("Version: ") + facts.Version << QStringLiteral("COM: ") + facts.ComPort
          << QStringLiteral("CurrentDir: ") + facts.CurrentDir << QStringLiteral("TypePath: ") + facts.TypePath
          << QStringLiteral("DataPath: ") + facts.DataPath << QStringLiteral("UserDef: ") + flag(facts.UserDef)
          << QString();
    lines << QStringLiteral("[Logger Settings]") << QStringLiteral("Type: ") + facts.Type
          << QStringLiteral("Recorder: ") + facts.Recorder << QStringLiteral("Sequence: ") + facts.Sequence
          << QStringLiteral("Online: ") + flag(facts.Online) << QString();
    lines << QStringLiteral("[Operating System]")
          << (QSysInfo::WordSize == 64 ? QStringLiteral("64 bit OS") : QStringLiteral("32 bit OS"))
          << QStringLiteral("Kernel: ") + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()
          << QStringLiteral("Product: ") + QSysInfo::prettyProductName();
    // One line is written for each serial port present at call time, as name TAB location. With no
    // ports there are no lines, and the section's blank line follows directly.
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        lines << port.portName() + QLatin1Char('\t') + port.systemLocation();
    lines << QString();
    QByteArray bytes;
    // Every entry, empty ones included, becomes its UTF-8 bytes plus CR LF, so each empty entry is
    // a blank line.
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

} // namespace pelagon
