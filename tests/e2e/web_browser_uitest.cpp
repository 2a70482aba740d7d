// The web remote's page in a real browser (Debian's headless Chromium, driven through
// chromedriver's WebDriver API), against the surface and the simulator, all on loopback: a
// musician signs in with the aux PIN on the keypad, drags a send, and the mixer holds it; a
// value set at the mixer moves the page. Screenshots of a phone and a tablet land in
// <build>/web_shots/. Skipped when Chromium or chromedriver is not installed.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "sim_surface_test.h"
#include "values/value_format.h"
#include "web/web_access.h"
#include "web/web_server.h"

namespace {

// Drives a real page through WebDriver's HTTP commands and checks each step on both sides: what
// the page shows, and what the surface's parameters hold. The browser class starts chromedriver,
// opens one session and turns clicks, drags and scripts into JSON requests that go through a
// single private call. The fixture brings up the surface, the PINs and the web server before the
// browser, so a test can load the page at once. Answers are awaited by polling with the Qt event
// loop running, because the network replies need that loop to finish. Tests sign in first, and
// read back from the simulator only at their end.
constexpr int ANSWER_LIMIT_MS = 5000;
constexpr int DRIVER_LIMIT_MS = 15000;  // one WebDriver call, Chromium's start included
// The tests press these digits one at a time on the keypad, so the key lists in the tests must
// change together with the PINs.
constexpr const char* PIN = "5150";
constexpr const char* ENGINEER_PIN = "777777";
// WebDriver wraps an element reference in an object under this key: element() reads the reference
// from it, and drag() sends it back under the same key as the pointer's origin.
const char* const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

uint16_t free_port() {
    e2e::loopback_socket probe;
    return probe.port();
}

// The WebDriver session of one headless Chromium, through a chromedriver child process.
class browser {
  public:
    // Also covers a test that ends early on a failed assertion. After a skip or a failed start()
    // it does no more than is needed, since quit() checks for a session and a process separately.
    ~browser() { quit(); }

    // Goes through three stages: the process runs, the driver says it is ready, a session exists.
    // False means one of them failed; whatever was started by then stays up until quit().
    bool start(const QString& driver, const QString& chromium, const QString& profile) {
        port_ = free_port();
        driver_.setProgram(driver);
        driver_.setArguments({QStringLiteral("--port=%1").arg(port_)});
        driver_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver_.start();
        if (!driver_.waitForStarted(5000)) return false;
        // A started process does not listen yet. Until it does, call() gets a refused connection
        // and returns none, which counts as not ready, and the poll goes on.
        const bool ready = QTest::qWaitFor(
            [this] {
                const auto r = call("GET", "/status", {}, 1000);
                return r && r->value("value").toObject().value("ready").toBool();
            },
            DRIVER_LIMIT_MS);
        if (!ready) return false;
        // Chromium will not start as root with its sandbox on, hence --no-sandbox. The separate
        // user data directory keeps the run away from the user's own profile and from a Chromium
        // already open on it.
        const QJsonArray args{"--headless=new",
                              "--no-sandbox",
                              "--disable-gpu",
                              "--window-size=360,640",
                              "--no-first-run",
                              "--disable-extensions",
                              "--user-data-dir=" + profile};
        const QJsonObject caps{
            {"alwaysMatch", QJsonObject{{"goog:chromeOptions",
                                         QJsonObject{{"binary", chromium}, {"args", args}}}}}};
        const auto r =
            call("POST", "/session", QJsonObject{{"capabilities", caps}}, DRIVER_LIMIT_MS);
        if (!r) return false;
        // An answer without an id leaves session_ empty, which quit() takes as no session to
        // delete.
        session_ = r->value("value").toObject().value("sessionId").toString();
        return !session_.isEmpty();
    }

    // The session goes first, because deleting it makes chromedriver close Chromium; killing the
    // driver first could leave the browser running. May be called twice: the id is cleared and the
    // process state is checked.
    void quit() {
        if (!session_.isEmpty()) call("DELETE", "/session/" + session_, {}, 5000);
        session_.clear();
        if (driver_.state() != QProcess::NotRunning) {
            driver_.kill();
            driver_.waitForFinished(3000);
        }
    }

