// Metadata rules over the profiles a read picture carries: EXIF, XMP and IPTC are parsed
// and written again by exiv2, so that what is kept stays well-formed; comments and the
// library's cached metadata properties follow the profiles.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "codecs.h"
#include "tmgraph/picture_ops.h"

namespace tmgraph {
namespace {

::Image* mk(Image* image) { return reinterpret_cast<::Image*>(image); }

bool starts(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Keys (exiv2's "Family.Group.Tag") that state where a picture was taken.
bool is_location(const std::string& key) {
    static const char* const kKeys[] = {"Xmp.photoshop.City",
                                        "Xmp.photoshop.State",
                                        "Xmp.photoshop.Country",
                                        "Xmp.iptc.Location",
                                        "Xmp.iptc.CountryCode",
                                        "Xmp.iptcExt.LocationCreated",
                                        "Xmp.iptcExt.LocationShown",
                                        "Iptc.Application2.City",
                                        "Iptc.Application2.SubLocation",
                                        "Iptc.Application2.ProvinceState",
                                        "Iptc.Application2.CountryName",
                                        "Iptc.Application2.CountryCode",
                                        "Iptc.Application2.LocationCode",
                                        "Iptc.Application2.LocationName"};
    if (starts(key, "Exif.GPSInfo.") || starts(key, "Xmp.exif.GPS")) return true;
    return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return starts(key, k); });
}

// Keys that say whose the picture is and on what terms.
bool is_copyright(const std::string& key) {
    static const char* const kKeys[] = {"Exif.Image.Copyright",
                                        "Exif.Image.Artist",
                                        "Xmp.dc.rights",
                                        "Xmp.dc.creator",
                                        "Xmp.xmpRights.",
                                        "Xmp.plus.",
                                        "Xmp.photoshop.Credit",
                                        "Iptc.Application2.Copyright",
                                        "Iptc.Application2.Byline",
                                        "Iptc.Application2.Credit",
                                        "Iptc.Envelope.CharacterSet"};
    return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return starts(key, k); });
}

bool drop(MetadataRule rule, const std::string& key) {
    switch (rule) {
        case MetadataRule::StripLocation:
            return is_location(key);
        case MetadataRule::KeepCopyright:
            return !is_copyright(key);
        case MetadataRule::StripAll:
            return true;
        default:
            return false;
    }
}

template <typename Data>
void filter(Data& data, MetadataRule rule) {
    for (auto it = data.begin(); it != data.end();) it = drop(rule, it->key()) ? data.erase(it) : std::next(it);
}

void set_profile(::Image* p, const char* name, const void* data, std::size_t size) {
    if (StringInfo* old = RemoveImageProfile(p, name)) DestroyStringInfo(old);
    if (size == 0) return;
    StringInfo* info = BlobToStringInfo(data, size);
    if (info == nullptr) return;
    SetImageProfile(p, name, info);
    DestroyStringInfo(info);
}

void remove_profile(::Image* p, const char* name) {
    if (StringInfo* old = RemoveImageProfile(p, name)) DestroyStringInfo(old);
}

constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

void rewrite_exif(::Image* p, MetadataRule rule) {
    const StringInfo* exif = GetImageProfile(p, "exif");
    if (exif == nullptr) return;
    const unsigned char* data = GetStringInfoDatum(exif);
    std::size_t size = GetStringInfoLength(exif);
    const bool headed = size >= 6 && std::memcmp(data, kExifHeader, 6) == 0;
    if (headed) data += 6, size -= 6;
    Exiv2::ExifData parsed;
    const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(parsed, data, static_cast<uint32_t>(size));
    if (order == Exiv2::invalidByteOrder) return remove_profile(p, "exif");  // unreadable: nothing kept
    filter(parsed, rule);
    if (parsed.empty()) return remove_profile(p, "exif");
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, order, parsed);
    std::vector<unsigned char> whole(kExifHeader, kExifHeader + (headed ? 6 : 0));
    whole.insert(whole.end(), blob.begin(), blob.end());
    set_profile(p, "exif", whole.data(), whole.size());
}

void rewrite_xmp(::Image* p, MetadataRule rule) {
    const StringInfo* xmp = GetImageProfile(p, "xmp");
    if (xmp == nullptr) return;
    const std::string packet(reinterpret_cast<const char*>(GetStringInfoDatum(xmp)), GetStringInfoLength(xmp));
    Exiv2::XmpData parsed;
    if (Exiv2::XmpParser::decode(parsed, packet) != 0) return remove_profile(p, "xmp");  // unreadable: nothing kept
    filter(parsed, rule);
    std::string out;
    if (parsed.empty() || Exiv2::XmpParser::encode(out, parsed, Exiv2::XmpParser::useCompactFormat) != 0)
        return remove_profile(p, "xmp");
    set_profile(p, "xmp", out.data(), out.size());
}

