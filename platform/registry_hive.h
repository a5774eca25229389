#pragma once
// The registry of this platform: HKEY_CURRENT_USER kept in a REGEDIT4 text file,
// $XDG_CONFIG_HOME/Tramorine/user.reg (default ~/.config). The file is read when the
// registry is made, and again at an open or create when another process has replaced it
// and nothing is pending here; it is rewritten whole, atomically (temporary file, fsync,
// rename), each time a key opened with full access is closed after a change. A file that
// cannot be read or parsed makes every operation fail with kRegError and is never
// overwritten.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry_tree.h"

namespace tram {

// The hive file of the current user.
std::string hive_path();
// A hive is a few kilobytes: a larger file is not one.
inline constexpr std::size_t kMostHiveBytes = 16u << 20;
// The user's home folder: $HOME, else the password entry's.
std::string home_folder();

class HiveRegistry : public TreeRegistry {
public:
    explicit HiveRegistry(std::string file = hive_path());

    bool ok() const { return error_.empty(); }
    // Why the hive could not be used ("<file>: line 7: ..."), empty when it can.
    const std::string& error() const { return error_; }
    const std::string& file() const { return file_; }

    // Writes the whole hive now. kRegOk or kRegError; on failure the old file is intact.
    long flush();

    // The REGEDIT4 text of a tree, and back (false with a message on a malformed text).
    static std::string format(const RegistryTree& tree);
    static bool parse(const std::string& text, RegistryTree& tree, std::string* error);

protected:
    long commit() override { return flush(); }
    long usable() override;

private:
    struct FileStamp {
        bool exists = false;
        uint64_t inode = 0, size = 0;
        int64_t modified = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp stamp() const;
    void load();

    std::string file_;
    std::string error_;
    FileStamp loaded_;
};

}  // namespace tram
