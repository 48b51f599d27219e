#pragma once
// Fills the data core's message seam with real modal message boxes over a window.

#include "transistor_data/transistor_data.h"

class QWidget;

namespace ui {

class message_box_sink : public transistor_data::message_sink {
  public:
    explicit message_box_sink(QWidget* parent) : parent_(parent) {}
    void message_box(std::string_view title, std::string_view prompt,
                     transistor_data::message_buttons buttons) override;

  private:
    QWidget* parent_;
};

} // namespace ui
