/*
 * Runs one in-place text edit at a time, using a single static state and widgets that are reused
 * between edits. Starting an edit shows a shade over the top layer with the edit box above it, so
 * a tap beside the box lands on the shade and ends the edit. Commit reads the box, trims the text
 * to the byte limit, ends the edit and only then calls back, while cancel ends it silently. The
 * pencil icon is a separate label that reports taps through its own callback but shares the
 * target, id, flags and user pointer with the edit.
 */
#include "widgets/text_entry.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QValidator>
#include <algorithm>
#include <cstring>

#include "core/assets.h"
#include "kit/ui_kit.h"

namespace {

constexpr int EDIT_FONT_PX = 24;
constexpr const char* ICON_IMAGE = "res/common/img_edit.png";

// The edit box: Enter commits, Escape cancels, no context menu.
class edit_box final : public QLineEdit {
  public:
    explicit edit_box(QWidget* parent) : QLineEdit(parent) {
        setAlignment(Qt::AlignCenter);
        setContextMenuPolicy(Qt::NoContextMenu);
        setFont(font_get(EDIT_FONT_PX));
        setFrame(true);
    }

  protected:
    // Both endings hide the box instead of deleting it, since they run inside the box's own key
    // handler.
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                e->accept();
                text_entry_commit();
                return;
            case Qt::Key_Escape:
                e->accept();
                text_entry_cancel();
                return;
            default:
                QLineEdit::keyPressEvent(e);
        }
    }
};

// The widgets are held by QPointer, which turns null when a parent deletes them, so each use can
// test whether they still exist.
struct entry_state {
    text_commit_fn on_commit;
    text_icon_fn on_icon;
    QPointer<QWidget> target;
    uint16_t id = 0;
    uint16_t flags = 0;
    void* user = nullptr;
    bool active = false;
    int max_bytes = TEXT_ENTRY_MAX_BYTES;

    QPointer<QWidget> shade;
    QPointer<edit_box> editor;
    QPointer<QLabel> icon;
    // One byte more than the limit leaves room for the closing zero.
    char text[TEXT_ENTRY_MAX_BYTES + 1] = {};
};

entry_state& st() {
    static entry_state s;
    return s;
}

// Typing that would pass the edit's byte limit is refused, so the text stops where it fits.
class byte_limit final : public QValidator {
  public:
    using QValidator::QValidator;
    // The limit counts UTF-8 bytes, not characters: with a limit of 3, "éé" needs 4 bytes and is
    // refused. It is read at each check, so a changed limit applies from the next keystroke.
    State validate(QString& input, int&) const override {
        return input.toUtf8().size() <= st().max_bytes ? Acceptable : Invalid;
    }
};

void shade_clicked() {
    if (st().flags & TEXT_ENTRY_COMMIT_OUTSIDE)
        text_entry_commit();
    else
        text_entry_cancel();
}

// The shade and the box live on the top layer; they are made again when the layer changed.
bool ensure_edit_objects() {
    entry_state& s = st();
    QWidget* layer = ui_top_layer();
    if (!layer) return false;
    // Both widgets are reused only while the shade still sits on the current layer and the box is
    // alive. Otherwise both are rebuilt, and deleting a null pointer does no harm.
    if (s.shade && s.shade->parentWidget() == layer && s.editor) return true;
    delete s.shade.data();
    delete s.editor.data();
    s.shade = new QWidget(layer);
    box_style(s.shade, size_pct(100), size_pct(100), 0, OPA_TRANSP, 0, 0, 0);
    obj_on_click(s.shade, shade_clicked);
    s.shade->hide();
    s.editor = new edit_box(layer);
    s.editor->setValidator(new byte_limit(s.editor));
    s.editor->hide();
    return true;
}

QPixmap white_icon() {
    QPixmap src = res_pixmap(ICON_IMAGE);
    if (src.isNull()) return src;
    QPixmap out(src.size());
    out.setDevicePixelRatio(src.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, src);
    // SourceIn keeps the transparency already drawn and replaces the colour, so filling with white
    // recolours the icon's shape and leaves its surroundings clear.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), Qt::white);
    return out;
}

void icon_clicked() {
    entry_state& s = st();
    // A target that was destroyed, or cleared by text_entry_hide_icon, reads as null here, and the
    // tap is dropped.
    if (s.on_icon && s.target) s.on_icon(s.target, s.id, s.flags, s.user);
}

QLabel* ensure_icon() {
    entry_state& s = st();
    if (s.icon) return s.icon;
    // The label starts without a parent, and text_entry_show_icon gives it one. If that parent is
    // later deleted the icon goes with it, and the next call makes a new one.
    s.icon = new QLabel();
    s.icon->setPixmap(white_icon());
    s.icon->setAttribute(Qt::WA_TranslucentBackground);
    obj_set_floating(s.icon, true);
    obj_set_size(s.icon, SIZE_CONTENT, SIZE_CONTENT);
    obj_on_click(s.icon, icon_clicked);
    return s.icon;
}

// Can be called with no edit running. The target, id, flags, user pointer and committed text are
// left as they are, so the text handed to a callback outlives the edit.
void end_edit() {
    entry_state& s = st();
    if (s.editor) {
        s.editor->hide();
        s.editor->clear();  // a typed password stays nowhere
        s.editor->setEchoMode(QLineEdit::Normal);
    }
    if (s.shade) s.shade->hide();
    s.on_commit = nullptr;
    s.active = false;
}

// Display pixels are the screen's (window's) coordinates; the top layer covers it at (0, 0).
QRect target_area(QWidget* target) {
    QWidget* screen = ui_screen();
    if (!target || !screen) return {};
    return QRect(target->mapTo(screen, QPoint(0, 0)), target->size());
}

}  // namespace

