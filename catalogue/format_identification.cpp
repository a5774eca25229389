// Identification of sources and targets by extension, with a content sniff for the few
// extensions that unrelated formats share.
#include "catalogue/catalogue.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <sys/stat.h>

#include "companions/common/paths.h"

namespace tram {
namespace {

struct SourceRow {
    const char* ext;
    SourceRoute route;
    FormatCode code;
};

// Every extension read by extension alone. ".aif" stands for every extension that begins
// with ".aif" (see catalogue_key). Rows with route 255 are formats that only a writer knows.
constexpr SourceRow kSourceRows[] = {
    {".301", 1, 193},
    {".ai", 1, 190},
    {".ani", 1, 220},
    {".avs", 1, 2},
    {".bie", 1, 126},
    {".bmp", 1, 4},
    {".cur", 1, 199},
    {".dcm", 1, 159},
    {".dcx", 1, 12},
    {".dib", 1, 13},
    {".e4e", 1, 65},
    {".epi", 1, 162},
    {".eps", 1, 17},
    {".ept", 1, 135},
    {".fax", 1, 21},
    {".fits", 1, 22},
    {".fts", 1, 22},
    {".gif", 1, 24},
    {".ica", 1, 200},
    {".icb", 1, 169},
    {".ico", 1, 36},
    {".j6i", 1, 195},
    {".jpeg", 1, 43},
    {".jpg", 1, 43},
    {".kdc", 1, 210},
    {".mif", 1, 127},
    {".mng", 1, 134},
    {".mtv", 1, 48},
    {".ofx", 1, 202},
    {".org", 1, 206},
    {".p7", 1, 171},
    {".pbm", 1, 49},
    {".pcd", 1, 50},
    {".pcl", 1, 51},
    {".pct", 1, 52},
    {".pcx", 1, 53},
    {".pdf", 1, 56},
    {".pdx", 1, 180},
    {".pgm", 1, 57},
    {".pmp", 1, 196},
    {".png", 1, 62},
    {".pnm", 1, 106},
    {".ppm", 1, 63},
    {".ps", 1, 64},
    {".psd", 1, 65},
    {".rad", 1, 166},
    {".ras", 1, 66},
    {".rgb", 1, 68},
    {".rle", 1, 72},
    {".sct", 1, 181},
    {".sgi", 1, 68},  // Iris RGB like ".rgb"
    {".sfw", 1, 163},
    {".sj1", 1, 197},
    {".sun", 1, 66},
    {".sys", 1, 156},
    {".tga", 1, 80},
    {".tif", 1, 81},
    {".tim", 1, 153},
    {".ttf", 1, 209},
    {".vcr", 1, 83},
    {".vda", 1, 168},
    {".vif", 1, 93},
    {".vst", 1, 170},
    {".xbm", 1, 86},
    {".xpm", 1, 87},
    {".xwd", 1, 88},
    {".yuv", 1, 89},
    {".bga", 2, 3},
    {".gem", 2, 201},
    {".ham", 2, 208},
    {".iax", 2, 35},
    {".img", 2, 42},
    {".kps", 2, 158},
    {".lbm", 2, 45},
    {".vga", 2, 82},
    {".vid", 2, 84},
    {".411", 3, 176},
    {".afl", 3, 227},
    {".atk", 3, 97},
    {".bfl", 3, 225},
    {".cmt", 3, 184},
    {".cmu", 3, 11},
    {".dis", 3, 172},
    {".doo", 3, 217},
    {".fac", 3, 20},
    {".hf", 3, 164},
    {".hgl", 3, 173},
    {".hp", 3, 173},
    {".k25", 3, 192},
    {".koa", 3, 183},
    {".lff", 3, 219},
    {".mac", 3, 46},
    {".mrf", 3, 102},
    {".pdb", 3, 154},
    {".pi1", 3, 58},
    {".pi3", 3, 59},
    {".pix", 3, 61},  // Tmgraphc's own reader: the imaging library reads one row only
    {".plt", 3, 173},
    {".q4", 3, 229},
    {".qrt", 3, 172},
    {".rla", 3, 69},  // Tmgraphc's own reader, as for .pix
    {".scr", 3, 107},
    {".sld", 3, 123},
    {".spc", 3, 155},
    {".spu", 3, 104},
    {".zxs", 3, 213},
    {".hdf", 5, 33},
    {".awg", 6, 203},
    {".bmf", 6, 221},
    {".cam", 6, 188},
    {".clp", 6, 10},
    {".cmx", 6, 222},
    {".emf", 6, 16},
    {".flc", 6, 223},
    {".neo", 6, 103},
    {".pat", 6, 233},
    {".pc1", 6, 214},
    {".pc3", 6, 215},
    {".pms", 6, 182},
    {".pot", 6, 212},
    {".sdd", 6, 204},
    {".shs", 6, 231},
    {".sit", 6, 118},
    {".sna", 6, 111},
    {".sp", 6, 114},
    {".st4", 6, 216},
    {".st5", 6, 216},
    {".st6", 6, 216},
    {".st7", 6, 216},
    {".st8", 6, 216},
    {".wmf", 6, 85},
    {".z80", 6, 113},
    {".zmf", 6, 187},
    {".8svx", 8, 1},  // a sound, read by SoX like AIFF
    {".aif", 8, 2},
    {".al", 8, 3},
    {".au", 8, 4},
    {".hcom", 8, 6},
    {".j6s", 8, 198},
    {".maud", 8, 7},
    {".mod", 8, 9},
    {".raw", 8, 12},
    {".sb", 8, 13},
    {".sf", 8, 14},
    {".smp", 8, 15},
    {".sndr", 8, 18},
    {".sndt", 8, 19},
    {".sw", 8, 20},
    {".txw", 8, 21},
    {".ub", 8, 22},
    {".ul", 8, 23},
    {".uw", 8, 24},
    {".voc", 8, 25},
    {".wav", 8, 26},
    {".wve", 8, 27},
    {".m1v", 9, 189},
    {".m2v", 9, 161},
    {".mpeg", 9, 157},
    {".mpg", 9, 157},
    {".txt", 11, 1},
    {".mp1", 12, 255},
    {".mp2", 12, 255},
    {".mp3", 12, 11},
    {".epson", 255, 175},
    {".gry", 255, 32},
    {".mgr", 255, 47},
    {".mid", 255, 8},
    {".wrl", 255, 150},
    {".zx", 255, 116},
};

struct TargetRow {
    const char* ext;
    TargetRoute route;
};

constexpr TargetRow kTargetRows[] = {
    {".avs", 1},
    {".bie", 1},
    {".bmp", 1},
    {".dcx", 1},
    {".dib", 1},
    {".epi", 1},
    {".eps", 1},
    {".ept", 1},
    {".fax", 1},
    {".fts", 1},
    {".gif", 1},
    {".gry", 1},
    {".icb", 1},
    {".jpg", 1},
    {".mif", 1},
    {".mng", 1},
    {".mtv", 1},
    {".p7", 1},
    {".pbm", 1},
    {".pcd", 1},
    {".pcl", 1},
    {".pct", 1},
    {".pcx", 1},
    {".pdf", 1},
    {".pgm", 1},
    {".png", 1},
    {".pnm", 1},
    {".ppm", 1},
    {".ps", 1},
    {".psd", 1},
    {".ras", 1},
    {".rgb", 1},
    {".sgi", 1},
    {".sys", 1},
    {".tga", 1},
    {".tif", 1},
    {".vcr", 1},
    {".vda", 1},
    {".vif", 1},
    {".vst", 1},
    {".xbm", 1},
    {".xpm", 1},
    {".xwd", 1},
    {".bga", 2},
    {".iax", 2},
    {".ico", 2},
    {".iff", 2},
    {".img", 2},
    {".kps", 2},
    {".lbm", 2},
    {".vga", 2},
    {".vid", 2},
    {".atk", 3},
    {".cmu", 3},
    {".epson", 3},
    {".fac", 3},
    {".hf", 3},
    {".koa", 3},
    {".lff", 3},
    {".mac", 3},
    {".mgr", 3},
    {".mrf", 3},
    {".neo", 3},
    {".pdb", 3},
    {".pi1", 3},
    {".pi3", 3},
    {".pix", 3},
    {".sfi", 3},
    {".six", 3},
    {".spu", 3},
    {".vbm", 3},
    {".wrl", 3},
    {".rla", 4},
    {".rle", 4},
    {".hdf", 5},
    {".pic", 6},
    {".pms", 6},
    {".pot", 6},
    {".scr", 6},
    {".sit", 6},
    {".sna", 6},
    {".sp", 6},
    {".z80", 6},
    {".zx", 6},
    {".avi", 7},
    {".8svx", 8},
    {".aif", 8},
    {".al", 8},
    {".au", 8},
    {".cdr", 8},  // the sound targets are the only CDR targets
    {".hcom", 8},
    {".maud", 8},
    {".mid", 8},
    {".raw", 8},
    {".sb", 8},
    {".sf", 8},
    {".smp", 8},
    {".snd", 8},
    {".sndr", 8},
    {".sndt", 8},
    {".sw", 8},
    {".txw", 8},
    {".ub", 8},
    {".ul", 8},
    {".uw", 8},
    {".voc", 8},
    {".wav", 8},
    {".wve", 8},
    {".txt", 11},
    {".mp3", 13},
    {".cur", 14},
};

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool begins_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower_ascii(s[i]) != lower_ascii(prefix[i])) return false;
    return true;
}

