// Tags through TagLib. Text fields travel as TagLib's property names, which every tag
// format maps to its own frames and atoms; cover pictures are handled per format, since
// TagLib 1.13 has no common interface for them.
#include "tmtags/tmtags.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "common/paths.h"

namespace tmtags {
namespace {

using TagLib::String;

enum class Kind { None, Mp3, Wav, Aiff, Flac, Ogg, Opus, Mp4 };

Kind kind_of(const std::string& path) {
    const std::string ext = tram::paths::lower_suffix(path);
    if (ext == "mp3" || ext == "mp2" || ext == "mp1") return Kind::Mp3;
    if (ext == "wav") return Kind::Wav;
    if (ext.rfind("aif", 0) == 0) return Kind::Aiff;
    if (ext == "flac") return Kind::Flac;
    if (ext == "ogg" || ext == "oga") return Kind::Ogg;
    if (ext == "opus") return Kind::Opus;
    if (ext == "m4a" || ext == "mp4" || ext == "m4b") return Kind::Mp4;
    return Kind::None;
}

// One row per text field: its property name and its place in the record.
struct Field {
    const char* property;
    std::string Tags::*member;
    const char* reportName;
};
constexpr Field kFields[] = {
    {"TITLE", &Tags::title, "title"},
    {"ARTIST", &Tags::artist, "artist"},
    {"ALBUM", &Tags::album, "album"},
    {"ALBUMARTIST", &Tags::albumArtist, "albumArtist"},
    {"TRACKNUMBER", &Tags::track, "track"},
    {"DISCNUMBER", &Tags::disc, "disc"},
    {"DATE", &Tags::year, "year"},
    {"GENRE", &Tags::genre, "genre"},
    {"COMMENT", &Tags::comment, "comment"},
    {"REPLAYGAIN_TRACK_GAIN", &Tags::trackGain, "replayGain"},
    {"REPLAYGAIN_TRACK_PEAK", &Tags::trackPeak, "replayGain"},
    {"REPLAYGAIN_ALBUM_GAIN", &Tags::albumGain, "replayGain"},
    {"REPLAYGAIN_ALBUM_PEAK", &Tags::albumPeak, "replayGain"},
};

std::string utf8(const String& s) { return s.to8Bit(true); }
String text(const std::string& s) { return String(s, String::UTF8); }

std::string first_value(const TagLib::PropertyMap& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->second.isEmpty()) return {};
    return utf8(it->second.front());
}

// Fills the fields still empty from a property map (the first tag read wins).
void take(const TagLib::PropertyMap& map, Tags& tags) {
    for (const Field& f : kFields)
        if ((tags.*f.member).empty()) tags.*f.member = first_value(map, f.property);
    // Vorbis comments keep totals apart: "3" and TRACKTOTAL "12" are "3/12".
    auto total = [&](std::string& number, std::initializer_list<const char*> keys) {
        if (number.empty() || number.find('/') != std::string::npos) return;
        for (const char* key : keys)
            if (std::string t = first_value(map, key); !t.empty()) {
                number += "/" + t;
                return;
            }
    };
    total(tags.track, {"TRACKTOTAL", "TOTALTRACKS"});
    total(tags.disc, {"DISCTOTAL", "TOTALDISCS"});
}

TagLib::PropertyMap to_map(const Tags& tags, bool splitTotals) {
    TagLib::PropertyMap map;
    for (const Field& f : kFields) {
        const std::string& value = tags.*f.member;
        if (value.empty()) continue;
        map.insert(f.property, TagLib::StringList(text(value)));
    }
    if (!splitTotals) return map;
    auto split = [&](const std::string& value, const char* numberKey, const char* totalKey) {
        const size_t slash = value.find('/');
        if (slash == std::string::npos) return;
        map.replace(numberKey, TagLib::StringList(text(value.substr(0, slash))));
        if (slash + 1 < value.size()) map.replace(totalKey, TagLib::StringList(text(value.substr(slash + 1))));
    };
    split(tags.track, "TRACKNUMBER", "TRACKTOTAL");
    split(tags.disc, "DISCNUMBER", "DISCTOTAL");
    return map;
}

std::vector<unsigned char> bytes(const TagLib::ByteVector& v) {
    return std::vector<unsigned char>(v.data(), v.data() + v.size());
}
TagLib::ByteVector byte_vector(const std::vector<unsigned char>& v) {
    return TagLib::ByteVector(reinterpret_cast<const char*>(v.data()), static_cast<unsigned>(v.size()));
}

// The front cover if there is one, else the first picture.
void take_id3_picture(TagLib::ID3v2::Tag* tag, Tags& tags) {
    if (!tag || !tags.cover.data.empty()) return;
    const TagLib::ID3v2::FrameList& frames = tag->frameListMap()["APIC"];
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    for (auto* frame : frames) {
        auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!apic || apic->picture().isEmpty()) continue;
        if (!chosen || apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) chosen = apic;
        if (apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) break;
    }
    if (!chosen) return;
    tags.cover = {utf8(chosen->mimeType()), utf8(chosen->description()), bytes(chosen->picture())};
}

