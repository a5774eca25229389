// The user-facing vocabulary: the source filter text, the filter -> TargetList table, the
// TargetLists and their preselection, the recursive-walk patterns and the formats rows.
#include "tests/support/format_numbers.h"
#include "catalogue/catalogue.h"
#include "catalogue/format_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tram;

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// ---- source filter ----

TEST(SourceFilter, The175EntriesInOrder) {
    const auto& entries = source_filter_entries();
    ASSERT_EQ(entries.size(), 175u);
    const auto joined = [](const SourceFilterEntry& entry) {
        std::string text;
        for (const std::string& p : entry.patterns) text += (text.empty() ? "" : ";") + p;
        return text;
    };
    EXPECT_EQ(entries[0].label, "301 - Brooktrout 301");
    EXPECT_EQ(joined(entries[0]), "*.301");
    EXPECT_EQ(entries[52].label, "ICB - Image Capture Board TARGA");
    EXPECT_EQ(entries[154].label, "WMF - Windows && Aldus metafile");
    EXPECT_EQ(entries[164].label, "All image files");
    EXPECT_EQ(entries[165].label, "All sound files");
    EXPECT_EQ(joined(entries[165]),
              "*.8svx;*.aiff;*.al;*.au;*.cdr;*.hcom;*.j6s;*.maud;*.mod;*.mp3;*.sb;*.sf;*.smp;*.snd;"
              "*.sndr;*.sndt;*.sw;*.txw;*.ub;*.ul;*.uw;*.voc;*.wav;*.wve;*.flac;*.opus;*.ogg;*.oga;*.m4a");
    // The compressed sound formats come after the entries whose positions are stored.
    EXPECT_EQ(entries[171].label, "FLAC - Free Lossless Audio Codec");
    EXPECT_EQ(joined(entries[173]), "*.OGG;*.OGA");
    EXPECT_EQ(entries[174].label, "OPUS - Opus audio in Ogg");
    const std::string images = joined(entries[164]);
    EXPECT_EQ(images.substr(0, 20), "*.301;*.411;*.ai;*.a");
    EXPECT_EQ(images.substr(images.size() - 17), "*.3fr;*.mrw;*.x3f");
    // Today's picture formats come after the entries whose positions are stored.
    EXPECT_EQ(entries[166].label, "WEBP - WebP");
    EXPECT_EQ(joined(entries[167]), "*.HEIC;*.HEIF;*.HIF");
    EXPECT_EQ(entries[170].label.rfind("Camera raw - ", 0), 0u);
    EXPECT_FALSE(entries[170].collective);
}

TEST(SourceFilter, LabelsExactlyAsStored) {
    const std::map<int, std::string> labels = {
        {3, "8SVX - Interchange File Format (audio IFF)"},
        {17, "BIN - Scanntronic Pagefox/Printfox"},
        {18, "BIN - Multiface II"},
        {50, "HPGL - *.hp, *.hgl, *.plt"},
        {53, "ICB - Image Capture Board TARGA"},
        {73, "MP3 - MPEG Audio (mp1, mp2, mp3)"},
        {86, "PCT - Quickdraw Pict (1 & 2)"},
        {127, "SND - DALET Layer II"},
        {140, "TXT - text files -> image"},
        {141, "TXT - text files -> text"},
        {146, "UYVY - digital UYVY (16bit/pixel)"},
        {155, "WMF - Windows && Aldus metafile"},
        {162, "YUV - CCIR 601 4:1:1"},
        {164, "ZXS - Atari ST"},
    };
    const auto& entries = source_filter_entries();
    for (const auto& [index, label] : labels) EXPECT_EQ(entries[size_t(index - 1)].label, label) << index;
}