// The key the tables are looked up by: the extension in lower case, with the whole AIFF
// family (".aif", ".aiff", ".aifc" ...) folded into ".aif".
std::string catalogue_key(const std::string& path) {
    std::string key = paths::lower_extension(path);
    if (key.compare(0, 4, ".aif") == 0) key = ".aif";
    return key;
}

template <typename Row, size_t N>
const Row* find_row(const Row (&rows)[N], const std::string& key) {
    for (const Row& row : rows)
        if (key == row.ext) return &row;
    return nullptr;
}

// The first `count` bytes of a file, or fewer when the file is shorter; nullopt when it
// cannot be opened. Only regular files are opened: a pipe or device would block or never end.
std::optional<std::string> read_head(const std::string& path, size_t count) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string head(count, '\0');
    head.resize(std::fread(head.data(), 1, count, f));
    std::fclose(f);
    return head;
}

// The sniffed extensions. Each rule names how many leading bytes it reads (0: none) and
// decides from them; the two operations read different lengths, so a 5-byte ".pic" has a
// code but no route. Text signatures compare case-insensitively, single bytes exactly.
using Head = std::optional<std::string>;  // nullopt: the file could not be opened

bool shorter(const Head& head, size_t count) { return !head || head->size() < count; }
// An Animator FLIC: the magic 0xAF11 (FLI) or 0xAF12 (FLC) after the 4-byte file size,
// then a frame count and a size that a picture can have; C64 FLI pictures (a load address
// and the screen data) have none of this. D4 6E at the start is what the first FLIC files
// recognised by their size held.
bool is_flc(const std::string& head) {
    auto u16 = [&](size_t at) { return unsigned(uint8_t(head[at])) | unsigned(uint8_t(head[at + 1])) << 8; };
    if (uint8_t(head[0]) == 0xD4 && uint8_t(head[1]) == 0x6E) return true;
    if (head.size() < 12 || (u16(4) != 0xAF11 && u16(4) != 0xAF12)) return false;
    return u16(8) > 0 && u16(8) <= 4096 && u16(10) > 0 && u16(10) <= 4096;
}

