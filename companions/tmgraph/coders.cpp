#include "coders.h"

#include "common/imaging_name.h"
#include "common/paths.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace tmgraph::detail {
namespace {

using O = OwnCodec;
// Prefixes (old and current names) and the extensions of the catalogue's imaging read and
// write tables. Without a row the library chooses by itself, and it writes names it does
// not know as PPM: every extension we write therefore has a row.
constexpr CoderRow kCoders[] = {
    // prefix     extensions          magick   true   force  own
    {"AVS", "avs", "AVS", false, false, O::None},
    {"BMP", "bmp dib sys", "BMP", false, true, O::None},
    {"BMP24", "", "BMP3", true, false, O::None},
    {"BMP32", "", "BMP3", true, false, O::None},   // BMP with alpha when there is any
    {"CUR", "cur", "ICO", false, false, O::None},  // an icon, marked as a cursor
    {"DCX", "dcx", "DCX", false, false, O::None},
    {"DIGIFAX", "", "FAX", false, false, O::Digifax},
    {"EPS", "eps", "EPS", false, false, O::None},
    {"EPS2", "", "EPS2", false, false, O::None},
    {"EPSF", "", "EPSF", false, false, O::None},
    {"EPSI", "epi", "EPSI", false, false, O::None},
    {"EPT", "ept", "EPT", false, true, O::Ept},
    {"EPST", "", "EPT", false, false, O::Ept},
    {"EPDF", "", "EPDF", false, false, O::None},
    {"FAX", "fax", "FAX", false, true, O::None},
    {"FITS", "fts fits", "FITS", false, false, O::Fits},
    {"GIF", "gif", "GIF", false, false, O::None},
    {"GIF87", "", "GIF87", false, false, O::None},
    {"GRAY", "gry", "GRAY", false, true, O::None},
    {"ICB", "icb", "ICB", false, false, O::None},
    {"JBIG", "bie jbg jbig", "JBIG", false, false, O::None},
    {"JPEG", "jpg jpeg jpe", "JPEG", false, false, O::None},
    {"MIFF", "mif miff", "MIFF", false, true, O::None},
    {"MNG", "mng", "MNG", false, false, O::None},
    {"MTV", "mtv", "MTV", false, false, O::None},
    {"P7", "p7", "P7", false, true, O::P7},
    {"PBM", "pbm", "PBM", false, false, O::None},
    {"PCD", "pcd", "PCD", false, false, O::None},
    {"PCL", "pcl", "PCL", false, false, O::None},
    {"PCX", "pcx", "PCX", false, false, O::None},
    {"PDF", "pdf", "PDF", false, false, O::None},
    {"PGM", "pgm", "PGM", false, false, O::None},
    {"PICT", "pct pict", "PICT", false, false, O::None},
    {"PNG", "png", "PNG", false, false, O::None},
    {"PNM", "pnm", "PNM", false, false, O::None},
    {"PPM", "ppm", "PPM", false, false, O::None},
    {"PS", "ps", "PS", false, false, O::None},
    {"PS2", "", "PS2", false, false, O::None},
    {"PS3", "", "PS3", false, false, O::None},
    {"PSD", "psd e4e", "PSD", false, true, O::None},
    {"PTIF", "", "PTIF", false, false, O::None},
    {"RAS", "ras sun", "SUN", false, false, O::None},
    {"RGB", "", "RGB", false, false, O::None},
    {"SGI", "sgi rgb", "SGI", false, true, O::None},
    {"TGA", "tga", "TGA", false, false, O::None},
    {"TIFF", "tif tiff", "TIFF", false, false, O::None},
    {"TIFF24", "", "TIFF", true, false, O::None},
    {"UYVY", "uyvy", "UYVY", false, false, O::None},
    {"VDA", "vda", "VDA", false, false, O::None},
    {"VICAR", "vcr vicar", "VICAR", false, true, O::None},
    {"VIFF", "vif viff xv", "VIFF", false, true, O::None},
    {"VST", "vst", "VST", false, false, O::None},
    {"XBM", "xbm", "XBM", false, false, O::None},
    {"XPM", "xpm", "XPM", false, false, O::None},
    {"XWD", "xwd", "XWD", false, false, O::None},
    {"YUV", "yuv", "YUV", false, false, O::None},
};

constexpr const char* kPostscript[] = {"PS",   "PS2", "PS3", "EPS",  "EPS2", "EPS3", "EPSF",
                                       "EPSI", "EPI", "EPT", "EPDF", "PDF",  "PDFA", "AI"};
constexpr const char* kDenied[] = {"URL",   "HTTP",    "HTTPS",     "FTP",  "MVG", "MSL", "TEXT",
                                   "LABEL", "CAPTION", "EPHEMERAL", "SHOW", "WIN", "X"};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool has_word(std::string_view list, std::string_view word) {
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find(' ', at), list.size());
        if (list.substr(at, end - at) == word) return true;
        at = end + 1;
    }
    return false;
}

bool in(const auto& names, const std::string& magick) {
    std::string u = upper(magick);
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return u == n; });
}

}  // namespace

const CoderRow* row_for_extension(const std::string& path) {
    std::string ext = tram::paths::lower_suffix(path);
    if (ext.empty()) return nullptr;
    for (const CoderRow& row : kCoders)
        if (has_word(row.extensions, ext)) return &row;
    return nullptr;
}

Resolved resolve_name(const std::string& name) {
    Resolved r;
    r.pattern = name;
    // A prefix is two or more letters and digits before the first colon, and never the
    // start of a path ("/a:b" has none).
    auto colon = name.find(':');
    if (colon != std::string::npos && colon >= 2 && name[0] != '/') {
        std::string head = name.substr(0, colon);
        bool word = std::all_of(head.begin(), head.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
        if (word) {
            r.prefix = upper(head);
            r.pattern = name.substr(colon + 1);
            for (const CoderRow& row : kCoders)
                if (r.prefix == row.prefix) r.row = &row;
        }
    }
    r.path = tram::unescape_imaging_percent(r.pattern);
    if (r.prefix.empty()) r.row = row_for_extension(r.path);
    return r;
}

bool is_postscript_family(const std::string& magick) { return in(kPostscript, magick); }
bool is_denied_coder(const std::string& magick) { return in(kDenied, magick); }

const char* denied_coder_pattern() {
    static const std::string pattern = [] {
        std::string p = "{";
        for (const char* n : kDenied) p += std::string(p.size() > 1 ? "," : "") + n;
        return p + "}";
    }();
    return pattern.c_str();
}

}  // namespace tmgraph::detail
