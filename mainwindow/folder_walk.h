#pragma once
// The folder walk of "Select in folder and its subfolders", without widgets: which files
// of a tree match a source type, found one by one. TreeWalk runs it on a thread of its
// own and hands the files found so far to the window in batches.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tram {

enum class WalkKind { OnePattern, AllImages, AllSounds };

// Does a file extension (".jpg") match the walk?
bool walk_matches(WalkKind kind, const std::string& extension, const std::string& pattern);

struct WalkHooks {
    // A matching, non-empty file; false ends the walk.
    std::function<bool(const std::string& path)> found;
    // Looked at before every entry: set from another thread to end the walk.
    const std::atomic<bool>* halt = nullptr;
};

// Hidden entries are left out and symbolic links to folders are not followed (they may
// lead back up the tree).
void walk_tree(const std::string& folder, WalkKind kind, const std::string& pattern, const WalkHooks& hooks);

class TreeWalk {
public:
    TreeWalk(std::string folder, WalkKind kind, std::string pattern);
    ~TreeWalk();  // stops and waits
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    // The files found since the last call.
    std::vector<std::string> take();
    // Asks the walk to end at the next entry and waits until it has.
    void stop();
    // The walk has ended (every file found is waiting for take()).
    bool done() const { return done_.load(); }
    // The folder the walk started from.
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::vector<std::string> found_;
    std::thread thread_;
};

}  // namespace tram
