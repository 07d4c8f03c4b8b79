#pragma once

#include "platform/app_paths.h"

#include <QTemporaryDir>

#include <optional>

namespace pelagon::test {

// Points every writable folder (and so the logs) into a fresh temporary
// folder for the life of the object.
class TemporaryHome {
public:
    TemporaryHome()
    {
        if (qEnvironmentVariableIsSet(HomeVariable))
            saved_ = qgetenv(HomeVariable);
        qputenv(HomeVariable, dir_.path().toLocal8Bit());
    }

    ~TemporaryHome()
    {
        if (saved_)
            qputenv(HomeVariable, *saved_);
        else
            qunsetenv(HomeVariable);
    }

    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::optional<QByteArray> saved_;
};

} // namespace pelagon::test
