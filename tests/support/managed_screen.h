#pragma once

// A screen with a window manager, for the test that makes one: an X server
// of its own (Xvfb) and openbox, both started through exec, so that which
// window lies above which, which one has the focus and where a window goes
// are the manager's doing, as on a user's desktop. The bare offscreen screen
// the other tests use stacks nothing. The test's application is made after
// it, on that screen; the stacking is read back from the manager's own
// lists on the root window, as any other client of the screen would read it.
#include "support/hang_deadline.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pelagon::test {

// What the manager says of the screen's windows: the client windows it
// manages, bottom to top, and the one it made active.
struct TStacking {
    std::vector<std::uint32_t> BottomToTop;
    std::uint32_t Active = 0;
    // Where the window lies from the bottom; nothing while it is not managed.
    std::optional<std::size_t> Place(std::uint32_t window) const
    {
        for (std::size_t i = 0; i < BottomToTop.size(); ++i)
            if (BottomToTop[i] == window)
                return i;
        return std::nullopt;
    }
};

namespace managed_screen_detail {

inline xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

// The windows a property of the root window lists; nothing where it is not
// set (no manager yet).
inline std::optional<std::vector<std::uint32_t>> RootWindows(xcb_connection_t *connection, const char *property)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screen->root, Atom(connection, property), XCB_ATOM_WINDOW, 0, 4096),
        nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<std::vector<std::uint32_t>> windows;
    if (reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
        const auto *ids = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        windows.emplace(ids, ids + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return windows;
}

// Starts program through exec with its arguments and DISPLAY=display (none
// where empty); the write end of ready, where given, as its descriptor 3.
inline pid_t Spawn(const std::vector<std::string> &arguments, const std::string &display, int ready, QString &error)
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
            environment.emplace_back(*entry);
    if (!display.empty())
        environment.push_back("DISPLAY=" + display);
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (ready >= 0)
        posix_spawn_file_actions_adddup2(&actions, ready, 3);
    // Its own output would mix into the test's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        error = QStringLiteral("%1 could not be started: %2 (the Debian package xvfb or openbox is missing; "
                               "scripts/deps.sh installs them)")
                    .arg(QString::fromStdString(arguments.front()), QString::fromLocal8Bit(std::strerror(failed)));
        return 0;
    }
    return pid;
}

// Ends a program started here and waits for it, for a while at most.
inline void End(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace managed_screen_detail

class TManagedScreen {
public:
    // Starts the server and the manager and waits until the manager has
    // taken the screen; the application made next shows its windows there.
    TManagedScreen()
    {
        namespace detail = managed_screen_detail;
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            error_ = QStringLiteral("no pipe for the X server's display number: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        // The server picks a free display and tells it on descriptor 3.
        server_ = detail::Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                 "-noreset"},
                                {}, ready[1], error_);
        ::close(ready[1]);
        if (server_ > 0)
            display_ = ReadDisplay(ready[0]);
        ::close(ready[0]);
        if (display_.empty())
            return;
        manager_ = detail::Spawn({"openbox", "--sm-disable"}, display_, -1, error_);
        if (manager_ <= 0 || !WaitForManager())
            return;
        Set("DISPLAY", QByteArray::fromStdString(display_));
        Set("QT_QPA_PLATFORM", "xcb");
        // No session bus. Without one the D-Bus library, which Qt's
        // accessibility asks for on the first window shown, starts one by
        // forking this process; the child then needs the allocator, which
        // another thread may hold at the fork under the sanitizer, and the
        // application waits for it for ever.
        Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pelagon-test-no-session-bus");
    }
    ~TManagedScreen()
    {
        for (const auto &[name, old] : replaced_)
            Restore(name, old);
        managed_screen_detail::End(manager_);
        managed_screen_detail::End(server_);
    }
    TManagedScreen(const TManagedScreen &) = delete;
    TManagedScreen &operator=(const TManagedScreen &) = delete;

    // Empty while the screen and its manager run, else why they do not.
    const QString &Error() const { return error_; }
    const std::string &Display() const { return display_; }

    // What the manager says now, read on the application's own connection.
    static TStacking Stacking()
    {
        namespace detail = managed_screen_detail;
        TStacking stacking;
        xcb_connection_t *connection = Connection();
        if (!connection)
            return stacking;
        stacking.BottomToTop = detail::RootWindows(connection, "_NET_CLIENT_LIST_STACKING").value_or(
            std::vector<std::uint32_t>{});
        const std::vector<std::uint32_t> active =
            detail::RootWindows(connection, "_NET_ACTIVE_WINDOW").value_or(std::vector<std::uint32_t>{});
        stacking.Active = active.empty() ? 0 : active.front();
        return stacking;
    }

    // The stacking named for a failure, bottom to top, by the application's
    // windows' titles ("*" marks the active one; another program's window
    // by its number).
    static QString Describe(const TStacking &stacking)
    {
        QStringList names;
        for (const std::uint32_t window : stacking.BottomToTop) {
            QString name = QStringLiteral("0x%1").arg(window, 0, 16);
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->internalWinId() == window)
                    name = u'"' + widget->windowTitle() + u'"';
            names << (window == stacking.Active ? u'*' + name : name);
        }
        return names.join(QStringLiteral(", "));
    }

    // Asks the manager to close the widget's window, as its frame's close
    // button does: the manager then asks the window itself.
    static void CloseByFrame(const QWidget &widget)
    {
        xcb_connection_t *connection = Connection();
        if (!connection)
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = WindowOf(widget);
        message.type = managed_screen_detail::Atom(connection, "_NET_CLOSE_WINDOW");
        // No time; from a pager, as a user's own close through the desktop.
        message.data.data32[1] = 2;
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
    }

    // The application's native window of a widget's window.
    static std::uint32_t WindowOf(const QWidget &widget)
    {
        return static_cast<std::uint32_t>(widget.window()->internalWinId());
    }

