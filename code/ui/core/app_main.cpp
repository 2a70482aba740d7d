/*
 * Shows one host window and runs Qt's event loop until exit.
 */
#include "core/app_main.h"

#include <QApplication>

#include "platform/qt/host_window.h"

int app_main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    host_window w;
    w.show();
    return qapp.exec();
}
