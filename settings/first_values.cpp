#include "settings/first_values.h"

#include <filesystem>
#include <span>
#include <system_error>

#include "companions/common/paths.h"
#include "platform/registry_hive.h"
#include "platform/registry_memory.h"
#include "settings/setting_ranges.h"
#include "settings/settings_store.h"

namespace tram {

namespace {

// What a first value holds: a number, a text, or a folder made from the installation
// folder or (HomeFolder: text is the name inside it) the user's home.
// PicturesFolder: the user's "Pictures" folder when there is one, else the home.
enum class FirstValueKind { Number, Text, InstallFolder, FontFolder, HomeFolder, PicturesFolder };

struct FirstValue {
    const char* subkey;  // "" for the root key, else "BMP" ...
    const char* name;    // nullptr: the key only, without values
    FirstValueKind kind;
    uint32_t number;
    const char* text;
};

using K = FirstValueKind;

constexpr FirstValue number(const char* subkey, const char* name, uint32_t value) {
    return {subkey, name, K::Number, value, nullptr};
}
constexpr FirstValue key_only(const char* subkey) { return {subkey, nullptr, K::Number, 0, nullptr}; }

// Every key in the order the installer creates them, each followed by its values in
// writing order.
const FirstValue kFirstValues[] = {
    number("", "bip", 0),
    number("", "formatIn", 164),  // "All image files": a first folder shows its pictures
    // Everyday targets, by name: a picture becomes a PNG, a sound a WAV. formatOut is kept
    // at PNG's position for whatever still reads the position.
    number("", "formatOut", 49),
    {"", "lastImageTarget", K::Text, 0, "PNG - Portable Network Graphic"},
    {"", "lastSoundTarget", K::Text, 0, "WAV - Windows PCM"},
    number("", "defaultTiffCompression", 0),
    number("", "preview", 1),
    number("", "pageDpi", 150),
    // A batch asks before it writes over a file that was there.
    number("", "askIfExists", 1),
    // Not the installation folder: a first batch must not write among the program's files.
    {"", "pathSave", K::HomeFolder, 0, kFirstTargetFolderName},
    // The first folder browsed holds the user's pictures, not the program's files.
    {"", "pathLaunch", K::PicturesFolder, 0, nullptr},
    {"", "installPath", K::InstallFolder, 0, nullptr},
    {"", "pdf", K::FontFolder, 0, nullptr},
    number("BMP", "nbcolors", 255),
    number("BMP", "compress", 1),
    number("GIF", "color", 0xFFFFFFFFu),  // no transparent colour
    key_only("HPGL"),
    number("ICO", "nbcolors", 256),
    number("IFF", "compress", 1),
    number("JPEG", "quality", 75),
    number("LBM", "compress", 1),
    key_only("MIFF"),
    // What the MP3 dialog opens on: 44.1 kHz (the bits of the float), 128 kbit/s, stereo.
    number("MP3", "samplesPerSec", 0x42306666u),
    number("MP3", "bitsPerSample", 128),
    number("MP3", "stereo", 1),
    number("MPEG", "format_video", 1),
    number("MPEG", "MPEG_1", 0),
    // Square pixels: every picture plays in its own shape until a display aspect is chosen.
    number("MPEG", "aspect_ratio", 1),
    number("MPEG", "interlaced_video", 0),
    number("MPEG", "frame_rate_code", 3),
    number("MPEG", "color_primaries", 2),
    number("MPEG", "trans_characteristics", 2),
    number("MPEG", "matrix_coeff", 2),
    number("MPEG", "intra_dc_precision", 2),
    number("MPEG", "top_field", 0),
    number("MPEG", "profile_id", 4),
    number("MPEG", "level_id", 4),
    // A film keeps its sound; the rest as the MPEG-from-AVI dialog opens.
    number("MPEG_AVI", "video_only", 0),
    number("MPEG_AVI", "ignore_avi_errors", 1),
    number("MPEG_AVI", "layer", 2),
    number("MPEG_AVI", "vbv_buffer", 20),
    number("MPEG_AVI", "audio_bitrate", 128),
    number("PNG", "interlace", 1),
    number("PNG", "color", 0xFFFFFFFFu),  // no transparent colour
    // An A4 page, turned with each picture; pictures compressed (Flate, JPEG photos as JPEG).
    {"PDF", "formatPage", K::Text, 0, "A4"},
    number("PDF", "compression", 1),
    // Centred on the page at the picture's own resolution (hauteur and largeur 0).
    number("PDF", "centre", 1),
    key_only("TARGA"),
    // What the TIFF dialog opens on: "No compression" (defaultTiffCompression 0), true colour.
    number("TIFF", "compression", 7),
    number("TIFF", "nbcolors", 255),
    key_only("WAV"),
};

std::string key_path(const char* subkey) {
    return *subkey ? std::string(kSettingsKey) + "\\" + subkey : std::string(kSettingsKey);
}

long write_value(RegistryKey& key, const FirstValue& value, const std::string& installFolder) {
    switch (value.kind) {
    case K::Number: return key.setDword(value.name, value.number);
    case K::Text: return key.setString(value.name, value.text);
    case K::InstallFolder: return key.setString(value.name, installFolder);
    case K::FontFolder: return key.setString(value.name, paths::join(installFolder, kFontFolderName));
    case K::HomeFolder: return key.setString(value.name, paths::join(home_folder(), value.text));
    case K::PicturesFolder: {
        const std::string pictures = paths::join(home_folder(), "Pictures");
        std::error_code ec;
        return key.setString(value.name, std::filesystem::is_directory(pictures, ec) ? pictures : home_folder());
    }
    }
    return kRegError;
}

}  // namespace

namespace {

// Each key in its order, created (or opened) once, and write(key, value) for each of its
// values; 1 when a key cannot be had or closed, or write fails.
template <class Write>
int each_first_value(Registry& registry, Write write) {
    const std::span<const FirstValue> values = kFirstValues;
    for (size_t i = 0; i < values.size();) {
        const std::string subkey = values[i].subkey;
        long rc = kRegOk;
        auto key = registry.create(key_path(values[i].subkey), &rc);
        if (!key) return 1;
        for (; i < values.size() && subkey == values[i].subkey; ++i)
            if (values[i].name && !write(*key, values[i])) return 1;
        if (key->close() != kRegOk) return 1;
    }
    return 0;
}

}  // namespace

int settings_write_first_values(Registry& registry, const std::string& installFolder) {
    return each_first_value(registry, [&](RegistryKey& key, const FirstValue& value) {
        return write_value(key, value, installFolder) == kRegOk;
    });
}

namespace {

// The value the key holds now, when it is one its Setting allows: a number of the right
// type within its range, a text within its length.
bool holds_allowed(RegistryKey& key, const FirstValue& value, std::string* shown) {
    RegType type = RegType::None;
    uint32_t size = 0;
    if (key.query(value.name, &type, nullptr, &size) != kRegOk && size == 0 && type == RegType::None) return false;
    std::vector<uint8_t> data(size ? size : 1);
    size = static_cast<uint32_t>(data.size());
    if (key.query(value.name, &type, data.data(), &size) != kRegOk) return false;
    data.resize(size);
    const SettingAllowed* row = setting_allowed(*value.subkey ? value.subkey : "Tramorine", value.name);
    if (value.kind == K::Number) {
        if (type != RegType::Dword || data.size() != 4) {
            *shown = "not a number";
            return false;
        }
        const uint32_t number = data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t(data[3]) << 24);
        *shown = std::to_string(number);
        return !row || setting_refusal(*row, number).empty();
    }
    if (type != RegType::Sz) {
        *shown = "not a text";
        return false;
    }
    const std::string text(data.begin(), data.end());
    *shown = "\"" + text + "\"";
    return !row || setting_refusal(*row, text).empty();
}

}  // namespace

int settings_write_first_values_keeping(Registry& registry, const std::string& installFolder,
                                        std::vector<std::string>* kept, std::vector<std::string>* replaced) {
    return each_first_value(registry, [&](RegistryKey& key, const FirstValue& value) {
        const std::string name = (*value.subkey ? std::string(value.subkey) : std::string("Tramorine")) + "/" + value.name;
        // The installation's own folders follow the installation.
        const bool installation = value.kind == K::InstallFolder || value.kind == K::FontFolder;
        std::string shown;
        if (!installation && holds_allowed(key, value, &shown)) {
            if (kept) kept->push_back(name);
            return true;
        }
        if (!installation && !shown.empty() && replaced) replaced->push_back(name + " (it was " + shown + ")");
        return write_value(key, value, installFolder) == kRegOk;
    });
}

int settings_load_first_values(Settings& settings, const std::string& installFolder) {
    MemoryRegistry registry;
    if (settings_write_first_values(registry, installFolder) != 0) return 1;
    return settings_store(settings, kSettingsLoad, registry);
}

}  // namespace tram
