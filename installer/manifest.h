#pragma once
// What an installation created, kept in the install folder for the uninstaller: the
// installed files and the folders it made, relative to the install folder, and the menu
// entries and shortcuts elsewhere, as absolute paths. A second installation adds to it.
#include <string>
#include <vector>

namespace tram::install {

inline constexpr const char* kManifestName = "uninst.lst";

struct Manifest {
    std::vector<std::string> files;    // relative to the install folder, or absolute
    std::vector<std::string> folders;  // likewise, in creation order (parents first)

    void add_file(const std::string& path);
    void add_folder(const std::string& path);

    // "file <path>" and "folder <path>" lines. Loading a missing file gives an empty one.
    static bool load(const std::string& file, Manifest* manifest, std::string* error);
    bool save(const std::string& file, std::string* error) const;
};

}  // namespace tram::install
