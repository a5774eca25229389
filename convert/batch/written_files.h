#pragma once
// Which files a route wrote for one source. Most routes write the target they were given;
// page, frame and picture series (PDF pages, video frames, fax pages, HDF pictures) are
// written as numbered names beside it instead ("name0000.png" ...), and the report names
// those.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tram {

class WrittenFiles {
public:
    // Taken just before the route runs. prefixes: the base names a series may begin with
    // (the target's, the source's).
    static WrittenFiles before(const std::string& target, std::vector<std::string> prefixes);

    // After the route: the target when it was written or replaced; otherwise the files of
    // its folder beginning with a prefix that were written since, by name, without those
    // in earlier (what earlier files of the batch wrote).
    std::vector<std::string> after(const std::set<std::string>& earlier) const;

private:
    std::string target_;
    std::vector<std::string> prefixes_;
    bool existed_ = false;
    uint64_t inode_ = 0;
    int64_t changed_ = 0;  // the target's status change time, ns
    int64_t start_ = 0;    // ns, by the clock the file system stamps files with
};

}  // namespace tram
