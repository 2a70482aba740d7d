#pragma once
// Stereo-link icons over a row of strips: one icon centred on the right edge of the left strip
// of each linked pair, the rest hidden. Icons are made as they are needed, a few at a time.
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

class QWidget;
class image_view;

inline constexpr uint32_t LINK_LAYOUT_MS = 50;  // the layout waits out a burst of link changes
inline constexpr int LINK_ICON_CHUNK = 8;       // link icons are made in groups of this size
inline constexpr char LINK_ICON[] = "res/common/img_link.png";

class link_icon_set {
  public:
    // Makes the hidden template icon, a floating child of `parent`; the icons live there.
    void create(QWidget* parent);
    void hide();
    // Shows one icon centred on the right edge of each rectangle (in the parent's coordinates,
    // moved by `offset`).
    void show_at(const std::vector<QRect>& strips, QPoint offset = {});

    // Every icon, the template first.
    std::vector<image_view*>::const_iterator begin() const { return icons_.begin(); }
    std::vector<image_view*>::const_iterator end() const { return icons_.end(); }

  private:
    void add_icon();

    QWidget* parent_ = nullptr;
    std::vector<image_view*> icons_;
};
