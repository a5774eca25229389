#include "convert/naming.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fnmatch.h>
#include <span>
#include <sys/stat.h>

#include "convert/paths.h"

namespace tram {

namespace {

struct ImageRow {
    FormatCode code;
    const char* ext;
};

// One row per item of the image TargetList, in list order.
const ImageRow kImageRows[] = {
    {97, "atk"},   {2, "avs"},    {3, "bga"},   {126, "bie"}, {4, "bmp"},   {11, "cmu"},
    {12, "cur"},   {12, "dcx"},   {13, "dib"},  {17, "eps"},  {175, "epson"}, {20, "fac"},
    {194, "fax"},  {21, "fax"},   {22, "fts"},  {24, "gif"},  {32, "gry"},  {33, "hdf"},
    {164, "hf"},   {35, "iax"},   {169, "icb"}, {36, "ico"},  {41, "iff"},  {42, "img"},
    {43, "jpg"},   {183, "koa"},  {45, "lbm"},  {46, "mac"},  {47, "mgr"},  {127, "mif"},
    {134, "mng"},  {157, "mpg"},  {102, "mrf"}, {48, "mtv"},  {103, "neo"}, {171, "p7"},
    {49, "pbm"},   {50, "pcd"},   {51, "pcl"},  {52, "pct"},  {53, "pcx"},  {154, "pdb"},
    {56, "pdf"},   {57, "pgm"},   {58, "pi1"},  {59, "pi3"},  {125, "pic"}, {61, "pix"},
    {182, "pms"},  {62, "png"},   {106, "pnm"}, {212, "pot"}, {63, "ppm"},  {64, "ps"},
    {178, "ps"},   {179, "ps"},   {65, "psd"},  {177, "tif"}, {66, "ras"},  {68, "rgb"},
    {69, "rla"},   {72, "rle"},   {107, "scr"}, {160, "sfi"}, {75, "sgi"},  {118, "sit"},
    {211, "six"},  {111, "sna"},  {114, "sp"},  {104, "spu"}, {156, "sys"}, {80, "tga"},
    {81, "tif"},   {140, "vbm"},  {83, "vcr"},  {168, "vda"}, {82, "vga"},  {84, "vid"},
    {93, "vif"},   {170, "vst"},  {150, "wrl"}, {86, "xbm"},  {87, "xpm"},  {88, "xwd"},
    {130, "yuv"},  {89, "yuv"},   {113, "z80"}, {116, "zx"},
};
static_assert(std::size(kImageRows) == 88);

// Rows whose code an options dialog may already have chosen.
constexpr int kEpsRow = 9, kEpsonRow = 10, kPdfRow = 42, kSysRow = 70;

// Whether the dialog-chosen code stays for this row instead of the row's own code.
bool keeps_dialog_code(int row, const BatchState& state) {
    switch (row) {
    case kEpsRow:
    case kEpsonRow: return state.epsVariant;
    case kPdfRow: return state.targetCode == kEpdfCode;
    case kSysRow: return state.targetCode >= kSysLogoFirst && state.targetCode <= kSysLogoLast;
    default: return false;
    }
}

struct SoundRow {
    const char* ext;
    FormatCode code;
    bool wavOnly;  // listed only for WAV sources
};

// The sound TargetList for WAV sources; the other list is the same without the MP3 row.
const SoundRow kSoundRows[] = {
    {"8svx", 1, false}, {"aiff", 2, false}, {"al", 3, false},   {"au", 4, false},
    {"cdr", 5, false},  {"hcom", 6, false}, {"maud", 7, false}, {"mp3", 11, true},
    {"raw", 12, false}, {"sb", 13, false},  {"sf", 14, false},  {"smp", 15, false},
    {"snd", 17, false}, {"sndr", 18, false}, {"sndt", 19, false}, {"sw", 20, false},
    {"txw", 21, false}, {"ub", 22, false},  {"ul", 23, false},  {"uw", 24, false},
    {"voc", 25, false}, {"wav", 26, false}, {"wve", 27, false},
};

constexpr int kTextCodes[] = {1, 2, 3};
constexpr const char* kTextExt = "txt";

std::string target_path(const std::string& folder, const std::string& path, const char* ext) {
    return paths::join(folder, paths::base_name(path) + "." + ext);
}

bool begins_with_wav(const std::string& extension) {
    static constexpr std::string_view kWav = ".wav";
    if (extension.size() < kWav.size()) return false;
    for (size_t i = 0; i < kWav.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(extension[i])) != kWav[i]) return false;
    return true;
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
    if (row < 0 || row >= static_cast<int>(std::size(kImageRows))) return {};
    if (!keeps_dialog_code(row, state)) state.targetCode = kImageRows[row].code;
    return target_path(targetFolder, path, kImageRows[row].ext);
}

// Rows are counted in the list the user sees. Only when no sound list is shown (a caller
// without a window) does the source's extension decide: a WAV source next to others under
// "All sound files" would otherwise be named one row off (WAV picked, VOC written).
bool list_has_mp3(const BatchState& state, const std::string& path) {
    if (state.targetList.kind == TargetKind::SoundWithMp3) return true;
    if (state.targetList.kind == TargetKind::Sound) return false;
    return begins_with_wav(paths::extension_of(path));
}

std::string sound_target_name(BatchState& state, const std::string& path, const std::string& targetFolder) {
    const bool wavSource = list_has_mp3(state, path);
    int row = state.targetList.index;
    if (row < 0) return {};
    for (const SoundRow& entry : kSoundRows) {
        if (entry.wavOnly && !wavSource) continue;
        if (row-- == 0) {
            state.targetCode = entry.code;
            return target_path(targetFolder, path, entry.ext);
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
