/*
 * Serves canned HTTP replies on a loopback port chosen by the system, for tests that download
 * files. Serve fills a table of path to body and fault. Each connection buffers its bytes until
 * the blank line that ends the headers, then takes and counts the path from the request line.
 * Answer then writes the table's reply or one of the faulty ones. Paths must be served before
 * clients ask for them, and LateMs is read only when a Late request arrives.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace pelagon::test {

// A small HTTP server on 127.0.0.1 for the update tests. Each path answers
// with its file or with a fault; unknown paths give 404. It runs on the
// thread that created it, which must run an event loop.
class HttpResponder {
public:
    enum class TFault { None, NotFound, Moved, ServerError, Late, CutMidBody, ShortContentLength };

    HttpResponder()
    {
        // Port 0 lets the system pick a free port, which BaseUrl reads back through serverPort.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                Accept(socket);
        });
    }

    QString BaseUrl(const QString &folder = QStringLiteral("/updates/Pelagon/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(folder);
    }
    void Serve(const QString &path, const QByteArray &body, TFault fault = TFault::None)
    {
        files_[path] = {body, fault};
    }
    // A path never requested gives 0.
    int Requests(const QString &path) const { return requests_.value(path); }
    int LateMs = 2600;

private:
    struct TServed {
        QByteArray Body;
        TFault Fault = TFault::None;
    };

    void Accept(QTcpSocket *socket)
    {
        // Shared so that the one buffer outlives Accept and is kept across each readyRead of this
        // socket, since a request may arrive in pieces.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // "GET /a%20b HTTP/1.1" splits into three parts; part 1 decodes to "/a b", the key for
            // both tables. A request line without a space gives an empty path, which is counted
            // and answered 404 unless served.
            const QList<QByteArray> first = request->left(request->indexOf("\r\n")).split(' ');
            request->clear();
            const QString path = first.size() >= 2 ? QString::fromUtf8(QByteArray::fromPercentEncoding(first.at(1))) : QString();
            ++requests_[path];
            Answer(socket, path);
        });
    }

    // declared is sent as Content-Length even where it differs from body's size.
    static void Send(QTcpSocket *socket, const QByteArray &status, const QByteArray &body, qsizetype declared,
                     bool close = true)
    {
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(declared)
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->flush();
        if (close)
            socket->disconnectFromHost();
    }

    void Answer(QTcpSocket *socket, const QString &path)
    {
        const auto found = files_.constFind(path);
        if (found == files_.constEnd())
            return Send(socket, "404 Not Found", "missing", 7);
        const TServed &served = found.value();
        switch (served.Fault) {
        case TFault::None:
            return Send(socket, "200 OK", served.Body, served.Body.size());
        case TFault::NotFound:
            return Send(socket, "404 Not Found", "missing", 7);
        case TFault::Moved:
            socket->write("HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:1/elsewhere\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        case TFault::ServerError:
            return Send(socket, "500 Internal Server Error", "broken", 6);
        case TFault::Late: {
            // The socket may be deleted on disconnect before the delay ends; the body is copied
            // because Serve may replace the table entry meanwhile.
            QPointer<QTcpSocket> guarded(socket);
            const QByteArray body = served.Body;
            QTimer::singleShot(LateMs, socket, [guarded, body] {
                if (guarded)
                    Send(guarded, "200 OK", body, body.size());
            });
            return;
        }
        case TFault::CutMidBody:
            // With a 10-byte body the header promises 10 and only the first 5 go out.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(served.Body.size())
                          + "\r\nConnection: close\r\n\r\n" + served.Body.left(served.Body.size() / 2));
            // Closed after what was written has gone out: a reset could reach
            // the client before its first byte, and a client that has read
            // nothing sends the request again on its own, which is no
            // attempt of the program's.
            socket->disconnectFromHost();
            return;
        case TFault::ShortContentLength:
            // With a 10-byte body the header declares 5 while all 10 are written, so the client
            // takes the first 5 as the whole file.
            return Send(socket, "200 OK", served.Body, served.Body.size() / 2);
        }
    }

    QTcpServer server_;
    QHash<QString, TServed> files_;
    QHash<QString, int> requests_;
};

} // namespace pelagon::test
