/*
 * Draws the full-screen chooser, reads folders on worker threads and hands one chosen path to the
 * caller. Moving to a folder starts a job and empties the list; a timer on the user-interface
 * thread joins finished jobs and passes each result to read_done, which fills the list or shows
 * the error. The jobs live in a list of this translation unit, not in the chooser, so a chooser
 * can close while its read still runs. Accepting checks the selection or the typed name, asks
 * before replacing an existing file, and ends in finish, which closes the chooser and calls the
 * callback.
 */
#include "widgets/file_chooser.h"

#include <strings.h>
#include <sys/stat.h>

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <thread>

#include "core/assets.h"
#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/text_list.h"

namespace {

constexpr int PANEL_WIDTH = 960;
constexpr int PANEL_HEIGHT = 720;
constexpr int PANEL_PAD = 16;
constexpr int PANEL_GAP = 10;
constexpr int DIM_OPA = 178;
constexpr int TITLE_FONT = 28;
constexpr int TEXT_FONT = 22;
constexpr int ROW_GAP = 12;
constexpr int BAR_HEIGHT = 56;
constexpr int BUTTON_WIDTH = 180;
constexpr int BUTTON_FONT = 22;
constexpr int NAME_CAPTION_WIDTH = 150;
constexpr int REPLACE_WIDTH = 640;
constexpr uint32_t REFUSAL_MS = 2000;
// Compared with std::string::size(), so it counts bytes, not characters. With the four bytes of
// ".scn" added, 83 Chinese characters of three UTF-8 bytes each make 253 and pass; 84 make 256 and
// are refused.
constexpr int NAME_BYTES_MAX = 255;  // NAME_MAX of the file systems the surface writes to
constexpr char16_t SYMBOL_FOLDER = 0xF07B;
constexpr char16_t SYMBOL_FILE = 0xF15B;
constexpr char16_t SYMBOL_LEVEL_UP = 0xF148;

// For display only. Paths are built from the raw bytes kept in entries_ and name_, never from this
// QString, so a name that does not decode cleanly can still be opened.
QString shown(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// ---- Folder reads
// --------------------------------------------------------------------------------

// One folder read. The thread fills `path` and `listing` and then sets `done` (release); the
// user-interface thread reads them only after it has seen `done` (acquire) and joined it.
struct read_job {
    std::vector<std::string> candidates;
    std::string path;
    folder_listing listing;
    std::string suffix;
    // Used on the user-interface thread only; the worker must not touch it. It turns null when the
    // chooser is destroyed, and jobs_poll then drops the result.
    QPointer<file_chooser> owner;
    std::atomic<bool> done{false};
    std::thread thread;
};

// Held by pointer because the address of a job must stay fixed: the worker writes through it, and
// the chooser keeps it in reading_ to recognise its own read.
std::list<std::unique_ptr<read_job>> jobs;  // user-interface thread only
ui_timer_id jobs_timer = 0;

// Runs on the timer while jobs exist. Jobs may finish in any order, so the whole list is walked
// and unfinished ones are left for the next tick.
void jobs_poll() {
    for (auto it = jobs.begin(); it != jobs.end();) {
        read_job& j = **it;
        if (!j.done.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        // The thread has stored `done` as its last step, so this join hardly waits. It must come
        // before the erase, since destroying a joinable std::thread ends the program.
        j.thread.join();
        // The job is erased only after this call. While it exists no newer job can have the same
        // address, so the comparison in read_done cannot mistake an old read for the current one.
        if (j.owner) j.owner->read_done(&j, j.path, j.listing);
        it = jobs.erase(it);
    }
    // With nothing left to wait for, the polling stops; job_start creates the timer again for the
    // next read.
    if (jobs.empty()) {
        ui_timer_delete(jobs_timer);
        jobs_timer = 0;
    }
}

// The first candidate that opens is listed; a missing one is passed over, and when none
// opens the first one's reason is kept.
void read_first(read_job* j) {
    folder_listing first;
    std::string first_path;
    for (const std::string& c : j->candidates) {
        // An empty candidate, such as a last folder that was never set, is not tried and does not
        // count as the first failure.
        if (c.empty()) continue;
        folder_listing l = folder_read(c, j->suffix.c_str());
        if (l.error == 0) {
            j->path = c;
            j->listing = std::move(l);
            return;
        }
        if (first_path.empty()) {
            first_path = c;
            first = std::move(l);
        }
    }
    j->path = first_path;
    j->listing = std::move(first);
    // Reached with no error and no path only when every candidate was empty or there were none.
    // Without this, read_done would take the result for an empty folder that had been read.
    if (j->listing.error == 0 && j->path.empty()) j->listing.error = ENOENT;
}

// Returns the job's address as an identity token. It comes back as const void* because callers may
// only compare it; the job itself belongs to `jobs`.
const void* job_start(file_chooser* owner, std::vector<std::string> candidates,
                      const std::string& suffix) {
    auto j = std::make_unique<read_job>();
    j->candidates = std::move(candidates);
    j->suffix = suffix;
    j->owner = owner;
    read_job* raw = j.get();
    // The job must be complete before the thread starts, as the worker reads candidates and suffix
    // without a lock. The lambda captures the raw pointer, which stays valid when the unique_ptr
    // moves into the list.
    j->thread = std::thread([raw] {
        read_first(raw);
        raw->done.store(true, std::memory_order_release);
    });
    jobs.push_back(std::move(j));
    if (!ui_timer_exists(jobs_timer))
        jobs_timer = ui_timer_create(FILE_CHOOSER_POLL_MS, -1, jobs_poll);
    return raw;
}

// ---- Parts
// ---------------------------------------------------------------------------------------

// The current folder, its end kept in view: a long path loses its start ("…/shows/2027").
class path_view final : public QWidget {
  public:
    explicit path_view(QWidget* parent) : QWidget(parent) {
        setFont(font_get(TEXT_FONT));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set_text(const QString& t) {
        text_ = t;
        setToolTip(t);
        update();
    }
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(rgb565(COLOR_BLACK));
        p.drawRoundedRect(rect(), 6, 6);
        p.setPen(rgb565(COLOR_WHITE));
        // Leaves 12 pixels free at each side, so a bar 800 wide has 776 for text. The path is
        // shortened at each paint, so text_ keeps it whole and a resize needs no extra work.
        const QRect r = rect().adjusted(12, 0, -12, 0);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text_, Qt::ElideLeft, r.width()));
    }

  private:
    QString text_;
};

QLabel* text_label(const QString& text, QWidget* parent, int px, uint16_t color) {
    auto* l = label_create(text, parent);
    l->setFont(font_get(px));
    obj_set_text_color(l, rgb565(color));
    // The status label lies over the list, so a label that took taps would keep them from the
    // rows.
    obj_set_clickable(l, false);
    return l;
}

strip_button* chooser_button(const char* text, QWidget* parent, uint32_t palette) {
    auto* b = new strip_button(QString::fromUtf8(::tr(text)), parent);
    b->setFont(font_get(BUTTON_FONT));
    b->set_background(rgb888(palette), palette_darken(PALETTE_BLUE, 2));
    b->set_text_color(rgb565(COLOR_WHITE));
    b->set_radius(6);
    obj_set_size(b, BUTTON_WIDTH, BAR_HEIGHT);
    return b;
}

QWidget* row_box(QWidget* parent, int h) {
    return flex_box(parent, size_pct(100), h, FLEX_ROW, FLEX_START, FLEX_CENTER, ROW_GAP);
}

void refuse(const char* text) {
    toast_show(::tr(text), COLOR_ERROR, REFUSAL_MS, nullptr, false);
}

// Ignores ASCII case, so "Show.SCN" is not given a second ".scn". The size check keeps the start
// offset from going below zero; an empty suffix matches every name.
bool ends_with_ci(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() &&
           strcasecmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0;
}

}  // namespace

