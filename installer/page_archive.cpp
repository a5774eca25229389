#include "installer/page_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tram::install {

namespace {

constexpr size_t kBlock = 512;

std::string octal(unsigned long long value, size_t width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llo", static_cast<int>(width - 1), value);
    return std::string(buffer, width - 1) + '\0';
}

unsigned long long parse_octal(const char* field, size_t width, bool* ok) {
    unsigned long long value = 0;
    size_t i = 0;
    while (i < width && field[i] == ' ') ++i;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) value = value * 8 + (field[i] - '0');
    for (; i < width; ++i)
        if (field[i] != '\0' && field[i] != ' ') *ok = false;
    return value;
}

unsigned checksum(const char* header) {
    unsigned sum = 0;
    for (size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
    return sum;
}

}  // namespace

bool safe_member_name(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string pack_archive(const std::vector<ArchiveMember>& members) {
    std::string out;
    for (const ArchiveMember& m : members) {
        char header[kBlock] = {};
        std::memcpy(header, m.name.data(), std::min<size_t>(m.name.size(), 99));
        std::memcpy(header + 100, octal(0644, 8).data(), 8);
        std::memcpy(header + 108, octal(0, 8).data(), 8);
        std::memcpy(header + 116, octal(0, 8).data(), 8);
        std::memcpy(header + 124, octal(m.data.size(), 12).data(), 12);
        std::memcpy(header + 136, octal(0, 12).data(), 12);  // fixed time: the same pages give the same medium
        header[156] = '0';
        std::memcpy(header + 257, "ustar", 6);
        std::memcpy(header + 263, "00", 2);
        std::memcpy(header + 148, octal(checksum(header), 7).data(), 7);
        header[155] = ' ';
        out.append(header, kBlock);
        out += m.data;
        out.append((kBlock - m.data.size() % kBlock) % kBlock, '\0');
    }
    out.append(2 * kBlock, '\0');
    return out;
}

bool read_archive(const std::string& bytes, std::vector<ArchiveMember>* members, std::string* error) {
    members->clear();
    size_t at = 0;
    while (at + kBlock <= bytes.size()) {
        const char* header = bytes.data() + at;
        if (std::all_of(header, header + kBlock, [](char c) { return c == '\0'; })) return true;
        bool ok = true;
        const unsigned stored = static_cast<unsigned>(parse_octal(header + 148, 8, &ok));
        const unsigned long long size = parse_octal(header + 124, 12, &ok);
        if (!ok || stored != checksum(header)) {
            *error = "damaged archive header";
            return false;
        }
        std::string name(header, strnlen(header, 100));
        if (std::memcmp(header + 257, "ustar", 5) == 0 && header[345] != '\0')
            name = std::string(header + 345, strnlen(header + 345, 155)) + "/" + name;
        const char type = header[156];
        if (type != '0' && type != '\0') {
            *error = name + ": not a regular file";
            return false;
        }
        if (!safe_member_name(name)) {
            *error = name + ": name outside the folder";
            return false;
        }
        at += kBlock;
        if (size > bytes.size() - at) {
            *error = name + ": archive cut short";
            return false;
        }
        members->push_back({name, bytes.substr(at, size)});
        at += (size + kBlock - 1) / kBlock * kBlock;
    }
    *error = "archive without its end";
    return false;
}

}  // namespace tram::install
