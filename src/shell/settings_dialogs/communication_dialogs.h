#pragma once

#include "core/model/logger_type.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace pelagon {

// "Communication Definition": the ports that can be opened, and the current
// one always, even when it cannot be opened now.
struct TComState {
    bool Powered = false;
    QStringList Ports;
    int Selected = -1;

    // probe tells whether a port opens at 9600 baud.
    void Load(bool powered, const QString &port, const QStringList &systemPorts,
              const std::function<bool(const QString &)> &probe);
    // OK with no port chosen keeps the port.
    void Store(bool &powered, QString &port) const;
};

// The link timing of "Communication parameters"; cable is the variant of the
// cable types with the two wake-up delays.
struct TCPState {
    bool Cable = false;
    int NCP = 3;      // connection prompts, 1..5
    int CPD = 100;    // ms between prompts
    int CPTout = 20;  // command timeout in 100 ms
    int F0D = 100;    // ms between commands
    int POD = 500;    // power-on delay
    int IPL = 500;    // interrupt pulse length
    int IWT = 50;     // wait after the pulse

    int CpdMin() const { return Cable ? 0 : 100; }
    void Load(bool cable);
    void Defaults();
    // Clamps everything into the controls' ranges.
    void Clamp();
    void Store() const;
};

// "Connection Options".
struct TConDefState {
    bool Crc = true;
    bool Comparison = true;
    bool EchoShown = false;
    bool Echo = true;
    int RetrieveItem = 2; // 0 never, 1 automatic, 2 ask
    bool CableOffered = false;
    bool Cable = false;

    void Load();
    // Returns true when the cable option changed and the recorder power is to
    // be cycled so that the line follows it.
    bool Store() const;
};

// The retrieval group's items against the "AutoDataRetrieve" values.
int RetrieveItemFromSetting(int autoDataRetrieve);
int RetrieveSettingFromItem(int item);

// The dialogs. ExecuteComForm changes powered and port only on OK.
bool ExecuteComForm(bool &powered, QString &port);
int ExecuteCPForm();
int ExecuteVSTCPForm();
bool ExecuteConDefForm();

// Where ExecuteComForm looks for ports (tests, the benchmark): the list and
// the probe. Empty ones restore the system's.
QStringList ComPortCandidates();
bool ComPortOpens(const QString &port);
void SetComPortSource(std::function<QStringList()> lister, std::function<bool(const QString &)> probe);

// Switches the recorder power off, waits a second and on again; the wait can
// be replaced (tests).
void CycleRecorderPower(TLoggerType type);
void SetPowerCycleWait(std::function<void(int ms)> wait);

} // namespace pelagon
