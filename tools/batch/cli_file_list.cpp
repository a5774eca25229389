#include "cli_file_list.h"

namespace tram::cli {

std::vector<std::string> read_file_list(std::istream& in, bool nulSeparated) {
    std::vector<std::string> paths;
    std::string entry;
    while (std::getline(in, entry, nulSeparated ? '\0' : '\n'))
        if (!entry.empty()) paths.push_back(entry);
    return paths;
}

}  // namespace tram::cli
