#include "pages/scene_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "platform/safe_file.h"
#include "scene/pending_import.h"
#include "scene/scene_file.h"

namespace {

constexpr uint32_t RESULT_POLL_MS = 20;
constexpr uint32_t SAVE_NOTICE_MS = 2000;

// One file worker. The thread sets `error` and then `done` (release); the user-interface
// thread reads `error` only after it has seen `done` (acquire), joins the thread and shows
// the result. Nothing else is shared.
struct file_worker {
    bool save = false;
    int error = 0;  // of a save: 0 when the whole file is on the disk, else the errno value
    std::atomic<bool> done{false};
    std::thread thread;
};

QPointer<QFileDialog> current_dialog;
std::list<std::unique_ptr<file_worker>> workers;  // user-interface thread only
ui_timer_id result_timer = 0;
int saves_finished = 0;

void save_result_show(int error) {
    if (error == 0) {
        toast_show(tr("导出成功!"), COLOR_OK, SAVE_NOTICE_MS, nullptr, false);
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, tr("导出失败: %s"), std::strerror(error));
    toast_show(text, COLOR_ERROR, SAVE_NOTICE_MS, nullptr, false);
}

// Joins the workers that are done and shows what the saves found.
void results_collect() {
    for (auto it = workers.begin(); it != workers.end();) {
        file_worker& w = **it;
        if (!w.done.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        w.thread.join();
        if (w.save) {
            ++saves_finished;
            save_result_show(w.error);
        }
        it = workers.erase(it);
    }
    if (workers.empty()) {
        ui_timer_delete(result_timer);
        result_timer = 0;
    }
}

// Runs `job` on a thread the program joins: when it is done, at the reset and at exit.
void worker_start(bool save, std::function<int()> job) {
    auto w = std::make_unique<file_worker>();
    w->save = save;
    file_worker* raw = w.get();
    w->thread = std::thread([raw, job = std::move(job)] {
        raw->error = job();
        raw->done.store(true, std::memory_order_release);
    });
    workers.push_back(std::move(w));
    if (!ui_timer_exists(result_timer))
        result_timer = ui_timer_create(RESULT_POLL_MS, -1, results_collect);
}

QFileDialog* make_dialog(QFileDialog::AcceptMode mode) {
    delete current_dialog.data();
    auto* d = new QFileDialog(ui_screen(), QString(), scene_dialog_folder(), scene_dialog_filter());
    // Qt's own dialog: the same on every desktop, and drivable by tests.
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setAcceptMode(mode);
    d->setDefaultSuffix(QStringLiteral("scn"));
    d->selectNameFilter(QStringLiteral("SCN Files (*.scn)"));
    d->setWindowModality(Qt::ApplicationModal);
    current_dialog = d;
    return d;
}

// The old file stays as it was unless the whole new one is on the disk.
int write_scrambled(const std::string& path, std::string text) {
    scene_scramble(reinterpret_cast<uint8_t*>(text.data()), text.size());
    return safe_file_write(path, text);
}

// Reads at most SCENE_FILE_MAX bytes; a file that turns out longer, or cannot be read
// completely, is ignored.
void read_unscrambled(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    std::string text(SCENE_FILE_MAX + 1, '\0');
    const size_t n = std::fread(text.data(), 1, text.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || n > SCENE_FILE_MAX) return;
    text.resize(n);
    scene_scramble(reinterpret_cast<uint8_t*>(text.data()), text.size());
    pending_import_publish(std::move(text));
}

}  // namespace

QString scene_dialog_folder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !docs.isEmpty() && QDir(docs).exists() ? docs : QDir::homePath();
}

QString scene_dialog_filter() {
    return QStringLiteral("SCN Files (*.scn);;All Files (*.*)");
}

void scene_save_dialog(const std::string& text) {
    QFileDialog* d = make_dialog(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    QObject::connect(d, &QFileDialog::fileSelected, [copy = text](const QString& file) {
        worker_start(true, [path = QFile::encodeName(file).toStdString(), copy] {
            return write_scrambled(path, copy);
        });
    });
    d->open();
}

void scene_open_dialog() {
    QFileDialog* d = make_dialog(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
    QObject::connect(d, &QFileDialog::fileSelected, [](const QString& file) {
        const QFileInfo info(file);
        if (!info.isFile()) return;
        if (info.size() > static_cast<qint64>(SCENE_FILE_MAX)) {
            const scene_check_notice n = scene_check_notice_of(SCENE_FILE_NOT_JSON);
            toast_show(tr(n.text), COLOR_ERROR, n.duration_ms, nullptr, true);
            return;
        }
        worker_start(false, [path = QFile::encodeName(file).toStdString()] {
            read_unscrambled(path);
            return 0;
        });
    });
    d->open();
}

QFileDialog* scene_dialog_current() {
    return current_dialog.data();
}

int scene_files_written() {
    return saves_finished;
}

int scene_workers_running() {
    return static_cast<int>(workers.size());
}

void scene_workers_join() {
    for (auto& w : workers)
        w->thread.join();
    workers.clear();
    ui_timer_delete(result_timer);
    result_timer = 0;
}

void scene_dialogs_reset() {
    scene_workers_join();
    pending_import_clear();  // a reader may have published before it was joined
    delete current_dialog.data();
    current_dialog = nullptr;
    saves_finished = 0;
}
