// Loading and saving the Settings, through the hive file and through a journaling registry.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/registry_hive.h"
#include "platform/registry_memory.h"
#include "settings/first_values.h"
#include "settings/settings_store.h"

namespace fs = std::filesystem;
using namespace tram;

namespace {

const char* const kSubkeys[] = {"BMP", "GIF",  "HPGL",     "ICO", "IFF", "JPEG",  "LBM",  "MIFF",
                                "MP3", "MPEG", "MPEG_AVI", "PDF", "PNG", "TARGA", "TIFF", "WAV"};

std::string key(const std::string& subkey) { return std::string(kSettingsKey) + "\\" + subkey; }

// The root key with only installPath, and every subkey empty (unless skipped).
void install_bare(Registry& r, const std::string& skip = "") {
    long rc = kRegOk;
    auto root = r.create(kSettingsKey, &rc);
    root->setString("installPath", "/opt/tramorine");
    root->close();
    for (const char* s : kSubkeys)
        if (skip != s) r.create(key(s), &rc)->close();
}

std::string text_of(const std::optional<RegValue>& v) {
    return v ? std::string(v->data.begin(), v->data.end()) : "<missing>";
}

std::optional<uint32_t> dword(Registry& r, const std::string& path, const std::string& name) {
    auto v = reg_read(r, path, name);
    if (!v || v->data.size() != 4) return std::nullopt;
    return v->data[0] | v->data[1] << 8 | v->data[2] << 16 | static_cast<uint32_t>(v->data[3]) << 24;
}

class SettingsHive : public ::testing::Test {
protected:
    void SetUp() override { fs::remove(hive_path()); }
    std::string file = hive_path();
};

}  // namespace

TEST_F(SettingsHive, EverySubkeyIsRequired) {
    for (const char* missing : {"", "BMP", "WAV"}) {
        fs::remove(file);
        {
            HiveRegistry r;
            install_bare(r, missing);
        }
        HiveRegistry r;
        Settings s;
        EXPECT_EQ(settings_store(s, kSettingsLoad, r), *missing ? 1 : 0) << "missing " << missing;
    }
}

// An installation made before the WebP, HEIC, AVIF, JPEG XL and camera raw groups existed
// loads (their values 0, the first values) and its first save makes their subkeys.
TEST_F(SettingsHive, AnOlderInstallationLacksTheLaterGroups) {
    {
        HiveRegistry r;
        install_bare(r);
        long rc = kRegOk;
        for (const char* later : {"WEBP", "HEIC", "AVIF", "JXL", "RAW"})
            EXPECT_FALSE(r.open(key(later), RegAccess::Read, &rc));
    }
    Settings s;
    {
        HiveRegistry r;
        ASSERT_EQ(settings_store(s, kSettingsLoad, r), 0);
        EXPECT_EQ(s.webp.quality, 80u);  // the group's first value
        s.webp.quality = 70;
        ASSERT_EQ(settings_store(s, kSettingsSave, r), 0);
    }
    HiveRegistry r;
    EXPECT_EQ(dword(r, key("WEBP"), "quality"), 70u);
}

TEST_F(SettingsHive, MissingRootKeyOrEmptyInstallPathFails) {
    Settings s;
    {
        HiveRegistry r;
        EXPECT_EQ(settings_store(s, kSettingsLoad, r), 1) << "no hive at all";
        install_bare(r);
        long rc = kRegOk;
        auto root = r.open(kSettingsKey, RegAccess::AllAccess, &rc);
        root->setString("installPath", "");
        root->close();
    }
    HiveRegistry r;
    EXPECT_EQ(settings_store(s, kSettingsLoad, r), 1);
}

TEST_F(SettingsHive, BareInstallationLoadsWithZeros) {
    {
        HiveRegistry r;
        install_bare(r);
    }
    HiveRegistry r;
    Settings s;
    s.mpegAvi.frame_rate = 7;  // never read: keeps whatever it had
    ASSERT_EQ(settings_store(s, kSettingsLoad, r), 0);
    EXPECT_EQ(s.root.installPath, "/opt/tramorine");
    EXPECT_EQ(s.helpPath, "/opt/tramorine/help/index.html");
    EXPECT_EQ(s.gif.nbcolors, 0u);
    EXPECT_EQ(s.tiff.commentTxt, "");
    EXPECT_EQ(s.mpeg.level_id, 0u);
    EXPECT_EQ(s.mpegAvi.frame_rate, 7u);
}

