#include "bridge/file_name.h"

namespace pennon::bridge {

std::string clean_file_name(std::string_view name) {
    // All nine are ASCII, and no byte of a multi-byte UTF-8 character is ASCII, so replacing
    // bytes replaces exactly these characters.
    constexpr std::string_view replaced = "\\/:*?\"<>|";
    std::string cleaned(name);
    for (char& c : cleaned) {
        if (replaced.find(c) != std::string_view::npos) c = '_';
    }
    return cleaned;
}

}  // namespace pennon::bridge