TEST(SourceFilter, PatternsAreTheFirstWordExceptTheListedEntries) {
    const std::map<int, std::string> exceptions = {
        {3, "*.8svx"},        {6, "*.AIFF;*.AIF"},      {41, "*.FLI;*.FLC"},  {42, "*.FLI;*.AFL;*.BFL"},
        {43, "*.FTS;*.FITS"}, {50, "*.HP;*.PLT;*.HGL"}, {59, "*.JPG;*.JPEG"}, {73, "*.MP1;*.MP2;*.MP3"},
        {74, "*.MPG;*.MPEG"}, {106, "*.PSD;*.E4E"},     {110, "*.RAS;*.SUN"}, {134, "*.ST4;*.ST5;*.ST6;*.ST7;*.ST8"},
        {146, "*.YUV"},
    };
    const auto& entries = source_filter_entries();
    for (int index = 1; index <= 164; ++index) {
        const SourceFilterEntry& entry = entries[size_t(index - 1)];
        EXPECT_FALSE(entry.collective) << index;
        std::string joined;
        for (const std::string& p : entry.patterns) joined += (joined.empty() ? "" : ";") + p;
        const auto exception = exceptions.find(index);
        const std::string expected = exception != exceptions.end()
                                         ? exception->second
                                         : "*." + upper(entry.label.substr(0, entry.label.find(' ')));
        EXPECT_EQ(joined, expected) << "entry " << index << " " << entry.label;
    }
    EXPECT_TRUE(entries[164].collective);
    EXPECT_TRUE(entries[165].collective);
    EXPECT_EQ(entries[164].patterns.size(), 121u);
    EXPECT_EQ(entries[165].patterns.size(), 29u);
}

// Every pattern the filter offers is an extension the catalogue reads, but for the two
// formats the filter offers without a reader.
TEST(SourceFilter, OfferedExtensionsAreReadable) {
    const std::set<std::string> sniffed = {".bin", ".cdr", ".fli", ".pic"};
    std::set<std::string> unreadable;
    for (const SourceFilterEntry& entry : source_filter_entries())
        for (const std::string& pattern : entry.patterns) {
            std::string ext = pattern.substr(1);
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (sniffed.count(ext)) continue;
            if (classify_source("/no/such/file" + ext, 0) == SourceRoute::None) unreadable.insert(ext);
        }
    EXPECT_EQ(unreadable, (std::set<std::string>{".xim"}));
}

// The other way round: an extension a table row reads is offered by a filter entry of its
// own and walked by the recursive selection, so that a format added to the table and
// forgotten in these hand-kept lists fails here.
TEST(SourceFilter, EveryExtensionTheTableReadsIsOffered) {
    std::set<std::string> offered, walked;
    for (const SourceFilterEntry& entry : source_filter_entries())
        if (!entry.collective)
            for (const std::string& pattern : entry.patterns) offered.insert(lower(pattern.substr(2)));
    for (const auto* patterns : {&recursive_image_patterns(), &recursive_sound_patterns()})
        for (const std::string& pattern : *patterns) walked.insert(lower(pattern.substr(2)));
    std::set<std::string> notOffered, notWalked;
    for (const Format& f : kFormats) {
        if (f.reader == SourceRoute::None) continue;
        for (std::string_view list : {f.reads, f.sniffed})
            for_each_extension(list, [&](std::string_view dotted) {
                const std::string ext(dotted.substr(1));
                if (!offered.count(ext)) notOffered.insert(ext);
                if (!walked.count(ext)) notWalked.insert(ext);
            });
    }
    // The lists as the program has always shown them leave out these few.
    EXPECT_EQ(notOffered, (std::set<std::string>{"pcl", "sit", "sp", "z80"}));
    EXPECT_EQ(notWalked, (std::set<std::string>{"avi", "cmu", "doo", "fits", "flc", "ica", "mp1", "mp2", "mpeg", "pcl",
                                                "pmp", "raw", "sit", "sna", "sp", "sw", "vcr", "z80"}));
}

// ---- filter entry -> TargetList ----

TEST(FilterKinds, EveryEntry) {
    const std::set<int> sound = {3,   6,   7,   10,  23,  47,  58,  69,  111, 115, 119,
                                 125, 128, 129, 130, 142, 143, 144, 145, 152, 156, 166};
    const std::map<int, TargetKind> others = {
        {72, TargetKind::MidiOnly},      {73, TargetKind::WavOnly},       {127, TargetKind::WavOnly},
        {141, TargetKind::Text},         {154, TargetKind::SoundWithMp3}, {172, TargetKind::SoundWithMp3},
        {173, TargetKind::SoundWithMp3}, {174, TargetKind::SoundWithMp3}, {175, TargetKind::SoundWithMp3},
    };
    for (int index = 1; index <= 175; ++index) {
        TargetKind expected = TargetKind::Image;
        if (sound.count(index)) expected = TargetKind::Sound;
        if (auto other = others.find(index); other != others.end()) expected = other->second;
        EXPECT_EQ(target_kind_for_filter(index), expected)
            << index << " " << source_filter_entries()[size_t(index - 1)].label;
    }
    for (int index : {0, -1, 176, 1000}) EXPECT_EQ(target_kind_for_filter(index), TargetKind::Image) << index;
}