TEST_F(SettingsHive, RoundTripKeepsEveryWrittenFieldAndTheAsymmetries) {
    {
        HiveRegistry r;
        install_bare(r);
    }
    Settings s;
    {
        HiveRegistry r;
        ASSERT_EQ(settings_store(s, kSettingsLoad, r), 0);
    }
    s.root.installPath = "/elsewhere";  // never written
    s.root.pathSave = "/home/u/out dir";
    s.root.pathLaunch = "/home/u/ünïcode";
    s.root.formatOut = 42;
    s.root.askIfExists = 1;
    s.bmp.nbcolors = 16;
    s.bmp.width = 640;   // never written
    s.bmp.height = 480;  // never written
    s.gif.color = 0x00ff8040;
    s.gif.commentTxt = std::string(259, 'g');
    s.jpeg.commentTxt = std::string(511, 'j');
    s.tiff.authorTxt = "Ann \"the\" Author \\ co";
    s.pdf.formatPage = "a4";
    s.mpegAvi.frame_rate = 25;
    s.wav.samplesPerSec = 44100;
    {
        HiveRegistry r;
        ASSERT_EQ(settings_store(s, kSettingsSave, r), 0);
    }
    HiveRegistry r;
    ASSERT_TRUE(r.ok()) << r.error();
    auto comment = reg_read(r, key("GIF"), "commentTxt");
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->data.size(), 259u) << "stored without terminator";
    EXPECT_EQ(dword(r, key("MPEG_AVI"), "frame_rate"), 25u);
    EXPECT_FALSE(reg_read(r, key("BMP"), "width"));
    EXPECT_FALSE(reg_read(r, key("BMP"), "height"));
    EXPECT_EQ(text_of(reg_read(r, kSettingsKey, "installPath")), "/opt/tramorine");

    Settings back;
    ASSERT_EQ(settings_store(back, kSettingsLoad, r), 0);
    EXPECT_EQ(back.root.installPath, "/opt/tramorine");
    EXPECT_EQ(back.root.pathSave, s.root.pathSave);
    EXPECT_EQ(back.root.pathLaunch, s.root.pathLaunch);
    EXPECT_EQ(back.root.formatOut, 42u);
    EXPECT_EQ(back.root.askIfExists, 1u);
    EXPECT_EQ(back.bmp.nbcolors, 16u);
    EXPECT_EQ(back.bmp.width, 0u);
    EXPECT_EQ(back.gif.color, 0x00ff8040u);
    EXPECT_EQ(back.gif.commentTxt, s.gif.commentTxt);
    EXPECT_EQ(back.jpeg.commentTxt, s.jpeg.commentTxt) << "a 511-character comment survives";
    EXPECT_EQ(back.tiff.authorTxt, s.tiff.authorTxt);
    EXPECT_EQ(back.pdf.formatPage, "a4");
    EXPECT_EQ(back.mpegAvi.frame_rate, 0u) << "written, never read";
    EXPECT_EQ(back.wav.samplesPerSec, 44100u);
}

TEST(SettingsStore, ValuesThatDoNotFitLeaveTheField) {
    MemoryRegistry r;
    install_bare(r);
    long rc = kRegOk;
    auto png = r.open(key("PNG"), RegAccess::AllAccess, &rc);
    png->setString("commentTxt", std::string(kTextCapacity, 'x'));  // no room for the terminator
    png->setString("nbcolors", "too long for a number");
    png->close();
    auto root = r.open(kSettingsKey, RegAccess::AllAccess, &rc);
    root->setString("pathSave", std::string(kPathCapacity, 'p'));
    root->close();

    Settings s;
    s.png.commentTxt = "kept";
    s.png.nbcolors = 9;
    s.root.pathSave = "/kept";
    ASSERT_EQ(settings_store(s, kSettingsLoad, r), 0);
    EXPECT_EQ(s.png.commentTxt, "kept");
    EXPECT_EQ(s.png.nbcolors, 9u);
    EXPECT_EQ(s.root.pathSave, "/kept");
}

