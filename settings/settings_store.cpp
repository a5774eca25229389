#include "settings/settings_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "companions/common/paths.h"

namespace tram {

namespace {

// One registry value and the field that holds it.
struct Field {
    const char* name;
    uint32_t* (*number)(Settings&);  // set for numbers
    std::string* (*text)(Settings&);  // set for strings
    std::size_t capacity;             // buffer size of a string, terminator included
};

template <auto Group, auto Member>
uint32_t* number_of(Settings& s) { return &((s.*Group).*Member); }
template <auto Group, auto Member>
std::string* text_of(Settings& s) { return &((s.*Group).*Member); }

template <auto Group, auto Member>
constexpr Field num(const char* name) { return {name, &number_of<Group, Member>, nullptr, 4}; }
template <auto Group, auto Member>
constexpr Field path(const char* name) { return {name, nullptr, &text_of<Group, Member>, kPathCapacity}; }
template <auto Group, auto Member>
constexpr Field text(const char* name) { return {name, nullptr, &text_of<Group, Member>, kTextCapacity}; }

using S = Settings;
using R = RootSettings;

const Field kRootRead[] = {
    num<&S::root, &R::formatIn>("formatIn"),
    num<&S::root, &R::formatOut>("formatOut"),
    num<&S::root, &R::bip>("bip"),
    num<&S::root, &R::askIfExists>("askIfExists"),
    num<&S::root, &R::defaultTiffCompression>("defaultTiffCompression"),
    num<&S::root, &R::keepFolders>("keepFolders"),
    path<&S::root, &R::installPath>("installPath"),
    path<&S::root, &R::pathSave>("pathSave"),
    path<&S::root, &R::pathLaunch>("pathLaunch"),
    num<&S::root, &R::preview>("preview"),
    num<&S::root, &R::jobs>("jobs"),
    num<&S::root, &R::pageDpi>("pageDpi"),
    num<&S::root, &R::stallSeconds>("stallSeconds"),
    num<&S::root, &R::keepOrientation>("keepOrientation"),
    text<&S::root, &R::lastImageTarget>("lastImageTarget"),
    text<&S::root, &R::lastSoundTarget>("lastSoundTarget"),
    path<&S::root, &R::lastTargetFolder>("lastTargetFolder"),
};
// installPath belongs to the installer and is never written back.
const Field kRootWrite[] = {
    path<&S::root, &R::pathSave>("pathSave"),
    path<&S::root, &R::pathLaunch>("pathLaunch"),
    num<&S::root, &R::bip>("bip"),
    num<&S::root, &R::defaultTiffCompression>("defaultTiffCompression"),
    num<&S::root, &R::askIfExists>("askIfExists"),
    num<&S::root, &R::keepFolders>("keepFolders"),
    num<&S::root, &R::formatIn>("formatIn"),
    num<&S::root, &R::formatOut>("formatOut"),
    num<&S::root, &R::preview>("preview"),
    num<&S::root, &R::jobs>("jobs"),
    num<&S::root, &R::pageDpi>("pageDpi"),
    num<&S::root, &R::stallSeconds>("stallSeconds"),
    num<&S::root, &R::keepOrientation>("keepOrientation"),
    text<&S::root, &R::lastImageTarget>("lastImageTarget"),
    text<&S::root, &R::lastSoundTarget>("lastSoundTarget"),
    path<&S::root, &R::lastTargetFolder>("lastTargetFolder"),
};

// BMP/width and BMP/height are read but never written.
const Field kBmpRead[] = {
    num<&S::bmp, &BmpSettings::nbcolors>("nbcolors"), num<&S::bmp, &BmpSettings::compress>("compress"),
    num<&S::bmp, &BmpSettings::width>("width"), num<&S::bmp, &BmpSettings::height>("height"),
};
const Field kBmpWrite[] = {
    num<&S::bmp, &BmpSettings::nbcolors>("nbcolors"), num<&S::bmp, &BmpSettings::compress>("compress"),
};

using G = GifSettings;
const Field kGifRead[] = {
    num<&S::gif, &G::type>("type"), num<&S::gif, &G::nbcolors>("nbcolors"),
    num<&S::gif, &G::interval>("interval"), num<&S::gif, &G::loop>("loop"),
    num<&S::gif, &G::transparency>("transparency"), num<&S::gif, &G::color>("color"),
    num<&S::gif, &G::interlace>("interlace"), num<&S::gif, &G::comment>("comment"),
    text<&S::gif, &G::commentTxt>("commentTxt"), num<&S::gif, &G::loopCount>("loopCount"),
};
const Field kGifWrite[] = {
    num<&S::gif, &G::transparency>("transparency"), num<&S::gif, &G::color>("color"),
    num<&S::gif, &G::nbcolors>("nbcolors"), num<&S::gif, &G::interval>("interval"),
    num<&S::gif, &G::interlace>("interlace"), num<&S::gif, &G::loop>("loop"),
    num<&S::gif, &G::type>("type"), num<&S::gif, &G::comment>("comment"),
    text<&S::gif, &G::commentTxt>("commentTxt"), num<&S::gif, &G::loopCount>("loopCount"),
};

const Field kHpgl[] = {
    num<&S::hpgl, &HpglSettings::dpi>("dpi"), num<&S::hpgl, &HpglSettings::rotation>("rotation"),
};
const Field kIco[] = {
    num<&S::ico, &IcoSettings::nbcolors>("nbcolors"), num<&S::ico, &IcoSettings::size>("size"),
};
const Field kIff[] = {
    num<&S::iff, &IffSettings::nbcolors>("nbcolors"), num<&S::iff, &IffSettings::compress>("compress"),
};

using J = JpegSettings;
const Field kJpegRead[] = {
    num<&S::jpeg, &J::interlace>("interlace"), num<&S::jpeg, &J::quality>("quality"),
    num<&S::jpeg, &J::nbcolors>("nbcolors"), num<&S::jpeg, &J::colorspace>("colorspace"),
    num<&S::jpeg, &J::comment>("comment"), text<&S::jpeg, &J::commentTxt>("commentTxt"),
};
const Field kJpegWrite[] = {
    text<&S::jpeg, &J::commentTxt>("commentTxt"), num<&S::jpeg, &J::colorspace>("colorspace"),
    num<&S::jpeg, &J::interlace>("interlace"), num<&S::jpeg, &J::comment>("comment"),
    num<&S::jpeg, &J::nbcolors>("nbcolors"), num<&S::jpeg, &J::quality>("quality"),
};

const Field kLbm[] = {
    num<&S::lbm, &LbmSettings::nbcolors>("nbcolors"), num<&S::lbm, &LbmSettings::compress>("compress"),
};
const Field kMiff[] = {num<&S::miff, &MiffSettings::compression>("compression")};

using M3 = Mp3Settings;
const Field kMp3Read[] = {
    num<&S::mp3, &M3::disable_vbr>("disable_vbr"), num<&S::mp3, &M3::high_quality>("high_quality"),
    num<&S::mp3, &M3::stereo>("stereo"), num<&S::mp3, &M3::mono>("mono"),
    num<&S::mp3, &M3::samplesPerSec>("samplesPerSec"), num<&S::mp3, &M3::bitsPerSample>("bitsPerSample"),
};
const Field kMp3Write[] = {
    num<&S::mp3, &M3::bitsPerSample>("bitsPerSample"), num<&S::mp3, &M3::disable_vbr>("disable_vbr"),
    num<&S::mp3, &M3::high_quality>("high_quality"), num<&S::mp3, &M3::stereo>("stereo"),
    num<&S::mp3, &M3::mono>("mono"), num<&S::mp3, &M3::samplesPerSec>("samplesPerSec"),
};

using MP = MpegSettings;
const Field kMpeg[] = {
    num<&S::mpeg, &MP::format_video>("format_video"), num<&S::mpeg, &MP::MPEG_1>("MPEG_1"),
    num<&S::mpeg, &MP::aspect_ratio>("aspect_ratio"), num<&S::mpeg, &MP::interlaced_video>("interlaced_video"),
    num<&S::mpeg, &MP::frame_rate_code>("frame_rate_code"), num<&S::mpeg, &MP::color_primaries>("color_primaries"),
    num<&S::mpeg, &MP::trans_characteristics>("trans_characteristics"),
    num<&S::mpeg, &MP::matrix_coeff>("matrix_coeff"), num<&S::mpeg, &MP::intra_dc_precision>("intra_dc_precision"),
    num<&S::mpeg, &MP::top_field>("top_field"), num<&S::mpeg, &MP::profile_id>("profile_id"),
    num<&S::mpeg, &MP::level_id>("level_id"),
};

// MPEG_AVI/frame_rate is written but never read: it starts at 0 in every run.
using MA = MpegAviSettings;
const Field kMpegAviRead[] = {
    num<&S::mpegAvi, &MA::audio_only>("audio_only"), num<&S::mpegAvi, &MA::video_only>("video_only"),
    num<&S::mpegAvi, &MA::width>("width"), num<&S::mpegAvi, &MA::height>("height"),
    num<&S::mpegAvi, &MA::ignore_avi_errors>("ignore_avi_errors"), num<&S::mpegAvi, &MA::taux>("taux"),
    num<&S::mpegAvi, &MA::layer>("layer"), num<&S::mpegAvi, &MA::vbv_buffer>("vbv_buffer"),
    num<&S::mpegAvi, &MA::ignore_mmx>("ignore_mmx"), num<&S::mpegAvi, &MA::audio_bitrate>("audio_bitrate"),
};
const Field kMpegAviWrite[] = {
    num<&S::mpegAvi, &MA::audio_bitrate>("audio_bitrate"), num<&S::mpegAvi, &MA::audio_only>("audio_only"),
    num<&S::mpegAvi, &MA::video_only>("video_only"), num<&S::mpegAvi, &MA::ignore_avi_errors>("ignore_avi_errors"),
    num<&S::mpegAvi, &MA::width>("width"), num<&S::mpegAvi, &MA::height>("height"),
    num<&S::mpegAvi, &MA::frame_rate>("frame_rate"), num<&S::mpegAvi, &MA::taux>("taux"),
    num<&S::mpegAvi, &MA::layer>("layer"), num<&S::mpegAvi, &MA::vbv_buffer>("vbv_buffer"),
    num<&S::mpegAvi, &MA::ignore_mmx>("ignore_mmx"),
};

using P = PdfSettings;
const Field kPdfRead[] = {
    num<&S::pdf, &P::x>("x"), num<&S::pdf, &P::y>("y"), num<&S::pdf, &P::compression>("compression"),
    num<&S::pdf, &P::hauteur>("hauteur"), num<&S::pdf, &P::largeur>("largeur"),
    num<&S::pdf, &P::centre>("centre"), num<&S::pdf, &P::epdf>("epdf"),
    text<&S::pdf, &P::formatPage>("formatPage"),
};
const Field kPdfWrite[] = {
    text<&S::pdf, &P::formatPage>("formatPage"), num<&S::pdf, &P::x>("x"), num<&S::pdf, &P::y>("y"),
    num<&S::pdf, &P::compression>("compression"), num<&S::pdf, &P::hauteur>("hauteur"),
    num<&S::pdf, &P::largeur>("largeur"), num<&S::pdf, &P::centre>("centre"), num<&S::pdf, &P::epdf>("epdf"),
};

using PN = PngSettings;
const Field kPngRead[] = {
    num<&S::png, &PN::interlace>("interlace"), num<&S::png, &PN::zip>("zip"),
    num<&S::png, &PN::comment>("comment"), num<&S::png, &PN::compresscomment>("compresscomment"),
    num<&S::png, &PN::nbcolors>("nbcolors"), num<&S::png, &PN::quality>("quality"),
    num<&S::png, &PN::transparency>("transparency"), num<&S::png, &PN::color>("color"),
    text<&S::png, &PN::commentTxt>("commentTxt"),
};
const Field kPngWrite[] = {
    text<&S::png, &PN::commentTxt>("commentTxt"), num<&S::png, &PN::interlace>("interlace"),
    num<&S::png, &PN::zip>("zip"), num<&S::png, &PN::compresscomment>("compresscomment"),
    num<&S::png, &PN::comment>("comment"), num<&S::png, &PN::nbcolors>("nbcolors"),
    num<&S::png, &PN::quality>("quality"), num<&S::png, &PN::color>("color"),
    num<&S::png, &PN::transparency>("transparency"),
};

using T = TargaSettings;
const Field kTargaRead[] = {
    num<&S::targa, &T::type>("type"), num<&S::targa, &T::compression>("compression"),
    num<&S::targa, &T::nbcolors>("nbcolors"),
};
const Field kTargaWrite[] = {
    num<&S::targa, &T::nbcolors>("nbcolors"), num<&S::targa, &T::compression>("compression"),
    num<&S::targa, &T::type>("type"),
};

using TI = TiffSettings;
const Field kTiffRead[] = {
    num<&S::tiff, &TI::type>("type"), num<&S::tiff, &TI::nbcolors>("nbcolors"),
    num<&S::tiff, &TI::compression>("compression"), num<&S::tiff, &TI::copyright>("copyright"),
    num<&S::tiff, &TI::comment>("comment"), num<&S::tiff, &TI::author>("author"),
    text<&S::tiff, &TI::copyrightTxt>("copyrightTxt"), text<&S::tiff, &TI::authorTxt>("authorTxt"),
    text<&S::tiff, &TI::commentTxt>("commentTxt"),
};
const Field kTiffWrite[] = {
    text<&S::tiff, &TI::authorTxt>("authorTxt"), text<&S::tiff, &TI::copyrightTxt>("copyrightTxt"),
    text<&S::tiff, &TI::commentTxt>("commentTxt"), num<&S::tiff, &TI::author>("author"),
    num<&S::tiff, &TI::copyright>("copyright"), num<&S::tiff, &TI::comment>("comment"),
    num<&S::tiff, &TI::compression>("compression"), num<&S::tiff, &TI::nbcolors>("nbcolors"),
    num<&S::tiff, &TI::type>("type"),
};

using W = WavSettings;
const Field kWavRead[] = {
    num<&S::wav, &W::stereo>("stereo"), num<&S::wav, &W::samplesPerSec>("samplesPerSec"),
    num<&S::wav, &W::bitsPerSample>("bitsPerSample"),
};
const Field kWavWrite[] = {
    num<&S::wav, &W::bitsPerSample>("bitsPerSample"), num<&S::wav, &W::stereo>("stereo"),
    num<&S::wav, &W::samplesPerSec>("samplesPerSec"),
};

struct Group {
    const char* subkey;
    std::span<const Field> read;
    std::span<const Field> write;
};

// The subkeys in the order they are loaded and saved.
const Group kGroups[] = {
    {"BMP", kBmpRead, kBmpWrite},       {"GIF", kGifRead, kGifWrite},
    {"HPGL", kHpgl, kHpgl},             {"ICO", kIco, kIco},
    {"IFF", kIff, kIff},                {"JPEG", kJpegRead, kJpegWrite},
    {"LBM", kLbm, kLbm},                {"MIFF", kMiff, kMiff},
    {"MP3", kMp3Read, kMp3Write},       {"MPEG", kMpeg, kMpeg},
    {"MPEG_AVI", kMpegAviRead, kMpegAviWrite}, {"PDF", kPdfRead, kPdfWrite},
    {"PNG", kPngRead, kPngWrite},       {"TARGA", kTargaRead, kTargaWrite},
    {"TIFF", kTiffRead, kTiffWrite},    {"WAV", kWavRead, kWavWrite},
};

// A failing read keeps the field: a missing value, or data larger than the field.
void read_field(RegistryKey& key, const Field& field, Settings& settings) {
    RegType type = RegType::None;  // not checked, as the format has always been read
    if (field.number) {
        uint32_t* target = field.number(settings);
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(*target >> (8 * i));
        uint32_t size = sizeof bytes;
        if (key.query(field.name, &type, bytes, &size) != kRegOk) return;
        *target = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
        return;
    }
    std::vector<uint8_t> buffer(field.capacity, 0);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    if (key.query(field.name, &type, buffer.data(), &size) != kRegOk) return;
    const auto end = std::find(buffer.begin(), buffer.begin() + size, uint8_t{0});
    // A text that fills the whole buffer would leave no room for the terminator.
    if (end - buffer.begin() >= static_cast<std::ptrdiff_t>(field.capacity)) return;
    field.text(settings)->assign(buffer.begin(), end);
}

long write_field(RegistryKey& key, const Field& field, Settings& settings) {
    if (field.number) return key.setDword(field.name, *field.number(settings));
    return key.setString(field.name, *field.text(settings));
}

std::string subkey_path(const char* subkey) {
    return std::string(kSettingsKey) + "\\" + subkey;
}

int load(Settings& settings, Registry& registry) {
    long rc = kRegOk;
    auto root = registry.open(kSettingsKey, RegAccess::Read, &rc);
    if (!root) return 1;
    for (const Field& field : kRootRead) read_field(*root, field, settings);
    root->close();
    if (settings.root.installPath.empty()) return 1;
    for (const Group& group : kGroups) {
        auto key = registry.open(subkey_path(group.subkey), RegAccess::Read, &rc);
        if (!key) return 1;
        for (const Field& field : group.read) read_field(*key, field, settings);
        key->close();
    }
    settings.helpPath = paths::join(settings.root.installPath, kHelpStartPage);
    return 0;
}

// Writes the fields in order and closes the key; stops at the first failure.
bool write_key(Registry& registry, const std::string& path, std::span<const Field> fields, Settings& settings) {
    long rc = kRegOk;
    auto key = registry.open(path, RegAccess::AllAccess, &rc);
    if (!key) return false;
    for (const Field& field : fields)
        if (write_field(*key, field, settings) != kRegOk) return false;
    return key->close() == kRegOk;
}

int save(Settings& settings, Registry& registry) {
    if (!write_key(registry, kSettingsKey, kRootWrite, settings)) return 1;
    for (const Group& group : kGroups)
        if (!write_key(registry, subkey_path(group.subkey), group.write, settings)) return 1;
    return 0;
}

}  // namespace

namespace {

// Every field of a group, read or written (some are only one of the two), once each.
template <typename Visit>
void each_field(std::span<const Field> read, std::span<const Field> write, Visit visit) {
    for (const Field& f : read) visit(f);
    for (const Field& w : write) {
        bool seen = false;
        for (const Field& r : read) seen = seen || std::strcmp(r.name, w.name) == 0;
        if (!seen) visit(w);
    }
}

template <typename Visit>
void each_setting(Visit visit) {
    each_field(kRootRead, kRootWrite, [&](const Field& f) { visit("", f); });
    for (const Group& g : kGroups) each_field(g.read, g.write, [&](const Field& f) { visit(g.subkey, f); });
}

}  // namespace

std::string settings_snapshot(const Settings& settings) {
    Settings& s = const_cast<Settings&>(settings);  // the accessors are shared with load; nothing is written
    std::string out;
    auto line = [&](const std::string& name, const std::string& value) {
        out += name + '\n' + std::to_string(value.size()) + '\n' + value + '\n';
    };
    each_setting([&](const char* group, const Field& f) {
        const std::string name = std::string(group) + "/" + f.name;
        line(name, f.number ? std::to_string(*f.number(s)) : *f.text(s));
    });
    line("/helpPath", s.helpPath);
    return out;
}

bool settings_from_snapshot(const std::string& snapshot, Settings& settings) {
    std::map<std::string, std::string> values;
    for (size_t at = 0; at < snapshot.size();) {
        const size_t nameEnd = snapshot.find('\n', at);
        if (nameEnd == std::string::npos) return false;
        const size_t sizeEnd = snapshot.find('\n', nameEnd + 1);
        if (sizeEnd == std::string::npos) return false;
        const size_t size = std::strtoull(snapshot.c_str() + nameEnd + 1, nullptr, 10);
        if (size > snapshot.size() - (sizeEnd + 1)) return false;
        values[snapshot.substr(at, nameEnd - at)] = snapshot.substr(sizeEnd + 1, size);
        at = sizeEnd + 1 + size + 1;
    }
    bool complete = true;
    each_setting([&](const char* group, const Field& f) {
        auto it = values.find(std::string(group) + "/" + f.name);
        if (it == values.end()) {
            complete = false;
            return;
        }
        if (f.number) *f.number(settings) = static_cast<uint32_t>(std::strtoul(it->second.c_str(), nullptr, 10));
        else *f.text(settings) = it->second;
    });
    if (auto it = values.find("/helpPath"); it != values.end()) settings.helpPath = it->second;
    return complete;
}

int settings_store(Settings& settings, int mode, Registry& registry) {
    switch (mode) {
    case kSettingsLoad: return load(settings, registry);
    case kSettingsSave: return save(settings, registry);
    default: return 1;
    }
}

}  // namespace tram
