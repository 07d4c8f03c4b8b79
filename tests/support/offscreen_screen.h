#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace pelagon::test {

// The offscreen screen of the applications made while it lives is
// width x height (the plugin's own is 800 x 800, narrower than the main
// window), as on a desktop: made before the application, it lasts as long.
// Under any other platform it does nothing.
class ScopedOffscreenScreen {
public:
    ScopedOffscreenScreen(int width, int height)
    {
        if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            previous_ = qgetenv("QT_QPA_PLATFORM");
        if (previous_ && *previous_ != "offscreen")
            return;
        QFile config(folder_.filePath(QStringLiteral("screen.json")));
        if (!folder_.isValid() || !config.open(QIODevice::WriteOnly))
            return;
        config.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": )" + QByteArray::number(width) +
                     R"(, "height": )" + QByteArray::number(height) + "}]}");
        config.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }
    ~ScopedOffscreenScreen()
    {
        if (previous_)
            qputenv("QT_QPA_PLATFORM", *previous_);
        else
            qunsetenv("QT_QPA_PLATFORM");
    }
    ScopedOffscreenScreen(const ScopedOffscreenScreen &) = delete;
    ScopedOffscreenScreen &operator=(const ScopedOffscreenScreen &) = delete;

private:
    std::optional<QByteArray> previous_;
    QTemporaryDir folder_;
};

} // namespace pelagon::test