TEST(SettingsStore, ReadsAndWritesInTheRegistryOrder) {
    MemoryRegistry r;
    install_bare(r);
    Settings s;
    r.clearJournal();
    ASSERT_EQ(settings_store(s, kSettingsLoad, r), 0);
    std::vector<std::string> loaded(r.journal().begin(), r.journal().begin() + 19);
    // Reads go in the order values are saved; what is only read comes last.
    const std::vector<std::string> rootRead = {"open Software\\Tramorine read",
                                               "query pathSave",
                                               "query pathLaunch",
                                               "query bip",
                                               "query defaultTiffCompression",
                                               "query askIfExists",
                                               "query keepFolders",
                                               "query formatIn",
                                               "query formatOut",
                                               "query preview",
                                               "query jobs",
                                               "query pageDpi",
                                               "query stallSeconds",
                                               "query keepOrientation",
                                               "query lastImageTarget",
                                               "query lastSoundTarget",
                                               "query lastTargetFolder",
                                               "query installPath",
                                               "close Software\\Tramorine"};
    EXPECT_EQ(loaded, rootRead);
    const std::vector<std::string>& all = r.journal();
    auto at = std::find(all.begin(), all.end(), "open Software\\Tramorine\\MPEG_AVI read");
    ASSERT_NE(at, all.end());
    const std::vector<std::string> aviRead = {"query audio_bitrate",
                                              "query audio_only",
                                              "query video_only",
                                              "query ignore_avi_errors",
                                              "query width",
                                              "query height",
                                              "query taux",
                                              "query layer",
                                              "query vbv_buffer",
                                              "query ignore_mmx",
                                              "close Software\\Tramorine\\MPEG_AVI"};
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 1 + aviRead.size()), aviRead);

    r.clearJournal();
    ASSERT_EQ(settings_store(s, kSettingsSave, r), 0);
    std::vector<std::string> opened;
    for (const auto& line : r.journal())
        if (line.rfind("open ", 0) == 0) opened.push_back(line);
    // The root, the 16 subkeys, and the 9 groups added later, which a bare installation lacks
    // (each tried, then made).
    ASSERT_EQ(opened.size(), 26u);
    EXPECT_EQ(opened[0], "open Software\\Tramorine all");
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(opened[i + 1], "open " + key(kSubkeys[i]) + " all");
    const std::vector<std::string> rootWrite = {"open Software\\Tramorine all",
                                                "set_sz pathSave",
                                                "set_sz pathLaunch",
                                                "set_dword bip",
                                                "set_dword defaultTiffCompression",
                                                "set_dword askIfExists",
                                                "set_dword keepFolders",
                                                "set_dword formatIn",
                                                "set_dword formatOut",
                                                "set_dword preview",
                                                "set_dword jobs",
                                                "set_dword pageDpi",
                                                "set_dword stallSeconds",
                                                "set_dword keepOrientation",
                                                "set_sz lastImageTarget",
                                                "set_sz lastSoundTarget",
                                                "set_sz lastTargetFolder",
                                                "close Software\\Tramorine"};
    EXPECT_EQ(std::vector<std::string>(r.journal().begin(), r.journal().begin() + 18), rootWrite);
    at = std::find(r.journal().begin(), r.journal().end(), "open Software\\Tramorine\\TIFF all");
    const std::vector<std::string> tiffWrite = {"set_sz authorTxt",      "set_sz copyrightTxt",
                                                "set_sz commentTxt",     "set_dword author",
                                                "set_dword copyright",   "set_dword comment",
                                                "set_dword compression", "set_dword nbcolors",
                                                "set_dword type",        "close Software\\Tramorine\\TIFF"};
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 1 + tiffWrite.size()), tiffWrite);
}

// The compressed sound formats' keys came after the first installations: one made before
// them still loads, those options on their first values, and the next save adds the keys.
TEST(SettingsStore, KeysAddedLaterMayBeMissing) {
    MemoryRegistry r;
    install_bare(r);
    Settings s;
    ASSERT_EQ(settings_store(s, kSettingsLoad, r), 0);
    EXPECT_EQ(s.flac.level, 5u);
    EXPECT_EQ(s.flac.bits, 0u);
    EXPECT_EQ(s.opus.bitrate, 128u);
    EXPECT_EQ(s.opus.vbr, 1u);
    EXPECT_EQ(s.vorbis.quality, 5u);
    EXPECT_EQ(s.aac.bitrate, 192u);
    s.flac.level = 8;
    ASSERT_EQ(settings_store(s, kSettingsSave, r), 0);
    EXPECT_EQ(dword(r, key("FLAC"), "level"), 8u);
    EXPECT_EQ(dword(r, key("AAC"), "bitrate"), 192u);
}

