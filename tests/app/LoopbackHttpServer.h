#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the download tests: each path
// answers with its scripted status and body (unknown paths with 404), or
// never answers. Runs on the test's event loop. Header-only.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TLoopbackHttpServer : public QTcpServer {
public:
    struct TResponse {
        int Status = 200;
        QByteArray Body;
        bool Hang = false; // the request is read, no answer is ever sent
        bool NoLength = false; // no Content-Length: the closed connection ends the body
    };
    std::map<QByteArray, TResponse> Responses; // by request path
    QList<QByteArray> Requests;                 // paths asked for, in order
    // Answers the first bytes of any connection with a plain 200 response
    // (as a server without TLS would answer a TLS greeting).
    bool AnswerAnything = false;

    TLoopbackHttpServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(s); });
            }
        });
    }

    QString Url(const QString& path = QString()) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    void Serve(QTcpSocket* s)
    {
        QByteArray& buffer = FBuffers[s];
        buffer += s->readAll();
        if (AnswerAnything) {
            FBuffers.erase(s);
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndata");
            s->disconnectFromHost();
            return;
        }
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> request = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QByteArray path = request.size() > 1 ? request[1] : QByteArray();
        FBuffers.erase(s);
        Requests.push_back(path);
        const auto it = Responses.find(path);
        const TResponse r = it == Responses.end() ? TResponse{404, "<html>Not found</html>", false, false} : it->second;
        if (r.Hang)
            return;
        QByteArray answer =
            "HTTP/1.1 " + QByteArray::number(r.Status) + " Status\r\nContent-Type: application/octet-stream\r\n";
        if (!r.NoLength)
            answer += "Content-Length: " + QByteArray::number(r.Body.size()) + "\r\n";
        answer += "Connection: close\r\n\r\n";
        if (r.Status != 204)
            answer += r.Body;
        s->write(answer);
        s->disconnectFromHost();
    }

    std::map<QTcpSocket*, QByteArray> FBuffers;
};

// Runs the event loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while (to see that nothing more happens).
inline void Spin(int ms)
{
    WaitUntil([] { return false; }, ms);
}
