#include "pages/scene_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <atomic>
#include <cstdio>
#include <thread>

#include "core/lang.h"
#include "scene/pending_import.h"
#include "scene/scene_file.h"
#include "widgets/theme.h"
#include "widgets/ui_kit.h"

namespace {

QPointer<QFileDialog> current_dialog;
std::atomic<int> written{0};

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

void write_scrambled(std::string path, std::string text) {
    scene_scramble(reinterpret_cast<uint8_t*>(text.data()), text.size());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        const size_t n = std::fwrite(text.data(), 1, text.size(), f);
        const bool ok = std::fclose(f) == 0 && n == text.size();
        if (!ok) std::fprintf(stderr, "scene file not written completely: %s\n", path.c_str());
    }
    written.fetch_add(1);
}

// Reads at most SCENE_FILE_MAX bytes; a file that turns out longer, or cannot be read
// completely, is ignored.
void read_unscrambled(std::string path) {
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
        std::thread(write_scrambled, QFile::encodeName(file).toStdString(), copy).detach();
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
        std::thread(read_unscrambled, QFile::encodeName(file).toStdString()).detach();
    });
    d->open();
}

QFileDialog* scene_dialog_current() {
    return current_dialog.data();
}

int scene_files_written() {
    return written.load();
}
