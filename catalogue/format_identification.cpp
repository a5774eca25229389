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

// The format that reads, or writes, an extension by itself.
const Format* reading_format(const std::string& key) {
    for (const Format& f : kFormats)
        if (lists_extension(f.reads, key)) return &f;
    return nullptr;
}
const Format* writing_format(const std::string& key) {
    for (const Format& f : kFormats)
        if (lists_extension(f.writes, key)) return &f;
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
    if (shorter(head, 80)) return kUndecided;
    const std::string_view body = std::string_view(*head).substr(8);
    if (begins_with_nocase(body, "XEROX DIFF")) return source_code(FormatId::XeroxDiff);
    if (begins_with_nocase(body, "GIF")) return source_code(FormatId::Gif);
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
    {".avi", 0,
     [](const Head&, int targetIndex) -> SourceRoute {
         return targetIndex == kAviMifTargetIndex ? SourceRoute::Film : SourceRoute::Imaging;
     },
     0, [](const Head&) -> FormatCode { return source_code(FormatId::Avi); }},
    {".bin", 4,
     [](const Head& h, int) -> SourceRoute {
         return (shorter(h, 4) || (*h)[0] != 'G') ? SourceRoute::None : format(FormatId::Pagefox).reader;
     },
     4,
     [](const Head& h) -> FormatCode {
         return (shorter(h, 4) || (*h)[0] != 'G') ? kUnlisted : source_code(FormatId::Pagefox);
     }},
    {".cdr", 4,
     [](const Head& h, int) -> SourceRoute {
         if (shorter(h, 4)) return SourceRoute::None;
         return format(begins_with_nocase(*h, "RIFF") ? FormatId::CorelDraw : FormatId::CdrAudio).reader;
     },
     4,
     [](const Head& h) -> FormatCode {
         if (shorter(h, 4)) return kUnlisted;
         return source_code(begins_with_nocase(*h, "RIFF") ? FormatId::CorelDraw : FormatId::CdrAudio);
     }},
    {".fli", 12,
     [](const Head& h, int) -> SourceRoute {
         if (shorter(h, 4)) return SourceRoute::None;
         return format(is_flc(*h) ? FormatId::Flc : FormatId::C64Fli).reader;
     },
     12,
     [](const Head& h) -> FormatCode {
         if (shorter(h, 4)) return kUnlisted;
         return source_code(is_flc(*h) ? FormatId::Flc : FormatId::C64Fli);
     }},
    {".iff", 12,
     [](const Head& h, int) -> SourceRoute { return format(is_8svx(h) ? FormatId::Svx8 : FormatId::Iff).reader; }, 12,
     [](const Head& h) -> FormatCode { return source_code(is_8svx(h) ? FormatId::Svx8 : FormatId::Iff); }},
    {".pic", 9,
     [](const Head& h, int) -> SourceRoute {
         if (!h) return SourceRoute::None;
         if (h->size() < 9) return SourceRoute::Undecided;
         // Radiance pictures go through the pre-conversion; every other PIC through Tmgraphc.
         return begins_with_nocase(*h, "oconv") ? SourceRoute::Misc : SourceRoute::Graph;
     },
     4,
     [](const Head& h) -> FormatCode {
         if (shorter(h, 4)) return kUnlisted;
         if (begins_with_nocase(*h, "PIC")) return source_code(FormatId::PsionPic);
         if ((*h)[0] == '0' && (*h)[1] == '9') return source_code(FormatId::BioRad);
         return source_code(FormatId::Pictor);
     }},
    {".snd", 9,
     [](const Head& h, int) -> SourceRoute {
         if (shorter(h, 9)) return SourceRoute::Undecided;
         // DALET Layer II is MPEG audio under the raw sound's extension.
         return begins_with_nocase(std::string_view(*h).substr(2), "MUSICAM") ? SourceRoute::MpegAudio
                                                                              : SourceRoute::Sound;
     },
     0, [](const Head&) -> FormatCode { return source_code(FormatId::Snd); }},
    {".xif", 80,
     [](const Head& h, int) -> SourceRoute {
         const FormatCode kind = xif_kind(h);
         if (kind == kUndecided) return SourceRoute::Undecided;
         return kind == kUnlisted ? SourceRoute::None : SourceRoute::Imaging;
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
    {".mpg", [](FormatCode source,
                FormatCode) { return source == source_code(FormatId::Avi) ? TargetRoute::Avi : TargetRoute::Imaging; }},
    {".yuv",
     [](FormatCode, FormatCode target) {
         return target == target_code(FormatId::YuvAbekas) ? TargetRoute::Graph : TargetRoute::Imaging;
     }},
};

}  // namespace

SourceRoute classify_source(const std::string& path, int targetListIndex) {
    const std::string key = catalogue_key(path);
    if (const SniffRow* rule = find_row(kSniffRows, key))
        return rule->route(head_if(path, rule->routeBytes), targetListIndex);
    if (const Format* f = reading_format(key)) return f->reader;
    return SourceRoute::None;
}

FormatCode source_format_code(const std::string& path) {
    const std::string key = catalogue_key(path);
    if (const SniffRow* rule = find_row(kSniffRows, key)) return rule->code(head_if(path, rule->codeBytes));
    if (const Format* f = reading_format(key)) return f->sourceCode;
    return kUnlisted;
}

TargetRoute classify_target(const std::string& targetPath, FormatCode sourceCode, FormatCode targetCode) {
    const std::string key = catalogue_key(targetPath);
    if (const TargetRuleRow* rule = find_row(kTargetRuleRows, key)) return rule->route(sourceCode, targetCode);
    if (const Format* f = writing_format(key)) return f->writer;
    return TargetRoute::None;
}

bool is_convertible(SourceRoute source, TargetRoute target) {
    if (source == SourceRoute::Text) return target == TargetRoute::Text;
    return source != SourceRoute::None;
}

bool sound_list_has_mp3(const std::string& path) {
    const std::string ext = paths::lower_extension(path);
    if (ext.compare(0, 4, ".wav") == 0) return true;
    for (const Format& f : kFormats)
        if (f.writer == TargetRoute::SoundCodec && lists_extension(f.reads, ext)) return true;
    return false;
}

}  // namespace tram