void take_flac_pictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, Tags& tags) {
    if (!tags.cover.data.empty()) return;
    const TagLib::FLAC::Picture* chosen = nullptr;
    for (auto* p : pictures) {
        if (!p || p->data().isEmpty()) continue;
        if (!chosen || p->type() == TagLib::FLAC::Picture::FrontCover) chosen = p;
        if (p->type() == TagLib::FLAC::Picture::FrontCover) break;
    }
    if (chosen) tags.cover = {utf8(chosen->mimeType()), utf8(chosen->description()), bytes(chosen->data())};
}

void take_mp4_cover(TagLib::MP4::Tag* tag, Tags& tags) {
    if (!tag || !tags.cover.data.empty() || !tag->contains("covr")) return;
    const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
    if (covers.isEmpty()) return;
    const TagLib::MP4::CoverArt& art = covers.front();
    const char* mime = "image/jpeg";
    if (art.format() == TagLib::MP4::CoverArt::PNG) mime = "image/png";
    if (art.format() == TagLib::MP4::CoverArt::BMP) mime = "image/bmp";
    if (art.format() == TagLib::MP4::CoverArt::GIF) mime = "image/gif";
    tags.cover = {mime, "", bytes(art.data())};
}

// ReplayGain in MP4 lives in freeform atoms that TagLib's property names do not cover.
constexpr const char* kFreeform = "----:com.apple.iTunes:";
constexpr const char* kGainKeys[] = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                                     "REPLAYGAIN_ALBUM_PEAK"};

void take_mp4_gain(TagLib::MP4::Tag* tag, Tags& tags) {
    if (!tag) return;
    std::string* fields[] = {&tags.trackGain, &tags.trackPeak, &tags.albumGain, &tags.albumPeak};
    for (const auto& [key, item] : tag->itemMap()) {
        const std::string name = key.upper().to8Bit(true);
        const std::string prefix = String(kFreeform).upper().to8Bit(true);
        if (name.rfind(prefix, 0) != 0) continue;
        for (size_t i = 0; i < 4; ++i)
            if (name.substr(prefix.size()) == kGainKeys[i] && fields[i]->empty() && !item.toStringList().isEmpty())
                *fields[i] = utf8(item.toStringList().front());
    }
}

bool read_ogg(const std::string& path, Tags& tags) {
    {
        TagLib::Ogg::Vorbis::File f(path.c_str(), false);
        if (f.isValid() && f.tag()) {
            take(f.tag()->properties(), tags);
            take_flac_pictures(f.tag()->pictureList(), tags);
            return true;
        }
    }
    {
        TagLib::Ogg::Opus::File f(path.c_str(), false);
        if (f.isValid() && f.tag()) {
            take(f.tag()->properties(), tags);
            take_flac_pictures(f.tag()->pictureList(), tags);
            return true;
        }
    }
    TagLib::Ogg::FLAC::File f(path.c_str(), false);
    if (!f.isValid() || !f.tag()) return false;
    take(f.tag()->properties(), tags);
    take_flac_pictures(f.tag()->pictureList(), tags);
    return true;
}

template <typename File>
bool invalid(const File& f, const std::string& path, std::string& why) {
    if (f.isValid()) return false;
    why = "the tags of " + path + " cannot be read";
    return true;
}

// ---- writing ----

TagLib::ID3v2::AttachedPictureFrame* apic_of(const Picture& cover) {
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setTextEncoding(String::UTF8);
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setMimeType(text(cover.mime));
    frame->setDescription(text(cover.description));
    frame->setPicture(byte_vector(cover.data));
    return frame;
}

TagLib::FLAC::Picture* flac_picture_of(const Picture& cover) {
    auto* p = new TagLib::FLAC::Picture;
    p->setType(TagLib::FLAC::Picture::FrontCover);
    p->setMimeType(text(cover.mime));
    p->setDescription(text(cover.description));
    p->setData(byte_vector(cover.data));
    return p;
}

