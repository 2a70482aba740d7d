#include "platform/qt/host_window.h"

host_window::host_window(QWidget* parent) : QWidget(parent) {
    setWindowTitle("QX-R90");
    resize(1280, 800);
}
