#include <arpa/inet.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app_wiring.h"
#include "link/net_helpers.h"
#include "pages/home_fixture.h"
#include "protocol/outbound.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"

namespace {

using namespace home_test;

device_entry entry(const char* address, const char* name) {
    device_entry e;
    e.address = inet_addr(address);
    std::strncpy(e.name, name, DEVICE_NAME_MAX);
    return e;
}

class device_list_ui : public home_screen {
  protected:
    void SetUp() override {
        home_screen::SetUp();
        found = {entry("127.0.0.1", "QX-R90"), entry("127.0.0.2", "Stage left"),
                 entry("127.0.0.3", "")};
    }
    // Opens the list and lets its first discovery run.
    device_list_overlay* open_listed() {
        device_list_open();
        run_for(DEVICE_LIST_FIRST_DISCOVERY_MS);
        settle();
        return device_list_get();
    }
};

TEST_F(device_list_ui, opening_forgets_the_peer_takes_the_link_offline_and_drops_pending_marks) {
    app.link_online = 1;
    peer_address_set(inet_addr("127.0.0.9"));
    param_set(param_id(BLOCK_CHANNEL, 0, CH_FADER), 1000);
    param_request(PARAM_STATUS);
    ASSERT_TRUE(writes_pending() && reads_pending());
    device_list_open();
    EXPECT_TRUE(device_list_is_open());
    EXPECT_EQ(app.link_online, 0);
    EXPECT_EQ(peer_address_get(), 0u);
    EXPECT_FALSE(writes_pending());
    EXPECT_FALSE(reads_pending());
    // The overlay covers the whole screen, above the pages and the bar.
    device_list_overlay* list = device_list_get();
    EXPECT_EQ(list->geometry(), window->rect());
    EXPECT_EQ(window->childAt(5, 5), list);
    EXPECT_EQ(list->panel()->geometry().center(), list->rect().center());
    EXPECT_EQ(list->list()->parentWidget()->parentWidget()->height(), DEVICE_LIST_HEIGHT);
}

TEST_F(device_list_ui, the_first_discovery_runs_100_ms_after_opening) {
    device_list_open();
    run_for(90);
    EXPECT_EQ(discovery_runs, 0);
    run_for(10);
    EXPECT_EQ(discovery_runs, 1);
    run_for(500);
    EXPECT_EQ(discovery_runs, 1);
    ASSERT_EQ(device_list_get()->buttons().size(), 3u);
}

TEST_F(device_list_ui, list_buttons_show_the_name_and_the_address_in_arrival_order) {
    device_list_overlay* list = open_listed();
    const auto& b = list->buttons();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0]->text(), QStringLiteral("QX-R90"));
    EXPECT_EQ(b[0]->address_text(), QStringLiteral("(127.0.0.1)"));
    EXPECT_EQ(b[1]->text(), QStringLiteral("Stage left"));
    EXPECT_EQ(b[2]->address_text(), QStringLiteral("127.0.0.3"));  // no name: the address alone
    for (device_button* x : b)
        EXPECT_FALSE(x->isChecked());
}

TEST_F(device_list_ui, a_tap_selects_one_device_only) {
    device_list_overlay* list = open_listed();
    const auto& b = list->buttons();
    tap(b[0]);
    tap(b[2]);
    EXPECT_FALSE(b[0]->isChecked());
    EXPECT_TRUE(b[2]->isChecked());
    tap(b[2]);  // a second tap keeps it
    EXPECT_TRUE(b[2]->isChecked());
}

TEST_F(device_list_ui, connect_without_a_selection_keeps_the_list_open) {
    device_list_overlay* list = open_listed();
    tap(list->connect_button());
    EXPECT_TRUE(device_list_is_open());
    EXPECT_EQ(peer_address_get(), 0u);
    // Also after refreshes that found nothing, once the mixers have gone from the list.
    found.clear();
    for (int k = 0; k < DISCOVERY_KEEP_PASSES; ++k)
        tap(list->refresh_button());
    EXPECT_EQ(discovery_runs, 1 + DISCOVERY_KEEP_PASSES);
    EXPECT_TRUE(list->buttons().empty());
    tap(list->connect_button());
    EXPECT_TRUE(device_list_is_open());
}

