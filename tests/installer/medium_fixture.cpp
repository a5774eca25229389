#include "medium_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "installer/copy_list.h"
#include "installer/desktop_entry.h"
#include "installer/medium.h"
#include "installer/page_archive.h"

namespace tram::test {

namespace fs = std::filesystem;
using namespace tram::install;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

std::string fresh_folder(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = fs::path(tmp ? tmp : "/tmp") / "installer-tests";
    static int counter = 0;
    const fs::path folder = base / (name + "-" + std::to_string(++counter));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

void reset_user_folders() {
    std::error_code ec;
    for (const std::string& f : {applications_folder(), directories_folder(), merged_menus_folder(), desktop_folder()})
        fs::remove_all(f, ec);
    if (const char* home = std::getenv("HOME")) fs::remove_all(fs::path(home) / ".local/opt", ec);
}

namespace {

// Contents that compress (repeats) and hold every byte value, different per file.
std::string contents_for(const std::string& name) {
    std::string data = "contents of " + name + "\n";
    for (int i = 0; i < 600; ++i) data += static_cast<char>((i * 7 + name.size()) & 0xFF);
    for (int i = 0; i < 20; ++i) data += name;
    return data;
}

}  // namespace

Medium make_medium(const std::string& folder, const std::string& skipping) {
    Medium medium;
    medium.folder = folder;
    fs::create_directories(folder);
    for (const CopyEntry& e : copy_list()) {
        std::string data;
        if (e.archive()) {
            const std::vector<ArchiveMember> pages = {
                {"convert.html", "<html>convert</html>\n"},
                {"options.html", "<html>options " + std::string(900, 'o') + "</html>\n"}};
            data = pack_archive(pages);
            for (const ArchiveMember& p : pages) medium.installed[e.installed + "/" + p.name] = p.data;
        } else {
            data = contents_for(e.medium);
            medium.installed[e.installed] = data;
        }
        if (e.medium == skipping) {
            medium.installed.erase(e.installed);
            continue;
        }
        std::string error;
        EXPECT_TRUE(szdd_compress(data, folder + "/" + e.medium, &error)) << error;
    }
    return medium;
}

}  // namespace tram::test