TEST(FilterKinds, ChoosingAnEntryOffersItsTargets) {
    EXPECT_EQ(fill_target_list(target_kind_for_filter(154), 0).items.size(), 27u);
    const auto sound = fill_target_list(target_kind_for_filter(3), 0).items;
    EXPECT_EQ(sound.size(), 26u);
    EXPECT_EQ(std::count(sound.begin(), sound.end(), "MP3 - Audio MPEG"), 0);
    // MPEG audio: WAV first, as stored, then the compressed formats.
    const std::vector<std::string> mpegAudio = {"WAV - Windows PCM", "FLAC - Free Lossless Audio Codec",
                                                "OPUS - Opus audio in Ogg", "OGG - Ogg Vorbis audio",
                                                "M4A - AAC audio in MPEG-4"};
    EXPECT_EQ(fill_target_list(target_kind_for_filter(73), 0).items, mpegAudio);
    EXPECT_EQ(fill_target_list(target_kind_for_filter(127), 0).items, mpegAudio);
    // A FLAC source's list offers MP3 at the place a WAV source's does.
    EXPECT_EQ(fill_target_list(target_kind_for_filter(172), 0).items[7], "MP3 - Audio MPEG");
    EXPECT_EQ(fill_target_list(target_kind_for_filter(72), 0).items, std::vector<std::string>{"MID - MIDI"});
    EXPECT_EQ(fill_target_list(target_kind_for_filter(141), 0).items.size(), 3u);
    // Today's 88 image targets; formats added later come after them.
    EXPECT_GE(fill_target_list(target_kind_for_filter(140), 0).items.size(), 88u);
}

// ---- TargetLists ----

TEST(TargetLists, SizesAndKeyItems) {
    EXPECT_EQ(target_list_items(TargetKind::Sound).size(), 26u);
    EXPECT_GE(target_list_items(TargetKind::Image).size(), 88u);
    EXPECT_EQ(target_list_items(TargetKind::Text).size(), 3u);
    EXPECT_EQ(target_list_items(TargetKind::WavOnly).size(), 5u);
    EXPECT_EQ(target_list_items(TargetKind::SoundWithMp3).size(), 27u);
    EXPECT_EQ(target_list_items(TargetKind::MidiOnly).size(), 1u);
    EXPECT_TRUE(target_list_items(TargetKind::None).empty());

    const auto& image = target_list_items(TargetKind::Image);
    const std::map<int, std::string> imageItems = {
        {0, "ATK - AndrewToolkit raster object"},
        {4, "BMP - Bitmap Windows"},
        {9, "EPS - Adobe Encapsulated Postscript"},
        {10, "EPSON - Epson printer"},
        {24, "JPG - JPEG Joint Photographic Experts Group"},
        {29, "MIF - Magick Image File Format"},
        {31, "MPG - MPEG Motion Picture Group"},
        {42, "PDF - Portable Document"},
        {53, "PS  - Adobe Postscript file"},
        {54, "PS2 - Adobe Postscript Level II"},
        {57, "PTIFF - Pyramid encoded TIFF"},
        {70, "SYS - Windows logo"},
        {72, "TIF - TIFF Tagged Image File Format"},
        {84, "YUV - Abekas YUV"},
        {85, "YUV - CCIR 601:4:1:1"},
        {87, "ZX - Commodore Amiga"},
    };
    for (const auto& [index, text] : imageItems) EXPECT_EQ(image[size_t(index)], text) << index;
    EXPECT_EQ(image[size_t(kAviMifTargetIndex)], "MIF - Magick Image File Format");

    const auto& withMp3 = target_list_items(TargetKind::SoundWithMp3);
    EXPECT_EQ(withMp3[0], "8SVX - Interchange File Format (audio IFF)");
    EXPECT_EQ(withMp3[7], "MP3 - Audio MPEG");
    EXPECT_EQ(withMp3[8], "RAW - Raw PCM");
    EXPECT_EQ(withMp3[21], "WAV - Windows PCM");
    EXPECT_EQ(withMp3[22], "WVE - Psion audio");

    const auto& sound = target_list_items(TargetKind::Sound);
    EXPECT_EQ(sound[7], "RAW - Raw PCM");
    EXPECT_EQ(sound[21], "WVE - Psion audio");
    std::vector<std::string> expected = withMp3;
    expected.erase(expected.begin() + 7);
    EXPECT_EQ(sound, expected);

    EXPECT_EQ(target_list_items(TargetKind::Text),
              (std::vector<std::string>{"TXT - Macintosh format", "TXT - MS-Dos format", "TXT - Unix format"}));
    EXPECT_EQ(target_list_items(TargetKind::WavOnly)[0], "WAV - Windows PCM");
    EXPECT_EQ(target_list_items(TargetKind::MidiOnly)[0], "MID - MIDI");
}