TEST(SettingsStore, LoadStopsAtTheFirstMissingSubkey) {
    MemoryRegistry r;
    install_bare(r, "MP3");
    long rc = kRegOk;
    auto wav = r.open(key("WAV"), RegAccess::AllAccess, &rc);
    wav->setDword("stereo", 1);
    wav->close();
    Settings s;
    EXPECT_EQ(settings_store(s, kSettingsLoad, r), 1);
    EXPECT_EQ(s.wav.stereo, 0u) << "later subkeys stay unread";
    EXPECT_TRUE(s.helpPath.empty());
}

TEST(SettingsStore, SaveFailsOnAMissingSubkey) {
    MemoryRegistry r;
    install_bare(r, "PDF");
    Settings s;
    EXPECT_EQ(settings_store(s, kSettingsSave, r), 1);
    EXPECT_FALSE(r.open(key("PDF"), RegAccess::Read, nullptr)) << "save never creates a key";
    EXPECT_FALSE(reg_read(r, key("PNG"), "interlace")) << "later subkeys stay unwritten";
}

TEST(FirstValues, InstallationLoadsWithTheFirstValues) {
    MemoryRegistry r;
    ASSERT_EQ(settings_write_first_values(r, "/opt/tram/"), 0);
    for (const char* s : kSubkeys) EXPECT_TRUE(r.open(key(s), RegAccess::Read, nullptr)) << s;
    EXPECT_EQ(text_of(reg_read(r, kSettingsKey, "pdf")), "/opt/tram/fonts");
    auto page = reg_read(r, key("PDF"), "formatPage");
    EXPECT_EQ(page->data.size(), 2u);  // "A4", no terminator
    // A new installation asks before a batch writes over a file that was there.
    EXPECT_EQ(reg_read(r, kSettingsKey, "askIfExists")->data, std::vector<uint8_t>({1, 0, 0, 0}));

    Settings s;
    ASSERT_EQ(settings_load_first_values(s, "/opt/tram"), 0);
    EXPECT_EQ(s.root.installPath, "/opt/tram");
    // The first target folder is in the user's home, the first source type all pictures.
    EXPECT_EQ(s.root.pathSave, home_folder() + "/Converted");
    // The first folder browsed is the user's pictures (or home), never the program's own.
    const bool pictures = std::filesystem::is_directory(home_folder() + "/Pictures");
    EXPECT_EQ(s.root.pathLaunch, pictures ? home_folder() + "/Pictures" : home_folder());
    EXPECT_EQ(s.root.askIfExists, 1u);
    EXPECT_EQ(s.root.formatIn, 164u);
    // Everyday targets by name: pictures to PNG, sounds to WAV.
    EXPECT_EQ(s.root.formatOut, 49u);
    EXPECT_EQ(s.root.lastImageTarget, "PNG - Portable Network Graphic");
    EXPECT_EQ(s.root.lastSoundTarget, "WAV - Windows PCM");
    EXPECT_EQ(s.bmp.nbcolors, 255u);
    EXPECT_EQ(s.ico.nbcolors, 256u);
    EXPECT_EQ(s.jpeg.quality, 75u);
    EXPECT_EQ(s.mpeg.profile_id, 4u);
    EXPECT_EQ(s.mpegAvi.video_only, 0u) << "a film keeps its sound";
    EXPECT_EQ(s.pdf.centre, 1u);
    EXPECT_EQ(s.tiff.compression, 7u) << "what the TIFF dialog opens on: No compression";
    EXPECT_EQ(s.png.interlace, 1u);
    EXPECT_EQ(s.pdf.formatPage, "A4");
    EXPECT_EQ(s.pdf.compression, 1u) << "pictures compressed";
    EXPECT_EQ(s.helpPath, "/opt/tram/help/index.html");
}