// IPTC lives inside the Photoshop resources ("8bim") and, for some readers, on its own.
void rewrite_iptc(::Image* p, MetadataRule rule) {
    if (const StringInfo* resources = GetImageProfile(p, "8bim")) {
        const Exiv2::byte* data = GetStringInfoDatum(resources);
        const long size = static_cast<long>(GetStringInfoLength(resources));
        const Exiv2::byte* record = nullptr;
        uint32_t header = 0, length = 0;
        Exiv2::IptcData parsed;
        const int found = Exiv2::Photoshop::locateIptcIrb(data, size, &record, &header, &length);
        if (found == 0 && Exiv2::IptcParser::decode(parsed, record + header, length) == 0) {
            filter(parsed, rule);
            Exiv2::DataBuf rewritten = Exiv2::Photoshop::setIptcIrb(data, size, parsed);
            set_profile(p, "8bim", rewritten.pData_, static_cast<std::size_t>(rewritten.size_));
        } else if (found != 3 || rule != MetadataRule::StripLocation) {
            // Resources without IPTC hold no location; what cannot be read is not kept.
            remove_profile(p, "8bim");
        }
    }
    if (const StringInfo* iptc = GetImageProfile(p, "iptc")) {
        Exiv2::IptcData parsed;
        if (Exiv2::IptcParser::decode(parsed, GetStringInfoDatum(iptc),
                                      static_cast<uint32_t>(GetStringInfoLength(iptc))) != 0)
            return remove_profile(p, "iptc");
        filter(parsed, rule);
        if (parsed.empty()) return remove_profile(p, "iptc");
        Exiv2::DataBuf out = Exiv2::IptcParser::encode(parsed);
        set_profile(p, "iptc", out.pData_, static_cast<std::size_t>(out.size_));
    }
}

// The library keeps what it parsed of the profiles as properties, which some writers
// write again (PNG's text chunks, TIFF's tags and EXIF directory): they follow the rule
// as the profiles do.
bool drops_property(MetadataRule rule, const std::string& n) {
    const bool metadata = starts(n, "exif:") || starts(n, "xmp:") || starts(n, "iptc:") || starts(n, "8bim:") ||
                          starts(n, "tiff:") || n == "comment";
    if (!metadata) return false;
    switch (rule) {
        case MetadataRule::StripLocation:
            return starts(n, "exif:GPS");
        case MetadataRule::KeepCopyright:
            return n != "exif:Copyright" && n != "exif:Artist" && n != "tiff:copyright" && n != "tiff:artist";
        case MetadataRule::StripAll:
            return true;
        default:
            return false;
    }
}

void drop_cached_properties(::Image* p, MetadataRule rule) {
    std::vector<std::string> names;
    ResetImagePropertyIterator(p);
    for (const char* name = GetNextImageProperty(p); name != nullptr; name = GetNextImageProperty(p))
        if (drops_property(rule, name)) names.emplace_back(name);
    for (const std::string& n : names) DeleteImageProperty(p, n.c_str());
}

}  // namespace

bool StripMetadata(Image** list, MetadataRule rule) {
    detail::ensure_session();
    detail::clear_error();
    if (list == nullptr || *list == nullptr) return false;
    if (rule == MetadataRule::KeepAll) return true;
    static std::once_flag xmpReady;
    std::call_once(xmpReady, [] { Exiv2::XmpParser::initialize(); });
    try {
        for (::Image* p = mk(*list); p; p = p->next) {
            if (rule == MetadataRule::StripAll) {
                for (const char* name : {"exif", "xmp", "iptc", "8bim", "app1", "app12"}) remove_profile(p, name);
            } else {
                rewrite_exif(p, rule);
                rewrite_xmp(p, rule);
                rewrite_iptc(p, rule);
            }
            drop_cached_properties(p, rule);
        }
    } catch (const Exiv2::AnyError& e) {
        detail::set_error("strip-metadata", std::string("the metadata cannot be read (exiv2: ") + e.what() + ")");
        return false;
    } catch (const std::exception& e) {
        detail::set_error("strip-metadata", std::string("the metadata cannot be read (") + e.what() + ")");
        return false;
    }
    return true;
}

}  // namespace tmgraph