    // One command of the session; the whole answer, or none on an error or no answer in time.
    std::optional<QJsonObject> command(const char* verb, const QString& path,
                                       const QJsonObject& body = {}) {
        return call(verb, "/session/" + session_ + path, body, DRIVER_LIMIT_MS);
    }

    // By default WebDriver answers this once the page has loaded. What the page's script fills in
    // afterwards must still be waited for by the caller.
    bool go(const QString& url) { return command("POST", "/url", {{"url", url}}).has_value(); }

    // Looks once, without waiting. No match is an error answer in WebDriver, so call() returns
    // none and the result is an empty string.
    QString element(const QString& css) {
        const auto r = command("POST", "/element", {{"using", "css selector"}, {"value", css}});
        return r ? r->value("value").toObject().value(ELEMENT_KEY).toString() : QString();
    }

    // WebDriver clicks as a user would, so this also fails when the element is hidden or another
    // one covers its centre.
    bool click(const QString& css) {
        const QString e = element(css);
        return !e.isEmpty() && command("POST", "/element/" + e + "/click").has_value();
    }

    // The text is run as a function body, so it needs its own return. A failed command and a
    // script that returns null both give a null value, which toString() turns into an empty string
    // and toInt() into 0.
    QJsonValue script(const QString& body) {
        const auto r = command("POST", "/execute/sync", {{"script", body}, {"args", QJsonArray{}}});
        return r ? r->value("value") : QJsonValue();
    }

    // A finger (a mouse pointer) pressed at x0 and moved to x1, in pixels from the element's
    // centre, then lifted.
    bool drag(const QString& css, int x0, int x1) {
        const QString e = element(css);
        if (e.isEmpty()) return false;
        const QJsonObject origin{{ELEMENT_KEY, e}};
        // The travel is split into two timed halves so that the page sees movement while the
        // button is down, not just a jump. From -98 to 0 the pointer is pressed at -98, passes -49
        // after 100 ms and is lifted at 0 after 200 ms.
        const QJsonArray steps{
            QJsonObject{{"type", "pointerMove"}, {"origin", origin}, {"x", x0}, {"y", 0}},
            QJsonObject{{"type", "pointerDown"}, {"button", 0}},
            QJsonObject{{"type", "pointerMove"},
                        {"origin", origin},
                        {"x", (x0 + x1) / 2},
                        {"y", 0},
                        {"duration", 100}},
            QJsonObject{{"type", "pointerMove"},
                        {"origin", origin},
                        {"x", x1},
                        {"y", 0},
                        {"duration", 100}},
            QJsonObject{{"type", "pointerUp"}, {"button", 0}}};
        const QJsonArray actions{QJsonObject{{"type", "pointer"},
                                             {"id", "finger"},
                                             {"parameters", QJsonObject{{"pointerType", "mouse"}}},
                                             {"actions", steps}}};
        return command("POST", "/actions", {{"actions", actions}}).has_value();
    }

    // The page's viewport, as a phone or tablet of that size shows it (a desktop window has a
    // least width and its own frame).
    bool viewport(int w, int h, bool mobile) {
        // With a scale factor of 1 a CSS pixel is one image pixel, so a 360 by 640 viewport gives
        // a screenshot of just that size.
        const QJsonObject metrics{
            {"width", w}, {"height", h}, {"deviceScaleFactor", 1}, {"mobile", mobile}};
        return command("POST", "/goog/cdp/execute",
                       {{"cmd", "Emulation.setDeviceMetricsOverride"}, {"params", metrics}})
            .has_value();
    }

    // The picture comes as base64 text inside the JSON answer. The directory must exist already,
    // which SetUp() sees to; an older picture of the same name is overwritten.
    bool screenshot(const QString& path) {
        const auto r = command("GET", "/screenshot");
        if (!r) return false;
        const QByteArray png = QByteArray::fromBase64(r->value("value").toString().toLatin1());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(png) == png.size();
    }

