/*
 * Holds the state of the communication dialogs: port choice, communication parameters and
 * connection definition. Each state's Load copies from the global LinkState and CoreState into
 * dialog fields, and its Store copies them back. Port listing, port probing and the power-cycle
 * wait can each be replaced; when they are not set they fall back to SerialPort::AvailablePorts,
 * OpenTxPort at 9600 and QThread::msleep.
 */
#include "shell/settings_dialogs/communication_dialogs.h"

#include "core/model/type_families.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "platform/serial_port.h"

#include <QThread>

#include <algorithm>

namespace pelagon {

namespace {

std::function<QStringList()> &PortLister()
{
    static std::function<QStringList()> lister;
    return lister;
}

std::function<bool(const QString &)> &PortProbe()
{
    static std::function<bool(const QString &)> probe;
    return probe;
}

std::function<void(int)> &PowerCycleWait()
{
    static std::function<void(int)> wait;
    return wait;
}

// The cable option only makes sense for box recorders, and is offered to the
// public only for the types sold with the cable.
constexpr TypeTable<bool> KelvaraCableTypes = TypeSet("5, 6, 20");

} // namespace

void TComState::Load(bool powered, const QString &port, const QStringList &systemPorts,
                     const std::function<bool(const QString &)> &probe)
{
    Powered = powered;
    Ports.clear();
    for (const QString &candidate : systemPorts)
        if (candidate == port || probe(candidate))
            Ports.append(candidate);
    // An empty name and "0" both mean that no port is configured.
    const bool namesAPort = !port.isEmpty() && port != QStringLiteral("0");
    if (namesAPort && !Ports.contains(port))
        Ports.append(port);
    // Selected is the port's position in the list, or -1 when no port is named.
    Selected = int(Ports.indexOf(port));
}

void TComState::Store(bool &powered, QString &port) const
{
    powered = Powered;
    // Powered is always stored; an out-of-range selection, such as -1, leaves port unchanged.
    if (Selected >= 0 && Selected < Ports.size())
        port = Ports.at(Selected);
}

void TCPState::Load(bool cable)
{
    const LinkState &link = Link();
    Cable = cable;
    NCP = link.Retrys;
    CPD = link.DelBRetrys;
    // The timeout is kept in the dialog divided by 100. Store multiplies it back, so 2050 becomes
    // 20 and is stored as 2000.
    CPTout = link.CommandTout / 100;
    F0D = link.AF0D;
    POD = link.PowOn;
    IPL = link.Mclr;
    IWT = link.AMclr;
    // Stored values outside the dialog's ranges are pulled into range before they are shown.
    Clamp();
}

void TCPState::Defaults()
{
    NCP = 3;
    CPD = 100;
    CPTout = 20;
    F0D = 100;
    // The three cable timings are reset only when the cable is in use; otherwise they keep their
    // values.
    if (Cable) {
        POD = 500;
        IPL = 500;
        IWT = 50;
    }
}

void TCPState::Clamp()
{
    NCP = std::clamp(NCP, 1, 5);
    // The lower bound for CPD comes from CpdMin, while the upper bound is 4000.
    CPD = std::clamp(CPD, CpdMin(), 4000);
    CPTout = std::clamp(CPTout, 10, 40);
    F0D = std::clamp(F0D, 0, 1000);
    POD = std::clamp(POD, 10, 2000);
    IPL = std::clamp(IPL, 10, 2000);
    IWT = std::clamp(IWT, 10, 2000);
}

void TCPState::Store() const
{
    LinkState &link = Link();
    link.CommandTout = std::uint16_t(CPTout * 100);
    // The open port takes the new timeout at once, not at its next opening.
    ComForm().ApplyCommandTimeout();
    // With the cable, a delay of 0 is stored as 50.
    link.DelBRetrys = std::uint16_t(Cable && CPD == 0 ? 50 : CPD);
    link.Retrys = std::uint8_t(NCP);
    link.AF0D = std::uint16_t(F0D);
    link.PowOn = std::uint16_t(POD);
    // Without the cable, Mclr and AMclr keep their stored values.
    if (Cable) {
        link.Mclr = std::uint16_t(IPL);
        link.AMclr = std::uint16_t(IWT);
    }
}

int RetrieveItemFromSetting(int autoDataRetrieve)
{
    // Settings 0 and 1 swap places as items 1 and 0, and any other setting maps to item 2. Because
    // the swap is its own inverse, RetrieveSettingFromItem reuses it: item 2 gives setting 2.
    switch (autoDataRetrieve) {
    case 0:
        return 1;
    case 1:
        return 0;
    default:
        return 2;
    }
}

int RetrieveSettingFromItem(int item)
{
    return RetrieveItemFromSetting(item);
}

void TConDefState::Load()
{
    const CoreState &core = Core();
    const LinkState &link = Link();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();
    Crc = link.RidCrcTest;
    Comparison = link.RidComparisonTest;
    EchoShown = TesselLineTypes[type];
    // Echo shows as checked when either check is on; Store then writes both checks with the same
    // value.
    Echo = EchoShown && (link.DataEchoCheck || link.ConfirmCheck);
    RetrieveItem = RetrieveItemFromSetting(core.AutoDataRetrieve);
    // The cable is offered only for Tessel-line types while no recorder is on-line, and then only
    // in debug mode or for the listed types. A stored cable setting counts only where it is
    // offered.
    CableOffered = TesselLineTypes[type] && !core.RecorderOnLine && (core.DebugMode || KelvaraCableTypes[type]);
    Cable = CableOffered && link.UsingKelvaraComCable;
}

bool TConDefState::Store() const
{
    CoreState &core = Core();
    LinkState &link = Link();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();
    link.RidCrcTest = Crc;
    link.RidComparisonTest = Comparison;
    if (TesselLineTypes[type]) {
        link.DataEchoCheck = Echo;
        link.ConfirmCheck = Echo;
    }
    core.AutoDataRetrieve = std::uint8_t(RetrieveSettingFromItem(RetrieveItem));
    // For other types, or while a recorder is on-line, the cable setting is cleared and no change
    // is reported, even when it was on before.
    if (!TesselLineTypes[type] || core.RecorderOnLine) {
        link.UsingKelvaraComCable = false;
        return false;
    }
    // The result is true only when the cable choice actually changed.
    const bool changed = link.UsingKelvaraComCable != Cable;
    link.UsingKelvaraComCable = Cable;
    return changed;
}

void SetComPortSource(std::function<QStringList()> lister, std::function<bool(const QString &)> probe)
{
    PortLister() = std::move(lister);
    PortProbe() = std::move(probe);
}

QStringList ComPortCandidates()
{
    return PortLister() ? PortLister()() : SerialPort::AvailablePorts();
}

bool ComPortOpens(const QString &port)
{
    return PortProbe() ? PortProbe()(port) : OpenTxPort(port, 9600);
}

void SetPowerCycleWait(std::function<void(int ms)> wait)
{
    PowerCycleWait() = std::move(wait);
}

// The power goes off, then there is a 1000 ms wait, either the replaced wait or a blocking sleep
// of the calling thread, and then the power comes back on for the given type.
void CycleRecorderPower(TLoggerType type)
{
    SwitchRecorderPowerOff();
    if (PowerCycleWait())
        PowerCycleWait()(1000);
    else
        QThread::msleep(1000);
    SwitchRecorderPowerOn(type);
}

} // namespace pelagon
