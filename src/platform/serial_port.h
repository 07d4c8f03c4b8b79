#pragma once

#include "platform/wake_event.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace pelagon {

enum class SerialResult { Ok, Timeout, Woken, Error };

struct SerialReadResult {
    SerialResult Status;
    std::size_t Count;
};

// A serial port driven from one thread, with blocking reads and writes that
// end at their timeout or when the wake event is signalled.
class SerialPort {
public:
    bool Open(const QString &devicePath, int baudRate);
    void Close();
    bool IsOpen() const;
    QString DevicePath() const;

    bool SetBaudRate(int baudRate);
    int BaudRate() const;
    bool SetDtr(bool on);
    bool SetRts(bool on);
    bool Dtr() const;
    bool Rts() const;
    bool Purge();

    SerialReadResult Read(uint8_t *buf, size_t count, int intervalMs, int totalMs, const WakeEvent *wake = nullptr);
    SerialReadResult Write(const uint8_t *data, size_t count, int totalMs, const WakeEvent *wake = nullptr);

    QString ErrorText() const;
    static QStringList AvailablePorts();

private:
    QString path_;
    int baudRate_ = 0;
};

} // namespace pelagon
