#include "ui/message_box_sink.h"

#include "platform/forms.h"

#include <QString>

namespace ui {

namespace {
QString from_utf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

void message_box_sink::message_box(std::string_view title, std::string_view prompt,
                                   transistor_data::message_buttons buttons) {
    // The core asks OK and Cancel of a record it refuses; a failed file access is an error to
    // acknowledge.
    const bool ok_cancel = buttons == transistor_data::message_buttons::ok_cancel;
    platform::forms::message_box(
        parent_, from_utf8(title), from_utf8(prompt),
        ok_cancel ? platform::forms::buttons::ok_cancel : platform::forms::buttons::ok, !ok_cancel);
}

} // namespace ui
