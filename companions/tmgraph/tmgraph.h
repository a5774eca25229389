#pragma once
// libTmgraph.so: the classic imaging interface (image-information record, read, mogrify,
// write) that the converter's imaging route calls. Nothing here names a type of the
// imaging library underneath; Image is an opaque handle on one image of a list.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tram {
struct DecodedPicture;
}

namespace tmgraph {

// Interlace field values.
inline constexpr int kUndefinedInterlace = 0, kNoInterlace = 1, kLineInterlace = 2, kPlaneInterlace = 3,
                     kPartitionInterlace = 4;
// Compression field values (0 leaves the choice to the writer).
inline constexpr int kUndefinedCompression = 0, kNoCompression = 1, kBZipCompression = 2, kFaxCompression = 3,
                     kGroup4Compression = 4, kJPEGCompression = 5, kLZWCompression = 6,
                     kRunlengthEncodedCompression = 7, kZipCompression = 8;
// Colour space field values: 1 rgb, 2 gray, 3 transparent, 4 ohta, 5 xyz, 6 ycbcr, 7 ycc,
// 8 yiq, 9 ypbpr, 10 yuv, 11 cmyk, 12 srgb; 0 undefined.

// The settings record of one conversion. Filled with defaults by GetImageInfo.
struct ImageInfo {
    std::string filename;  // the input to read, later the output name
    bool adjoin = true;    // write a whole list into one file when the format allows it
    int interlace = kUndefinedInterlace;
    int compression = kUndefinedCompression;
    int quality = 0;  // 0: the writer's default
    bool monochrome = false;
    int colorspace = 0;
    std::string size;           // geometry of raw inputs ("640x480")
    std::string density;        // resolution ("72x72")
    std::string page;           // page geometry, after PostscriptGeometry
    std::string delay;          // frame delay in 1/100 s, after PostscriptGeometry
    std::string copyright;      // TIFF copyright tag
    std::string pngText;        // PNG software text
    std::string title;          // document title (PDF); "" for the target's base name
    std::string artist;         // TIFF artist tag
    bool centreOnPage = false;  // PDF: each picture centred on its page (else at the page offset)
    // Writing: pictures are turned upright as their orientation tag says unless this is set.
    bool keepOrientation = false;
    int loop = -1;  // animation loop count met by MogrifyImages (-1: not set)
    // Reading only: ping reads the headers of every image without their pixels; scenes
    // limits the read to the first images (0: all of them).
    bool ping = false;
    std::size_t scenes = 0;
    // Reading only: a JPEG is decoded reduced (by 1/2 to 1/8), to no less than "WxH".
    std::string reducedSize;
    // Reading only, for a PDF target whose pixels no step changes: a JPEG whose data a PDF
    // holds as it is is not decoded; the image stands for that data (IsJpegStream).
    bool jpegAsStream = false;

