#pragma once
// The path operations every part shares. The separator is "/"; a folder given with a
// trailing separator (the root "/") never yields a doubled one.
#include <string>
#include <string_view>

namespace tram::paths {

// Every run of "/" becomes one.
inline std::string collapse_separators(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    return out;
}
inline void collapse_in_place(std::string& path) { path = collapse_separators(path); }

// folder + "/" + name, separator runs collapsed; an empty folder gives the name alone.
inline std::string join(std::string_view folder, std::string_view name) {
    if (folder.empty()) return collapse_separators(name);
    std::string out(folder);
    out += '/';
    out += name;
    return collapse_separators(out);
}

struct PathParts {
    std::string folder;     // without trailing "/", except the root "/"; "" for a bare name
    std::string base;       // last component without its extension
    std::string extension;  // from the last "." of the last component, dot included; may be ""
};

PathParts split(std::string_view path);
inline std::string folder_of(std::string_view path) { return split(path).folder; }
inline std::string base_name(std::string_view path) { return split(path).base; }
inline std::string extension_of(std::string_view path) { return split(path).extension; }

// Whether a regular file is there (what a companion wrote, for the routes).
bool is_file(const std::string& path);
// Removes a file if it is there; a missing file is no error.
void remove_file(const std::string& path);

// Whether two paths name the same file, as the file system sees it (case matters on
// Linux): the same inode when both exist, else the same absolute, normalised path.
bool same_file(const std::string& a, const std::string& b);

}  // namespace tram::paths
