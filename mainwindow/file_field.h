#pragma once
// The browser's file-name field: one name, or several quoted names ("a.bmp" "b.bmp")
// for a multiple selection.
#include <string>
#include <vector>

namespace tram::ui {

// True when the field holds quoted names.
bool is_multiple(const std::string& field);
// The names in the field, in order (the text itself when it holds no quote).
std::vector<std::string> field_names(const std::string& field);
// A file extension worth matching: from the last dot of the name, longer than the dot.
std::string walk_extension(const std::string& path);

}  // namespace tram::ui
