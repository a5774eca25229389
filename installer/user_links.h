#pragma once
// Links from the places a shell looks into the installation: the headless front end on
// the user's PATH (~/.local/bin), its manual page where man finds it beside that folder
// (~/.local/share/man/man1) and its bash completion where bash-completion looks
// ($XDG_DATA_HOME/bash-completion/completions). A file of the user's in the way is kept.
#include <string>
#include <vector>

#include "installer/manifest.h"

namespace tram::install {

struct UserLink {
    std::string link;    // absolute
    std::string target;  // relative to the install folder
};

// The links, for this user's home and data folder.
std::vector<UserLink> user_links();

// Makes each link whose target was installed, adding it to the manifest; a link of an
// earlier installation is replaced, anything else at its place is left alone.
void make_user_links(const std::string& installFolder, Manifest& manifest);

// Whether path is one of those links (the uninstaller removes it only when it is a
// symbolic link into the installation).
bool is_user_link(const std::string& path);

}  // namespace tram::install
