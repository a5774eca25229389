// Which reader a file needs, from its first bytes.
#include "tmmodern/tmmodern.h"

#include <jxl/decode.h>
#include <libheif/heif.h>

#include <cstring>
#include <fstream>

#include "tmmodern/codecs.h"
#include "tmmodern/samples.h"
#include "tmraw/tmraw.h"

namespace tmmodern {

Kind sniff(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Kind::Unknown;
    char head[64] = {};
    in.read(head, sizeof head);
    const std::size_t n = std::size_t(in.gcount());
    const auto* bytes = reinterpret_cast<const uint8_t*>(head);
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) return Kind::Webp;
    if (n >= 14 && std::memcmp(head, "id=ImageMagick", 14) == 0) return Kind::WorkFile;
    const JxlSignature jxl = JxlSignatureCheck(bytes, n);
    if (jxl == JXL_SIG_CODESTREAM || jxl == JXL_SIG_CONTAINER) return Kind::Jxl;
    if (is_avif_sequence(std::string_view(head, n))) return Kind::Avif;
    if (n >= 12 && heif_check_filetype(bytes, int(n)) == heif_filetype_yes_supported) {
        const char* mime = heif_get_file_mime_type(bytes, int(n));
        return mime && std::strncmp(mime, "image/avif", 10) == 0 ? Kind::Avif : Kind::Heic;
    }
    in.close();
    return tmraw::identifies(path.c_str()) ? Kind::CameraRaw : Kind::Unknown;
}

void stand_upright(Picture& picture, int orientation) {
    if (orientation < 2 || orientation > 8) return;
    turn_upright(picture, orientation);
    set_exif_orientation(picture.metadata.exif, 1);
}

ReadResult read_picture(const std::string& path, const ReadOptions& options) {
    const Kind kind = sniff(path);
    if (kind == Kind::Heic) return read_heif_file(path);
    if (kind == Kind::CameraRaw) return read_raw_file(path, options);
    ReadResult result;
    if (kind == Kind::Unknown) {
        std::ifstream probe(path, std::ios::binary);
        result.error = probe ? "it is no WebP, HEIF, AVIF, JPEG XL or camera raw file" : "cannot open " + path;
        return result;
    }
    std::string bytes;
    if (!read_whole(path, &bytes, &result.error)) return result;
    if (kind == Kind::Avif) {
        // An image sequence has timed frames, which libheif does not read.
        if (is_avif_sequence(std::string_view(bytes).substr(0, 64))) return read_avif_sequence(bytes);
        return read_heif_file(path);
    }
    if (kind == Kind::Webp) return read_webp_bytes(bytes);
    if (kind == Kind::Jxl) return read_jxl_bytes(bytes);
    return read_work_bytes(bytes);
}

}  // namespace tmmodern
