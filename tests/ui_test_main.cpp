// One QApplication for every UI test of a test program, run in a fresh working directory so
// that the nativecfg.ini the surface writes (language, last address) is the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    char dir[] = "/tmp/qxr90-uitest-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 2;
    // The local show and other data files land there too, never in the user's own folder.
    setenv("XDG_DATA_HOME", (std::string(dir) + "/data").c_str(), 1);
    QApplication qapp(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