    // Set by SetImageInfo(info, 1): the writer chosen for filename, and the file name
    // without its coder prefix.
    std::string magick;
    std::string path;
};

struct Image;  // one image of a list; the first image stands for the whole list

struct PixelColour {
    uint16_t red = 0, green = 0, blue = 0;  // 0..255 each, as the colour chooser gives them
};

// A colour that the colour lookup knows by a name of ours ("qx_1" ... "qx_49").
struct CustomColour {
    const char* name;
    uint8_t red, green, blue;
};
std::span<const CustomColour> custom_colours();

inline constexpr std::size_t kColourNameSize = 64;

// Fills a fresh record with defaults.
void GetImageInfo(ImageInfo* info);
// Chooses the coder from the coder prefix or the extension of info->filename (rectify 1:
// for writing; a "%d" frame pattern in the name clears adjoin, so does a single-image
// format). Returns 1 when a writer exists for it, else 0.
int SetImageInfo(ImageInfo* info, int rectify);
// Reads every image of info->filename; nullptr when it cannot be read (see LastError).
Image* ReadImage(ImageInfo* info);
// A picture decoded elsewhere (a legacy reader of ours) as an image list of one, named
// name in messages and as its file; nullptr when it cannot be held (see LastError).
Image* ImageFromPixels(const tram::DecodedPicture& picture, const std::string& name);
// Applies the options among argv[1] .. argv[last] to every image of *images. May replace
// the list. Returns 1, or 0 when an option failed.
int MogrifyImages(ImageInfo* info, int last, char** argv, Image** images);
// The classic options, one row each (names without their '-' or '+'): what follows the
// '-' form, and, for the options that set the record when they stand before an input, how
// many of their first characters name them (the terminator counts: "colors" is 7 for the
// whole name; 0 for the options only MogrifyImages applies).
enum class OptionValue { None, Text, Number, Geometry };
struct Option {
    const char* name;
    OptionValue value;
    std::size_t recordPrefix;
};
// The option named exactly name, nullptr when there is none.
const Option* FindOption(const char* name);
// The option that sets the record which name stands for, nullptr when none does.
const Option* FindRecordOption(const char* name);
// Sets the record's field of option (from FindRecordOption): either sign first restores
// the default, the '-' form then takes value (nullptr: there is none).
// False when the '-' form lacks its value or the value fails the option's test.
bool SetRecordOption(ImageInfo* info, const Option& option, char sign, const char* value);
// Writes image (the whole list from image when info->adjoin is set and the format holds
// several images) to the image's file name, "%04d" replaced by its scene number. The file
// is written under a temporary name and renamed: on failure no file is left and an
// existing target is untouched. Returns 1 when written, else 0.
int WriteImage(ImageInfo* info, Image* image);
// True when name holds a "%d" or "%0Nd" scene pattern: every image gets its own file.
bool NamesEachScene(const std::string& name);
// Releases the whole list that image begins.
void DestroyImage(Image* image);

// Writes into name (kColourNameSize bytes) the name of the colour: one of ours, a library
// name when one matches exactly, else "#RRGGBB". Returns 1.
int QueryColorName(const PixelColour& colour, char* name);
bool IsGeometry(const char* text);
// Page names ("A4", "letter") become their size in points; other text is returned as is.
std::string PostscriptGeometry(const char* text);
// Case-insensitive comparison of two Latin-1 texts (<0, 0, >0).
int Latin1Compare(const char* a, const char* b);

// Image lists.
Image* NextImage(Image* image);
Image* AppendImageList(Image* list, Image* more);  // returns the head; either may be null
std::size_t GetImageListLength(const Image* image);
void SetImageFileName(Image* image, const std::string& name);
void SetImageScene(Image* image, std::size_t scene);
std::size_t ImageColumns(const Image* image);
std::size_t ImageRows(const Image* image);
// The camera's orientation as EXIF numbers it (1 upright ... 8), 0 when not stated. From 5
// to 8 the picture stands upright with its columns and rows exchanged.
int ImageOrientation(const Image* image);
// Whether image stands for a JPEG file's data, without pixels (ImageInfo::jpegAsStream):
// only our PDF writer takes it; no operation may touch it.
bool IsJpegStream(const Image* image);
// Bits per pixel: of the palette for a palette image, else of every channel together.
std::size_t ImageBitsPerPixel(const Image* image);
// How many colours the pixels of image use (a read image, not a pinged one).
std::size_t ImageColourCount(Image* image);

// Why the last failing operation of this thread failed (library, file, reason).
const std::string& LastError();
// What the last read of this thread warned about although it gave a picture (a truncated
// file decoded as far as it goes); empty when nothing.
const std::string& LastWarning();
// Where the library keeps its pixel caches and temporary files ("" : TMPDIR): the job's work
// folder, so that whatever a failed or killed conversion leaves goes with it.
void SetTemporaryFolder(const std::string& folder);
// How long one read or write (or the delegate it starts) may run before it is stopped, in
// seconds: TRAMORINE_STEP_SECONDS when set, else 300.
long long OperationSeconds();

}  // namespace tmgraph
