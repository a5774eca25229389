#include "cli_sources.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "catalogue/catalogue.h"
#include "catalogue/format_lists.h"
#include "convert/batch/batch_state.h"
#include "convert/batch/driver.h"
#include "companions/common/paths.h"

namespace tram::cli {

namespace fs = std::filesystem;

namespace {

bool in_table(const std::string& ext, const std::vector<std::string>& patterns) {
    for (const auto& p : patterns)
        if (p.size() > 1 && strcasecmp(ext.c_str(), p.c_str() + 1) == 0) return true;
    return false;
}

class Collector {
public:
    explicit Collector(Sources& out) : out_(out) {}

    void add(const std::string& path, const std::string& tree = {}) {
        if (!out_.error.empty()) return;
        std::string p = paths::collapse_separators(path);
        if (!seen_.insert(p).second) {
            out_.notes.push_back("The file\n" + p + "\nis already selected");
            return;
        }
        if (static_cast<int>(out_.paths.size()) >= SelectionList::kCapacity) {
            out_.error = "too many source files: a batch holds at most " + std::to_string(SelectionList::kCapacity);
            return;
        }
        out_.paths.push_back(p);
        if (!tree.empty()) out_.treeRoots[p] = tree;
    }

    void folder(const fs::path& dir, bool recursive, const std::string& tree) {
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
        if (ec) {
            out_.notes.push_back("the folder " + dir.string() + " cannot be read: " + ec.message());
            return;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        for (const auto& e : entries) {
            const std::string name = e.path().filename().string();
            if (name.empty() || name[0] == '.') continue;
            std::error_code sec;
            if (e.is_directory(sec) && !e.is_symlink(sec)) {
                if (recursive) folder(e.path(), recursive, tree);
                continue;
            }
            // A FIFO or a device in the tree is never read (it would wait or never end),
            // and the user is told.
            if (!e.is_regular_file(sec) && !e.is_directory(sec) && e.exists(sec) &&
                matches_type_tables(e.path().string())) {
                out_.notes.push_back(e.path().string() + " is left out: " + not_a_regular_file(e.path().string()));
                continue;
            }
            if (!e.is_regular_file(sec) || sec) continue;
            const std::string path = paths::collapse_separators(e.path().string());
            if (e.file_size(sec) == 0 || sec) {
                out_.leftOut.push_back({path, "the file is empty"});
                continue;
            }
            if (matches_type_tables(path))
                add(path, tree);
            else if (paths::extension_of(path).empty())
                out_.leftOut.push_back({path, "it has no extension"});
            else
                out_.leftOut.push_back(
                    {path, "its extension " + paths::extension_of(path) + " is not one Tramorine reads"});
        }
    }

private:
    Sources& out_;
    std::set<std::string> seen_;
};

}  // namespace

bool matches_type_tables(const std::string& path) {
    const std::string ext = paths::extension_of(path);
    return !ext.empty() && (in_table(ext, recursive_image_patterns()) || in_table(ext, recursive_sound_patterns()));
}

Sources collect_sources(const std::vector<std::string>& args, bool recursive) {
    Sources out;
    Collector c(out);
    for (const auto& a : args) {
        std::error_code ec;
        fs::file_status st = fs::status(a, ec);
        if (ec || !fs::exists(st)) {
            out.error = "the source " + a + " does not exist";
            return out;
        }
        if (fs::is_directory(st))
            c.folder(a, recursive, recursive ? paths::collapse_separators(a) : std::string());
        else
            c.add(a);
        if (!out.error.empty()) return out;
    }
    if (out.paths.empty()) out.error = "no convertible source files found";
    return out;
}

}  // namespace tram::cli
