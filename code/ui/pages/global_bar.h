#pragma once
// The global bar: the row of navigation buttons above the pages (home, one button per fader
// layer with a miniature fader display, media, settings) and the link indicator.
#include <QWidget>
#include <vector>

#include "model/strip_model.h"
#include "widgets/image_view.h"

class QLabel;
class radio_group;

inline constexpr int GLOBAL_BAR_HEIGHT = 64;
inline constexpr int GLOBAL_BAR_FADER_MAX = 90;  // last index of the fader level table

// The miniature fader of a layer button: a thin vertical slider 0..90 that only displays.
class bar_slider : public QWidget {
    Q_OBJECT
  public:
    explicit bar_slider(QWidget* parent = nullptr);
    void set_value(int v);  // clamped to 0..90, no animation
    int value() const { return value_; }
    QSize sizeHint() const override { return {4, 40}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int value_ = 0;
};

class global_bar : public QWidget {
    Q_OBJECT
  public:
    explicit global_bar(QWidget* parent);
    ~global_bar() override;

    QWidget* home_tile() const { return home_; }
    QWidget* media_tile() const { return media_; }
    QWidget* settings_tile() const { return settings_; }
    QWidget* layer_button(int layer) const;
    image_view* link_indicator() const { return link_; }
    // The undo and redo tiles beside the link indicator, lit while there is something to
    // take back or apply again.
    QWidget* undo_tile() const { return undo_; }
    QWidget* redo_tile() const { return redo_; }
    bool undo_shown_lit() const { return undo_lit_; }
    bool redo_shown_lit() const { return redo_lit_; }
    // Shows the history's state on the two tiles.
    void follow_history();
    radio_group* group() const { return group_; }
    // Value 0..90 of the fader bar of a strip slot, -1 when the slot has no bar.
    int fader_bar_value(int slot) const;
    bar_slider* fader_bar(int slot) const;
    bool link_shown_online() const { return online_; }

    // Highlights the tab of the page shown: home, the layer shown, media or settings; a
    // strip page keeps the tab it was opened from.
    void follow_page(int id);
    void set_link(bool online);
    void set_fader(int slot, double level_db);
    void retranslate();

  private:
    QWidget* make_tile(int width, const char* text, const char* icon, QLabel** label);
    QWidget* make_symbol_tile(const char* text, char16_t symbol, QLabel** label, QLabel** glyph);

    QWidget* home_ = nullptr;
    QWidget* media_ = nullptr;
    QWidget* settings_ = nullptr;
    std::vector<QWidget*> layer_buttons_;
    QLabel* home_label_ = nullptr;
    QLabel* media_label_ = nullptr;
    QLabel* settings_label_ = nullptr;
    std::vector<QLabel*> layer_labels_;
    std::vector<bar_slider*> bars_;
    int bar_of_slot_[STRIP_SLOT_COUNT];
    QWidget* undo_ = nullptr;
    QWidget* redo_ = nullptr;
    QLabel* undo_label_ = nullptr;
    QLabel* redo_label_ = nullptr;
    QLabel* undo_glyph_ = nullptr;
    QLabel* redo_glyph_ = nullptr;
    bool undo_lit_ = false;
    bool redo_lit_ = false;
    image_view* link_ = nullptr;
    radio_group* group_ = nullptr;
    bool online_ = false;
};

// Builds the bar inside `parent` (the main column, before the page host); a parent with a box
// layout gets the bar appended to it. Only one bar exists: a second call returns the first.
// The bar's faders follow the levels stored in the parameter table (its param_watch), its
// highlight the page shown (the page framework's page_nav_watch).
global_bar* global_bar_create(QWidget* parent);
// The bar, or null when none was built (every function below then does nothing).
global_bar* global_bar_get();
// The link indicator: green "online" image or red "offline" image.
void global_bar_set_link(bool online);
// Moves the fader bar of a strip (block = strip type, index) to the level table entry nearest
// to level_db; strips without a bar are ignored.
void global_bar_set_fader(int block, int index, double level_db);
// Re-applies the translated texts of the bar.
void global_bar_retranslate();