// An IFF file names its kind after "FORM" and the length: an 8SVX sound goes to the sound
// route whatever its extension, every other kind (ILBM, PBM) stays a picture.
bool is_8svx(const Head& head) {
    return !shorter(head, 12) && head->compare(0, 4, "FORM") == 0 && head->compare(8, 4, "8SVX") == 0;
}

// An XIF file carries its signature after an 8-byte prefix.
FormatCode xif_kind(const Head& head) {
    if (shorter(head, 80)) return 0;
    const std::string_view body = std::string_view(*head).substr(8);
    if (begins_with_nocase(body, "XEROX DIFF")) return 230;
    if (begins_with_nocase(body, "GIF")) return 24;
    return kUnlisted;
}

struct SniffRow {
    const char* ext;
    size_t routeBytes;
    SourceRoute (*route)(const Head& head, int targetIndex);
    size_t codeBytes;
    FormatCode (*code)(const Head& head);
};

const SniffRow kSniffRows[] = {
    {".avi", 0, [](const Head&, int targetIndex) -> SourceRoute { return targetIndex == kAviMifTargetIndex ? 7 : 1; },
     0, [](const Head&) -> FormatCode { return 92; }},
    {".bin", 4, [](const Head& h, int) -> SourceRoute { return (shorter(h, 4) || (*h)[0] != 'G') ? kUnlisted : 3; },
     4, [](const Head& h) -> FormatCode { return (shorter(h, 4) || (*h)[0] != 'G') ? kUnlisted : 224; }},
    {".cdr", 4, [](const Head& h, int) -> SourceRoute {
         if (shorter(h, 4)) return kUnlisted;
         return begins_with_nocase(*h, "RIFF") ? 6 : 8;
     },
     4, [](const Head& h) -> FormatCode {
         if (shorter(h, 4)) return kUnlisted;
         return begins_with_nocase(*h, "RIFF") ? 205 : 5;
     }},
    {".fli", 12, [](const Head& h, int) -> SourceRoute {
         if (shorter(h, 4)) return kUnlisted;
         return is_flc(*h) ? 6 : 3;
     },
     12, [](const Head& h) -> FormatCode {
         if (shorter(h, 4)) return kUnlisted;
         return is_flc(*h) ? 223 : 226;
     }},
    {".iff", 12, [](const Head& h, int) -> SourceRoute { return is_8svx(h) ? 8 : 2; },
     12, [](const Head& h) -> FormatCode { return is_8svx(h) ? 1 : 41; }},
    {".pic", 9, [](const Head& h, int) -> SourceRoute {
         if (!h) return kUnlisted;
         if (h->size() < 9) return 0;
         return begins_with_nocase(*h, "oconv") ? 6 : 3;
     },
     4, [](const Head& h) -> FormatCode {
         if (shorter(h, 4)) return kUnlisted;
         if (begins_with_nocase(*h, "PIC")) return 125;
         if ((*h)[0] == '0' && (*h)[1] == '9') return 218;
         return 105;
     }},
    {".snd", 9, [](const Head& h, int) -> SourceRoute {
         if (shorter(h, 9)) return 0;
         return begins_with_nocase(std::string_view(*h).substr(2), "MUSICAM") ? 12 : 8;
     },
     0, [](const Head&) -> FormatCode { return 17; }},
    {".xif", 80, [](const Head& h, int) -> SourceRoute {
         const FormatCode kind = xif_kind(h);
         return (kind == 0 || kind == kUnlisted) ? kind : 1;
     },
     80, xif_kind},
};

