#pragma once
// The source files of a tramorine-batch run, from the files and folders on the command line.
#include <string>
#include <unordered_map>
#include <vector>

namespace tram::cli {

struct Sources {
    std::vector<std::string> paths;  // in order, without duplicates
    std::vector<std::string> notes;  // duplicates and unreadable folders, for the user
    std::string error;               // a source that does not exist, too many files
    // Files of source folders that were not taken, with why (their extension, empty).
    struct LeftOut {
        std::string path, reason;
    };
    std::vector<LeftOut> leftOut;
    // With recursive: the source folder each file of a walked tree came from.
    std::unordered_map<std::string, std::string> treeRoots;
};

// Files are taken as given; a folder contributes its non-empty files whose extension is in
// the image or sound pattern table (case ignored), in name order, and with recursive also
// those of its subfolders (symbolic links to folders are not followed).
Sources collect_sources(const std::vector<std::string>& args, bool recursive);

// Whether the file name's extension is one of the all-types patterns.
bool matches_type_tables(const std::string& path);

}  // namespace tram::cli
