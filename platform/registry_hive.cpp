#include "platform/registry_hive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "companions/common/bounded_read.h"
#include "companions/common/leftovers.h"
#include "companions/common/paths.h"

namespace tram {

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

namespace {

constexpr const char* kHeader = "REGEDIT4";
constexpr const char* kRoot = "HKEY_CURRENT_USER";
constexpr size_t kHexPerLine = 24;

// A quoted REGEDIT4 string: backslash and quote escaped, every other byte as it is.
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

// Line breaks and other control bytes have no spelling inside a REGEDIT4 string.
bool quotable(const std::vector<uint8_t>& data) {
    for (uint8_t b : data)
        if (b < 0x20 || b == 0x7f) return false;
    return true;
}

std::string hex_list(uint32_t type, const std::vector<uint8_t>& data) {
    char prefix[24];
    if (type == 3)
        std::snprintf(prefix, sizeof prefix, "hex:");
    else
        std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
    std::string out = prefix;
    for (size_t i = 0; i < data.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        if (i) out += (i % kHexPerLine == 0) ? ",\\\n  " : ",";
        out += byte;
    }
    return out;
}

std::string format_value(const RegValue& value) {
    const auto type = static_cast<uint32_t>(value.type);
    if (value.type == RegType::Dword && value.data.size() == 4) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | value.data[static_cast<size_t>(i)];
        char buf[24];
        std::snprintf(buf, sizeof buf, "dword:%08x", v);
        return buf;
    }
    if (value.type == RegType::Sz && quotable(value.data))
        return quote(std::string(value.data.begin(), value.data.end()));
    return hex_list(type, value.data);
}

// Reads a quoted string at text[pos] (pos on the opening quote); pos ends after the closing quote.
bool unquote(const std::string& text, size_t& pos, std::string& out, std::string& why) {
    out.clear();
    ++pos;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"') return true;
        if (c == '\\') {
            if (pos >= text.size() || (text[pos] != '\\' && text[pos] != '"')) {
                why = "unknown escape in a string";
                return false;
            }
            c = text[pos++];
        }
        out += c;
    }
    why = "unterminated string";
    return false;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_hex_number(const std::string& text, uint64_t limit, uint32_t& out) {
    if (text.empty() || text.size() > 8) return false;
    uint64_t v = 0;
    for (char c : text) {
        const int d = hex_digit(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    if (v > limit) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool parse_bytes(const std::string& list, std::vector<uint8_t>& out) {
    out.clear();
    std::string item;
    std::istringstream in(list);
    while (std::getline(in, item, ',')) {
        const auto b = item.find_first_not_of(" \t");
        const auto e = item.find_last_not_of(" \t");
        if (b == std::string::npos) return false;
        uint32_t v = 0;
        if (!parse_hex_number(item.substr(b, e - b + 1), 0xff, v)) return false;
        out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

bool parse_data(const std::string& data, RegValue& value, std::string& why) {
    if (!data.empty() && data[0] == '"') {
        size_t pos = 0;
        std::string text;
        if (!unquote(data, pos, text, why)) return false;
        if (data.find_first_not_of(" \t", pos) != std::string::npos) {
            why = "text after a string";
            return false;
        }
        value = RegValue{RegType::Sz, std::vector<uint8_t>(text.begin(), text.end())};
        return true;
    }
    if (data.rfind("dword:", 0) == 0) {
        uint32_t v = 0;
        if (!parse_hex_number(data.substr(6), 0xffffffffu, v)) {
            why = "bad dword";
            return false;
        }
        value = RegValue{RegType::Dword,
                         {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)}};
        return true;
    }
    uint32_t type = 3;
    std::string list;
    if (data.rfind("hex:", 0) == 0) {
        list = data.substr(4);
    } else if (data.rfind("hex(", 0) == 0) {
        const auto close = data.find("):");
        if (close == std::string::npos || !parse_hex_number(data.substr(4, close - 4), 0xffffffffu, type)) {
            why = "bad hex type";
            return false;
        }
        list = data.substr(close + 2);
    } else {
        why = "unknown value data";
        return false;
    }
    value.type = static_cast<RegType>(type);
    if (!parse_bytes(list, value.data)) {
        why = "bad hex bytes";
        return false;
    }
    return true;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool make_folders(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (folder != "/" && folder != "." && !make_folders(tram::paths::folder_or_current(folder))) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::string hive_path() {
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = xdg;  // relative values are ignored, as the XDG rules ask
    else
        config = paths::join(home_folder(), ".config");
    return paths::join(config, "Tramorine/user.reg");
}

HiveRegistry::HiveRegistry(std::string file) : file_(std::move(file)) {
    remove_dead_leftovers(paths::folder_or_current(file_), paths::file_name(file_) + ".", 6, false, false);
    load();
}

HiveRegistry::FileStamp HiveRegistry::stamp() const {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) return {};
    return {true, static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
            int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

void HiveRegistry::load() {
    error_.clear();
    tree_.clear();
    loaded_ = stamp();
    // Never a FIFO or a device: reading one would wait for ever.
    const BoundedRead text = read_bounded_file(file_, kMostHiveBytes);
    if (!text.text) {
        if (!text.missing) error_ = file_ + ": cannot be read (" + text.why + ")";
        return;  // no hive yet: an empty registry
    }
    std::string why;
    if (!parse(*text.text, tree_, &why)) {
        error_ = file_ + ": " + why;
        tree_.clear();
    }
}

long HiveRegistry::usable() {
    // Pick up what another process (the installer, say) wrote since, unless that would
    // drop changes of ours that are not on disk yet.
    if (!dirty_ && !(stamp() == loaded_)) load();
    return ok() ? kRegOk : kRegError;
}

std::string HiveRegistry::format(const RegistryTree& tree) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [folded, key] : tree.keys()) {
        if (key.path.empty() && key.values.empty()) continue;
        out += "\n[";
        out += kRoot;
        if (!key.path.empty()) out += "\\" + key.path;
        out += "]\n";
        for (const auto& [name, value] : key.values)
            out += (name.empty() ? std::string("@") : quote(name)) + "=" + format_value(value) + "\n";
    }
    return out;
}

bool HiveRegistry::parse(const std::string& text, RegistryTree& tree, std::string* error) {
    tree.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool header = false;
    RegKeyData* key = nullptr;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';') continue;
        line.erase(0, first);
        if (!header) {
            if (line != kHeader) return fail("not a REGEDIT4 file");
            header = true;
            continue;
        }
        if (line[0] == '[') {
            const auto close = line.rfind(']');
            if (close == std::string::npos || line.find_first_not_of(" \t", close + 1) != std::string::npos)
                return fail("bad key line");
            const std::string name = line.substr(1, close - 1);
            const std::string root = name.substr(0, name.find('\\'));
            if (RegistryTree::fold(root) != RegistryTree::fold(kRoot)) return fail("key outside HKEY_CURRENT_USER");
            key = &tree.ensure(root.size() < name.size() ? name.substr(root.size() + 1) : "", nullptr);
            continue;
        }
        if (!key) return fail("value before any key");
        std::string name;
        size_t pos = 0;
        std::string why;
        if (line[0] == '@') {
            pos = 1;
        } else if (line[0] == '"') {
            if (!unquote(line, pos, name, why)) return fail(why);
        } else {
            return fail("bad value line");
        }
        if (pos >= line.size() || line[pos] != '=') return fail("expected '='");
        std::string data = line.substr(pos + 1);
        // Long hex lists go on over several lines, each but the last ending with "\".
        while (data.rfind("hex", 0) == 0 && !data.empty() && data.back() == '\\') {
            data.pop_back();
            if (!std::getline(in, line)) return fail("hex list cut short");
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto b = line.find_first_not_of(" \t");
            data += b == std::string::npos ? "" : line.substr(b);
        }
        while (!data.empty() && (data.back() == ' ' || data.back() == '\t')) data.pop_back();
        RegValue value;
        if (!parse_data(data, value, why)) return fail(why);
        key->set(name, std::move(value));
    }
    if (!header) return fail("not a REGEDIT4 file");
    return true;
}

long HiveRegistry::flush() {
    if (!ok()) return kRegError;
    const std::string folder = tram::paths::folder_or_current(file_);
    if (!make_folders(folder)) return kRegError;
    std::string temp = file_ + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return kRegError;
    // Locked while it is written: a copy left by a window killed during its save has no
    // owner, and the next start removes it.
    if (!take_owner_lock(fd)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return kRegError;
    }
    bool good = write_all(fd, format(tree_)) && ::fsync(fd) == 0;
    good = (::close(fd) == 0) && good;
    if (good) good = ::rename(temp.c_str(), file_.c_str()) == 0;
    if (!good) {
        ::unlink(temp.c_str());
        return kRegError;
    }
    loaded_ = stamp();
    // The rename itself must reach the disk too.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return kRegOk;
}

}  // namespace tram