// For "aéb" (4 bytes) and a limit of 2, the cut would fall on the second byte of "é", so it steps
// back and returns 1. If even the first character does not fit, the result is 0.
int utf8_cut_length(const char* text, int length, int max_bytes) {
    if (!text || length <= 0 || max_bytes <= 0) return 0;
    if (length <= max_bytes) return length;
    int n = max_bytes;
    // Step back over continuation bytes so the cut falls before a character's first byte.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

void text_entry_begin(text_commit_fn on_commit, std::optional<QRect> area, QWidget* target,
                      uint16_t id, uint16_t flags, void* user, const char* initial_text) {
    if (!ensure_edit_objects()) return;
    entry_state& s = st();
    // This has to come before the new values are stored, because end_edit clears the callback and
    // empties the box.
    if (s.active) end_edit();  // the previous edit ends without a callback
    s.shade->show();
    s.shade->raise();
    // A given area takes precedence, and the target is then used only for the callback.
    QRect r = area ? *area : target_area(target);
    s.editor->setGeometry(r);
    s.editor->setEchoMode((flags & TEXT_ENTRY_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
    // Reset before setText, so the start text is not checked against a lower limit left over from
    // the last edit.
    s.max_bytes = TEXT_ENTRY_MAX_BYTES;
    s.editor->setText(QString::fromUtf8(initial_text ? initial_text : ""));
    s.editor->selectAll();
    s.editor->show();
    s.editor->raise();
    s.editor->setFocus(Qt::OtherFocusReason);
    s.on_commit = std::move(on_commit);
    s.target = target;
    s.id = id;
    s.flags = flags;
    s.user = user;
    s.active = true;
}

// Call this after text_entry_begin, which sets the limit back to the maximum.
void text_entry_set_max_bytes(int max_bytes) {
    entry_state& s = st();
    s.max_bytes = std::clamp(max_bytes, 0, TEXT_ENTRY_MAX_BYTES);
    if (!s.active || !s.editor) return;
    const QByteArray utf8 = s.editor->text().toUtf8();
    // A lower limit does not make the validator look again at text already in the box, so that
    // text is cut here. "aéb" with a limit of 2 becomes "a".
    const int n = utf8_cut_length(utf8.constData(), static_cast<int>(utf8.size()), s.max_bytes);
    if (n == utf8.size()) return;
    s.editor->setText(QString::fromUtf8(utf8.constData(), n));
    s.editor->selectAll();
}

void text_entry_commit() {
    entry_state& s = st();
    // With no running edit there is nothing to report, so no callback is made.
    if (!s.active || !s.editor) {
        end_edit();
        return;
    }
    QByteArray utf8 = s.editor->text().toUtf8();
    // The validator refuses typing but not a start text placed by setText, so the length is cut
    // again. This also keeps the copy below within s.text.
    int n = utf8_cut_length(utf8.constData(), static_cast<int>(utf8.size()), s.max_bytes);
    int len = 0;
    for (int i = 0; i < n; ++i)
        if (utf8[i] != '\r') s.text[len++] = utf8[i];
    s.text[len] = '\0';
    // Everything the callback needs is taken out first, because end_edit clears on_commit and a
    // new edit would overwrite the rest. The target is null if its widget is gone.
    text_commit_fn fn = std::move(s.on_commit);
    QWidget* target = s.target;
    uint16_t id = s.id, flags = s.flags;
    void* user = s.user;
    // End first: the callback may start the next edit.
    end_edit();
    // An empty text without TEXT_ENTRY_ALLOW_EMPTY ends like a cancel. Flags of 0x8003 hand back
    // index 3, with the option bits removed.
    if (fn && (len > 0 || (flags & TEXT_ENTRY_ALLOW_EMPTY)))
        fn(target, id, flags & 0xFF, user, s.text);
}

void text_entry_cancel() {
    end_edit();
}

bool text_entry_active() {
    return st().active;
}

void text_entry_show_icon(text_icon_fn on_icon, std::optional<QRect> area, bool on_screen,
                          QWidget* target, uint16_t id, uint16_t flags, void* user) {
    entry_state& s = st();
    QWidget* screen = ui_screen();
    QWidget* parent = on_screen ? screen : target;
    if (!parent) return;
    QLabel* icon = ensure_icon();
    QSize size = icon->sizeHint();
    QRect r;
    int x;
    if (on_screen) {
        r = area ? *area : target_area(target);
        // right() is the last pixel inside the area: for x = 10 and width 100 it is 109, so an
        // icon 20 wide starts at 89 and ends one pixel before the edge.
        x = r.right() - size.width();
    } else {
        // The area comes in display pixels, but the icon is placed in its parent's coordinates, so
        // the corner is converted to the target's.
        r = area ? QRect(target->mapFrom(screen ? screen : target, area->topLeft()), area->size())
                 : target->rect();
        x = r.right() - size.width() - obj_border_width(target) - 1;
    }
    // setParent() hides a widget and resets its position, so geometry and show() have to follow
    // it.
    if (icon->parentWidget() != parent) icon->setParent(parent);
    icon->setGeometry(QRect(QPoint(x, r.top()), size));
    icon->show();
    if (on_screen)
        ui_screen_raise(icon);
    else
        icon->raise();
    s.on_icon = std::move(on_icon);
    s.target = target;
    s.id = id;
    s.flags = flags;
    s.user = user;
}

// The label itself is kept for the next use. Clearing the target is enough to silence the icon
// callback that is still stored.
void text_entry_hide_icon() {
    entry_state& s = st();
    if (s.icon) s.icon->hide();
    s.target = nullptr;
    s.id = 0;
    s.flags = 0;
    s.user = nullptr;
}

QLineEdit* text_entry_editor() {
    return st().editor;
}
QWidget* text_entry_icon() {
    return st().icon;
}