void put_id3(TagLib::ID3v2::Tag* tag, const Tags& tags) {
    tag->setProperties(to_map(tags, false));
    // The frames come in the property names' alphabetical order; readers that list the tag
    // as stored expect title, artist and album first, as taggers write them.
    std::vector<TagLib::ID3v2::Frame*> ordered;
    for (const char* id : {"TIT2", "TPE1", "TALB", "TPE2", "TRCK", "TPOS", "TDRC", "TCON", "COMM", "TXXX"})
        for (TagLib::ID3v2::Frame* frame : tag->frameList(id)) ordered.push_back(frame);
    for (TagLib::ID3v2::Frame* frame : ordered) tag->removeFrame(frame, false);
    for (TagLib::ID3v2::Frame* frame : ordered) tag->addFrame(frame);
    tag->removeFrames("APIC");
    if (!tags.cover.data.empty()) tag->addFrame(apic_of(tags.cover));
}

void put_xiph(TagLib::Ogg::XiphComment* tag, const Tags& tags) {
    tag->setProperties(to_map(tags, true));
    tag->removeAllPictures();
    if (!tags.cover.data.empty()) tag->addPicture(flac_picture_of(tags.cover));
}

// false when the picture is of a kind MP4 cannot label.
bool put_mp4(TagLib::MP4::Tag* tag, const Tags& tags) {
    Tags plain = tags;
    plain.trackGain = plain.trackPeak = plain.albumGain = plain.albumPeak = "";
    tag->setProperties(to_map(plain, false));
    const std::string gains[] = {tags.trackGain, tags.trackPeak, tags.albumGain, tags.albumPeak};
    for (size_t i = 0; i < 4; ++i) {
        std::string lower = kGainKeys[i];
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        const String key = String(kFreeform) + String(lower);
        if (gains[i].empty())
            tag->removeItem(key);
        else
            tag->setItem(key, TagLib::StringList(text(gains[i])));
    }
    tag->removeItem("covr");
    if (tags.cover.data.empty()) return true;
    TagLib::MP4::CoverArt::Format format = TagLib::MP4::CoverArt::Unknown;
    if (tags.cover.mime == "image/jpeg" || tags.cover.mime == "image/jpg") format = TagLib::MP4::CoverArt::JPEG;
    if (tags.cover.mime == "image/png") format = TagLib::MP4::CoverArt::PNG;
    if (tags.cover.mime == "image/bmp") format = TagLib::MP4::CoverArt::BMP;
    if (tags.cover.mime == "image/gif") format = TagLib::MP4::CoverArt::GIF;
    if (format == TagLib::MP4::CoverArt::Unknown) return false;
    TagLib::MP4::CoverArtList list;
    list.append(TagLib::MP4::CoverArt(format, byte_vector(tags.cover.data)));
    tag->setItem("covr", list);
    return true;
}

WriteResult failed(const std::string& why) {
    WriteResult r;
    r.ok = false;
    r.error = why;
    return r;
}

}  // namespace

bool Tags::empty() const { return present_fields(*this).empty(); }

std::vector<std::string> present_fields(const Tags& tags) {
    std::vector<std::string> names;
    for (const Field& f : kFields)
        if (!(tags.*f.member).empty() && std::find(names.begin(), names.end(), f.reportName) == names.end())
            names.push_back(f.reportName);
    if (!tags.cover.data.empty()) names.push_back("cover");
    return names;
}

Tags merged(const Tags& source, const Tags& typed) {
    Tags out = source;
    for (const Field& f : kFields)
        if (!(typed.*f.member).empty()) out.*f.member = typed.*f.member;
    if (!typed.cover.data.empty()) out.cover = typed.cover;
    return out;
}

bool holds_tags(const std::string& kindPath) { return kind_of(kindPath) != Kind::None; }

