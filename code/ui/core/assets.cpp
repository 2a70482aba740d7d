#include "core/assets.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QResource>

#include <array>
#include <cstring>
#include <map>
#include <optional>

// The two resource objects live in the static qxr90_ui library; naming their initialisers here
// makes the linker keep them in every program that uses this loader. Outside any namespace, as
// Q_INIT_RESOURCE declares the initialiser where it stands.
static void assets_register_resources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(qx_images);
        Q_INIT_RESOURCE(qx_fonts);
        return true;
    }();
    (void)done;
}

namespace {

constexpr int FONT_SIZE_MAX = 64;
const char* const RES_ROOT = ":/";
const char* const EMBEDDED_FONT_DIR = ":/font";
const char* const SYMBOL_FONT_PATH = ":/symbol/fontawesome-webfont.ttf";
// Embedded folders that relative asset names may start with.
const char* const INDEXED_DIRS[] = {":/res", ":/font", ":/symbol"};
// A JPEG/JFIF file starts with SOI, APP0 of length 16 and "JFIF"; everything else is read as PNG.
constexpr unsigned char JFIF_HEADER[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};

using font_slots = std::array<std::optional<QFont>, FONT_SIZE_MAX + 1>;

struct assets_state {
    QString font_dir = EMBEDDED_FONT_DIR;
    std::optional<QHash<QString, QString>> index;  // lower-case relative name -> resource path
    std::map<QString, QPixmap> pixmaps;            // node-based: references stay valid
    font_slots fonts;
    font_slots symbols;
    QFont fallback;
};

assets_state& state() {
    static assets_state s;
    return s;
}

// Registration in the process-wide font database outlives `assets_reset`: a font file is
// registered once, and a file that failed is not tried again.
QString font_family_of(const QString& path) {
    static QHash<QString, QString> families;
    if (path.isEmpty()) return {};
    if (auto it = families.constFind(path); it != families.constEnd()) return it.value();
    QString family;
    // An uncompressed embedded font is handed over as the bytes already mapped with the
    // program: read through QFile, the 4 MB font was copied once to be registered and once more
    // when its first text was shaped.
    const QResource resource(path);
    const bool mapped =
        resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression;
    const QByteArray bytes =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                         static_cast<qsizetype>(resource.size()))
               : QByteArray();
    const int id = mapped ? QFontDatabase::addApplicationFontFromData(bytes)
                          : QFontDatabase::addApplicationFont(path);
    if (id >= 0) {
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (!names.isEmpty()) family = names.first();
    }
    families.insert(path, family);
    return family;
}

const QHash<QString, QString>& res_index() {
    auto& s = state();
    if (!s.index) {
        s.index.emplace();
        for (const char* dir : INDEXED_DIRS) {
            QDirIterator it(QString::fromLatin1(dir), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                s.index->insert(path.mid(2).toLower(), path);  // drop ":/"
            }
        }
    }
    return *s.index;
}

bool has_gui_app() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// The font a failed or out-of-range request gets: the application's current default font.
const QFont& fallback_font() {
    auto& s = state();
    if (has_gui_app()) s.fallback = QGuiApplication::font();
    return s.fallback;
}

// The font of `size` pixels from the file named by `file_of()`, asked only on a cache miss.
const QFont& cached_font(font_slots& cache, int size, QString (*file_of)()) {
    if (size < 1 || size > FONT_SIZE_MAX || !has_gui_app()) return fallback_font();
    std::optional<QFont>& slot = cache[size];
    if (!slot) {
        const QString family = font_family_of(file_of());
        if (family.isEmpty()) return fallback_font();
        QFont font(family);
        font.setPixelSize(size);
        font.setWeight(QFont::Normal);
        font.setStyle(QFont::StyleNormal);
        slot = font;
    }
    return *slot;
}

QString first_ttf_in(const QString& dir) {
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0 && name.mid(dot).compare(u".ttf", Qt::CaseInsensitive) == 0) {
            return entry.filePath();
        }
    }
    return {};
}

}  // namespace

QString res_path(const char* relative) {
    if (!relative) return {};
    assets_register_resources();
    QString name = QDir::cleanPath(QString::fromUtf8(relative));
    while (name.startsWith(u'/'))
        name.remove(0, 1);
    // Names are relative to the asset root and never climb out of it.
    if (name.isEmpty() || name == u"." || name == u".." || name.startsWith(u"../")) return {};
    const QString exact = QLatin1String(RES_ROOT) + name;
    if (QFileInfo(exact).isFile()) return exact;
    return res_index().value(name.toLower());
}

QImage image_load(const QString& path) {
    if (path.isEmpty()) return {};
    assets_register_resources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    const bool jpeg = data.size() >= qsizetype(sizeof JFIF_HEADER) &&
                      std::memcmp(data.constData(), JFIF_HEADER, sizeof JFIF_HEADER) == 0;
    // The JPEG decoder fills a cut-off scan with grey and reports success; a file that stops
    // before its end-of-image marker has rows that cannot be decoded, so it gives no image.
    if (jpeg && data.lastIndexOf("\xFF\xD9") < qsizetype(sizeof JFIF_HEADER)) return {};
    QImage image;
    if (!image.loadFromData(data, jpeg ? "JPG" : "PNG")) return {};
    return image.convertToFormat(jpeg ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
}

const QPixmap& res_pixmap(const char* relative) {
    static const QPixmap none;
    const QString path = res_path(relative);
    if (path.isEmpty() || !has_gui_app()) return none;
    auto& cache = state().pixmaps;
    auto it = cache.find(path);
    if (it == cache.end()) {
        const QImage image = image_load(path);
        it = cache.emplace(path, image.isNull() ? QPixmap() : QPixmap::fromImage(image)).first;
    }
    return it->second;
}

QString font_path() {
    assets_register_resources();
    return first_ttf_in(state().font_dir);
}

const QFont& font_get(int size) {
    return cached_font(state().fonts, size, &font_path);
}

void fonts_preload() {
    for (int size : {14, 16, 18, 24, 32, 20, 22})
        font_get(size);
    // Only a font that really loaded becomes the default; otherwise the default stays.
    if (state().fonts[20]) QApplication::setFont(*state().fonts[20]);
}

const QFont& symbol_font(int size) {
    return cached_font(state().symbols, size, [] {
        assets_register_resources();
        return QString::fromLatin1(SYMBOL_FONT_PATH);
    });
}

void assets_reset(const QString& font_dir) {
    auto& s = state();
    s = assets_state{};
    if (!font_dir.isEmpty()) s.font_dir = font_dir;
}
