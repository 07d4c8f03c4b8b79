/*
 * Adapts a SerialPort to the IRecorderPort interface. The small and large reads and writes all go
 * through the same two private helpers. Each helper returns 0 for an empty buffer and marks the
 * device lost when the port is closed or a transfer ends in an error; otherwise it returns the
 * port's count. Timeouts come from TPortTimeouts, and any wake event set beforehand is passed to
 * every transfer. Open clears the lost flag before reopening the port.
 */
#include "link/device/serial_recorder_port.h"

#include "platform/serial_port.h"

namespace pelagon {

namespace {

class TSerialRecorderPort final : public IRecorderPort {
public:
    std::size_t WriteSmall(std::span<const std::uint8_t> bytes) override { return Write(bytes); }
    std::size_t ReadSmall(std::span<std::uint8_t> buffer) override { return Read(buffer); }
    std::size_t WriteLarge(std::span<const std::uint8_t> bytes) override { return Write(bytes); }
    std::size_t ReadLarge(std::span<std::uint8_t> buffer) override { return Read(buffer); }
    void Reset() override {}
    // Discards whatever the port holds pending; the count returned is always 0, however much was
    // dropped.
    std::size_t Purge() override
    {
        port_.Purge();
        return 0;
    }
    bool DeviceLost() const override { return lost_; }

    bool Open(const QString &devicePath, int baudRate) override
    {
        // The flag is cleared even if the open fails, so DeviceLost turns true only after a later
        // transfer finds the port closed or failing.
        lost_ = false;
        return port_.Open(devicePath, baudRate);
    }
    bool Close() override
    {
        port_.Close();
        return true;
    }
    bool IsOpen() const override { return port_.IsOpen(); }
    QString DevicePath() const override { return port_.DevicePath(); }
    bool SetBaudRate(int baudRate) override { return port_.SetBaudRate(baudRate); }
    bool SetDtr(bool on) override { return port_.SetDtr(on); }
    bool SetRts(bool on) override { return port_.SetRts(on); }
    void SetReadTotalConstant(int ms) override { readTotalConstant_ = ms; }
    void SetWakeEvent(const WakeEvent *wake) override { wake_ = wake; }
    QString ErrorText() const override { return port_.ErrorText(); }
    std::optional<SerialLineErrorCounts> LineErrorCounts() const override { return port_.LineErrorCounts(); }

private:
    std::size_t Write(std::span<const std::uint8_t> bytes)
    {
        if (bytes.empty())
            return 0;
        if (!port_.IsOpen()) {
            lost_ = true;
            return 0;
        }
        // The total write timeout scales with the byte count. Only an Error status marks the
        // device lost, so a timed-out write still returns its partial count.
        const SerialReadResult result =
            port_.Write(bytes.data(), bytes.size(), TPortTimeouts::WriteTotal(bytes.size()), wake_);
        if (result.Status == SerialResult::Error)
            lost_ = true;
        return result.Count;
    }

    std::size_t Read(std::span<std::uint8_t> buffer)
    {
        if (buffer.empty())
            return 0;
        if (!port_.IsOpen()) {
            lost_ = true;
            return 0;
        }
        // Reads use a fixed interval timeout and a total built from the buffer size and
        // readTotalConstant_.
        const SerialReadResult result =
            port_.Read(buffer.data(), buffer.size(), TPortTimeouts::ReadInterval,
                       TPortTimeouts::ReadTotal(buffer.size(), readTotalConstant_), wake_);
        if (result.Status == SerialResult::Error)
            lost_ = true;
        return result.Count;
    }

    SerialPort port_;
    // Not owned; it stays null until SetWakeEvent and is handed to every port transfer.
    const WakeEvent *wake_ = nullptr;
    // Goes to TPortTimeouts::ReadTotal on each read; it is 2000 until SetReadTotalConstant
    // (milliseconds) replaces it.
    int readTotalConstant_ = 2000;
    bool lost_ = false;
};

} // namespace

std::unique_ptr<IRecorderPort> CreateSerialRecorderPort()
{
    return std::make_unique<TSerialRecorderPort>();
}

QStringList ListSerialPorts()
{
    return SerialPort::AvailablePorts();
}

} // namespace pelagon