Head head_if(const std::string& path, size_t count) { return count ? read_head(path, count) : Head{}; }

// Targets whose route depends on the batch: MPEG from an AVI source goes through the AVI
// library, the Abekas flavour of YUV through the netpbm-based writer.
struct TargetRuleRow {
    const char* ext;
    TargetRoute (*route)(FormatCode sourceCode, FormatCode targetCode);
};

constexpr TargetRuleRow kTargetRuleRows[] = {
    {".mpg", [](FormatCode source, FormatCode) { return TargetRoute(source == 92 ? 7 : 1); }},
    {".yuv", [](FormatCode, FormatCode target) { return TargetRoute(target == 130 ? 3 : 1); }},
};

}  // namespace


SourceRoute classify_source(const std::string& path, int targetListIndex) {
    const std::string key = catalogue_key(path);
    if (const SniffRow* rule = find_row(kSniffRows, key))
        return rule->route(head_if(path, rule->routeBytes), targetListIndex);
    if (const SourceRow* row = find_row(kSourceRows, key)) return row->route;
    return kUnlisted;
}

FormatCode source_format_code(const std::string& path) {
    const std::string key = catalogue_key(path);
    if (const SniffRow* rule = find_row(kSniffRows, key)) return rule->code(head_if(path, rule->codeBytes));
    if (const SourceRow* row = find_row(kSourceRows, key)) return row->code;
    return kUnlisted;
}

TargetRoute classify_target(const std::string& targetPath, FormatCode sourceCode, FormatCode targetCode) {
    const std::string key = catalogue_key(targetPath);
    if (const TargetRuleRow* rule = find_row(kTargetRuleRows, key)) return rule->route(sourceCode, targetCode);
    if (const TargetRow* row = find_row(kTargetRows, key)) return row->route;
    return kUnlisted;
}

bool is_convertible(SourceRoute source, TargetRoute target) {
    if (source == 11) return target == 11;
    return source != kUnlisted;
}

}  // namespace tram
