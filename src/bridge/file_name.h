// The file name a page proposes for a download, made fit to suggest in the save dialog.
#pragma once

#include <string>
#include <string_view>

namespace pennon::bridge {

// `name` with each of \ / : * ? " < > | replaced by "_"; every other character stays, and the
// name is neither trimmed nor shortened.
std::string clean_file_name(std::string_view name);

}  // namespace pennon::bridge
