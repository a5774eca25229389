#include "convert/batch/name_facts.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <exception>

// exiv2 0.27 still declares its handles as std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop
#include <taglib/fileref.h>
#include <taglib/tag.h>

namespace tram {

namespace {

// "2024:05:17 10:20:30", as EXIF writes it, in local time.
std::optional<long long> exif_time(const std::string& text) {
    struct tm t {};
    if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec) != 6 ||
        t.tm_year < 1900 || t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31)
        return std::nullopt;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    const time_t seconds = std::mktime(&t);
    if (seconds == static_cast<time_t>(-1)) return std::nullopt;
    return static_cast<long long>(seconds);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void picture_facts(const std::string& path, NameFacts& facts) {
    try {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (!image.get()) return;
        image->readMetadata();
        if (image->pixelWidth() > 0 && image->pixelHeight() > 0) {
            facts.width = image->pixelWidth();
            facts.height = image->pixelHeight();
        }
        const Exiv2::ExifData& exif = image->exifData();
        for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized", "Exif.Image.DateTime"}) {
            auto it = exif.findKey(Exiv2::ExifKey(key));
            if (it == exif.end()) continue;
            if (auto t = exif_time(it->toString())) {
                facts.date = t;
                break;
            }
        }
    } catch (const std::exception&) {
        // Not a picture exiv2 knows, or a damaged one: no picture facts.
    }
}
#pragma GCC diagnostic pop

void tag_facts(const std::string& path, NameFacts& facts) {
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || !file.tag()) return;
    const TagLib::Tag* tag = file.tag();
    facts.artist = tag->artist().to8Bit(true);
    facts.title = tag->title().to8Bit(true);
    if (const unsigned track = tag->track()) {
        char text[16];
        std::snprintf(text, sizeof text, "%02u", track);
        facts.track = text;
    }
}

}  // namespace

NameFacts read_name_facts(const std::string& path) {
    NameFacts facts;
    picture_facts(path, facts);
    tag_facts(path, facts);
    if (!facts.date) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) facts.date = static_cast<long long>(st.st_mtime);
    }
    return facts;
}

}  // namespace tram
