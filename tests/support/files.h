#pragma once
// Whole-file reads and writes and fresh folders for the tests. Header-only and free of
// other project headers, so that helpers compiled without the support library can use it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tram::test {

// The bytes of a file, "" when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes bytes as the whole content of a file.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// An empty folder of that name under the test's TMPDIR.
inline std::filesystem::path fresh_folder(const std::string& name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace tram::test
