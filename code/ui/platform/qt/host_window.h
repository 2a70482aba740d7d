#pragma once
#include <QWidget>

// The one top-level window that stands in for the mixer's touch screen.
class host_window : public QWidget {
    Q_OBJECT
public:
    explicit host_window(QWidget* parent = nullptr);
};
