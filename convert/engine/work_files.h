#pragma once
// The private temporary folder of one file's conversion. Every intermediate of the routes
// (work files A to D and the names derived from them, frame series) lives in it, so two
// instances, two batches or two files converted at once never share a work file, and
// removing it when the file is done removes whatever a route left behind, even when the
// route failed half way.
#include <optional>
#include <string>

namespace tram {

// The system temporary folder ($TMPDIR, else /tmp), without a trailing "/".
std::string system_temp_folder();

// Removes the work folders of batches whose process is gone (once per process; the first
// WorkFolder::create does it).
void remove_dead_work_folders();

class WorkFolder {
public:
    // Creates "<system temporary folder>/tramorine-XXXXXX" (mode 0700), locked as its owner's
    // for as long as it lives. nullopt with a message in *error when it cannot be created.
    static std::optional<WorkFolder> create(std::string* error);

    WorkFolder(WorkFolder&& other) noexcept : path_(std::move(other.path_)), lock_(other.lock_) {
        other.path_.clear();
        other.lock_ = -1;
    }
    // Removes this folder and takes the other's.
    WorkFolder& operator=(WorkFolder&& other) noexcept;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    // Removes the folder and everything in it.
    ~WorkFolder();

    // The folder, ending with "/".
    const std::string& path() const { return path_; }
    // Removes everything inside the folder; the folder stays. false when something could
    // not be removed.
    bool clear() const;

private:
    WorkFolder(std::string path, int lock) : path_(std::move(path)), lock_(lock) {}
    std::string path_;
    int lock_;  // the owner's lock on the folder
};

}  // namespace tram
