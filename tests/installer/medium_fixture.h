#pragma once
// A medium made in the test: every file of the copy list with small contents of its own,
// compressed with mscompress (the help archive with two pages), and what each installed
// file must hold afterwards.
#include <map>
#include <string>

#include "platform/registry_memory.h"

namespace tram::test {

struct Medium {
    std::string folder;
    std::map<std::string, std::string> installed;  // installed path (relative) -> bytes
};

// Makes the medium in folder; skipping names a medium file left out.
Medium make_medium(const std::string& folder, const std::string& skipping = "");

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& data);
// Removes this user's menu folders, desktop folder and default install folder, which
// every test of one program shares.
void reset_user_folders();
// A fresh folder under TMPDIR.
std::string fresh_folder(const std::string& name);

}  // namespace tram::test