// A pass lost on a bad network empties nothing: a mixer stays, in its place and with its
// selection, until it has missed three passes in a row.
TEST_F(device_list_ui, a_mixer_that_misses_a_pass_or_two_stays_listed_and_selected) {
    device_list_overlay* list = open_listed();
    ASSERT_EQ(list->buttons().size(), 3u);
    tap(list->buttons()[1]);
    const std::vector<device_button*> before = list->buttons();
    found = {entry("127.0.0.2", "Stage left")};
    for (int k = 0; k < DISCOVERY_KEEP_PASSES - 1; ++k) {
        tap(list->refresh_button());
        ASSERT_EQ(list->buttons(), before) << "after " << k + 1 << " refreshes";
        EXPECT_TRUE(list->buttons()[1]->isChecked());
    }
    tap(list->refresh_button());
    ASSERT_EQ(list->buttons().size(), 1u) << "the others missed three passes";
    EXPECT_EQ(list->buttons()[0]->text(), QStringLiteral("Stage left"));
    EXPECT_TRUE(list->buttons()[0]->isChecked());
    tap(list->connect_button());
    EXPECT_EQ(peer_address_get(), inet_addr("127.0.0.2"));
}

// The columns of `image` that hold a pixel `ink` accepts: the width of what is drawn.
template <class Ink>
int ink_width(const QImage& image, Ink ink) {
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (ink(image.pixelColor(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                break;
            }
    return right < left ? 0 : right - left + 1;
}

// Text that looks like markup, from a reply or typed, is shown as it is: every character
// drawn, no bold, no picture.
TEST_F(device_list_ui, names_and_typed_text_that_look_like_markup_are_shown_literally) {
    const char* names[] = {"<b>x</b>", "<img src=x>"};
    found = {entry("127.0.0.1", names[0]), entry("127.0.0.2", names[1])};
    device_list_overlay* list = open_listed();
    ASSERT_EQ(list->buttons().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        device_button* b = list->buttons()[static_cast<size_t>(i)];
        EXPECT_EQ(b->text(), QString::fromUtf8(names[i]));
        // The name is the white text on the row; the address beside it is grey.
        const QImage row = b->grab().toImage();
        const int drawn = ink_width(
            row, [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; });
        const int literal = QFontMetrics(b->font()).horizontalAdvance(QString::fromUtf8(names[i]));
        EXPECT_GE(drawn, literal - 6) << names[i];
        EXPECT_LE(drawn, literal + 2) << names[i];
    }

    for (const char* typed : names) {
        tap(list->address_box());
        QLineEdit* editor = text_entry_editor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, QString::fromUtf8(typed));
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        QLabel* notice = list->address_notice();
        ASSERT_TRUE(notice->isVisible()) << typed;
        const QImage shot = notice->grab().toImage();
        const int drawn = ink_width(
            shot, [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; });
        const int literal = QFontMetrics(notice->font()).horizontalAdvance(notice->text());
        EXPECT_GE(drawn, literal - 6) << typed;
        EXPECT_LE(drawn, literal + 2) << typed;
    }
}

// ---- the real discovery, on its own thread ----

// The label that tells a pass runs, found by what it reads.
QLabel* searching_label(device_list_overlay* list) {
    for (QLabel* l : list->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("searching…")) return l;
    return nullptr;
}

bool searching_shown(device_list_overlay* list) {
    QLabel* l = searching_label(list);
    return l && l->isVisible();
}

// A data center on 127.0.0.1 that answers every identity request with the name "Stage".
class identity_responder {
  public:
    identity_responder() : fd_(net::udp_socket(1)) {
        thread_ = std::thread([this] {
            uint8_t buf[64];
            for (int k = 0; k < 400 && !stop_; ++k) {
                if (!net::readable(fd_, 25)) continue;
                sockaddr_in from{};
                socklen_t n = sizeof from;
                ssize_t got =
                    recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n);
                if (got <= 0 || buf[2] != MSG_IDENTITY) continue;
                std::vector<uint8_t> p = {0x00, 0xE0, 0x02, 0x30, 0x00, 'S', 't', 'a', 'g', 'e', 0};
                net::send_to(fd_, net::frame(MSG_IDENTITY, p), from.sin_addr.s_addr,
                             ntohs(from.sin_port));
            }
        });
    }
    ~identity_responder() {
        stop_ = true;
        thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    uint16_t port() const { return net::local_port(fd_); }

  private:
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class device_list_discovery : public device_list_ui {
  protected:
    void SetUp() override {
        if (!net::in_private_namespace())
            GTEST_SKIP() << "discovery broadcasts: runs only with QX_NETNS=1 inside unshare -n";
        device_list_ui::SetUp();
        device_list_set_discovery({});  // the program's own discovery
        link_config.udp_port = responder.port();
    }
    // Runs the event loop until `done` or about three seconds.
    template <class Done>
    static bool wait_for(Done done) {
        for (int k = 0; k < 600 && !done(); ++k) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    identity_responder responder;
};

// While a pass runs the screen goes on: timers fire, the list fills as answers come, and a
// tap on a found mixer is taken at once.
TEST_F(device_list_discovery, the_screen_stays_live_while_a_pass_runs) {
    device_list_open();
    run_for(DEVICE_LIST_FIRST_DISCOVERY_MS);
    device_list_overlay* list = device_list_get();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(searching_shown(list)) << "the pass runs beside the user interface";
    EXPECT_TRUE(list->buttons().empty());

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    ASSERT_TRUE(wait_for([&] { return !list->buttons().empty() || !searching_shown(list); }));
    ASSERT_TRUE(searching_shown(list)) << "the answer is listed before the pass ends";
    ASSERT_EQ(list->buttons().size(), 1u);
    EXPECT_EQ(list->buttons()[0]->text(), QStringLiteral("Stage"));
    tap(list->buttons()[0]);
    EXPECT_TRUE(list->buttons()[0]->isChecked());
    // "searching…" sits in the title row between the title and "Refresh".
    save_shot("device_list_searching");
    QLabel* searching = searching_label(list);
    ASSERT_NE(searching, nullptr);
    const QRect refresh(in_window(list->refresh_button(), {0, 0}), list->refresh_button()->size());
    const QRect label(in_window(searching, {0, 0}), searching->size());
    const QRect panel(in_window(list->panel(), {0, 0}), list->panel()->size());
    EXPECT_TRUE(panel.contains(label));
    EXPECT_LT(label.right(), refresh.left());
    EXPECT_LE(searching->sizeHint().width(), label.width()) << "the whole text shows";
    const int ticks_seen = ticks;
    ASSERT_TRUE(wait_for([&] { return ticks > ticks_seen + 2 || !searching_shown(list); }));
    EXPECT_TRUE(searching_shown(list)) << "timers fire during the pass";

    // A tap on "Refresh" meanwhile changes nothing: the pass ends with the list as it was.
    tap(list->refresh_button());
    ASSERT_TRUE(wait_for([&] { return !searching_shown(list); }));
    ASSERT_EQ(list->buttons().size(), 1u);
    EXPECT_TRUE(list->buttons()[0]->isChecked());

    // "Refresh" starts the next pass and returns at once.
    tap(list->refresh_button());
    EXPECT_TRUE(searching_shown(list));
    ASSERT_TRUE(wait_for([&] { return !searching_shown(list); }));
    EXPECT_EQ(list->buttons().size(), 1u);
}

// Closing the list during a pass ends the pass.
TEST_F(device_list_discovery, closing_during_a_pass_ends_it) {
    device_list_open();
    run_for(DEVICE_LIST_FIRST_DISCOVERY_MS);
    ASSERT_TRUE(searching_shown(device_list_get()));
    QPointer<device_list_overlay> list = device_list_get();
    tap(list->demo_button());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
    EXPECT_FALSE(device_list_is_open());
}

TEST_F(device_list_ui, connect_sets_the_peer_starts_a_full_read_and_closes) {
    device_list_overlay* list = open_listed();
    read_complete_set(true);
    tap(list->buttons()[1]);
    tap(list->connect_button());
    EXPECT_FALSE(device_list_is_open());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(peer_address_get(), inet_addr("127.0.0.2"));
    EXPECT_FALSE(read_complete());
    EXPECT_TRUE(param_read_pending(PARAM_END_MARKER));
}

TEST_F(device_list_ui, demo_closes_without_a_peer_and_the_link_stays_offline) {
    device_list_overlay* list = open_listed();
    tap(list->buttons()[0]);
    tap(list->demo_button());
    EXPECT_FALSE(device_list_is_open());
    EXPECT_EQ(peer_address_get(), 0u);
    EXPECT_FALSE(bar->link_shown_online());
    EXPECT_FALSE(reads_pending());
}

TEST_F(device_list_ui, opening_again_raises_the_same_list) {
    device_list_overlay* first = open_listed();
    device_list_open();
    EXPECT_EQ(device_list_get(), first);
    run_for(200);
    EXPECT_EQ(discovery_runs, 1);
    EXPECT_EQ(window->findChildren<device_list_overlay*>().size(), 1);
}

TEST_F(device_list_ui, a_closed_list_runs_no_discovery) {
    device_list_open();
    device_list_close();
    run_for(200);
    EXPECT_EQ(discovery_runs, 0);
    EXPECT_FALSE(device_list_is_open());
}

// Status words 2281..2292 marked for reading.
int status_words_marked() {
    int n = 0;
    for (int id = 2281; id <= 2292; ++id)
        n += param_read_pending(id);
    return n;
}

TEST_F(device_list_ui, the_status_timer_stops_polling_while_the_list_is_open) {
    app_status_ops ops;  // as the program wires the status timer
    device_list_overlay* list = open_listed();
    status_tick(ops);
    EXPECT_EQ(status_words_marked(), 0);
    EXPECT_TRUE(param_read_pending(PARAM_STATUS));  // the keep-alive goes on

    tap(list->demo_button());
    ASSERT_FALSE(device_list_is_open());
    status_tick(ops);
    EXPECT_EQ(status_words_marked(), 12);

    device_list_open();  // drops the marks; the next tick must not set them again
    ASSERT_EQ(status_words_marked(), 0);
    status_tick(ops);
    EXPECT_EQ(status_words_marked(), 0);
}

TEST_F(device_list_ui, screenshot_of_the_device_list) {
    found.push_back(entry("127.0.0.4", "Monitor desk"));
    // Two places the panel does not cover: the bar beside its tiles and the MAIN name area.
    QWidget* system = bar->settings_tile();
    const QPoint bar_spot = in_window(system, {system->width() + 20, 32});
    QWidget* main_name = home_page_state_get()->tile_of(strip_slot(STRIP_AUX, 8))->name_area();
    const QPoint main_spot = in_window(main_name, {2, main_name->height() / 2});
    settle();
    const QImage before = window->grab().toImage();

    device_list_overlay* list = open_listed();
    tap(list->buttons()[1]);
    const QImage shot = save_shot("device_list");
    ASSERT_EQ(shot.size(), QSize(1280, 800));

    // The screen behind stays visible through a black veil: every colour darkened alike.
    const QColor bar_before = before.pixelColor(bar_spot);
    ASSERT_TRUE(colour_near(before, bar_spot, BAR_GREY));
    const double kept = shot.pixelColor(bar_spot).redF() / bar_before.redF();
    EXPECT_GT(kept, 0.2);
    EXPECT_LT(kept, 0.8);
    for (const QPoint& at : {bar_spot, main_spot}) {
        const QColor was = before.pixelColor(at);
        const QColor dimmed(qRound(was.red() * kept), qRound(was.green() * kept),
                            qRound(was.blue() * kept));
        EXPECT_TRUE(colour_near(shot, at, dimmed));
    }

    const QRect panel(in_window(list->panel(), {0, 0}), list->panel()->size());
    EXPECT_LE((panel.center() - QRect(0, 0, 1280, 800).center()).manhattanLength(), 1);

    // Only the picked entry is green; the others are dark grey.
    const auto& b = list->buttons();
    ASSERT_EQ(b.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        const QPoint at = in_window(b[i], {b[i]->width() - 4, b[i]->height() / 2});
        EXPECT_TRUE(colour_near(shot, at, i == 1 ? QColor("#00B200") : QColor("#313131"))) << i;
    }
    // The address on the picked (green) entry reads: its ink stands out of the green at
    // least 4.5 : 1, where the grey of the other entries would not.
    const auto luminance = [](QColor c) {
        const auto lin = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const auto contrast = [&](QColor a, QColor b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QImage picked = b[1]->grab().toImage();
    const int address_x = 12 + QFontMetrics(b[1]->font()).horizontalAdvance("Stage left") + 8;
    const QColor green("#00B200");
    double best = 1.0;
    for (int y = picked.height() / 4; y < picked.height() * 3 / 4; ++y)  // clear of the corners
        for (int x = address_x; x < picked.width() - 12; ++x)
            best = std::max(best, contrast(picked.pixelColor(x, y), green));
    EXPECT_GE(best, 4.5);
    EXPECT_LT(contrast(QColor("#848284"), green), 2.0) << "the grey it replaces";

    // Four entries overflow the 200-px list: the last one is cut off at its bottom edge.
    QWidget* viewport = list->list()->parentWidget();
    EXPECT_EQ(viewport->height(), DEVICE_LIST_HEIGHT);
    EXPECT_GT(in_window(b[3], {0, b[3]->height()}).y(),
              in_window(viewport, {0, viewport->height()}).y());
}

// ---- Connect by address ---------------------------------------------------------------------

class device_list_address : public device_list_ui {
  protected:
    // Taps the address box and types the text with real key presses, then Enter.
    void type_address(device_list_overlay* list, const char* text) {
        tap(list->address_box());
        QLineEdit* editor = text_entry_editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, QString::fromUtf8(text));
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }
    static std::string settings_text() {
        std::stringstream ss;
        ss << std::ifstream(SETTINGS_FILE_DEFAULT).rdbuf();
        return ss.str();
    }
};

TEST_F(device_list_address, a_typed_address_connects_without_discovery_and_is_remembered) {
    found.clear();  // the broadcast reaches nobody
    device_list_overlay* list = open_listed();
    ASSERT_TRUE(list->buttons().empty());
    read_complete_set(true);
    type_address(list, "192.0.2.33");
    EXPECT_FALSE(device_list_is_open());
    EXPECT_EQ(peer_address_get(), inet_addr("192.0.2.33"));
    EXPECT_TRUE(param_read_pending(PARAM_END_MARKER));  // the full read has started
    // The file is written after the read, not in front of its first batch.
    EXPECT_EQ(settings_text().find("LAST_IP"), std::string::npos) << settings_text();
    run_for(AFTER_CONNECT_MS);
    EXPECT_NE(settings_text().find("LAST_IP=192.0.2.33"), std::string::npos) << settings_text();
    EXPECT_EQ(discovery_runs, 1);
}

TEST_F(device_list_address, a_text_that_is_no_address_is_refused_with_a_notice) {
    device_list_overlay* list = open_listed();
    struct row {
        const char* text;
    } rows[] = {{"300.1.1.1"}, {"10.0.0"},      {"mixer.local"},
                {"0.0.0.0"},   {"192.0.2.1;x"}, {"a-very-long-host-name.example"}};
    for (const row& r : rows) {
        type_address(list, r.text);
        ASSERT_TRUE(device_list_is_open()) << r.text;
        EXPECT_EQ(peer_address_get(), 0u) << r.text;
        EXPECT_FALSE(reads_pending()) << r.text;  // nothing will be sent
        ASSERT_TRUE(list->address_notice()->isVisible()) << r.text;
        EXPECT_TRUE(list->address_notice()->text().contains(QString::fromUtf8(r.text).left(19)));
        EXPECT_TRUE(list->address_notice()->text().contains("is not a device's IPv4 address"));
        // The text stays in the box to be mended.
        EXPECT_EQ(list->address_box()->text(), QString::fromUtf8(r.text));
    }
    EXPECT_EQ(settings_text().find("LAST_IP"), std::string::npos);
    // Mended, it connects and the notice goes.
    type_address(list, " 198.51.100.40 ");  // blanks of a paste are dropped
    EXPECT_FALSE(device_list_is_open());
    EXPECT_FALSE(list->address_notice()->isVisible());
    EXPECT_EQ(peer_address_get(), inet_addr("198.51.100.40"));
}

TEST_F(device_list_address, escape_or_an_empty_text_leaves_everything_as_it_was) {
    device_list_overlay* list = open_listed();
    tap(list->address_box());
    QTest::keyClicks(text_entry_editor(), "192.0.2.9");
    QTest::keyClick(text_entry_editor(), Qt::Key_Escape);
    settle();
    type_address(list, "");
    EXPECT_TRUE(device_list_is_open());
    EXPECT_EQ(peer_address_get(), 0u);
    EXPECT_FALSE(list->address_notice()->isVisible());
}

TEST_F(device_list_address, the_last_address_is_listed_first_next_time) {
    found = {entry("127.0.0.2", "Stage left")};
    device_list_overlay* list = open_listed();
    type_address(list, "192.0.2.33");
    ASSERT_FALSE(device_list_is_open());

    // Next time it leads the list, selectable like a found device, and fills the box.
    list = open_listed();
    ASSERT_EQ(list->buttons().size(), 2u);
    EXPECT_EQ(list->buttons()[0]->address(), inet_addr("192.0.2.33"));
    EXPECT_EQ(list->buttons()[0]->text(), QString(DEVICE_LIST_LAST_USED));
    EXPECT_EQ(list->buttons()[0]->address_text(), QStringLiteral("(192.0.2.33)"));
    EXPECT_EQ(list->buttons()[1]->text(), QStringLiteral("Stage left"));
    EXPECT_EQ(list->address_box()->text(), QStringLiteral("192.0.2.33"));

    // Connecting to a found device remembers that one; when it answers again it is listed
    // once, first, under its own name.
    tap(list->buttons()[1]);
    tap(list->connect_button());
    list = open_listed();
    ASSERT_EQ(list->buttons().size(), 1u);
    EXPECT_EQ(list->buttons()[0]->text(), QStringLiteral("Stage left"));
    EXPECT_EQ(list->buttons()[0]->address(), inet_addr("127.0.0.2"));
}

TEST_F(device_list_address, a_damaged_remembered_address_is_ignored) {
    std::ofstream(SETTINGS_FILE_DEFAULT) << "[app]\r\nLANG=en\r\nLAST_IP=999.1.1.1;x\r\n";
    device_list_overlay* list = open_listed();
    EXPECT_EQ(list->buttons().size(), 3u);
    EXPECT_EQ(list->buttons()[0]->text(), QStringLiteral("QX-R90"));
}

TEST_F(device_list_address, screenshot_of_the_address_entry_with_its_notice) {
    device_list_overlay* list = open_listed();
    type_address(list, "300.1.1.1");
    const QImage shot = save_shot("device_list_address");
    // The notice is drawn in red inside the panel, under the address box.
    const QRect panel(in_window(list->panel(), {0, 0}), list->panel()->size());
    const QRect notice(in_window(list->address_notice(), {0, 0}), list->address_notice()->size());
    EXPECT_TRUE(panel.contains(notice));
    EXPECT_LE(list->address_notice()->sizeHint().width(), notice.width());  // one whole line
    EXPECT_GT(notice.top(), in_window(list->address_box(), {0, 0}).y());
    int red = 0;
    for (int x = notice.left(); x < notice.right(); ++x)
        for (int y = notice.top(); y < notice.bottom(); ++y) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(red, 50);
}

}  // namespace