bool read_tags(const std::string& path, Tags& tags, std::string& why) {
    tags = Tags{};
    const char* p = path.c_str();
    switch (kind_of(path)) {
        case Kind::Mp3: {
            TagLib::MPEG::File f(p, false);
            if (invalid(f, path, why)) return false;
            if (f.hasID3v2Tag()) {
                take(f.ID3v2Tag()->properties(), tags);
                take_id3_picture(f.ID3v2Tag(), tags);
            }
            take(f.properties(), tags);  // an ID3v1 or APE tag fills what version 2 lacks
            return true;
        }
        case Kind::Wav: {
            TagLib::RIFF::WAV::File f(p, false);
            if (invalid(f, path, why)) return false;
            if (f.hasID3v2Tag()) {
                take(f.ID3v2Tag()->properties(), tags);
                take_id3_picture(f.ID3v2Tag(), tags);
            }
            if (f.hasInfoTag()) take(f.InfoTag()->properties(), tags);
            return true;
        }
        case Kind::Aiff: {
            TagLib::RIFF::AIFF::File f(p, false);
            if (invalid(f, path, why)) return false;
            if (f.hasID3v2Tag()) {
                take(f.tag()->properties(), tags);
                take_id3_picture(f.tag(), tags);
            }
            return true;
        }
        case Kind::Flac: {
            TagLib::FLAC::File f(p, false);
            if (invalid(f, path, why)) return false;
            take(f.properties(), tags);
            take_flac_pictures(f.pictureList(), tags);
            return true;
        }
        case Kind::Ogg:
            if (read_ogg(path, tags)) return true;
            why = "the tags of " + path + " cannot be read";
            return false;
        case Kind::Opus: {
            TagLib::Ogg::Opus::File f(p, false);
            if (invalid(f, path, why)) return false;
            take(f.tag()->properties(), tags);
            take_flac_pictures(f.tag()->pictureList(), tags);
            return true;
        }
        case Kind::Mp4: {
            TagLib::MP4::File f(p, false);
            if (invalid(f, path, why)) return false;
            take(f.tag()->properties(), tags);
            take_mp4_gain(f.tag(), tags);
            take_mp4_cover(f.tag(), tags);
            return true;
        }
        case Kind::None:
            break;
    }
    return true;
}

WriteResult write_tags(const std::string& path, const std::string& kindPath, const Tags& tags,
                       const WriteOptions& options) {
    WriteResult result;
    const char* p = path.c_str();
    const Kind kind = kind_of(kindPath);
    if (kind == Kind::None) {
        result.dropped = present_fields(tags);
        return result;
    }
    if (tags.empty()) return result;
    const std::string cannot = "cannot write the tags into " + kindPath;
    switch (kind) {
        case Kind::Mp3: {
            TagLib::MPEG::File f(p, false);
            if (!f.isValid()) return failed(cannot);
            put_id3(f.ID3v2Tag(true), tags);
            const int which = TagLib::MPEG::File::ID3v2 | (options.id3v1 ? TagLib::MPEG::File::ID3v1 : 0);
            if (!f.save(which, TagLib::File::StripOthers, TagLib::ID3v2::v4, TagLib::File::Duplicate))
                return failed(cannot);
            return result;
        }
        case Kind::Wav: {
            TagLib::RIFF::WAV::File f(p, false);
            if (!f.isValid()) return failed(cannot);
            // ID3v2 alone: FFmpeg's reader takes an INFO list instead of the ID3 chunk when both
            // are there, and INFO holds only the basic fields.
            put_id3(f.ID3v2Tag(), tags);
            if (!f.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4))
                return failed(cannot);
            return result;
        }
        case Kind::Aiff: {
            TagLib::RIFF::AIFF::File f(p, false);
            if (!f.isValid()) return failed(cannot);
            put_id3(f.tag(), tags);
            if (!f.save(TagLib::ID3v2::v4)) return failed(cannot);
            return result;
        }
        case Kind::Flac: {
            TagLib::FLAC::File f(p, false);
            if (!f.isValid()) return failed(cannot);
            TagLib::Ogg::XiphComment* comment = f.xiphComment(true);
            comment->setProperties(to_map(tags, true));
            f.removePictures();
            if (!tags.cover.data.empty()) f.addPicture(flac_picture_of(tags.cover));
            if (!f.save()) return failed(cannot);
            return result;
        }
        case Kind::Ogg: {
            TagLib::Ogg::Vorbis::File f(p, false);
            if (!f.isValid() || !f.tag()) return failed(cannot);
            put_xiph(f.tag(), tags);
            if (!f.save()) return failed(cannot);
            return result;
        }
        case Kind::Opus: {
            TagLib::Ogg::Opus::File f(p, false);
            if (!f.isValid() || !f.tag()) return failed(cannot);
            put_xiph(f.tag(), tags);
            if (!f.save()) return failed(cannot);
            return result;
        }
        case Kind::Mp4: {
            TagLib::MP4::File f(p, false);
            if (!f.isValid() || !f.tag()) return failed(cannot);
            if (!put_mp4(f.tag(), tags)) result.dropped.push_back("cover");
            if (!f.save()) return failed(cannot);
            return result;
        }
        case Kind::None:
            break;
    }
    return result;
}

}  // namespace tmtags