// Target naming reads an item back by its first three letters: every item starts with
// its format name and " - ".
TEST(TargetLists, EveryItemIsNameDashDescription) {
    for (TargetKind kind : {TargetKind::Sound, TargetKind::Image, TargetKind::Text, TargetKind::WavOnly,
                            TargetKind::SoundWithMp3, TargetKind::MidiOnly})
        for (const std::string& item : target_list_items(kind)) {
            const size_t dash = item.find(" - ");
            ASSERT_NE(dash, std::string::npos) << item;
            EXPECT_GE(dash, 2u) << item;
            const std::string name = item.substr(0, item.find(' '));
            EXPECT_EQ(name, upper(name)) << item;
        }
}

TEST(FillTargetList, Preselection) {
    struct Case {
        TargetKind kind;
        uint32_t formatOut;
        int selected;
        const char* item;  // nullptr: nothing selected
    };
    const Case cases[] = {
        {TargetKind::SoundWithMp3, 30, 0, "8SVX - Interchange File Format (audio IFF)"},
        {TargetKind::SoundWithMp3, 23, 23, "FLAC - Free Lossless Audio Codec"},
        {TargetKind::SoundWithMp3, 27, 0, "8SVX - Interchange File Format (audio IFF)"},
        {TargetKind::SoundWithMp3, 22, 22, "WVE - Psion audio"},
        {TargetKind::SoundWithMp3, 21, 21, "WAV - Windows PCM"},
        {TargetKind::SoundWithMp3, 7, 7, "MP3 - Audio MPEG"},
        {TargetKind::SoundWithMp3, 0xFFFFFFFFu, 0, "8SVX - Interchange File Format (audio IFF)"},
        {TargetKind::Image, 31, 31, "MPG - MPEG Motion Picture Group"},
        {TargetKind::Image, 0, 0, "ATK - AndrewToolkit raster object"},
        {TargetKind::Image, 87, 87, "ZX - Commodore Amiga"},
        {TargetKind::Image, uint32_t(target_list_items(TargetKind::Image).size()), -1, nullptr},  // just past it
        {TargetKind::Image, 0xFFFFFFFFu, -1, nullptr},
        {TargetKind::Sound, 21, 0, "8SVX - Interchange File Format (audio IFF)"},
        {TargetKind::Text, 2, 0, "TXT - Macintosh format"},
        {TargetKind::WavOnly, 21, 0, "WAV - Windows PCM"},
        {TargetKind::MidiOnly, 31, 0, "MID - MIDI"},
        {TargetKind::None, 0, -1, nullptr},
    };
    for (const Case& c : cases) {
        const TargetListFill fill = fill_target_list(c.kind, c.formatOut);
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << ", formatOut " << c.formatOut);
        EXPECT_EQ(fill.kind, c.kind);
        EXPECT_EQ(fill.items, target_list_items(c.kind));
        ASSERT_EQ(fill.selected, c.selected);
        if (c.item) {
            EXPECT_EQ(fill.items[size_t(fill.selected)], c.item);
        }
    }
}

// ---- recursive selection ----

