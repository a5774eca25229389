// The source's EXIF and XMP for the band writers, read by exiv2 from the file's header (the
// pixels are not loaded). EXIF loses the tags that describe the source's own pixels.
#include <mutex>

#include <exiv2/exiv2.hpp>

#include "strips_parts.h"

namespace tmgraph::strips {
namespace {

// Main-directory tags of a TIFF source that describe its layout, not the picture.
bool layout_tag(const std::string& key) {
    static const char* const kKeys[] = {"Exif.Image.NewSubfileType",    "Exif.Image.ImageWidth",
                                        "Exif.Image.ImageLength",       "Exif.Image.BitsPerSample",
                                        "Exif.Image.Compression",       "Exif.Image.PhotometricInterpretation",
                                        "Exif.Image.FillOrder",         "Exif.Image.StripOffsets",
                                        "Exif.Image.SamplesPerPixel",   "Exif.Image.RowsPerStrip",
                                        "Exif.Image.StripByteCounts",   "Exif.Image.PlanarConfiguration",
                                        "Exif.Image.Predictor",         "Exif.Image.ColorMap",
                                        "Exif.Image.TileWidth",         "Exif.Image.TileLength",
                                        "Exif.Image.TileOffsets",       "Exif.Image.TileByteCounts",
                                        "Exif.Image.ExtraSamples",      "Exif.Image.SampleFormat",
                                        "Exif.Image.JPEGTables",        "Exif.Image.SubIFDs",
                                        "Exif.Image.InterColorProfile", "Exif.Image.XMLPacket",
                                        "Exif.Image.YCbCrSubSampling",  "Exif.Image.YCbCrPositioning",
                                        "Exif.Image.YCbCrCoefficients", "Exif.Image.ReferenceBlackWhite",
                                        "Exif.Image.ImageResources",    "Exif.Image.IPTCNAA",
                                        "Exif.Image.Orientation"};
    for (const char* k : kKeys)
        if (key == k) return true;
    return key.rfind("Exif.Thumbnail.", 0) == 0 || key.rfind("Exif.SubImage", 0) == 0;
}

}  // namespace

void read_metadata(const std::string& path, Meta& meta) {
    static std::once_flag ready;
    std::call_once(ready, [] { Exiv2::XmpParser::initialize(); });
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (!image.get()) return;
        image->readMetadata();
        Exiv2::ExifData exif = image->exifData();
        // A TIFF's orientation is its pixels' (the band reader turns none); a JPEG's or a
        // PNG's EXIF orientation is the camera's, kept as stored.
        const bool tiff = image->mimeType() == "image/tiff";
        for (auto it = exif.begin(); it != exif.end();)
            it = layout_tag(it->key()) && (tiff || it->key() != "Exif.Image.Orientation") ? exif.erase(it) : ++it;
        if (!tiff)
            if (auto o = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); o != exif.end() && o->count() == 1) {
                const long v = o->toLong();
                meta.orientation = v >= 1 && v <= 8 ? int(v) : 0;
            }
        if (!exif.empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, tiff ? image->byteOrder() : Exiv2::bigEndian, exif);
            meta.exif.assign(blob.begin(), blob.end());
        }
        meta.xmp = image->xmpPacket();
    } catch (const std::exception&) {
        // Metadata that exiv2 cannot read is not the picture's: the pixels still convert.
        meta.exif.clear();
        meta.xmp.clear();
    }
}

}  // namespace tmgraph::strips