  private:
    // The body is sent with POST only; any verb other than GET and DELETE is treated as POST. None
    // stands for a timeout, a network error or a refused command alike.
    std::optional<QJsonObject> call(const char* verb, const QString& path, const QJsonObject& body,
                                    int limit_ms) {
        QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path)));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        req.setTransferTimeout(limit_ms);
        const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        std::unique_ptr<QNetworkReply> reply(std::strcmp(verb, "GET") == 0 ? net_.get(req)
                                             : std::strcmp(verb, "DELETE") == 0
                                                 ? net_.deleteResource(req)
                                                 : net_.post(req, data));
        // The wait is a second longer than the request's own timeout, 16000 ms for 15000, so that
        // a stalled request normally ends as a reply with an error and gets printed below.
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, limit_ms + 1000)) return {};
        // WebDriver marks a failed command with an HTTP error status, which Qt reports here as a
        // reply error.
        if (reply->error() != QNetworkReply::NoError) {
            // WebDriver says why in its answer.
            std::fprintf(stderr, "webdriver %s %s: %s\n", verb, qPrintable(path),
                         reply->readAll().left(400).constData());
            return {};
        }
        // An answer that is not a JSON object becomes an empty object, not none, so callers that
        // need a value must check it.
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QProcess driver_;
    QNetworkAccessManager net_;
    uint16_t port_ = 0;
    // Empty means no session; command() puts it into every path, so start() must have succeeded
    // first.
    QString session_;
};

class web_browser : public e2e::online_surface_test {
  protected:
    // The programs are looked for before anything is started, so a machine without them skips the
    // test without bringing up a surface.
    void SetUp() override {
        driver = QStandardPaths::findExecutable("chromedriver");
        chromium = QStandardPaths::findExecutable("chromium");
        if (driver.isEmpty() || chromium.isEmpty())
            GTEST_SKIP() << "Chromium and chromedriver are not installed";
        // A fatal assertion in the base's SetUp() only returns from that function; this wrapper
        // stops here as well.
        ASSERT_NO_FATAL_FAILURE(online_surface_test::SetUp());
        ASSERT_TRUE(web_pin_set(3, PIN));  // aux 4
        ASSERT_TRUE(web_pin_set(WEB_SLOT_ENGINEER, ENGINEER_PIN));
        std::string why;
        // Default settings take any free port, so the tests ask server.port() for the page's
        // address.
        ASSERT_TRUE(server.start(web_settings{}, why)) << why;
        ASSERT_TRUE(profile.isValid());
        ASSERT_TRUE(page.start(driver, chromium, profile.path())) << "chromedriver did not start";
        QDir().mkpath(shots);
    }

    // The selector is pasted into a single-quoted JavaScript string, so it may hold double quotes
    // but no single ones. A missing element reads the same as an empty one.
    QString text_of(const QString& css) {
        return page
            .script("const e = document.querySelector('" + css +
                    "'); return e ? e.textContent : null;")
            .toString();
    }

    QString driver, chromium;
    // Declared before page and therefore destroyed after it: Chromium is shut down before its
    // profile directory is removed.
    QTemporaryDir profile;
    web_server server;
    browser page;
    const QString shots = QStringLiteral(QX_BINARY_DIR "/web_shots");
};

