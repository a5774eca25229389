#pragma once
// The help pages travel on the medium as one file: a POSIX ustar archive of the pages
// (SZDD-compressed like every other file). Only regular files with plain relative names
// are written or accepted.
#include <string>
#include <utility>
#include <vector>

namespace tram::install {

struct ArchiveMember {
    std::string name;  // "page.html" or "images/x.png"
    std::string data;
};

// A name that stays inside the folder it is unpacked into: relative, no "." or ".."
// component, no empty component, no control character.
bool safe_member_name(const std::string& name);

// The archive of the members (names must be safe and shorter than 100 bytes).
std::string pack_archive(const std::vector<ArchiveMember>& members);

// The members of an archive; false with a message when it is malformed or holds
// anything but regular files with safe names.
bool read_archive(const std::string& bytes, std::vector<ArchiveMember>* members, std::string* error);

}  // namespace tram::install
