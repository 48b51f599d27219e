#pragma once
// The About box: the program's name and version, the publisher, and the terms it is passed on
// under. Modeless and without state; it closes itself and leaves its lifetime to whoever shows it.

#include <QDialog>

namespace ui {

class aboutbox : public QDialog {
    Q_OBJECT
  public:
    explicit aboutbox(QWidget* parent = nullptr);
};

} // namespace ui