// The steps build on each other. The level set at the mixer midway is the one expected by the last
// read-back, so that check also shows that the drag made under the lock changed nothing.
TEST_F(web_browser, a_musician_signs_in_drags_a_send_and_the_page_follows_the_mixer) {
    const uint16_t send = param_id(BLOCK_CHANNEL, 0, CH_SEND_AUX + 3);  // ch 1 -> aux 4
    const QString track = QStringLiteral(".track[data-id=\"%1\"]").arg(send);
    ASSERT_TRUE(page.viewport(360, 640, true));
    ASSERT_TRUE(page.go(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())));
    ASSERT_TRUE(page.click("#mymix"));

    // A wrong PIN first: refused, the keypad stays.
    for (const char* key : {"1", "1", "1", "1", "OK"})
        ASSERT_TRUE(page.click(QStringLiteral("#keys button[data-key=\"%1\"]").arg(key))) << key;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return text_of("#pin-error") == "Wrong PIN"; }, ANSWER_LIMIT_MS));
    EXPECT_TRUE(page.screenshot(shots + "/pin_wrong_360x640.png"));

    // Nothing is cleared in between. If the page kept the refused digits, this entry would be
    // 11115150 and the sign-in would fail.
    for (const char* key : {"5", "1", "5", "0", "OK"})
        ASSERT_TRUE(page.click(QStringLiteral("#keys button[data-key=\"%1\"]").arg(key))) << key;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return page.script("return document.querySelectorAll('.track').length").toInt() > 1;
        },
        ANSWER_LIMIT_MS));
    EXPECT_EQ(text_of("#master .name"), QString::fromUtf8(strip_shown_name(STRIP_AUX, 3)));

    // A name from the mixer with markup in it is shown as its text, never as markup.
    const char* hostile = "<b>Vox</b><img src=x>";
    // Slots count from 0, so this is channel 2, whose name is the second one under #rows. Parsed
    // as markup, its text would read just Vox.
    strip_name_put(strip_slot(STRIP_CHANNEL, 1), hostile, std::strlen(hostile));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return page.script(
                           "const n = document.querySelectorAll('#rows .name');"
                           "return n.length > 1 ? n[1].textContent : null;")
                       .toString() == hostile;
        },
        ANSWER_LIMIT_MS));
    EXPECT_EQ(page.script("return document.querySelectorAll('#rows b, #rows img').length").toInt(),
              0);

    // From the left end of channel 1's send to the middle of its track.
    const int width =
        page.script("return document.querySelector('" + track + "').getBoundingClientRect().width")
            .toInt();
    ASSERT_GT(width, 100);
    const uint16_t before = param_get(send);
    // Offsets count from the track's centre: for a width of 200 the press is at -98, two pixels
    // inside the left edge, and the release at 0.
    ASSERT_TRUE(page.drag(track, -width / 2 + 2, 0));
    // Waits for the pending write to clear as well as for the change, as the simulator's table is
    // compared with this value further down.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return param_get(send) != before && !param_write_pending(send); }, ANSWER_LIMIT_MS));
    const double db = param_display_value(send);
    EXPECT_GT(db, -25.0);
    EXPECT_LT(db, -12.0);
    // The expected text comes from the surface's own formatter, so page and surface must show the
    // same raw value in the same words.
    const QString shown = QString::fromUtf8(value_text(param_kind(send), param_get(send)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return text_of(".strip:has(" + track + ") .db") == shown; },
                                ANSWER_LIMIT_MS))
        << text_of(".strip:has(" + track + ") .db").toStdString() << " vs " << shown.toStdString();
    EXPECT_TRUE(page.screenshot(shots + "/mix_360x640.png"));

    EXPECT_EQ(sim.table().at(send), param_get(send)) << "the mixer holds the dragged send";

    // Set at the mixer: the page's text and knob follow.
    sim.command("set " + std::to_string(send) + " " + std::to_string(LEVEL_ON_FLAG | 1200));
    // Level 1200 is 0.0 dB. Only the start is compared, so the text may go on after the number.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return text_of(".strip:has(" + track + ") .db").startsWith("0.0"); },
                        ANSWER_LIMIT_MS))
        << text_of(".strip:has(" + track + ") .db").toStdString();

    // Locked at the mixer: the page says so and takes no drag.
    sim.command("set " + std::to_string(PARAM_LOCK_STATE) + " 1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return text_of("#notice") == "The surface is locked"; },
                                ANSWER_LIMIT_MS));
    EXPECT_TRUE(page.screenshot(shots + "/locked_360x640.png"));
    const uint32_t writes = server.counters().writes;
    // The drag itself still succeeds, since WebDriver only moves the pointer; whether the page
    // acted on it shows in the write counter.
    ASSERT_TRUE(page.drag(track, -width / 2 + 2, width / 4));
    // A write that must not happen gives nothing to wait for, so a fixed pause leaves a stray one
    // time to be counted.
    QTest::qWait(200);
    EXPECT_EQ(server.counters().writes, writes);
    sim.command("set " + std::to_string(PARAM_LOCK_STATE) + " 0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return text_of("#notice").isEmpty(); }, ANSWER_LIMIT_MS));

    ASSERT_TRUE(page.viewport(1024, 768, false));
    QTest::qWait(300);
    EXPECT_TRUE(page.screenshot(shots + "/mix_1024x768.png"));
    // Last: the simulator takes the asker for its surface until the surface's next frame.
    EXPECT_EQ(e2e::read_back(sim_port(), send), LEVEL_ON_FLAG | 1200);
}

