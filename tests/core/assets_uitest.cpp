// Built-in assets: every image the pages name, the path rule, image decoding, the font caches.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QTemporaryDir>

#include <cctype>
#include <iterator>

#include "app/ui_reset.h"
#include "core/assets.h"

namespace {

// Every image of the asset set, by the names the pages use.
const char* const ALL_IMAGES[] = {
    "res/png_icon_back.png",
    "res/png_pc_conn.png",
    "res/common/img_back.png",
    "res/common/img_fullscreen.png",
    "res/common/img_home.png",
    "res/common/img_offline.png",
    "res/common/img_online.png",
    "res/common/img_slider_normal.png",
    "res/common/img_slider_small.png",
    "res/common/img_edit.png",
    "res/common/img_arrow_left.png",
    "res/common/img_arrow_right.png",
    "res/common/img_link.png",
    "res/assets/arrow/img_arrow_down.png",
    "res/assets/arrow/img_arrow_up.png",
    "res/assets/slider/normal/img_slider_black.png",
    "res/assets/slider/normal/img_slider_blue.png",
    "res/assets/slider/normal/img_slider_gold.png",
    "res/assets/slider/normal/img_slider_green.png",
    "res/assets/slider/normal/img_slider_grey.png",
    "res/assets/slider/normal/img_slider_orange.png",
    "res/assets/slider/normal/img_slider_red.png",
    "res/assets/slider/small/img_slider_black.png",
    "res/assets/slider/small/img_slider_blue.png",
    "res/assets/slider/small/img_slider_gold.png",
    "res/assets/slider/small/img_slider_green.png",
    "res/assets/slider/small/img_slider_grey.png",
    "res/assets/slider/small/img_slider_orange.png",
    "res/assets/slider/small/img_slider_red.png",
    "res/media/img_disc_body.png",
    "res/media/img_disc_mask.png",
    "res/media/img_disc_tonearm.png",
    "res/media/img_usb_music.png",
    "res/media/img_usb_music_small.png",
    "res/media/png_icon_leave_folder.png",
    "res/media/png_icon_next_song.png",
    "res/media/png_icon_pagedown.png",
    "res/media/png_icon_pageup.png",
    "res/media/png_icon_pause.png",
    "res/media/png_icon_play.png",
    "res/media/png_icon_prev_song.png",
    "res/media/png_icon_refresh.png",
    "res/media/png_icon_repeat_all.png",
    "res/media/png_icon_repeat_one.png",
    "res/media/img_bluetooth.png",
    "res/media/img_record_small.png",
    "res/media/img_coaxial.png",
    "res/media/img_usbaudio.png",
    "res/media/img_optical.png",
    "res/setting/png_icon_copy.png",
    "res/setting/png_icon_group.png",
    "res/setting/png_icon_lang.png",
    "res/setting/png_icon_mode.png",
    "res/setting/png_icon_history.png",
    "res/setting/png_icon_ok.png",
    "res/setting/png_icon_setting.png",
    "res/setting/png_icon_dca.png",
    "res/setting/png_icon_network.png",
    "res/setting/png_icon_wifi_conn.png",
    "res/setting/png_icon_wifi_disconn.png",
};

// Saves and restores the application font around each test, because fonts_preload replaces it for
// the whole process and later tests compare against the default.
class Assets : public ::testing::Test {
  protected:
    void SetUp() override {
        app_font_ = QApplication::font();
        ui_state_reset();
    }
    void TearDown() override {
        // The reset goes first and the font last, so the saved font is what remains whatever the
        // reset does.
        ui_state_reset();
        QApplication::setFont(app_font_);
    }
    QFont app_font_;
};

// ---- images ----

class AssetImage : public ::testing::TestWithParam<const char*> {};

// Loads each image by both routes, image_load on the resolved path and res_pixmap on the bare
// name. The two ASSERT lines stop early, since the size and alpha checks mean nothing for a null
// image.
TEST_P(AssetImage, LoadsAsNonNullImageAndPixmap) {
    const QString path = res_path(GetParam());
    ASSERT_FALSE(path.isEmpty()) << GetParam();
    const QImage image = image_load(path);
    ASSERT_FALSE(image.isNull()) << GetParam();
    EXPECT_TRUE(image.hasAlphaChannel()) << GetParam();
    EXPECT_GE(image.width(), 16);
    EXPECT_GE(image.height(), 16);
    EXPECT_FALSE(res_pixmap(GetParam()).isNull()) << GetParam();
}

// Googletest accepts only letters, digits and underscores in a test name, so
// "res/common/img_edit.png" becomes "res_common_img_edit_png". Two files whose names differ only
// in punctuation would collide.
std::string image_case_name(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(AllListed, AssetImage, ::testing::ValuesIn(ALL_IMAGES), image_case_name);

// Works in both directions: a listed image that is not embedded fails, and so does an embedded one
// that is missing from ALL_IMAGES. Adding or removing an image under res therefore means changing
// the list too.
TEST_F(Assets, EmbeddedImagesAreExactlyTheListedSet) {
    QStringList listed;
    for (const char* name : ALL_IMAGES)
        listed << QString::fromLatin1(":/") + name;
    QStringList embedded;
    QDirIterator it(":/res", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        embedded << it.next();
    // QDirIterator promises no order, so both lists are sorted before they are compared.
    listed.sort();
    embedded.sort();
    EXPECT_EQ(embedded, listed);
}

struct path_case {
    const char* name;
    const char* relative;
    const char* expected;  // nullptr: no such file
};

class AssetPath : public ::testing::TestWithParam<path_case> {};

// The answer carries the file's stored spelling, not the caller's:
// "FONT/droidsansfallbackfull.TTF" gives ":/font/DroidSansFallbackFull.ttf". A leading slash is
// accepted, while a folder, an empty name and a path that climbs out with ".." give an empty
// string.
TEST_P(AssetPath, ResolvesIgnoringCase) {
    const path_case& c = GetParam();
    const QString got = res_path(c.relative);
    if (c.expected) {
        EXPECT_EQ(got, QString::fromLatin1(c.expected));
    } else {
        EXPECT_TRUE(got.isEmpty()) << got.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AssetPath,
    ::testing::Values(
        path_case{"exact", "res/common/img_edit.png", ":/res/common/img_edit.png"},
        path_case{"upper_case", "res/COMMON/IMG_EDIT.PNG", ":/res/common/img_edit.png"},
        path_case{"mixed_case_deep", "RES/Assets/Slider/Small/Img_Slider_Red.Png",
                  ":/res/assets/slider/small/img_slider_red.png"},
        path_case{"leading_slash", "/res/media/png_icon_play.png", ":/res/media/png_icon_play.png"},
        path_case{"font_folder", "FONT/droidsansfallbackfull.TTF",
                  ":/font/DroidSansFallbackFull.ttf"},
        path_case{"missing_file", "res/common/img_missing.png", nullptr},
        path_case{"folder_not_file", "res/common", nullptr}, path_case{"empty", "", nullptr},
        path_case{"outside_root", "../res/common/img_edit.png", nullptr}),
    [](const ::testing::TestParamInfo<path_case>& info) { return std::string(info.param.name); });

TEST_F(Assets, NullNameGivesNoPathAndNoPixmap) {
    EXPECT_TRUE(res_path(nullptr).isEmpty());
    EXPECT_TRUE(res_pixmap(nullptr).isNull());
    EXPECT_TRUE(res_pixmap("res/common/img_missing.png").isNull());
}

TEST_F(Assets, PixmapIsCachedPerImage) {
    const QPixmap& a = res_pixmap("res/common/img_home.png");
    const QPixmap& b = res_pixmap("RES/common/IMG_HOME.png");
    // Compares addresses, not contents: two spellings of one file must give the same cached
    // object. The first reference also has to stay valid across the second call.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.size(), QSize(32, 32));
}

TEST_F(Assets, DiscImagesFitTheirLayout) {
    // The disc widget centres body and mask and turns the arm about (89, 12) of its image.
    EXPECT_EQ(image_load(res_path("res/media/img_disc_body.png")).size(), QSize(240, 240));
    EXPECT_EQ(image_load(res_path("res/media/img_disc_mask.png")).size(), QSize(240, 240));
    const QImage arm = image_load(res_path("res/media/img_disc_tonearm.png"));
    // Column 89 exists only if the image is at least 90 pixels wide, so this has to hold before
    // the pixel is read.
    ASSERT_GT(arm.width(), 89);
    EXPECT_GT(qAlpha(arm.pixel(89, 12)), 200);  // the pivot is on the arm
}

// Within a set the knobs have one size, so changing the colour does not move the layout. The small
// set is three quarters of the normal one: 40 x 64 becomes 30 x 48.
TEST_F(Assets, KnobSetsShareOneSizePerSet) {
    for (const char* colour : {"black", "blue", "gold", "green", "grey", "orange", "red"}) {
        // The conversion to QByteArray is what makes + join text, as two char pointers cannot be
        // added. Storing the result keeps constData valid for the calls below.
        const QByteArray normal =
            "res/assets/slider/normal/img_slider_" + QByteArray(colour) + ".png";
        const QByteArray small =
            "res/assets/slider/small/img_slider_" + QByteArray(colour) + ".png";
        EXPECT_EQ(res_pixmap(normal.constData()).size(), QSize(40, 64)) << colour;
        EXPECT_EQ(res_pixmap(small.constData()).size(), QSize(30, 48)) << colour;
    }
    EXPECT_EQ(res_pixmap("res/common/img_slider_normal.png").size(), QSize(40, 64));
    EXPECT_EQ(res_pixmap("res/common/img_slider_small.png").size(), QSize(30, 48));
}

// ---- image_load on files ----

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension from which Qt could choose one.
    image.save(&buffer, format);
    return bytes;
}

// Busy enough that the compressed data is long and a cut lands inside the pixel rows.
QImage test_picture() {
    QImage image(24, 16, QImage::Format_RGB32);
    // The factors keep each channel below 256: x reaches 23 and gives 230, y reaches 15 and gives
    // 225, and x ^ y is at most 31.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 15, x ^ y));
    }
    return image;
}

struct decode_case {
    const char* name;
    // A function, not the bytes themselves, so the encoding happens when the test runs and not
    // when the table is built.
    QByteArray (*bytes)();
    bool decodes;
    // Read only when decodes is true; the failing rows leave it invalid.
    QSize size;
};

class ImageDecode : public ::testing::TestWithParam<decode_case> {};

TEST_P(ImageDecode, FollowsTheHeaderRule) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The extension says nothing about the format, so the result depends on the file's content
    // alone.
    const QString path = dir.filePath("picture.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().bytes());
    // Closing flushes the data, which image_load then reads through its own handle on the path.
    file.close();
    const QImage image = image_load(path);
    EXPECT_EQ(!image.isNull(), GetParam().decodes);
    if (GetParam().decodes) {
        EXPECT_EQ(image.size(), GetParam().size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ImageDecode,
    ::testing::Values(
        decode_case{"png", [] { return encoded(test_picture(), "PNG"); }, true, QSize(24, 16)},
        decode_case{"jfif_jpeg", [] { return encoded(test_picture(), "JPG"); }, true,
                    QSize(24, 16)},
        // A JPEG without the JFIF header is read as PNG, which it is not.
        decode_case{"jpeg_without_jfif",
                    [] {
                        QByteArray b = encoded(test_picture(), "JPG");
                        // Byte 3 completes the first marker after the two start bytes. FF E0 opens
                        // a JFIF segment; FF E1 opens a different application segment, although
                        // the rest is still a sound JPEG.
                        b[3] = char(0xE1);
                        return b;
                    },
                    false, QSize()},
        decode_case{"jpeg_cut_inside_its_rows",
                    [] {
                        const QByteArray b = encoded(test_picture(), "JPG");
                        // Three quarters of the data leaves the header whole and ends among the
                        // rows. The decoder must then give a null image and not a half-filled
                        // picture. Multiplying before dividing keeps the integer result close: 801
                        // bytes give 600.
                        return b.left(b.size() * 3 / 4);
                    },
                    false, QSize()},
        decode_case{"png_cut_in_its_header", [] { return encoded(test_picture(), "PNG").left(40); },
                    false, QSize()},
        decode_case{"png_cut_inside_its_rows",
                    [] {
                        // The row above keeps 40 bytes: the 8-byte signature, the 25-byte IHDR
                        // chunk and 7 bytes of what follows, so no pixel data. This one cuts at
                        // half the length instead, and both must give a null image.
                        const QByteArray b = encoded(test_picture(), "PNG");
                        return b.left(b.size() / 2);
                    },
                    false, QSize()},
        decode_case{"not_an_image", [] { return QByteArray("plain text, not pixels"); }, false,
                    QSize()},
        decode_case{"empty_file", [] { return QByteArray(); }, false, QSize()}),
    [](const ::testing::TestParamInfo<decode_case>& info) { return std::string(info.param.name); });

// Covers an empty path, an absent built-in resource and an absent file on disk; each gives a null
// image, which is how callers learn of the failure.
TEST_F(Assets, MissingFileGivesNullImage) {
    EXPECT_TRUE(image_load(QString()).isNull());
    EXPECT_TRUE(image_load(":/res/common/img_missing.png").isNull());
    EXPECT_TRUE(image_load("/nonexistent/dir/picture.png").isNull());
}

// ---- fonts ----

TEST_F(Assets, FontPathNamesTheEmbeddedTrueTypeFile) {
    const QString path = font_path();
    EXPECT_TRUE(path.endsWith(".ttf", Qt::CaseInsensitive)) << path.toStdString();
    EXPECT_TRUE(path.startsWith(":/font/")) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_GT(file.size(), 1'000'000);  // the real CJK face, not a stub
}

TEST_F(Assets, SameSizeGivesSameFontObject) {
    const QFont& a = font_get(24);
    const QFont& b = font_get(24);
    // The same object is expected, not just an equal font, so a repeated request is served from
    // the cache.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.pixelSize(), 24);
    EXPECT_NE(&font_get(22), &a);
    // 1 and 64 are the smallest and largest sizes served; the next test steps just outside them
    // with 0 and 65.
    EXPECT_EQ(font_get(1).pixelSize(), 1);
    EXPECT_EQ(font_get(64).pixelSize(), 64);
}

TEST_F(Assets, OutOfRangeSizesGiveTheDefaultFont) {
    for (int size : {0, -1, 65, 1000}) {
        // Compared by value, so this asks for a font equal to the application's current default,
        // whatever that is at the time of the call.
        EXPECT_EQ(font_get(size), QApplication::font()) << size;
        EXPECT_EQ(symbol_font(size), QApplication::font()) << size;
    }
}

TEST_F(Assets, ChineseTextRendersWithTheEmbeddedFace) {
    const QFont& font = font_get(24);
    const QString family = font.family();
    EXPECT_FALSE(family.isEmpty());
    // The family is one registered from the embedded file.
    const int id = QFontDatabase::addApplicationFont(font_path());
    ASSERT_GE(id, 0);
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(family));
    // QFontInfo describes the font that matching really picked, so this fails if the system
    // silently substituted another family.
    EXPECT_EQ(QFontInfo(font).family(), family);
    const QString home = QString::fromUtf8("主页");
    // A raw font is one physical face with no fallback, so another installed font cannot stand in
    // for a missing glyph, as it could in ordinary text drawing.
    EXPECT_TRUE(QRawFont::fromFont(font).supportsCharacter(home.at(0)));
    EXPECT_TRUE(QRawFont::fromFont(font).supportsCharacter(home.at(1)));
    // The text is two characters at 24 pixels, so an advance above 24 shows that the second one
    // takes up room as well.
    EXPECT_GT(QFontMetrics(font).horizontalAdvance(home), 24);
    EXPECT_EQ(QFontMetrics(font).boundingRect(home).height() > 0, true);
}

TEST_F(Assets, PreloadMakesTheTwentyPixelFontTheDefault) {
    fonts_preload();
    EXPECT_EQ(QApplication::font(), font_get(20));
    EXPECT_EQ(QApplication::font().pixelSize(), 20);
    // The fallback for a bad size is now that default.
    EXPECT_EQ(font_get(0).pixelSize(), 20);
}

TEST_F(Assets, SymbolFontDrawsFontAwesomeGlyphs) {
    const QFont& font = symbol_font(16);
    EXPECT_EQ(&font, &symbol_font(16));
    EXPECT_EQ(font.pixelSize(), 16);
    const QRawFont raw = QRawFont::fromFont(font);
    for (char16_t glyph : {SYMBOL_LEFT, SYMBOL_RIGHT, SYMBOL_DOWN, SYMBOL_CLOSE, SYMBOL_PLUS,
                           SYMBOL_MINUS, SYMBOL_UP, SYMBOL_OK}) {
        EXPECT_TRUE(raw.supportsCharacter(QChar(glyph))) << int(glyph);
    }
}

struct font_dir_case {
    const char* name;
    const char* file;  // written into the folder, nullptr: the folder stays empty
    QByteArray (*content)();
    // Tells only whether font_path finds a file, not whether the file loads: the garbage
    // "FACE.TTF" is found, yet font_get still gives the default.
    bool path_found;
};

class FontFolder : public ::testing::TestWithParam<font_dir_case> {
  protected:
    void SetUp() override {
        app_font_ = QApplication::font();
        ui_state_reset();
    }
    void TearDown() override {
        // The temporary folder is already deleted here, as it was local to the test body, so the
        // reset also takes the assets off a folder that no longer exists.
        ui_state_reset();
        QApplication::setFont(app_font_);
    }
    QFont app_font_;
};

TEST_P(FontFolder, BrokenOrMissingFontFallsBackToTheDefault) {
    const font_dir_case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (c.file) {
        // The file is local to this block, so it is flushed and closed before assets_reset looks
        // at the folder.
        QFile file(dir.filePath(c.file));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content());
    }
    assets_reset(dir.path());
    EXPECT_EQ(!font_path().isEmpty(), c.path_found) << font_path().toStdString();
    EXPECT_EQ(font_get(24), QApplication::font());
    // A copy taken before the preload, so the comparison below shows a default that was replaced
    // by mistake.
    const QFont before = QApplication::font();
    fonts_preload();
    EXPECT_EQ(QApplication::font(), before);  // no font, no new default
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FontFolder,
    ::testing::Values(font_dir_case{"empty_folder", nullptr, nullptr, false},
                      font_dir_case{"no_ttf_extension", "face.otf", [] { return QByteArray("x"); },
                                    false},
                      font_dir_case{"upper_case_extension_but_garbage", "FACE.TTF",
                                    [] { return QByteArray("not a font at all"); }, true}),
    [](const ::testing::TestParamInfo<font_dir_case>& info) {
        return std::string(info.param.name);
    });

TEST_F(Assets, FontFromAnotherFolderIsFoundByExtensionIgnoringCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile::copy(":/font/DroidSansFallbackFull.ttf", dir.filePath("b_face.TtF"));
    // This name sorts before "b_face.TtF", so a search that took the first file without looking at
    // its extension would fail here.
    QFile note(dir.filePath("a_readme.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("x");
    note.close();
    assets_reset(dir.path());
    EXPECT_TRUE(font_path().endsWith("b_face.TtF")) << font_path().toStdString();
    EXPECT_EQ(font_get(18).pixelSize(), 18);
    EXPECT_NE(font_get(18), QApplication::font());
}

}  // namespace
