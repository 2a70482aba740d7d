// The one rule for names in fixed boxes, with the program's own font: a name too wide shrinks
// to the largest size that fits, down to the floor, and only then is cut at its end with "…".
// Then the widgets that show names by it, at their real sizes.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <string>

#include "app/ui_reset.h"
#include "core/assets.h"
#include "widget_test_util.h"
#include "widgets/channel_strip.h"
#include "widgets/strip_parts.h"
#include "widgets/strip_tile.h"
#include "widgets/text_fit.h"

namespace {

using namespace widget_test;

const QChar ELLIPSIS(0x2026);

// The exact width of the widest line, rounded up.
int width_at(const QString& text, int px) {
    const QFontMetricsF fm(font_get(px));
    qreal w = 0;
    for (const QString& line : text.split('\n'))
        w = std::max(w, fm.horizontalAdvance(line));
    return static_cast<int>(std::ceil(w));
}

struct fit_case {
    const char* what;
    const char* text;
    int box;             // pixels; negative: as wide as the text is at -box pixels
    int px;              // the size chosen
    bool whole;          // shown whole, else cut at its end
    const char* starts;  // what the shown text starts with
};

// From the 22-pixel font; the floor is 14.
const fit_case CASES[] = {
    {"short_fits", "K", 100, 22, true, "K"},
    {"long_fits_a_wide_box", "Overhead Left Mic", 400, 22, true, "Overhead"},
    {"long_shrinks_to_fit", "Overhead Left Mic", -18, 18, true, "Overhead"},
    {"long_in_a_narrow_box_is_cut_at_its_end", "Overhead Left Mic", 70, 14, false, "Ove"},
    {"chinese_shrinks_to_fit", "主唱麦克风左声道", -16, 16, true, "主唱"},
    {"chinese_in_a_narrow_box_is_cut_at_its_end", "主唱麦克风左声道", 60, 14, false, "主"},
    {"mixed_shrinks_to_fit", "Gtr 吉他 L", -15, 15, true, "Gtr"},
    {"thirty_one_bytes_cut", "Drum Overhead Left Condenser 01", 120, 14, false, "Drum"},
    {"markup_stays_text", "<b>x</b>", 200, 22, true, "<b>x</b>"},
    {"two_lines_fit_by_the_wider", "Hall\nreverb long", -17, 17, true, "Hall\n"},
    {"empty", "", 10, 22, true, ""},
};

class text_fit_rule : public testing::TestWithParam<fit_case> {
  protected:
    void SetUp() override { load_fonts(); }
};

TEST_P(text_fit_rule, shrinks_to_the_floor_then_cuts_the_end) {
    const fit_case& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const int box = c.box < 0 ? width_at(text, -c.box) : c.box;
    const text_fit_result r = text_fit(text, font_get(22), box);
    EXPECT_EQ(r.font.pixelSize(), c.px);
    EXPECT_TRUE(r.text.startsWith(QString::fromUtf8(c.starts))) << r.text.toStdString();
    EXPECT_LE(width_at(r.text, r.font.pixelSize()), box) << "what shows fits the box";
    if (c.whole) {
        EXPECT_EQ(r.text, text);
        if (c.px < 22) {
            EXPECT_GT(width_at(text, c.px + 1), box) << "the largest size that fits";
        }
    } else {
        ASSERT_TRUE(r.text.endsWith(ELLIPSIS)) << r.text.toStdString();
        EXPECT_TRUE(text.startsWith(r.text.chopped(1))) << "the start of the name";
        EXPECT_GT(r.text.size(), 2) << "more than one letter and the ellipsis";
    }
}

INSTANTIATE_TEST_SUITE_P(names, text_fit_rule, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<fit_case>& info) {
                             return std::string(info.param.what);
                         });

class fit_widgets : public testing::Test {
  protected:
    void SetUp() override {
        ui_state_reset();
        load_fonts();
    }
    // Columns of w's picture that hold ink of colour `ink` (within a few levels).
    static std::pair<int, int> ink_span(QWidget* w, const QColor& ink) {
        const QImage img = w->grab().toImage();
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y) {
                const QColor c = img.pixelColor(x, y);
                if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                        std::abs(c.blue() - ink.blue()) <
                    40) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        return {first, last};
    }
};

// A centred name wider than its tag used to lose both ends; now its first letter is drawn
// inside the tag's padding and the ellipsis ends it.
TEST_F(fit_widgets, a_strip_tag_draws_the_start_of_a_long_name_inside_its_box) {
    std::unique_ptr<channel_strip> s(channel_strip_create(nullptr));
    s->resize(140, 700);
    channel_strip_set_tag_text(s.get(), "Overhead Left Mic");
    channel_strip_set_name(s.get(), "Overhead Left Mic");
    s->show();
    QCoreApplication::processEvents();
    for (box_label* l : {s->name_tag(), s->name_label()}) {
        SCOPED_TRACE(l == s->name_tag() ? "tag" : "label over the fader");
        const text_fit_result shown = l->shown();
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral("Over"))) << shown.text.toStdString();
        EXPECT_GE(shown.font.pixelSize(), TEXT_FIT_FLOOR_PX);
        const auto [first, last] = ink_span(l, l->text_color());
        EXPECT_GE(first, l->look().padding.left()) << "the first letter is not cut";
        EXPECT_LE(last, l->width() - 1 - l->look().padding.right()) << "nor the last";
    }
}

// "CH15/16" on one line in a tile of the send overview's size, never "CH15/1" over "6".
TEST_F(fit_widgets, a_strip_tiles_short_name_stays_on_one_line) {
    auto tile = std::make_unique<strip_tile>();
    tile->resize(122, 156);
    tile->set_short_name(QStringLiteral("CH15/16"));
    tile->set_name(QStringLiteral("Overhead Left Mic"));
    tile->show();
    QCoreApplication::processEvents();
    box_label* short_name = tile->short_name_label();
    EXPECT_EQ(short_name->shown().text, QStringLiteral("CH15/16"));
    EXPECT_EQ(short_name->height(), short_name->sizeHint().height()) << "one line high";
    box_label* name = tile->name_label();
    EXPECT_LE(name->width(), tile->width()) << "the name never widens the tile";
    EXPECT_TRUE(name->shown().text.startsWith(QStringLiteral("Overhead")));
}

}  // namespace