TEST(RecursivePatterns, ListsAndSlotWidth) {
    const auto& image = recursive_image_patterns();
    const auto& sound = recursive_sound_patterns();
    ASSERT_EQ(image.size(), 155u);
    ASSERT_EQ(sound.size(), 29u);
    EXPECT_EQ(image.front(), "*.301");
    EXPECT_EQ(image.back(), "*.x3f");
    EXPECT_EQ(sound.front(), "*.8svx");
    EXPECT_EQ(sound.back(), "*.m4a");
    for (const auto* list : {&image, &sound}) {
        EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), list->size());
        for (const std::string& p : *list) {
            EXPECT_EQ(p.rfind("*.", 0), 0u) << p;
            EXPECT_LT(p.size(), 10u) << p;  // fits a 10-character slot with its NUL
            EXPECT_TRUE(std::none_of(p.begin(), p.end(), [](unsigned char ch) { return std::isupper(ch); })) << p;
        }
    }
    for (const char* p : {"*.aif", "*.aiff", "*.snd", "*.cdr", "*.mp3"})
        EXPECT_EQ(std::count(sound.begin(), sound.end(), p), 1) << p;
    for (const char* p : {"*.bin", "*.fli", "*.txt", "*.xif", "*.jpeg", "*.st8"})
        EXPECT_EQ(std::count(image.begin(), image.end(), p), 1) << p;
}

// ---- formats list rows ----

TEST(FormatRows, CountsAndFieldWidths) {
    const auto rows = format_rows();
    ASSERT_EQ(rows.size(), 172u);
    int both = 0, readOnly = 0, writeOnly = 0;
    std::set<std::string> writeOnlySuffixes, neitherSuffixes;
    for (const FormatRow& row : rows) {
        if (!row.read && !row.written) neitherSuffixes.insert(row.suffix);
        EXPECT_LT(std::strlen(row.description), 256u) << row.description;
        EXPECT_LT(std::strlen(row.suffix), 32u) << row.suffix;
        both += row.read && row.written;
        readOnly += row.read && !row.written;
        if (!row.read && row.written) {
            ++writeOnly;
            writeOnlySuffixes.insert(row.suffix);
        }
    }
    EXPECT_EQ(both, 103);
    EXPECT_EQ(readOnly, 51);
    EXPECT_EQ(writeOnly, 8);
    EXPECT_EQ(writeOnlySuffixes, (std::set<std::string>{"mgr", "vbm", "sfi", "yuv", "wrl", "six", "gry", "epson"}));
    // Rows this build neither reads nor writes keep their place, both marks "no" (among them
    // the cameras whose pictures no reader here knows).
    EXPECT_EQ(neitherSuffixes,
              (std::set<std::string>{"awg", "bmf", "sdd", "zmf", "xim", "uyvy", "xif", "j6i", "pmp", "cmt"}));
}

// A row marked written names a target that a target list offers, and a target offered is
// marked written on a row of its suffix; a row marked read names an extension that a
// source route takes.
TEST(FormatRows, MarksSayWhatTheListsAndRoutesDo) {
    std::set<std::string> offered;
    for (TargetKind kind :
         {TargetKind::Image, TargetKind::SoundWithMp3, TargetKind::Text, TargetKind::MidiOnly, TargetKind::WavOnly})
        for (const std::string& item : target_list_items(kind)) {
            std::string ext = item.substr(0, item.find(' '));
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            offered.insert(ext);
        }
    // Read through the first bytes: a missing file shows no route for them.
    const std::set<std::string> sniffed = {"bin", "cdr", "fli", "pic", "fax", "snd"};
    std::set<std::string> listed, markedWritten;
    for (const FormatRow& row : format_rows()) {
        SCOPED_TRACE(row.description);
        bool offeredTarget = false, routed = false;
        for (std::string suffix : split(row.suffix, ',')) {
            suffix.erase(0, suffix.find_first_not_of(' '));
            offeredTarget |= offered.count(suffix) > 0;
            routed |= sniffed.count(suffix) > 0 || classify_source("/no/such/file." + suffix, 0) != SourceRoute::None;
            listed.insert(suffix);
            if (row.written) markedWritten.insert(suffix);
        }
        if (row.written) {
            EXPECT_TRUE(offeredTarget) << row.suffix;
        }
        if (row.read) {
            EXPECT_TRUE(routed) << row.suffix;
        }
    }
    for (const std::string& target : offered) {
        if (listed.count(target)) {
            EXPECT_TRUE(markedWritten.count(target)) << target << " is offered but marked not written";
        }
    }
}