// What a batch hands its workers: fields only read (BMP width), only written (MPEG_AVI
// frame rate), texts with line breaks, and the help path survive; a cut text is refused.
TEST(SettingsStore, SnapshotCarriesEveryField) {
    Settings s;
    s.root.installPath = "/opt/t";
    s.root.jobs = 3;
    s.bmp.width = 640;
    s.mpegAvi.frame_rate = 7;
    s.png.commentTxt = "two\nlines\n";
    s.tiff.authorTxt = "";
    s.helpPath = "/opt/t/help/index.html";
    const std::string snapshot = settings_snapshot(s);
    Settings back;
    ASSERT_TRUE(settings_from_snapshot(snapshot, back));
    EXPECT_EQ(back.root.installPath, "/opt/t");
    EXPECT_EQ(back.root.jobs, 3u);
    EXPECT_EQ(back.bmp.width, 640u);
    EXPECT_EQ(back.mpegAvi.frame_rate, 7u);
    EXPECT_EQ(back.png.commentTxt, "two\nlines\n");
    EXPECT_EQ(back.helpPath, s.helpPath);
    EXPECT_EQ(settings_snapshot(back), snapshot);
    Settings cut;
    EXPECT_FALSE(settings_from_snapshot(snapshot.substr(0, snapshot.size() / 2), cut));
}

namespace {

// The hive files a fresh installation writes, the same after its first save, and after a
// save of Settings in which every field differs from its first value. They were recorded before the store
// was driven by one table of options: the layout of the file must never follow a change
// of the code that writes it. TM_RECORD_HIVES=1 rewrites them after a deliberate change.
const std::string kHiveData = std::string(TM_SOURCE_DIR) + "/tests/settings/data/";

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void expect_file(const std::string& written, const std::string& recorded) {
    if (std::getenv("TM_RECORD_HIVES")) std::ofstream(kHiveData + recorded, std::ios::binary) << file_text(written);
    EXPECT_EQ(file_text(written), file_text(kHiveData + recorded)) << written << " differs from " << recorded;
}

// Every field the store knows set to a value made from its name: a number of 1000 or
// more, or "text of GROUP/name". Found through the snapshot, which names every field.
Settings every_field_changed() {
    const std::string plain = settings_snapshot(Settings{});
    std::string changed;
    for (size_t at = 0; at < plain.size();) {
        const size_t nameEnd = plain.find('\n', at), sizeEnd = plain.find('\n', nameEnd + 1);
        const size_t size = std::stoul(plain.substr(nameEnd + 1, sizeEnd - nameEnd - 1));
        const std::string name = plain.substr(at, nameEnd - at);
        at = sizeEnd + 1 + size + 1;
        if (name == "/helpPath") continue;
        uint32_t hash = 2166136261u;  // FNV-1a
        for (unsigned char ch : name) hash = (hash ^ ch) * 16777619u;
        const std::string value = size == 0 ? "text of " + name : std::to_string(1000 + hash % 1000000);
        changed += name + '\n' + std::to_string(value.size()) + '\n' + value + '\n';
    }
    Settings s;
    EXPECT_TRUE(settings_from_snapshot(changed, s));
    return s;
}

}  // namespace

TEST_F(SettingsHive, TheHiveFileKeepsItsLayout) {
    setenv("HOME", "/home/someone", 1);  // the first target folders are made from it
    const std::string install = "/opt/tramorine";
    {
        HiveRegistry r;
        ASSERT_EQ(settings_write_first_values(r, install), 0);
    }
    expect_file(file, "installed.reg");

    Settings first;
    {
        HiveRegistry r;
        ASSERT_EQ(settings_store(first, kSettingsLoad, r), 0);
        ASSERT_EQ(settings_store(first, kSettingsSave, r), 0);
    }
    expect_file(file, "first_saved.reg");

    Settings changed = every_field_changed();
    {
        HiveRegistry r;
        ASSERT_EQ(settings_store(changed, kSettingsSave, r), 0);
    }
    expect_file(file, "changed.reg");

    // Read back, the Settings are those saved, but for what the store only reads
    // (installPath, BMP width and height) or only writes (MPEG_AVI frame_rate).
    Settings back;
    {
        HiveRegistry r;
        ASSERT_EQ(settings_store(back, kSettingsLoad, r), 0);
    }
    Settings expected = changed;
    expected.root.installPath = install;
    expected.bmp.width = expected.bmp.height = 0;
    expected.mpegAvi.frame_rate = 0;
    expected.helpPath = back.helpPath;
    EXPECT_EQ(settings_snapshot(back), settings_snapshot(expected));

    // A save into keys that hold no values yet writes them in the store's own order.
    fs::remove(file);
    {
        HiveRegistry r;
        install_bare(r);
        ASSERT_EQ(settings_store(changed, kSettingsSave, r), 0);
    }
    expect_file(file, "bare.reg");
}
