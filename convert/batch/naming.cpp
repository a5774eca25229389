#include "convert/batch/naming.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fnmatch.h>
#include <span>
#include <sys/stat.h>

#include "convert/engine/paths.h"

namespace tram {

namespace {

// The format table's rows of one TargetList, in list order.
std::vector<const Format*> list_rows(bool (*in)(TargetKind)) {
    std::vector<const Format*> rows;
    for (const Format& f : kFormats)
        if (in(f.list)) rows.push_back(&f);
    return rows;
}

const std::vector<const Format*>& image_rows() {
    static const auto rows = list_rows([](TargetKind k) { return k == TargetKind::Image; });
    return rows;
}

// Whether the code an options dialog chose stays for this row instead of the row's own code.
bool keeps_dialog_code(FormatId row, const BatchState& state) {
    switch (row) {
        case FormatId::Eps:
        case FormatId::Epson:
            return state.epsVariant;
        case FormatId::Pdf:
            return state.targetCode == target_code(FormatId::Epdf);
        case FormatId::Sys:
            return state.targetCode >= target_code(FormatId::SysStartLogo) &&
                   state.targetCode <= target_code(FormatId::SysEndLogo);
        default:
            return false;
    }
}

// The sound TargetList for WAV sources; the other list is the same without the MP3 row.
const std::vector<const Format*>& sound_rows() {
    static const auto rows =
        list_rows([](TargetKind k) { return k == TargetKind::Sound || k == TargetKind::SoundWithMp3; });
    return rows;
}

constexpr int kTextCodes[] = {1, 2, 3};
constexpr const char* kTextExt = "txt";

std::string target_path(const std::string& folder, const std::string& path, std::string_view ext) {
    return paths::join(folder, paths::base_name(path) + "." + std::string(ext));
}

// A Windows logo works only under the name the system looks for, whatever the source's name.
std::string logo_name(FormatCode code) {
    if (code == target_code(FormatId::SysWaitLogo)) return "logow.sys";
    if (code == target_code(FormatId::SysEndLogo)) return "logos.sys";
    return "logo.sys";
}

std::string escape_glob(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

int64_t nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

}  // namespace

std::string image_target_name(BatchState& state, const std::string& path, const std::string& targetFolder) {
    const int row = state.targetList.index;
    const auto& rows = image_rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    const Format& f = *rows[static_cast<size_t>(row)];
    if (!keeps_dialog_code(f.id, state)) state.targetCode = f.targetCode;
    if (f.id == FormatId::Sys) return paths::join(targetFolder, logo_name(state.targetCode));
    return target_path(targetFolder, path, f.targetExt);
}

// Rows are counted in the list the user sees. Only when no sound list is shown (a caller
// without a window) does the source's extension decide: a WAV source next to others under
// "All sound files" would otherwise be named one row off (WAV picked, VOC written).
bool list_has_mp3(const BatchState& state, const std::string& path) {
    if (state.targetList.kind == TargetKind::SoundWithMp3) return true;
    if (state.targetList.kind == TargetKind::Sound) return false;
    return sound_list_has_mp3(path);
}

std::string sound_target_name(BatchState& state, const std::string& path, const std::string& targetFolder) {
    const bool wavSource = list_has_mp3(state, path);
    int row = state.targetList.index;
    if (row < 0) return {};
    for (const Format* entry : sound_rows()) {
        if (entry->list == TargetKind::SoundWithMp3 && !wavSource) continue;
        if (row-- == 0) {
            state.targetCode = entry->targetCode;
            return target_path(targetFolder, path, entry->targetExt);
        }
    }
    return {};
}

std::string text_target_name(BatchState& state, const std::string& path, const std::string& targetFolder,
                             int* textCode) {
    const int row = state.targetList.index;
    if (textCode && row >= 0 && row < static_cast<int>(std::size(kTextCodes))) *textCode = kTextCodes[row];
    return target_path(targetFolder, path, kTextExt);
}

int find_pattern(const uint8_t* bytes, std::string_view pattern, int count) {
    if (count <= 0 || !bytes) return -1;
    const std::string_view haystack(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    const size_t at = haystack.find(pattern);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

FolderSnapshot FolderSnapshot::take(const std::string& targetFolder, const std::string& base,
                                    const std::string& pattern) {
    FolderSnapshot snapshot;
    snapshot.folder_ = paths::collapse_separators(targetFolder);
    snapshot.glob_ = escape_glob(base) + pattern;
    snapshot.before_ = snapshot.matches();
    return snapshot;
}

std::map<std::string, FolderSnapshot::Stamp> FolderSnapshot::matches() const {
    std::map<std::string, Stamp> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_.empty() ? "." : folder_, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (::fnmatch(glob_.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        struct stat st {};
        if (::lstat(paths::join(folder_, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found[name] = Stamp{static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
                            nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    }
    return found;
}

void list_written_files(std::vector<std::string>& collector, const FolderSnapshot& before) {
    for (const auto& [name, stamp] : before.matches()) {
        const auto old = before.before_.find(name);
        if (old != before.before_.end() && old->second == stamp) continue;  // there before, untouched
        collector.push_back(paths::join(before.folder_, name));
    }
}

std::string free_target_name(const std::string& target, const std::function<bool(const std::string&)>& taken) {
    if (!taken(target)) return target;
    const paths::PathParts p = paths::split(target);
    for (int n = 2;; ++n) {
        const std::string name = paths::join(p.folder, p.base + " (" + std::to_string(n) + ")" + p.extension);
        if (!taken(name)) return name;
    }
}

}  // namespace tram
