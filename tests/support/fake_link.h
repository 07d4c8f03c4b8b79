#pragma once

#include "core/state/link_state.h"
#include "support/fake_recorder_port.h"
#include "link/device/link_clock.h"
#include "link/device/link_object.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pelagon::testing {

// The device path the fake recorder port is named by.
inline constexpr char FakePortPath[] = "/dev/fake0";

// The program's link object on in-memory ports and a virtual clock: no real
// port is touched, and every pause is recorded and takes no real time.
class FakeLink {
public:
    FakeLink() = default;
    FakeLink(const FakeLink &) = delete;
    FakeLink &operator=(const FakeLink &) = delete;
    ~FakeLink() { RemoveFakeLink(); }

    // A fresh link object as ComForm(), its recorder port named by the
    // "Port" setting; any earlier one goes.
    void InstallFakeLink()
    {
        clock = std::make_shared<TVirtualClock>();
        auto recorderPort = std::make_unique<TFakeRecorderPort>(clock);
        auto txPort = std::make_unique<TFakeRecorderPort>(clock);
        port = recorderPort.get();
        probe = txPort.get();
        waits.clear();
        InstallComForm(std::make_unique<TForm2>(
            TForm2::TParts{std::move(recorderPort), std::move(txPort), [this] { return systemPorts; }, clock}));
        installed_ = true;
        ComForm().Delay().SetWaitObserver([this](int ms, bool) { waits.push_back(ms); });
        Link().ComPortNumber = QString::fromLatin1(FakePortPath);
    }

    void RemoveFakeLink()
    {
        if (!installed_)
            return;
        InstallComForm(nullptr);
        installed_ = false;
        port = nullptr;
        probe = nullptr;
    }

    std::shared_ptr<TVirtualClock> clock;
    TFakeRecorderPort *port = nullptr;
    TFakeRecorderPort *probe = nullptr;
    // The system's port list as the link sees it.
    QStringList systemPorts;
    // Every pause of the link, in milliseconds.
    std::vector<int> waits;

private:
    bool installed_ = false;
};

} // namespace pelagon::testing
