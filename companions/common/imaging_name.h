#pragma once
// The names the imaging companion is given. The imaging library would take a colon for a
// coder ("svg:x.png"), "%d" for a frame number and "[0]" for a frame list; a name built here
// means exactly its file: the coder is chosen by the converter, the path is absolute (no
// leading word before a colon, no leading dash) and every "%" of it is doubled. Only a
// frame pattern added by frames_name numbers files.
#include <filesystem>
#include <string>

namespace tram {

// "%" doubled: what stays literal in a name that may also carry a frame pattern.
inline std::string escape_imaging_percent(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

inline std::string absolute_imaging_path(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    return ec ? path : whole.lexically_normal().string();
}

// coder ("PNG", "BMP24"; empty: chosen by the companion from the extension or content)
// and the file. The inverse is the companion's name resolution.
inline std::string imaging_name(const std::string& coder, const std::string& path) {
    return (coder.empty() ? "" : coder + ":") + escape_imaging_percent(absolute_imaging_path(path));
}

// Numbered files "<stem><number><suffix>", the number written as pattern ("%04d").
inline std::string imaging_frames_name(const std::string& coder, const std::string& stem, const char* pattern,
                                       const std::string& suffix) {
    return imaging_name(coder, stem) + pattern + escape_imaging_percent(suffix);
}

}  // namespace tram

namespace tram {

// The file a name means once its coder is taken off: each "%%" back to "%".
inline std::string unescape_imaging_percent(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    return out;
}

// The file a name built by imaging_name means (for messages): without its coder and escapes.
inline std::string imaging_file_of(const std::string& name) {
    const std::size_t colon = name.find(':');
    const bool coder =
        colon != std::string::npos && colon + 1 < name.size() && name[colon + 1] == '/' && name[0] != '/';
    return unescape_imaging_percent(coder ? name.substr(colon + 1) : name);
}

}  // namespace tram
