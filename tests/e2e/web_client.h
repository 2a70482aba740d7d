#pragma once
// A headless web-remote client for the tests: a QWebSocket to the surface's server that keeps
// every JSON message it receives.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QWebSocket>
#include <functional>
#include <optional>
#include <vector>

namespace e2e {

class web_client {
  public:
    web_client() {
        QObject::connect(&ws_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            got_.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
        });
    }

    bool open(uint16_t port, int limit_ms = 3000) {
        ws_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
        return QTest::qWaitFor([this] { return ws_.state() == QAbstractSocket::ConnectedState; },
                               limit_ms);
    }

    void send(const QJsonObject& o) {
        ws_.sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }

    // The first message not taken yet that matches, waiting up to limit_ms; the messages
    // before it are taken too.
    std::optional<QJsonObject> wait_for(const std::function<bool(const QJsonObject&)>& match,
                                        int limit_ms) {
        std::optional<QJsonObject> found;
        (void)QTest::qWaitFor(
            [&] {
                for (; next_ < got_.size() && !found; ++next_)
                    if (match(got_[next_])) found = got_[next_];
                return found.has_value();
            },
            limit_ms);
        return found;
    }
    std::optional<QJsonObject> wait_type(const char* t, int limit_ms) {
        return wait_for([t](const QJsonObject& o) { return o.value("t").toString() == t; },
                        limit_ms);
    }
    // The next pushed value of a parameter that satisfies `ok`.
    std::optional<QJsonObject> wait_value(int id, const std::function<bool(const QJsonObject&)>& ok,
                                          int limit_ms) {
        return wait_for(
            [&](const QJsonObject& o) {
                return o.value("t").toString() == "v" && o.value("id").toInt() == id && ok(o);
            },
            limit_ms);
    }

    bool signed_in(const char* pin, int limit_ms) {
        send({{"t", "auth"}, {"pin", pin}});
        const std::optional<QJsonObject> a = wait_type("auth", limit_ms);
        return a && a->value("ok").toBool();
    }

    QWebSocket& socket() { return ws_; }

  private:
    QWebSocket ws_;
    std::vector<QJsonObject> got_;
    size_t next_ = 0;
};

}  // namespace e2e
