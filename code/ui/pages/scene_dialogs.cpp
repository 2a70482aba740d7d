#include "pages/scene_dialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "platform/folder_read.h"
#include "platform/safe_file.h"
#include "platform/settings.h"
#include "scene/pending_import.h"
#include "scene/scene_file.h"
#include "widgets/file_chooser.h"

namespace {

constexpr uint32_t RESULT_POLL_MS = 20;
constexpr uint32_t SAVE_NOTICE_MS = 2000;

// One file worker. The thread sets `error` and then `done` (release); the user-interface
// thread reads `error` only after it has seen `done` (acquire), joins the thread and shows
// the result. Nothing else is shared.
struct file_worker {
    bool save = false;
    int error = 0;  // of a save: 0 when the whole file is on the disk, else the errno value;
                    // of a read: EFBIG for a file too large to be a scene file
    std::atomic<bool> done{false};
    std::thread thread;
};

QPointer<file_chooser> current_dialog;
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
        } else if (w.error == EFBIG) {
            const scene_check_notice n = scene_check_notice_of(SCENE_FILE_NOT_JSON);
            toast_show(tr(n.text), COLOR_ERROR, n.duration_ms, nullptr, true);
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

file_chooser* make_dialog(file_chooser_kind kind, const std::string& name,
                          file_chooser::chosen_fn on_chosen) {
    delete current_dialog.data();
    file_chooser_setup setup;
    setup.kind = kind;
    setup.folders = scene_dialog_folders();
    setup.name = name;
    setup.suffix = ".scn";
    auto* d = new file_chooser(ui_screen(), std::move(setup),
                               [fn = std::move(on_chosen)](const std::string& path) {
                                   // The folder of a chosen file is where the next one opens.
                                   settings_set_scene_folder(folder_parent(path).c_str());
                                   fn(path);
                               });
    current_dialog = d;
    return d;
}

// The old file stays as it was unless the whole new one is on the disk.
int write_scrambled(const std::string& path, std::string text) {
    scene_scramble(reinterpret_cast<uint8_t*>(text.data()), text.size());
    return safe_file_write(path, text);
}

// A file larger than a scene file can be is refused without being read (EFBIG, which the
// user-interface thread tells); otherwise at most SCENE_FILE_MAX bytes are read, and a file
// that turns out longer, or cannot be read completely, is ignored.
int read_unscrambled(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    if (st.st_size > static_cast<off_t>(SCENE_FILE_MAX)) return EFBIG;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::string text(SCENE_FILE_MAX + 1, '\0');
    const size_t n = std::fread(text.data(), 1, text.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || n > SCENE_FILE_MAX) return 0;
    text.resize(n);
    scene_scramble(reinterpret_cast<uint8_t*>(text.data()), text.size());
    pending_import_publish(std::move(text));
    return 0;
}

}  // namespace

std::vector<std::string> scene_dialog_folders() {
    std::vector<std::string> folders;
    const std::string last = settings_get_scene_folder();
    if (!last.empty() && last.front() == '/') folders.push_back(last);
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) folders.push_back(folder_join(cwd, "scenes"));
    folders.push_back(QFile::encodeName(QDir::homePath()).toStdString());
    return folders;
}

std::string scene_file_name_for(const std::string& mode_name, int mode) {
    std::string name;
    for (char c : mode_name)
        name += (c == '/' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7F) ? '_' : c;
    const size_t b = name.find_first_not_of(' ');
    const size_t e = name.find_last_not_of(' ');
    name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
    if (name.empty() || name == "." || name == "..") name = "mode" + std::to_string(mode);
    return name + ".scn";
}

void scene_save_dialog(const std::string& text, const std::string& file_name) {
    make_dialog(file_chooser_kind::save, file_name, [copy = text](const std::string& path) {
        worker_start(true, [path, copy] { return write_scrambled(path, copy); });
    });
}

void scene_open_dialog() {
    make_dialog(file_chooser_kind::open, std::string(), [](const std::string& path) {
        worker_start(false, [path] { return read_unscrambled(path); });
    });
}

file_chooser* scene_dialog_current() {
    return current_dialog.data();
}

int scene_files_written() {
    return saves_finished;
}

int scene_workers_running() {
    return static_cast<int>(workers.size());
}

void scene_workers_join() {
    file_chooser_reads_join();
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
