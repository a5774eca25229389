#pragma once
// The path operations every part of Tramorine shares, the companions included, so that a
// name means the same to the converter that chooses it and to the library that writes it.
// The separator is "/"; a folder given with a trailing separator (the root "/") never
// yields a doubled one. The extension is everything from the last "." of the last
// component, dot included: ".txt" is an empty base name with the extension ".txt".
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tram::paths {

// Every run of "/" becomes one.
inline std::string collapse_separators(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    return out;
}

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

inline PathParts split(std::string_view raw) {
    const std::string path = collapse_separators(raw);
    PathParts parts;
    std::string name = path;
    if (const auto slash = path.rfind('/'); slash != std::string::npos) {
        parts.folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    if (const auto dot = name.rfind('.'); dot != std::string::npos) {
        parts.base = name.substr(0, dot);
        parts.extension = name.substr(dot);
    } else {
        parts.base = name;
    }
    return parts;
}

inline std::string folder_of(std::string_view path) { return split(path).folder; }
inline std::string base_name(std::string_view path) { return split(path).base; }
inline std::string extension_of(std::string_view path) { return split(path).extension; }

// The last component: base name and extension.
inline std::string file_name(std::string_view path) {
    const PathParts p = split(path);
    return p.base + p.extension;
}

// The folder to create files beside path in: "." for a bare name.
inline std::string folder_or_current(std::string_view path) {
    std::string folder = folder_of(path);
    return folder.empty() ? "." : folder;
}

// The path without the extension of its last component.
inline std::string without_extension(std::string_view path) {
    const PathParts p = split(path);
    return p.folder.empty() ? p.base : join(p.folder, p.base);
}

// The extension in ASCII lower case (".bmp"), for the tables keyed by it; "" when none.
inline std::string lower_extension(std::string_view path) {
    std::string ext = extension_of(path);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

// The same without its dot ("bmp"), for the tables keyed by the bare suffix.
inline std::string lower_suffix(std::string_view path) {
    std::string ext = lower_extension(path);
    return ext.empty() ? ext : ext.substr(1);
}

// Whether a regular file is there (what a companion wrote, for the routes).
inline bool is_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Removes a file if it is there; a missing file is no error.
inline void remove_file(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The folder path of folder below tree ("a/b" for "/src/a/b" under "/src"), compared
// lexically after normalising both; "" when folder is tree itself or not inside it.
inline std::string relative_folder(const std::string& tree, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path t = fs::absolute(tree, ec).lexically_normal();
    const fs::path f = fs::absolute(folder, ec).lexically_normal();
    if (ec) return {};
    const fs::path below = f.lexically_relative(t);
    if (below.empty() || below == ".") return {};
    for (const auto& part : below)
        if (part == "..") return {};
    std::string text = below.string();
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// The folder of the running program, where its libraries and helper programs lie; the
// current folder when the system cannot tell.
inline std::string program_folder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path().string();
    return std::filesystem::current_path(ec).string();
}

}  // namespace tram::paths
