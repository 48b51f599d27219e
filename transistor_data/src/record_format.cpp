#include "transistor_data/record_format.h"

namespace transistor_data {

std::array<std::string, field_count> split_record(std::string_view line) {
    std::array<std::string, field_count> fields;
    for (std::size_t i = 0; i < field_count; ++i) {
        const std::size_t tab = line.find('\t');
        fields[i] = line.substr(0, tab);
        if (tab == std::string_view::npos) {
            break;
        }
        line.remove_prefix(tab + 1);
    }
    return fields;
}

std::string join_record(const std::array<std::string, field_count>& fields) {
    std::string line;
    for (std::size_t i = 0; i < field_count; ++i) {
        if (i > 0) {
            line += '\t';
        }
        line += fields[i];
    }
    line += "\r\n";
    return line;
}

} // namespace transistor_data
