#pragma once
// Stands in for the window's message box and keeps what it was asked to show.

#include "transistor_data/transistor_data.h"

#include <string>
#include <vector>

namespace test_support {

struct recording_sink : transistor_data::message_sink {
    struct shown {
        std::string title;
        std::string prompt;
        transistor_data::message_buttons buttons;
    };
    std::vector<shown> messages;

    void message_box(std::string_view title, std::string_view prompt,
                     transistor_data::message_buttons buttons) override {
        messages.push_back({std::string(title), std::string(prompt), buttons});
    }
};

} // namespace test_support