private:
    // Sets an environment variable for the application, as it was again
    // when the screen goes.
    void Set(const char *name, const QByteArray &value)
    {
        replaced_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    static void Restore(const char *name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    static xcb_connection_t *Connection()
    {
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->connection() : nullptr;
    }

    // ":N" as the server writes it once it takes connections; empty, told,
    // where it never does.
    std::string ReadDisplay(int from)
    {
        std::string number;
        const auto until = std::chrono::steady_clock::now() + HangDeadline;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                error_ = QStringLiteral("the X server told no display within %1 s")
                             .arg(std::chrono::duration_cast<std::chrono::seconds>(HangDeadline).count());
                return {};
            }
            pollfd wait{from, POLLIN, 0};
            if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char c = 0;
            const ssize_t got = ::read(from, &c, 1);
            if (got == 1 && c != '\n') {
                number += c;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (number.empty()) {
                error_ = QStringLiteral("the X server ended without a display");
                return {};
            }
            return ':' + number;
        }
    }

    // Until the manager manages a window of ours: it names itself on the
    // root window before it takes the windows mapped meanwhile, and one
    // mapped then stayed unmapped. False, told, where it never does.
    bool WaitForManager()
    {
        namespace detail = managed_screen_detail;
        xcb_connection_t *connection = xcb_connect(display_.c_str(), nullptr);
        bool managed = false;
        xcb_window_t probe = 0;
        if (!xcb_connection_has_error(connection)) {
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
            probe = xcb_generate_id(connection);
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(connection, probe);
            xcb_flush(connection);
        }
        const auto until = std::chrono::steady_clock::now() + HangDeadline;
        while (!xcb_connection_has_error(connection) && std::chrono::steady_clock::now() < until) {
            const std::vector<std::uint32_t> clients =
                detail::RootWindows(connection, "_NET_CLIENT_LIST").value_or(std::vector<std::uint32_t>{});
            if (std::find(clients.begin(), clients.end(), probe) != clients.end()) {
                managed = true;
                xcb_destroy_window(connection, probe);
                xcb_flush(connection);
                break;
            }
            if (::waitpid(manager_, nullptr, WNOHANG) == manager_) {
                manager_ = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (xcb_connection_has_error(connection))
            error_ = QStringLiteral("no connection to the X server at %1").arg(QString::fromStdString(display_));
        else if (!managed)
            error_ = manager_ == 0 ? QStringLiteral("openbox ended before it managed the screen")
                                   : QStringLiteral("openbox did not manage the screen within %1 s")
                                         .arg(std::chrono::duration_cast<std::chrono::seconds>(HangDeadline).count());
        xcb_disconnect(connection);
        return managed;
    }

    pid_t server_ = 0;
    pid_t manager_ = 0;
    std::string display_;
    QString error_;
    std::vector<std::pair<const char *, std::optional<QByteArray>>> replaced_;
};

} // namespace pelagon::test
