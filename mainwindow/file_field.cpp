#include "mainwindow/file_field.h"

#include "companions/common/paths.h"

namespace tram::ui {

bool is_multiple(const std::string& field) { return field.find('"') != std::string::npos; }

std::vector<std::string> field_names(const std::string& field) {
    std::vector<std::string> names;
    if (!is_multiple(field)) {
        if (!field.empty()) names.push_back(field);
        return names;
    }
    std::size_t pos = 0;
    while ((pos = field.find('"', pos)) != std::string::npos) {
        const auto end = field.find('"', pos + 1);
        if (end == std::string::npos) break;
        if (end > pos + 1) names.push_back(field.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return names;
}

std::string walk_extension(const std::string& path) {
    // A name ending in a dot has no extension to match (it would match every sound type).
    std::string ext = paths::extension_of(path);
    return ext.size() > 1 ? ext : std::string();
}

}  // namespace tram::ui
