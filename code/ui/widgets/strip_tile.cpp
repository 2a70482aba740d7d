/*
 * Lays out labels, level bars and meters once in the constructor, and each setter then passes its
 * value to the child that shows it. The header row holds the text column, the send bars and the
 * meters, with the custom name in a line below. The second level text and its bar don't exist
 * until the first set_dest_linked call, while the second meter is built at once and only hidden. A
 * level in dB becomes one raw value that feeds both bar and text.
 */
#include "widgets/strip_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/assets.h"
#include "kit/click_tracker.h"
#include "kit/theme.h"
#include "values/value_format.h"
#include "values/value_parse.h"
#include "values/value_step.h"
#include "widgets/level_meter.h"
#include "widgets/strip_parts.h"
#include "widgets/text_fit.h"

namespace {

constexpr int KIND_FADER = 14;
constexpr int TILE_PAD = 2;
constexpr int TILE_GAP = 2;
constexpr int BAR_WIDTH = 8;
constexpr int METER_WIDTH = 8;
constexpr int BADGE_MIN_WIDTH = 14;

// A box_label without its own text colour takes WindowText from its parent, so setting it once on
// the tile colours its labels.
void set_white_text(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, rgb565(COLOR_WHITE));
    w->setPalette(pal);
}

}  // namespace

strip_tile::strip_tile(QWidget* parent) : QWidget(parent), bg_(rgb565(COLOR_STRIP_TILE)) {
    new click_filter(this, [this] { emit clicked(); });
    set_white_text(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(TILE_PAD, TILE_PAD, TILE_PAD, TILE_PAD);
    column->setSpacing(TILE_GAP);

    header_ = new QWidget(this);
    // A plain child widget doesn't fill its own area; with this on, Qt paints it in the palette's
    // Window colour set below.
    header_->setAutoFillBackground(true);
    QPalette header_pal = header_->palette();
    header_pal.setColor(QPalette::Window, rgb565(COLOR_BLACK));
    header_->setPalette(header_pal);
    header_layout_ = new QHBoxLayout(header_);
    header_layout_->setContentsMargins(TILE_PAD, TILE_PAD, TILE_PAD, TILE_PAD);
    header_layout_->setSpacing(TILE_GAP);

    auto* text_column = new QWidget(header_);
    text_layout_ = new QVBoxLayout(text_column);
    text_layout_->setContentsMargins(0, 0, 0, 0);
    text_layout_->setSpacing(TILE_GAP);
    short_name_ = new box_label(QStringLiteral("CH1"), text_column);
    // One line however narrow the tile ("CH15/16" never breaks): shrunk, then cut at the end.
    short_name_->set_fit(TEXT_FIT_FLOOR_PX);
    badge_ = new box_label(QStringLiteral("P"), text_column);
    badge_->setFont(font_get(14));
    badge_->set_look({rgb565(COLOR_ERROR), Qt::transparent, 0, 0, {}});
    badge_->set_alignment(Qt::AlignHCenter);
    badge_->set_min_width(BADGE_MIN_WIDTH);
    level1_ = new box_label(QStringLiteral("-119.9dB"), text_column);
    level1_->setFont(font_get(18));
    // Level texts may be wider than a narrow tile; they are cut, never widen the column.
    level1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text_layout_->addWidget(short_name_);
    // The alignment keeps the badge at its own width instead of stretching it across the column.
    text_layout_->addWidget(badge_, 0, Qt::AlignLeft);
    // The stretch takes the spare height, so the name and badge stay at the top and the level
    // texts at the bottom.
    text_layout_->addStretch(1);
    text_layout_->addWidget(level1_);
    header_layout_->addWidget(text_column, 1);

    bar1_ = new level_bar(header_);
    bar1_->setFixedWidth(BAR_WIDTH);
    header_layout_->addWidget(bar1_);

    meter1_ = new level_meter(header_);
    meter2_ = new level_meter(header_);
    for (level_meter* m : {meter1_, meter2_}) {
        m->setFixedWidth(METER_WIDTH);
        m->setMinimumHeight(0);
        m->set_range(0, 120);
        header_layout_->addWidget(m);
    }
    // A hidden widget takes no room in a layout, so the text column has this width until
    // set_source_linked(true).
    meter2_->hide();
    column->addWidget(header_, 1);

    name_ = new box_label(QStringLiteral("CUSTOM"), this);
    name_->set_fit(TEXT_FIT_FLOOR_PX);
    name_->set_alignment(Qt::AlignHCenter);
    column->addWidget(name_);
}

void strip_tile::set_short_name(const QString& text) {
    short_name_->set_text(text);
}

void strip_tile::set_name(const QString& text) {
    name_->set_text(text);
}

void strip_tile::set_level(bool second, double db) {
    // Before the first set_dest_linked call there is no second bar or label; the level is dropped,
    // not kept for later.
    if (second && !bar2_) return;
    // Bar and text both come from this raw value, so they show the same level even where the
    // conversion rounds.
    const uint16_t raw = value_from_display(KIND_FADER, db);
    bar(second)->set_value(value_position(KIND_FADER, raw));
    level_label(second)->set_text(QString::fromUtf8(value_text(KIND_FADER, raw)));
}

void strip_tile::feed_meter(bool second, uint8_t level_byte) {
    meter(second)->step(level_byte);
}

void strip_tile::set_dest_linked(bool on) {
    if (!level2_) {
        level2_ = new box_label(QStringLiteral("-119.9dB"), level1_->parentWidget());
        level2_->setFont(font_get(16));
        level2_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text_layout_->addWidget(level2_);
        bar2_ = new level_bar(header_);
        bar2_->setFixedWidth(BAR_WIDTH);
        // Bar and text hold placeholders until set_level(true, ...) is called, which has to come
        // after this creation.
        bar2_->set_value(50);
        // Goes in just before the first meter: the text column is item 0, bar1_ item 1 and meter1_
        // item 2, so bar2_ becomes item 2 and the meters move right.
        header_layout_->insertWidget(header_layout_->indexOf(meter1_), bar2_);
    }
    level2_->setVisible(on);
    bar2_->setVisible(on);
}

void strip_tile::set_source_linked(bool on) {
    meter2_->setVisible(on);
}

void strip_tile::set_badge_visible(bool on) {
    badge_->setVisible(on);
}

void strip_tile::set_background(const QColor& c) {
    bg_ = c;
    update();
}

void strip_tile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), bg_);
}

strip_tile* strip_tile_create(QWidget* parent) {
    return new strip_tile(parent);
}
