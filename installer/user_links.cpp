#include "installer/user_links.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "companions/common/paths.h"

namespace tram::install {

namespace fs = std::filesystem;

namespace {

std::string home() {
    const char* h = std::getenv("HOME");
    return h && *h ? h : "";
}

std::string data_home() {
    const char* d = std::getenv("XDG_DATA_HOME");
    if (d && *d == '/') return d;
    return home().empty() ? "" : paths::join(home(), ".local/share");
}

}  // namespace

std::vector<UserLink> user_links() {
    std::vector<UserLink> links;
    if (home().empty()) return links;
    links.push_back({paths::join(home(), ".local/bin/tramorine-batch"), "tramorine-batch"});
    links.push_back({paths::join(home(), ".local/share/man/man1/tramorine-batch.1"), "tramorine-batch.1"});
    if (!data_home().empty())
        links.push_back(
            {paths::join(data_home(), "bash-completion/completions/tramorine-batch"), "tramorine-batch.bash"});
    return links;
}

void make_user_links(const std::string& installFolder, Manifest& manifest) {
    for (const UserLink& l : user_links()) {
        const std::string target = paths::join(installFolder, l.target);
        std::error_code ec;
        if (!fs::exists(target, ec)) continue;
        if (fs::is_symlink(l.link, ec))
            fs::remove(l.link, ec);
        else if (fs::exists(fs::symlink_status(l.link, ec)))
            continue;  // the user's own file
        fs::create_directories(fs::path(l.link).parent_path(), ec);
        fs::create_symlink(target, l.link, ec);
        if (!ec) manifest.add_file(l.link);
    }
}

bool is_user_link(const std::string& path) {
    for (const UserLink& l : user_links())
        if (l.link == path) return true;
    return false;
}

}  // namespace tram::install
