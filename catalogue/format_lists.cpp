// The format vocabulary the user sees: the source filter, the TargetLists, the patterns of
// the recursive selection. Texts are kept exactly as the program shows them.
#include "catalogue/format_lists.h"

namespace tram {
namespace {

// Source filter entries in filter order (entry 1 first). Each pattern list is usually "*."
// and the label's first word; the exceptions are spelled out like every other row.
const std::vector<SourceFilterEntry> kSourceFilter = {
    {"301 - Brooktrout 301", {"*.301"}},
    {"411 - Mavica", {"*.411"}},
    {"8SVX - Interchange File Format (audio IFF)", {"*.8svx"}},
    {"AFL - Fli editor", {"*.AFL"}},
    {"AI - Adobe Illustrator", {"*.AI"}},
    {"AIFF - Audio Interchange File Format", {"*.AIFF", "*.AIF"}},
    {"AL - Raw PCM", {"*.AL"}},
    {"ANI - Animated cursor", {"*.ANI"}},
    {"ATK - AndrewToolkit raster object", {"*.ATK"}},
    {"AU - SUN/NeXT/DEC audio file", {"*.AU"}},
    {"AVI - Windows Audio Video Interleave", {"*.AVI"}},
    {"AVS - Stardent AVS X", {"*.AVS"}},
    {"AWG - Ability Draw", {"*.AWG"}},
    {"BFL - Big-Fli", {"*.BFL"}},
    {"BGA - Bitmap Windows/OS-2 Warp", {"*.BGA"}},
    {"BIE - JBIG Joint Bi-level Image Group", {"*.BIE"}},
    {"BIN - Scanntronic Pagefox/Printfox", {"*.BIN"}},
    {"BIN - Multiface II", {"*.BIN"}},
    {"BMF - Corel Flow", {"*.BMF"}},
    {"BMP - Windows Bitmap", {"*.BMP"}},
    {"CAM - Casio QV-11/QV-100/QV-200/QV-300", {"*.CAM"}},
    {"CDR - Corel Draw bitmap", {"*.CDR"}},
    {"CDR - Raw Audio-CD data", {"*.CDR"}},
    {"CLP - Windows clipboard", {"*.CLP"}},
    {"CMT - Chinon ES-1000 digital camera", {"*.CMT"}},
    {"CMU - Window manager", {"*.CMU"}},
    {"CMX - Corel Metafile eXchange", {"*.CMX"}},
    {"CUR - Windows cursor", {"*.CUR"}},
    {"DCM - DICOM Digital Imaging and Communication", {"*.DCM"}},
    {"DCX - Z-Soft Paintbrush", {"*.DCX"}},
    {"DIB - Windows DIB", {"*.DIB"}},
    {"DIS - DKB Ray-tracer", {"*.DIS"}},
    {"DOO - Doodle", {"*.DOO"}},
    {"EMF - Enhanced metafiles", {"*.EMF"}},
    {"EPI - EPS with Interchange preview", {"*.EPI"}},
    {"EPS - Encapsulated Postscript", {"*.EPS"}},
    {"EPT - EPS with TIFF preview", {"*.EPT"}},
    {"FAC - Usenix Face Saver", {"*.FAC"}},
    {"FAX - Digifax FAX", {"*.FAX"}},
    {"FAX - Group 3 FAX", {"*.FAX"}},
    {"FLI - Autodesk Animator FLI/FLC", {"*.FLI", "*.FLC"}},
    {"FLI - Flexible Line Interpretation FLI/AFL/BFL", {"*.FLI", "*.AFL", "*.BFL"}},
    {"FTS - Flexible Image Transport System", {"*.FTS", "*.FITS"}},
    {"GEM - GEM raster", {"*.GEM"}},
    {"GIF - Compuserve (87a, 89a)", {"*.GIF"}},
    {"HAM - PC Deluxe Paint II", {"*.HAM"}},
    {"HCOM - Sound Tools HCOM", {"*.HCOM"}},
    {"HDF - Hierarchical Data Format", {"*.HDF"}},
    {"HF - rayshade Height Field", {"*.HF"}},
    {"HPGL - *.hp, *.hgl, *.plt", {"*.HP", "*.PLT", "*.HGL"}},
    {"IAX - IBM eXecutive", {"*.IAX"}},
    {"ICA - IOCA CCITT group 3", {"*.ICA"}},
    {"ICB - Image Capture Board TARGA", {"*.ICB"}},
    {"ICO - Windows Icon", {"*.ICO"}},
    {"IFF - Amiga IFF / ILBM", {"*.IFF"}},
    {"IMG - Ventura Publisher", {"*.IMG"}},
    {"J6I - Ricoh camera DC-1/DC-2E/DC-2L", {"*.J6I"}},
    {"J6S - Ricoh camera DC-1/DC-2E/DC-2L", {"*.J6S"}},
    {"JPG - JPEG + EXIF", {"*.JPG", "*.JPEG"}},
    {"K25 - Kodak DC25", {"*.K25"}},
    {"KDC - Kodak Digital Camera", {"*.KDC"}},
    {"KOA - Koala Paint", {"*.KOA"}},
    {"KPS - IBM KIPS", {"*.KPS"}},
    {"LFF - Lucasfilm", {"*.LFF"}},
    {"LBM - Deluxe Paint", {"*.LBM"}},
    {"M1V - MPEG Video", {"*.M1V"}},
    {"M2V - MPEG2 Video", {"*.M2V"}},
    {"MAC - Mac Paint", {"*.MAC"}},
    {"MAUD - Maud sample format", {"*.MAUD"}},
    {"MIF - MIFF Magick Image File Format", {"*.MIF"}},
    {"MNG - Multiple-image Network Graphic", {"*.MNG"}},
    {"MOD - Amiga / PC tracker MOD", {"*.MOD"}},
    {"MP3 - MPEG Audio (mp1, mp2, mp3)", {"*.MP1", "*.MP2", "*.MP3"}},
    {"MPG - MPEG Motion Picture Group", {"*.MPG", "*.MPEG"}},
    {"MRF - Marks Russel File", {"*.MRF"}},
    {"MTV - MTV Raytracer", {"*.MTV"}},
    {"NEO - NEOchrome", {"*.NEO"}},
    {"OFX - Olicom FAX", {"*.OFX"}},
    {"ORG - 8BPS/8BIM", {"*.ORG"}},
    {"P7 - visual schnauzer format", {"*.P7"}},
    {"PAT - CorelDraw Pattern (preview)", {"*.PAT"}},
    {"PBM - Portable BitMap", {"*.PBM"}},
    {"PC1 - Atari Degas", {"*.PC1"}},
    {"PC3 - Atari Degas", {"*.PC3"}},
    {"PCD - Photo CD", {"*.PCD"}},
    {"PCT - Quickdraw Pict (1 & 2)", {"*.PCT"}},
    {"PCX - Z-Soft Paintbrush", {"*.PCX"}},
    {"PDB - Palm Pilot", {"*.PDB"}},
    {"PDF - Portable Document Format", {"*.PDF"}},
    {"PDX - Mayura Draw", {"*.PDX"}},
    {"PGM - Portable GrayMap", {"*.PGM"}},
    {"PI1 - Atari Degas", {"*.PI1"}},
    {"PI3 - Atari Degas Elite", {"*.PI3"}},
    {"PIC - Pictor PC paint", {"*.PIC"}},
    {"PIC - Bio-Rad confocal", {"*.PIC"}},
    {"PIC - Psion 3", {"*.PIC"}},
    {"PIC - Radiance image", {"*.PIC"}},
    {"PIX - Alias Wavefront RLE", {"*.PIX"}},
    {"PMP - Sony DSC-F1 Cyber-shot", {"*.PMP"}},
    {"PMS - Alice Soft", {"*.PMS"}},
    {"PNG - Portable Network Graphic", {"*.PNG"}},
    {"PNM - Portable AnyMap", {"*.PNM"}},
    {"POT - Fractint file", {"*.POT"}},
    {"PPM - Portable PixelMap", {"*.PPM"}},
    {"PS - Encapsulated Postscript", {"*.PS"}},
    {"PSD - Adobe Photoshop", {"*.PSD", "*.E4E"}},
    {"Q4 - XLD4", {"*.Q4"}},
    {"QRT - QRT Ray-tracer", {"*.QRT"}},
    {"RAD - Radiance image", {"*.RAD"}},
    {"RAS - SUN raster (.ras, .sun)", {"*.RAS", "*.SUN"}},
    {"RAW - Raw PCM audio", {"*.RAW"}},
    {"RGB - Silicon Graphics", {"*.RGB"}},
    {"RLA - Wavefront RLA", {"*.RLA"}},
    {"RLE - Utah RLE", {"*.RLE"}},
    {"SB - Raw signed byte (8 bit) data", {"*.SB"}},
    {"SCR - Z80 screen dump", {"*.SCR"}},
    {"SCT - Scitex CT", {"*.SCT"}},
    {"SDD - PC Spy screen capture", {"*.SDD"}},
    {"SF - IRCAM SoundFile", {"*.SF"}},
    {"SFW - Seattle FilmWorks image", {"*.SFW"}},
    {"SGI - Iris RGB", {"*.SGI"}},
    {"SHS - Scrap Image", {"*.SHS"}},
    {"SJ1 - Sega SJ-1 DIGIO", {"*.SJ1"}},
    {"SLD - Autocad slide", {"*.SLD"}},
    {"SMP - Turtle beach SampleVision", {"*.SMP"}},
    {"SNA - Spectrum (JPP)", {"*.SNA"}},
    {"SND - DALET Layer II", {"*.SND"}},
    {"SND - Raw unsigned PCM data", {"*.SND"}},
    {"SNDR - Sounder sound file", {"*.SNDR"}},
    {"SNDT - Sndtool sound file", {"*.SNDT"}},
    {"SPC - Compressed Spectrum", {"*.SPC"}},
    {"SPU - Spectrum uncompressed", {"*.SPU"}},
    {"SW - signed word raw", {"*.SW"}},
    {"ST4 - SBIG CCD camera (st4,st5,st6,st7,st8)", {"*.ST4", "*.ST5", "*.ST6", "*.ST7", "*.ST8"}},
    {"SYS - Windows logo", {"*.SYS"}},
    {"TGA - Truevision TARGA", {"*.TGA"}},
    {"TIF - TIFF Tagged Image File Format", {"*.TIF"}},
    {"TIM - Playstation Tim", {"*.TIM"}},
    {"TTF - TrueType fonts", {"*.TTF"}},
    {"TXT - text files -> image", {"*.TXT"}},
    {"TXT - text files -> text", {"*.TXT"}},
    {"TXW - Yamaha TX-16W", {"*.TXW"}},
    {"UB - Raw Unsigned Byte (8bit) data", {"*.UB"}},
    {"UL - Raw PCM data format (long)", {"*.UL"}},
    {"UW - Raw Unsigned Word data", {"*.UW"}},
    {"UYVY - digital UYVY (16bit/pixel)", {"*.YUV"}},
    {"VCR - Vicar", {"*.VCR"}},
    {"VDA - Video Display Adapter TARGA", {"*.VDA"}},
    {"VGA - Windows Bitmap", {"*.VGA"}},
    {"VID - YUV12C M-Motion Video Frame Buffer", {"*.VID"}},
    {"VIF - Khoros VIFF", {"*.VIF"}},
    {"VOC - SoundBlaster VOC", {"*.VOC"}},
    {"VST - Vista TARGA", {"*.VST"}},
    {"WAV - Windows PCM", {"*.WAV"}},
    {"WMF - Windows && Aldus metafile", {"*.WMF"}},
    {"WVE - Psion", {"*.WVE"}},
    {"XBM - X11 Bitmap", {"*.XBM"}},
    {"XIF - Xerox DIFF", {"*.XIF"}},
    {"XIM - X Image", {"*.XIM"}},
    {"XPM - X11 Pixmap", {"*.XPM"}},
    {"XWD - X Window dump", {"*.XWD"}},
    {"YUV - CCIR 601 4:1:1", {"*.YUV"}},
    {"ZMF - Zoner Callisto Metafile", {"*.ZMF"}},
    {"ZXS - Atari ST", {"*.ZXS"}},
    {"All image files",
     {"*.301",  "*.411", "*.ai",   "*.ani", "*.atk", "*.avs", "*.bga", "*.bie", "*.bmp", "*.cam",  "*.cmt",
      "*.cur",  "*.dcm", "*.dcx",  "*.dib", "*.dis", "*.emf", "*.epi", "*.eps", "*.ept", "*.fax",  "*.fts",
      "*.gem",  "*.gif", "*.hdf",  "*.hf",  "*.hp",  "*.hgl", "*.iax", "*.ica", "*.icb", "*.ico",  "*.iff",
      "*.img",  "*.jpg", "*.jpeg", "*.k25", "*.koa", "*.kps", "*.lbm", "*.m1v", "*.m2v", "*.mac",  "*.mif",
      "*.mng",  "*.mpg", "*.mrf",  "*.mtv", "*.p7",  "*.pbm", "*.pcd", "*.pct", "*.pcx", "*.pdb",  "*.pdf",
      "*.pdx",  "*.pgm", "*.pi1",  "*.pi3", "*.pic", "*.pix", "*.plt", "*.pmp", "*.pms", "*.png",  "*.pnm",
      "*.ppm",  "*.ps",  "*.psd",  "*.qrt", "*.rad", "*.ras", "*.rgb", "*.rla", "*.rle", "*.sct",  "*.sfw",
      "*.sgi",  "*.sj1", "*.sld",  "*.spc", "*.spu", "*.sys", "*.tga", "*.tif", "*.tim", "*.vda",  "*.vga",
      "*.vid",  "*.vif", "*.vst",  "*.wmf", "*.xbm", "*.xpm", "*.xwd", "*.yuv", "*.zmf", "*.webp", "*.heic",
      "*.heif", "*.hif", "*.avif", "*.jxl", "*.cr2", "*.cr3", "*.crw", "*.nef", "*.nrw", "*.arw",  "*.srf",
      "*.sr2",  "*.dng", "*.orf",  "*.raf", "*.rw2", "*.pef", "*.srw", "*.erf", "*.3fr", "*.mrw",  "*.x3f"},
     true},
    {"All sound files",
     {"*.8svx", "*.aiff", "*.al",  "*.au",  "*.cdr",  "*.hcom", "*.j6s", "*.maud", "*.mod", "*.mp3",
      "*.sb",   "*.sf",   "*.smp", "*.snd", "*.sndr", "*.sndt", "*.sw",  "*.txw",  "*.ub",  "*.ul",
      "*.uw",   "*.voc",  "*.wav", "*.wve", "*.flac", "*.opus", "*.ogg", "*.oga",  "*.m4a"},
     true},
    // Today's picture formats, after the entries whose positions are stored.
    {"WEBP - WebP", {"*.WEBP"}},
    {"HEIC - High Efficiency Image File", {"*.HEIC", "*.HEIF", "*.HIF"}},
    {"AVIF - AV1 Image File", {"*.AVIF"}},
    {"JXL - JPEG XL", {"*.JXL"}},
    {"Camera raw - *.cr2, *.cr3, *.nef, *.arw, *.dng, *.orf, *.raf, *.rw2, *.pef ...",
     {"*.CR2", "*.CR3", "*.CRW", "*.NEF", "*.NRW", "*.ARW", "*.SRF", "*.SR2", "*.DNG", "*.ORF", "*.RAF", "*.RW2",
      "*.PEF", "*.SRW", "*.ERF", "*.3FR", "*.MRW", "*.X3F"}},
    // The compressed sound formats, after the entries whose positions are stored.
    {"FLAC - Free Lossless Audio Codec", {"*.FLAC"}},
    {"M4A - AAC audio in MPEG-4", {"*.M4A"}},
    {"OGG - Ogg Vorbis audio", {"*.OGG", "*.OGA"}},
    {"OPUS - Opus audio in Ogg", {"*.OPUS"}},
};

struct KindRow {
    int filterIndex1;
    TargetKind kind;
};

// Filter entries whose TargetList is not the image one.
constexpr KindRow kFilterKinds[] = {
    {3, TargetKind::Sound},          {6, TargetKind::Sound},          {7, TargetKind::Sound},
    {10, TargetKind::Sound},         {23, TargetKind::Sound},         {47, TargetKind::Sound},
    {58, TargetKind::Sound},         {69, TargetKind::Sound},         {72, TargetKind::MidiOnly},
    {73, TargetKind::WavOnly},       {111, TargetKind::Sound},        {115, TargetKind::Sound},
    {119, TargetKind::Sound},        {125, TargetKind::Sound},        {127, TargetKind::WavOnly},
    {128, TargetKind::Sound},        {129, TargetKind::Sound},        {130, TargetKind::Sound},
    {141, TargetKind::Text},         {142, TargetKind::Sound},        {143, TargetKind::Sound},
    {144, TargetKind::Sound},        {145, TargetKind::Sound},        {152, TargetKind::Sound},
    {154, TargetKind::SoundWithMp3}, {156, TargetKind::Sound},        {166, TargetKind::Sound},
    {172, TargetKind::SoundWithMp3}, {173, TargetKind::SoundWithMp3}, {174, TargetKind::SoundWithMp3},
    {175, TargetKind::SoundWithMp3},
};

// The items of the lists whose rows are in the format table, in table order.
std::vector<std::string> items_of(bool (*in)(TargetKind)) {
    std::vector<std::string> items;
    for (const Format& f : kFormats)
        if (in(f.list)) items.emplace_back(f.item);
    return items;
}

const std::vector<std::string> kRecursiveImagePatterns = {
    "*.301",  "*.411",  "*.afl", "*.ai",   "*.ani", "*.atk", "*.avs", "*.awg", "*.bga", "*.bfl", "*.bie", "*.bin",
    "*.bmp",  "*.bmf",  "*.cam", "*.cdr",  "*.clp", "*.cmt", "*.cmx", "*.cur", "*.dcm", "*.dcx", "*.dib", "*.dis",
    "*.e4e",  "*.emf",  "*.epi", "*.eps",  "*.ept", "*.fac", "*.fax", "*.fli", "*.fts", "*.gem", "*.gif", "*.ham",
    "*.hdf",  "*.hf",   "*.hp",  "*.hgl",  "*.iax", "*.icb", "*.ico", "*.iff", "*.img", "*.j6i", "*.jpg", "*.jpeg",
    "*.k25",  "*.kdc",  "*.koa", "*.kps",  "*.lbm", "*.lff", "*.m1v", "*.m2v", "*.mac", "*.mif", "*.mng", "*.mpg",
    "*.mrf",  "*.mtv",  "*.neo", "*.ofx",  "*.org", "*.p7",  "*.pat", "*.pbm", "*.pc1", "*.pc3", "*.pcd", "*.pct",
    "*.pcx",  "*.pdb",  "*.pdf", "*.pdx",  "*.pgm", "*.pi1", "*.pi3", "*.pic", "*.pix", "*.plt", "*.pms", "*.png",
    "*.pnm",  "*.pot",  "*.ppm", "*.ps",   "*.psd", "*.q4",  "*.qrt", "*.rad", "*.ras", "*.rgb", "*.rla", "*.rle",
    "*.scr",  "*.sct",  "*.sdd", "*.sfw",  "*.sgi", "*.shs", "*.sj1", "*.sld", "*.spc", "*.spu", "*.st4", "*.st5",
    "*.st6",  "*.st7",  "*.st8", "*.sun",  "*.sys", "*.tga", "*.tif", "*.tim", "*.ttf", "*.txt", "*.vda", "*.vga",
    "*.vid",  "*.vif",  "*.vst", "*.wmf",  "*.xbm", "*.xif", "*.xpm", "*.xwd", "*.yuv", "*.zmf", "*.zxs", "*.webp",
    "*.heic", "*.heif", "*.hif", "*.avif", "*.jxl", "*.cr2", "*.cr3", "*.crw", "*.nef", "*.nrw", "*.arw", "*.srf",
    "*.sr2",  "*.dng",  "*.orf", "*.raf",  "*.rw2", "*.pef", "*.srw", "*.erf", "*.3fr", "*.mrw", "*.x3f",
};

const std::vector<std::string> kRecursiveSoundPatterns = {
    "*.8svx", "*.aif", "*.aiff", "*.al",  "*.au",   "*.cdr",  "*.hcom", "*.j6s", "*.maud", "*.mod",
    "*.mp3",  "*.sb",  "*.sf",   "*.smp", "*.snd",  "*.sndr", "*.sndt", "*.txw", "*.ub",   "*.ul",
    "*.uw",   "*.voc", "*.wav",  "*.wve", "*.flac", "*.opus", "*.ogg",  "*.oga", "*.m4a",
};

// How a filler picks its item from the stored default position.
enum class Preselect { First, Stored, StoredIfInList };

struct ListRow {
    TargetKind kind;
    const std::vector<std::string>* items;
    Preselect preselect;
};

const std::vector<ListRow>& list_rows() {
    // Built on first use, so that a caller's own static set-up may already read the lists.
    static const std::vector<std::string> kImageTargets = items_of([](TargetKind k) { return k == TargetKind::Image; });
    // The list for WAV sources; the plain sound list is the same without its MP3 item.
    static const std::vector<std::string> kSoundTargetsWithMp3 =
        items_of([](TargetKind k) { return k == TargetKind::Sound || k == TargetKind::SoundWithMp3; });
    static const std::vector<std::string> kSoundTargets = items_of([](TargetKind k) { return k == TargetKind::Sound; });
    // MPEG audio: WAV, and the compressed formats FFmpeg writes from it.
    static const std::vector<std::string> kWavOnlyTargets = [] {
        std::vector<std::string> items = {std::string(format(FormatId::Wav).item)};
        for (const Format& f : kFormats)
            if (f.writer == TargetRoute::SoundCodec && !f.item.empty()) items.emplace_back(f.item);
        return items;
    }();
    static const std::vector<std::string> kMidiOnlyTargets =
        items_of([](TargetKind k) { return k == TargetKind::MidiOnly; });
    static const std::vector<std::string> kTextTargets = items_of([](TargetKind k) { return k == TargetKind::Text; });
    static const std::vector<ListRow> rows = {
        {TargetKind::Sound, &kSoundTargets, Preselect::First},
        {TargetKind::Image, &kImageTargets, Preselect::Stored},
        {TargetKind::Text, &kTextTargets, Preselect::First},
        {TargetKind::WavOnly, &kWavOnlyTargets, Preselect::First},
        {TargetKind::SoundWithMp3, &kSoundTargetsWithMp3, Preselect::StoredIfInList},
        {TargetKind::MidiOnly, &kMidiOnlyTargets, Preselect::First},
    };
    return rows;
}

const ListRow* find_list(TargetKind kind) {
    for (const ListRow& row : list_rows())
        if (row.kind == kind) return &row;
    return nullptr;
}

}  // namespace

const std::vector<SourceFilterEntry>& source_filter_entries() { return kSourceFilter; }

TargetKind target_kind_for_filter(int filterIndex1) {
    for (const KindRow& row : kFilterKinds)
        if (row.filterIndex1 == filterIndex1) return row.kind;
    return TargetKind::Image;
}

const std::vector<std::string>& target_list_items(TargetKind kind) {
    static const std::vector<std::string> none;
    const ListRow* row = find_list(kind);
    return row ? *row->items : none;
}

const std::string* chosen_for(TargetKind kind, const ChosenTargets& chosen) {
    if (kind == TargetKind::Image) return &chosen.image;
    if (kind == TargetKind::Sound || kind == TargetKind::SoundWithMp3) return &chosen.sound;
    return nullptr;
}

TargetListFill fill_target_list(TargetKind kind, uint32_t formatOut, const ChosenTargets& chosen) {
    TargetListFill fill = fill_target_list(kind, formatOut);
    const std::string* text = chosen_for(kind, chosen);
    if (text && !text->empty())
        for (size_t i = 0; i < fill.items.size(); ++i)
            if (fill.items[i] == *text) fill.selected = static_cast<int>(i);
    return fill;
}

TargetListFill fill_target_list(TargetKind kind, uint32_t formatOut) {
    TargetListFill fill;
    fill.kind = kind;
    const ListRow* row = find_list(kind);
    if (!row) {
        fill.selected = -1;
        return fill;
    }
    fill.items = *row->items;
    const bool inList = formatOut < fill.items.size();
    switch (row->preselect) {
        case Preselect::First:
            fill.selected = 0;
            break;
        // A position beyond the list selects nothing, as the combo box does for it.
        case Preselect::Stored:
            fill.selected = inList ? int(formatOut) : -1;
            break;
        case Preselect::StoredIfInList:
            fill.selected = inList ? int(formatOut) : 0;
            break;
    }
    return fill;
}

const std::vector<std::string>& recursive_image_patterns() { return kRecursiveImagePatterns; }
const std::vector<std::string>& recursive_sound_patterns() { return kRecursiveSoundPatterns; }

}  // namespace tram
