#pragma once
// An embedded image sized to its content, optionally recoloured (alpha of the colour = the
// recolour opacity) and drawn at an opacity, brighter while pressed when it is clickable.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class click_filter;

class image_view : public QWidget {
    Q_OBJECT
  public:
    explicit image_view(QWidget* parent = nullptr);

    // Image named relative to the asset root ("res/common/img_home.png").
    void set_source(const char* relative);
    QString source() const { return source_; }
    void set_recolor(const QColor& color);  // an invalid colour draws the image as it is
    QColor recolor() const { return recolor_; }
    // Recolour while a clickable image is held; an invalid colour keeps the normal look.
    void set_pressed_recolor(const QColor& color);
    void set_opacity(int opa, int pressed_opa = -1);
    int opacity() const { return opa_; }
    // Drawn and sized at zoom / 256 (256: as it is).
    void set_zoom(int zoom);
    int zoom() const { return zoom_; }
    // A clickable image emits clicked() on a press and release inside it.
    void set_clickable(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void rebuild();

    QString source_;
    QPixmap image_;          // recoloured copy
    QPixmap pressed_image_;  // the copy shown while held, when a pressed colour is set
    QColor recolor_;
    QColor pressed_recolor_;
    int opa_ = 255;
    int pressed_opa_ = -1;
    int zoom_ = 256;
    click_filter* click_;
};

// A pixmap with every visible pixel replaced by `color` at full recolour opacity, or mixed
// with it by color.alpha(); the pixels' own alpha is kept.
QPixmap pixmap_recolored(const QPixmap& source, const QColor& color);