// Every table format that is read or offered is named by a formats list row, so that a
// format added to the table and forgotten in the list fails here.
TEST(FormatRows, NameEveryFormatTheTableReadsOrOffers) {
    std::set<FormatId> named;
    for (const FormatRow& row : format_rows()) {
        named.insert(row.readers.begin(), row.readers.end());
        named.insert(row.writers.begin(), row.writers.end());
    }
    std::set<std::string> unnamed;
    for (const Format& f : kFormats)
        if ((f.reader != SourceRoute::None || f.list != TargetKind::None) && !named.count(f.id))
            unnamed.insert(std::string(f.name) + (f.item.empty() ? "" : " (" + std::string(f.item) + ")"));
    // Recognised but not decoded by this build (their rows name no reader), and the few the
    // list as the program has always shown it leaves out.
    EXPECT_EQ(unnamed, (std::set<std::string>{"AWG", "BMF", "CMT", "J6I", "PMP", "SDD", "XIF", "ZMF", "ANI", "PC3",
                                              "ZXS", "MID (MID - MIDI)", "PCL (PCL - Page Control Language)",
                                              "PGM (PGM - Portable GrayMap)", "SP (SP - Spectrum (VGASPEC))",
                                              "ZX (ZX - Commodore Amiga)"}));
}

TEST(FormatRows, RowsExactlyAsStored) {
    struct Case {
        int number;
        const char* description;
        bool read;
        bool written;
        const char* suffix;
    };
    const Case cases[] = {
        {1, "AndrewToolkit raster object", true, true, "atk"},
        {3, "Multiface II", true, false, "bin"},
        {4, "Flexible Line Interpretation", true, false, "fli, afl"},
        {7, "Scanntronic Pagefox/Printfox", true, false, "bin"},
        {8, "Autodesk Animator", true, false, "fli,flc"},
        {9, "SBIG CCD camera ST-x", true, false, "st4,st5,st6,st7,st8"},
        {23, "Sound Tools HCOML", true, true, "hcom"},
        {28, "MGR bitmap", false, true, "mgr"},
        {32, "Joint Photographic Experts group", true, true, "jpg,jpeg,jpe"},
        {66, "Motion Picture GrouP", true, true, "mpg"},
        {84, "Spectrum non compress\u00e9", true, true, "spu"},
        {89, "Windows & Aldus metafile", true, false, "wmf"},
        {94, "CCIR 601  4:1:1 YUV", true, true, "yuv"},
        {112, "Spectrum compress\u00e9", true, false, "spc"},
        {116, "Dalet layer II", true, false, "snd"},
        {126, "Abekas YUV", false, true, "yuv"},
        {134, "Xerox DIFF", false, false, "xif"},
        {146, "EPS avec aper\u00e7u TIFF", true, false, "ept"},
        {147, "EPS avec aper\u00e7u Interchange", true, false, "epi"},
        {160, "Windows bitmap", true, true, "bmp,vga"},
        {163, "Windows device independant bitmap", true, true, "dib"},
    };
    const auto rows = format_rows();
    for (const Case& c : cases) {
        const FormatRow& row = rows[size_t(c.number - 1)];
        SCOPED_TRACE(c.number);
        EXPECT_STREQ(row.description, c.description);
        EXPECT_EQ(row.read, c.read);
        EXPECT_EQ(row.written, c.written);
        EXPECT_STREQ(row.suffix, c.suffix);
    }
    std::multiset<std::string> suffixes;
    for (const FormatRow& row : rows) suffixes.insert(row.suffix);
    EXPECT_EQ(suffixes.count("bin"), 2u);
    EXPECT_EQ(suffixes.count("fax"), 2u);
    EXPECT_EQ(suffixes.count("snd"), 2u);
    EXPECT_EQ(suffixes.count("cdr"), 2u);
    EXPECT_EQ(suffixes.count("yuv"), 2u);
    EXPECT_EQ(suffixes.count("pic"), 3u);  // the fourth "pic" format is listed as "pic,rad"
}

}  // namespace