// name_ is initialised from setup_, not from the moved parameter, so setup_ must stay declared
// before name_ in the class.
file_chooser::file_chooser(QWidget* screen, file_chooser_setup setup, chosen_fn on_chosen)
    : QWidget(), setup_(std::move(setup)), on_chosen_(std::move(on_chosen)), name_(setup_.name) {
    obj_set_floating(this, true);
    setParent(screen);
    setObjectName(QStringLiteral("file_chooser"));
    box_style(this, size_pct(100), size_pct(100), 0, DIM_OPA, COLOR_BLACK, 0, 0);
    flex_setup(this, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    obj_on_click(this, [] {});  // nothing beneath takes a tap
    auto* panel = new QWidget(this);
    box_style(panel, PANEL_WIDTH, PANEL_HEIGHT, PANEL_PAD, OPA_COVER, COLOR_DIALOG, 12, 1);
    obj_set_border(panel, 1, rgb565(COLOR_BUTTON_BORDER), OPA_COVER);
    flex_setup(panel, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, PANEL_GAP);
    obj_on_click(panel, [] {});
    build(panel);
    // Kept out of sight while the unlock screen is up, like a window of the screen.
    ui_screen_hold_while_pinned(this);
    if (screen) setGeometry(screen->rect());
    show();
    ui_screen_raise(this);
    obj_update_layout(this);
    // Comes last because it clears the list and shows the status, which build must have created by
    // then.
    start_read(setup_.folders);
}

file_chooser::~file_chooser() = default;

void file_chooser::build(QWidget* panel) {
    const bool save = setup_.kind == file_chooser_kind::save;
    text_label(QString::fromUtf8(::tr(save ? "导出场景文件" : "导入场景文件")), panel, TITLE_FONT,
               COLOR_WHITE);

    QWidget* bar = row_box(panel, BAR_HEIGHT);
    up_ = new strip_button(QString(QChar(SYMBOL_LEVEL_UP)), bar);
    up_->setObjectName(QStringLiteral("chooser_up"));
    up_->setFont(symbol_font(26));
    up_->set_background(rgb565(COLOR_BUTTON), palette_darken(PALETTE_BLUE, 2));
    up_->set_border(1, rgb565(COLOR_BUTTON_BORDER));
    up_->set_radius(6);
    up_->set_text_color(rgb565(COLOR_WHITE));
    obj_set_size(up_, BAR_HEIGHT + 16, BAR_HEIGHT);
    QObject::connect(up_, &QAbstractButton::clicked, this, [this] { go_up(); });
    auto* path = new path_view(bar);
    path->setObjectName(QStringLiteral("chooser_path"));
    obj_set_size(path, -1, BAR_HEIGHT);
    // Kept as a plain QWidget because path_view is local to this translation unit; read_done casts
    // it back.
    path_bar_ = path;

    auto* frame = new QWidget(panel);
    box_style(frame, size_pct(100), -1, 0, OPA_COVER, COLOR_BLACK, 6, 1);
    obj_set_border(frame, 1, rgb565(COLOR_SEPARATOR), OPA_COVER);
    list_ = text_list_create(frame);
    list_->setObjectName(QStringLiteral("chooser_list"));
    list_->setFont(font_get(TEXT_FONT));
    list_->set_row_height(FILE_CHOOSER_ROW_HEIGHT);
    list_->set_padding(2);
    obj_set_floating(list_, true);
    list_->setGeometry(frame->rect());
    list_->set_activate([this](text_list*, int index, text_row*) { row_tapped(index); });
    status_ = text_label(QString(), frame, TEXT_FONT, COLOR_GREY);
    status_->setObjectName(QStringLiteral("chooser_status"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    obj_set_floating(status_, true);
    status_->hide();
    // The list fills the frame, whatever size the layout gives it; the status sits over it.
    struct fill final : QObject {
        file_chooser* chooser;
        fill(QObject* parent, file_chooser* c) : QObject(parent), chooser(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize) chooser->place_parts();
            return false;
        }
    };
    frame_ = frame;
    // Installed after frame_, list_ and status_ are set, since place_parts uses all three. The
    // filter is a child of the frame and is deleted with it.
    frame->installEventFilter(new fill(frame, this));

    if (save) {
        QWidget* row = row_box(panel, BAR_HEIGHT);
        QLabel* caption =
            text_label(QString::fromUtf8(::tr("文件名:")), row, TEXT_FONT, COLOR_WHITE);
        obj_set_width(caption, NAME_CAPTION_WIDTH);
        // Exists only when saving; code shared by both kinds has to test name_field_ for null, as
        // set_name does.
        name_field_ = label_create(shown(name_), row);
        name_field_->setObjectName(QStringLiteral("chooser_name"));
        name_field_->setFont(font_get(TEXT_FONT));
        box_style(name_field_, -1, BAR_HEIGHT, 10, OPA_COVER, COLOR_WHITE, 6, 0);
        obj_set_text_color(name_field_, rgb565(COLOR_BLACK));
        obj_on_click(name_field_, [this] { edit_name(); });
    }

    QWidget* buttons = row_box(panel, BAR_HEIGHT);
    flex_setup(buttons, FLEX_ROW, FLEX_END, FLEX_CENTER, FLEX_CENTER, ROW_GAP);
    accept_ = chooser_button(save ? "保存文件" : "打开文件", buttons, PALETTE_BLUE_MAIN);
    accept_->setObjectName(QStringLiteral("chooser_accept"));
    cancel_ = chooser_button("取消|设置", buttons, PALETTE_GREY_MAIN);
    cancel_->setObjectName(QStringLiteral("chooser_cancel"));
    QObject::connect(accept_, &QAbstractButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel_, &QAbstractButton::clicked, this, [this] { cancel(); });
}

void file_chooser::start_read(std::vector<std::string> candidates) {
    // Cleared before show_status, because place_parts looks at entries_ to choose the status
    // position. An empty list also means that a tap during the read finds no entry.
    entries_.clear();
    list_->clear();
    show_status(QString::fromUtf8(::tr("读取中...")), COLOR_GREY);
    // Replaces the token of any read still running. That read is not stopped; its result is
    // discarded in read_done.
    reading_ = job_start(this, std::move(candidates), setup_.suffix);
}

void file_chooser::read_done(const void* job, const std::string& path,
                             const folder_listing& listing) {
    if (job != reading_) return;  // the user has gone elsewhere meanwhile
    reading_ = nullptr;
    // entries_ is still empty from start_read, so the error appears in the middle of the frame.
    if (listing.error != 0) {
        char text[512];
        std::snprintf(text, sizeof text, ::tr("无法读取此文件夹: %s"),
                      std::strerror(listing.error));
        show_status(QString::fromUtf8(text), COLOR_ERROR);
        // The path tried stays in the bar, so "up" leads somewhere sensible.
        if (!path.empty()) folder_ = path;
        static_cast<path_view*>(path_bar_)->set_text(shown(folder_));
        return;
    }
    folder_ = path;
    static_cast<path_view*>(path_bar_)->set_text(shown(folder_));
    entries_ = listing.entries;
    truncated_ = listing.truncated;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Row i of the list must stay entry i of entries_: row_tapped, accept and row_of use one
        // index for both. Sorting or filtering only one of them would open the wrong entry.
        const int row = list_->add(-1, shown(entries_[i].name));
        list_->set_icon(row, entries_[i].folder ? SYMBOL_FOLDER : SYMBOL_FILE);
    }
    // Saving over a listed file: its row shows as selected.
    if (setup_.kind == file_chooser_kind::save) {
        const int row = row_of(name_);
        if (row >= 0 && !entries_[static_cast<size_t>(row)].folder) list_->select(row);
    }
    bool any_file = false;
    // Folders do not count, so a folder holding nothing but subfolders still gets the "no scene
    // files" message, on the band below its rows.
    for (const folder_entry& e : entries_)
        any_file = any_file || !e.folder;
    if (truncated_) {
        char text[160];
        std::snprintf(text, sizeof text, ::tr("只列出了前 %d 项."),
                      static_cast<int>(entries_.size()));
        show_status(QString::fromUtf8(text), COLOR_HINT);
    } else if (!any_file) {
        show_status(QString::fromUtf8(::tr("此文件夹中没有场景文件.")), COLOR_GREY);
    } else {
        status_->hide();
        // With the status hidden, this gives the list the height of the band back.
        place_parts();
    }
}

void file_chooser::show_status(const QString& text, uint16_t color) {
    status_->setText(text);
    obj_set_text_color(status_, rgb565(color));
    status_->show();
    status_->raise();
    place_parts();
}

// An empty list shows its status in the middle; a list cut short says so on a band below it.
void file_chooser::place_parts() {
    // One pixel is left on each side for the frame's border.
    const QRect r = frame_->rect().adjusted(1, 1, -1, -1);
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the chooser is out of sight, and the band would then be lost from the layout.
    if (status_->isHidden() || entries_.empty()) {
        list_->setGeometry(r);
        obj_set_bg(status_, rgb565(COLOR_BLACK), OPA_TRANSP);
        status_->setGeometry(r.adjusted(24, 24, -24, -24));
        return;
    }
    // In a frame of 900 by 500, r is 898 by 498 from (1, 1). The list gets 442 pixels of height
    // and the band the 56 below, starting at y 443.
    list_->setGeometry(r.adjusted(0, 0, 0, -FILE_CHOOSER_ROW_HEIGHT));
    obj_set_bg(status_, rgb565(COLOR_BAR), OPA_COVER);
    status_->setGeometry(r.adjusted(0, r.height() - FILE_CHOOSER_ROW_HEIGHT, 0, 0));
}

// Compares exact bytes, so names that differ only in case are different entries.
int file_chooser::row_of(const std::string& name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

void file_chooser::row_tapped(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    const folder_entry& e = entries_[static_cast<size_t>(index)];
    if (e.folder) {
        // e refers into entries_, which open_folder clears, so it must not be used after this
        // call.
        open_folder(folder_join(folder_, e.name));
        return;
    }
    // When opening, a tap on a file needs nothing here; accept reads the list's selection.
    if (setup_.kind == file_chooser_kind::save) set_name(e.name);
}

void file_chooser::open_folder(const std::string& path) {
    // Ends an open edit before the list is replaced. The name itself survives the change of
    // folder, and read_done looks for it in the new listing.
    if (text_entry_active()) text_entry_commit();
    start_read({path});
}

void file_chooser::go_up() {
    // Nothing to do at the root, or before the first read has given a folder.
    if (folder_.empty() || folder_ == "/") return;
    open_folder(folder_parent(folder_));
}

// Takes the name as it is; trimming, the suffix and all checks wait until accept.
void file_chooser::set_name(const std::string& name) {
    name_ = name;
    if (name_field_) name_field_->setText(shown(name_));
}

void file_chooser::edit_name() {
    // An edit still open when the chooser goes ends into nothing.
    text_entry_begin(
        [self = QPointer<file_chooser>(this)](QWidget*, uint16_t, int, void*, const char* text) {
            if (!self) return;
            file_chooser* c = self.data();
            // An empty text is allowed at this point and refused only in accept.
            c->set_name(text);
            const int row = c->row_of(c->name_);
            if (row >= 0 && !c->entries_[static_cast<size_t>(row)].folder) c->list_->select(row);
        },
        std::nullopt, name_field_, 0, TEXT_ENTRY_COMMIT_OUTSIDE | TEXT_ENTRY_ALLOW_EMPTY, nullptr,
        name_.c_str());
}

void file_chooser::accept() {
    // The overwrite question is still up, and a second accept would stack another one on it.
    if (replace_box_) return;
    // The checks below read name_, which an open edit changes only through its callback, so the
    // edit is committed first.
    if (text_entry_active()) text_entry_commit();
    // During a read entries_ is empty, so an existing file or folder of this name would go
    // unnoticed.
    if (folder_.empty() || reading_) return;
    if (setup_.kind == file_chooser_kind::open) {
        const int row = list_->selected();
        if (row < 0 || row >= static_cast<int>(entries_.size()) ||
            entries_[static_cast<size_t>(row)].folder) {
            toast_show(::tr("请选择一个文件."), COLOR_HINT, REFUSAL_MS, nullptr, false);
            return;
        }
        finish(folder_join(folder_, entries_[static_cast<size_t>(row)].name));
        return;
    }
    std::string name = name_;
    // Only spaces are trimmed, at both ends; a name made of spaces alone ends up empty and is
    // refused next.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    while (!name.empty() && name.front() == ' ')
        name.erase(name.begin());
    if (name.empty()) return refuse("请输入文件名.");
    if (name.find('/') != std::string::npos) return refuse("文件名不能包含 \"/\".");
    // Added before the length check, so that the limit covers the name as it will be written.
    if (!ends_with_ci(name, setup_.suffix)) name += setup_.suffix;
    if (name.size() > NAME_BYTES_MAX) return refuse("文件名太长.");
    // Puts the final name in the field, and in name_, from which ask_replace builds its question.
    set_name(name);
    const std::string path = folder_join(folder_, name);
    const int row = row_of(name);
    bool exists = row >= 0;
    if (row >= 0 && entries_[static_cast<size_t>(row)].folder) return refuse("已有同名的文件夹.");
    if (!exists && truncated_) {  // a cut list may not show it
        struct stat st {};
        exists = ::stat(path.c_str(), &st) == 0;
    }
    if (exists) return ask_replace(path);
    finish(path);
}

void file_chooser::ask_replace(const std::string& path) {
    auto* layer = new QWidget(this);
    obj_set_floating(layer, true);
    layer->setObjectName(QStringLiteral("chooser_replace"));
    box_style(layer, size_pct(100), size_pct(100), 0, 120, COLOR_BLACK, 0, 0);
    flex_setup(layer, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    obj_on_click(layer, [] {});
    auto* box = new QWidget(layer);
    box_style(box, REPLACE_WIDTH, SIZE_CONTENT, 24, OPA_COVER, COLOR_BAR, 12, 1);
    obj_set_border(box, 1, rgb565(COLOR_BUTTON_BORDER), OPA_COVER);
    flex_setup(box, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, 24);
    obj_on_click(box, [] {});
    char text[640];
    std::snprintf(text, sizeof text, ::tr("\"%s\" 已存在. 要替换它吗?"), name_.c_str());
    QLabel* question = text_label(QString::fromUtf8(text), box, TEXT_FONT, COLOR_WHITE);
    question->setObjectName(QStringLiteral("chooser_replace_text"));
    question->setWordWrap(true);
    question->setAlignment(Qt::AlignCenter);
    obj_set_width(question, size_pct(100));
    QWidget* buttons = row_box(box, BAR_HEIGHT);
    flex_setup(buttons, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 24);
    replace_yes_ = chooser_button("替换", buttons, PALETTE_BLUE_MAIN);
    replace_yes_->setObjectName(QStringLiteral("chooser_replace_yes"));
    replace_no_ = chooser_button("取消|设置", buttons, PALETTE_GREY_MAIN);
    replace_no_->setObjectName(QStringLiteral("chooser_replace_no"));
    // The path is captured by value, because the click comes long after ask_replace has returned.
    QObject::connect(replace_yes_, &QAbstractButton::clicked, this, [this, path] { finish(path); });
    QObject::connect(replace_no_, &QAbstractButton::clicked, this, [this] {
        // The click comes from a button inside this layer, so the layer is not deleted on the
        // spot. The pointer is cleared at once, which lets accept work again.
        obj_close_later(replace_box_);
        replace_box_ = nullptr;
        replace_yes_ = replace_no_ = nullptr;
    });
    replace_box_ = layer;
    layer->setGeometry(rect());
    layer->show();
    layer->raise();
    obj_update_layout(layer);
}

void file_chooser::finish(const std::string& path) {
    // Moved to a local, so the function object does not depend on the chooser while it runs.
    chosen_fn fn = std::move(on_chosen_);
    obj_close_later(this);
    if (fn) fn(path);
}

// The callback is not called, so the caller gets no notice of a cancel.
void file_chooser::cancel() {
    if (text_entry_active()) text_entry_cancel();
    obj_close_later(this);
}

int file_chooser_reads_running() {
    return static_cast<int>(jobs.size());
}

// Blocks until the slowest read has ended, and drops the results without calling read_done. Like
// everything that touches `jobs`, it belongs on the user-interface thread.
void file_chooser_reads_join() {
    for (auto& j : jobs)
        j->thread.join();
    jobs.clear();
    ui_timer_delete(jobs_timer);
    jobs_timer = 0;
}
