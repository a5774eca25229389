#include "installer/manifest.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "installer/lz_file.h"

namespace tram::install {

namespace {

void add_once(std::vector<std::string>& list, const std::string& path) {
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

}  // namespace

void Manifest::add_file(const std::string& path) { add_once(files, path); }
void Manifest::add_folder(const std::string& path) { add_once(folders, path); }

bool Manifest::load(const std::string& file, Manifest* manifest, std::string* error) {
    *manifest = {};
    std::ifstream in(file);
    if (!in) return true;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        if (line.starts_with("file "))
            manifest->add_file(line.substr(5));
        else if (line.starts_with("folder "))
            manifest->add_folder(line.substr(7));
        else {
            if (error) *error = file + ": line " + std::to_string(number) + ": not understood";
            return false;
        }
    }
    return true;
}

bool Manifest::save(const std::string& file, std::string* error) const {
    std::ostringstream out;
    out << "# What the installation of Tramorine created; uninst removes it.\n";
    for (const std::string& f : folders) out << "folder " << f << "\n";
    for (const std::string& f : files) out << "file " << f << "\n";
    const CopyOutcome outcome = write_file_atomically(file, out.str(), 0644);
    if (!outcome.ok() && error) *error = outcome.reason;
    return outcome.ok();
}

}  // namespace tram::install
