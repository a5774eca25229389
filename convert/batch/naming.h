#pragma once
// Target naming: the target path in the target folder and the target FormatCode that the
// routes read, from the TargetList row; and the small operations the routes share around
// target files (listing a numbered series a route wrote, finding a byte pattern).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "convert/batch/batch_state.h"

namespace tram {

// Each rule names "<folder>/<base name of path>.<ext>" with separator runs collapsed.
// Image rule: row = state.targetList.index; sets state.targetCode (rows 9 and 10 keep it
// while state.epsVariant is set, row 42 keeps 165, row 70 keeps 76 to 78 and names the
// logo "logo.sys", "logow.sys" (77) or "logos.sys" (78) whatever the source). A row outside
// the list gives "" (no name) and leaves the code.
std::string image_target_name(BatchState& state, const std::string& path, const std::string& targetFolder);
// Sound rule: the row is read in the list with MP3 when the extension of path begins with
// ".wav" (any case), else in the list without it. A row outside the list gives "" and
// leaves the code.
std::string sound_target_name(BatchState& state, const std::string& path, const std::string& targetFolder);
// Text rule: every row names "<folder>/<base>.txt"; rows 0 to 2 set *textCode to 1 to 3,
// another row leaves it. state.targetCode keeps the text-targets marker.
std::string text_target_name(BatchState& state, const std::string& path, const std::string& targetFolder,
                             int* textCode);

// "<folder>/<base> (n)<ext>" for the first n from 2 that taken refuses; target itself
// when it is free.
std::string free_target_name(const std::string& target, const std::function<bool(const std::string&)>& taken);

// First index at which pattern lies wholly within the first count bytes; -1 when
// count <= 0 or it does not.
int find_pattern(const uint8_t* bytes, std::string_view pattern, int count);

// The files of a folder that match "<base><pattern>" ("page*.bmp", case ignored),
// as they stood before a route ran. Taken before the route, it lets list_written_files
// return only what the route wrote, never older files of the same name pattern.
class FolderSnapshot {
public:
    static FolderSnapshot take(const std::string& targetFolder, const std::string& base, const std::string& pattern);

    struct Stamp {
        uint64_t inode = 0, size = 0;
        int64_t modified = 0, changed = 0;  // nanoseconds
        bool operator==(const Stamp&) const = default;
    };

    const std::string& folder() const { return folder_; }
    // Regular files whose name matches, without names beginning with "."; by name.
    std::map<std::string, Stamp> matches() const;

private:
    std::string folder_, glob_;
    std::map<std::string, Stamp> before_;
    friend void list_written_files(std::vector<std::string>& collector, const FolderSnapshot& before);
};

// Appends "<folder>/<name>" of every match that is new or changed since the snapshot, in
// name order. Nothing written leaves the collector as it was.
void list_written_files(std::vector<std::string>& collector, const FolderSnapshot& before);

}  // namespace tram