// In the surface's other language the page speaks it too (its words come from the surface).
class web_browser_zh : public web_browser {
  protected:
    const char* surface_lang() const override { return "zh-cn"; }
};

TEST_F(web_browser_zh, the_page_speaks_the_surfaces_language) {
    ASSERT_TRUE(page.viewport(360, 640, true));
    ASSERT_TRUE(page.go(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())));
    // The words reach the page after it has loaded, so the first one is waited for before the
    // others are read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text_of("#mymix") == QStringLiteral("我的混音"); },
                                ANSWER_LIMIT_MS));
    ASSERT_TRUE(page.click("#mymix"));
    EXPECT_EQ(text_of("#pin-prompt"), QStringLiteral("请输入PIN"));
    for (const char* key : {"5", "1", "5", "0", "OK"})
        ASSERT_TRUE(page.click(QStringLiteral("#keys button[data-key=\"%1\"]").arg(key))) << key;
    EXPECT_TRUE(QTest::qWaitFor([&] { return text_of("#master .mute") == QStringLiteral("静音"); },
                                ANSWER_LIMIT_MS));
    EXPECT_TRUE(page.screenshot(shots + "/mix_zh_360x640.png"));
}

TEST_F(web_browser, the_engineer_mutes_a_channel_from_a_tablet) {
    ASSERT_TRUE(page.viewport(1024, 768, false));
    ASSERT_TRUE(page.go(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())));
    ASSERT_TRUE(page.click("#mymix"));
    for (const char* key : {"7", "7", "7", "7", "7", "7", "OK"})
        ASSERT_TRUE(page.click(QStringLiteral("#keys button[data-key=\"%1\"]").arg(key))) << key;
    const uint16_t on = param_id(BLOCK_CHANNEL, 0, CH_ON);
    // The strip is found by its fader's track, while the value checked is the separate on
    // parameter of the same channel.
    const QString mute = QStringLiteral(".strip:has(.track[data-id=\"%1\"]) .mute")
                             .arg(param_id(BLOCK_CHANNEL, 0, CH_FADER));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text_of(mute).isEmpty(); }, ANSWER_LIMIT_MS));
    EXPECT_EQ(text_of("#title"), "All strips");
    // The button toggles, so the channel has to start unmuted for the click to mute it and for the
    // wait for 0 to prove anything.
    ASSERT_NE(param_get(on), 0);
    ASSERT_TRUE(page.click(mute));
    ASSERT_TRUE(QTest::qWaitFor([&] { return param_get(on) == 0 && !param_write_pending(on); },
                                ANSWER_LIMIT_MS));
    // The senses are opposite: the parameter is 0 when the channel is muted, and the button then
    // carries the class on.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return page
                .script("return document.querySelector('" + mute + "').classList.contains('on')")
                .toBool();
        },
        ANSWER_LIMIT_MS));
    EXPECT_TRUE(page.screenshot(shots + "/engineer_1024x768.png"));
    // Last: the simulator takes the asker for its surface until the surface's next frame.
    EXPECT_EQ(e2e::read_back(sim_port(), on), 0);
}

}  // namespace
