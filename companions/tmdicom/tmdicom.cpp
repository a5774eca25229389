// The GDCM side of Tmdicom: reading, decoding every transfer syntax the library knows, the
// palette, and the stored grey transforms.
#include "tmdicom/tmdicom.h"

#include <gdcmDataSet.h>
#include <gdcmImage.h>
#include <gdcmImageApplyLookupTable.h>
#include <gdcmImageReader.h>
#include <gdcmSequenceOfItems.h>
#include <gdcmTrace.h>
#include <gdcmVersion.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <sstream>

#include "common/damaged_text.h"
#include "display.h"
#include "lengths.h"

namespace tmdicom {
namespace {

using detail::GreyTransform;
using detail::Model;
using detail::Raw;
using detail::VoiFunction;

// GDCM prints its warnings and errors to the standard streams; ours go into why.
void quiet_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        gdcm::Trace::SetDebug(false);
        gdcm::Trace::SetWarning(false);
        gdcm::Trace::SetError(false);
    });
}

std::optional<std::string> text_of(const gdcm::DataSet& ds, const gdcm::Tag& tag) {
    if (!ds.FindDataElement(tag)) return std::nullopt;
    const gdcm::ByteValue* bv = ds.GetDataElement(tag).GetByteValue();
    if (bv == nullptr || bv->GetPointer() == nullptr) return std::nullopt;
    std::string s(bv->GetPointer(), bv->GetLength());
    s = s.substr(0, s.find('\\'));  // the first of several values
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    if (s.empty()) return std::nullopt;
    return s;
}

std::optional<double> number_of(const gdcm::DataSet& ds, const gdcm::Tag& tag) {
    const auto text = text_of(ds, tag);
    if (!text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text->c_str(), &end);
    if (end == text->c_str() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The first item of a sequence, nullptr when there is none.
const gdcm::DataSet* first_item(const gdcm::DataSet& ds, const gdcm::Tag& tag) {
    if (!ds.FindDataElement(tag)) return nullptr;
    gdcm::SmartPointer<gdcm::SequenceOfItems> seq = ds.GetDataElement(tag).GetValueAsSQ();
    if (!seq || seq->GetNumberOfItems() == 0) return nullptr;
    return &seq->GetItem(1).GetNestedDataSet();
}

// The window of a classic file, else of an enhanced file's shared or first frame's groups.
void read_window(const gdcm::DataSet& top, GreyTransform& g) {
    const gdcm::Tag centre(0x0028, 0x1050), width(0x0028, 0x1051), function(0x0028, 0x1056);
    std::vector<const gdcm::DataSet*> places{&top};
    for (const gdcm::Tag& groups : {gdcm::Tag(0x5200, 0x9229), gdcm::Tag(0x5200, 0x9230)})
        if (const gdcm::DataSet* fg = first_item(top, groups))
            if (const gdcm::DataSet* voi = first_item(*fg, gdcm::Tag(0x0028, 0x9132))) places.push_back(voi);
    for (const gdcm::DataSet* ds : places) {
        const auto c = number_of(*ds, centre), w = number_of(*ds, width);
        if (!c || !w) continue;
        g.window = true;
        g.centre = *c;
        g.width = *w;
        const auto f = text_of(*ds, function);
        if (f == "SIGMOID")
            g.function = VoiFunction::Sigmoid;
        else if (f == "LINEAR_EXACT")
            g.function = VoiFunction::LinearExact;
        return;
    }
}

std::optional<Model> model_of(gdcm::PhotometricInterpretation::PIType pi) {
    using PI = gdcm::PhotometricInterpretation;
    switch (pi) {
        case PI::MONOCHROME1:
            return Model::Mono1;
        case PI::MONOCHROME2:
            return Model::Mono2;
        case PI::RGB:
        case PI::YBR_ICT:
        case PI::YBR_RCT:
            return Model::Rgb;  // the codec undoes ICT and RCT
        case PI::YBR_FULL:
            return Model::YbrFull;
        case PI::YBR_FULL_422:
            return Model::YbrFull422;
        case PI::YBR_PARTIAL_422:
        case PI::YBR_PARTIAL_420:
            return Model::YbrPartial422;
        default:
            return std::nullopt;
    }
}

bool read_gdcm(const std::string& path, Picture& picture, std::string& why, const ReadOptions& options) {
    if (const std::string overlong = detail::overlong_element(path); !overlong.empty()) {
        why = tram::damaged_text(overlong);
        return false;
    }
    gdcm::ImageReader reader;
    reader.SetFileName(path.c_str());
    if (!reader.Read()) {
        why = "GDCM " + std::string(library_version()) + " finds no DICOM picture in it";
        return false;
    }
    const gdcm::Image* image = &reader.GetImage();
    const unsigned* dims = image->GetDimensions();
    const gdcm::PixelFormat pf = image->GetPixelFormat();
    const uint32_t frames = image->GetNumberOfDimensions() >= 3 && dims[2] > 0 ? dims[2] : 1;
    using PI = gdcm::PhotometricInterpretation;
    const bool palette = image->GetPhotometricInterpretation() == PI::PALETTE_COLOR;
    if (options.headersOnly) {
        picture = Picture{};
        picture.width = dims[0];
        picture.height = dims[1];
        picture.frames = frames;
        picture.colour = palette || pf.GetSamplesPerPixel() == 3;
        picture.depth = pf.GetBitsStored() > 8 && !palette ? 16 : 8;
        if (picture.width == 0 || picture.height == 0) {
            why = "its picture has no pixels";
            return false;
        }
        return true;
    }
    // Uncompressed pixel data shorter than the picture it describes.
    if (const gdcm::ByteValue* bv = image->GetDataElement().GetByteValue()) {
        const unsigned ba = pf.GetBitsAllocated();
        const bool pairs = image->GetPhotometricInterpretation() == PI::YBR_FULL_422 ||
                           image->GetPhotometricInterpretation() == PI::YBR_PARTIAL_422;
        const uint64_t samples = pairs ? uint64_t((dims[0] + 1) / 2) * 4 * dims[1] * frames
                                       : uint64_t(dims[0]) * dims[1] * frames * pf.GetSamplesPerPixel();
        const uint64_t need = ba == 1 ? (samples + 7) / 8 : samples * (ba / 8);
        if (bv->GetLength() < need) {
            why = tram::damaged_text("its pixel data is shorter than its " + std::to_string(dims[0]) + " x " +
                                     std::to_string(dims[1]) + " picture needs");
            return false;
        }
    }
    // A palette picture becomes RGB through its lookup tables.
    gdcm::ImageApplyLookupTable lut;
    if (palette) {
        lut.SetInput(*image);
        if (!lut.Apply()) {
            why = "its palette cannot be applied";
            return false;
        }
        image = &lut.GetOutput();
    }
    std::vector<char> buffer(image->GetBufferLength());
    if (buffer.empty() || !image->GetBuffer(buffer.data())) {
        const char* ts = reader.GetFile().GetHeader().GetDataSetTransferSyntax().GetString();
        why = "GDCM " + std::string(library_version()) + " cannot decode its pixel data (transfer syntax " +
              std::string(ts ? ts : "unknown") + ")";
        return false;
    }
    // Decoding may change the colour model (a JPEG decoder hands back RGB): ask again.
    const gdcm::PixelFormat out = image->GetPixelFormat();
    const auto model = model_of(image->GetPhotometricInterpretation().GetType());
    if (!model) {
        why = std::string("its photometric interpretation ") +
              (image->GetPhotometricInterpretation().GetString() ? image->GetPhotometricInterpretation().GetString()
                                                                 : "(none)") +
              " is not read";
        return false;
    }
    Raw raw;
    raw.data = reinterpret_cast<const uint8_t*>(buffer.data());
    raw.size = buffer.size();
    raw.width = dims[0];
    raw.height = dims[1];
    raw.frames = frames;
    raw.samplesPerPixel = out.GetSamplesPerPixel();
    raw.bitsAllocated = out.GetBitsAllocated();
    raw.bitsStored = out.GetBitsStored();
    raw.highBit = out.GetHighBit();
    raw.isSigned = out.GetPixelRepresentation() == 1;
    raw.planar = image->GetPlanarConfiguration();
    raw.model = *model;
    // A subsampled model whose decoder gave every pixel its own samples.
    const uint64_t full = uint64_t(raw.width) * raw.height * 3 * frames * (raw.bitsAllocated / 8);
    if ((raw.model == Model::YbrFull422 || raw.model == Model::YbrPartial422) && raw.size >= full)
        raw.model = raw.model == Model::YbrFull422 ? Model::YbrFull : Model::YbrPartial;

    GreyTransform grey;
    const gdcm::DataSet& ds = reader.GetFile().GetDataSet();
    const auto intercept = number_of(ds, gdcm::Tag(0x0028, 0x1052));
    const auto slope = number_of(ds, gdcm::Tag(0x0028, 0x1053));
    grey.intercept = intercept ? *intercept : image->GetIntercept();
    grey.slope = slope && *slope != 0 ? *slope : image->GetSlope();
    if (grey.slope == 0 || !std::isfinite(grey.slope)) grey.slope = 1;
    if (!std::isfinite(grey.intercept)) grey.intercept = 0;
    read_window(ds, grey);
    const uint32_t wanted = options.maxFrames ? std::min(options.maxFrames, frames) : frames;
    return detail::to_display(raw, grey, wanted, picture, why);
}

}  // namespace

bool read(const std::string& path, Picture& picture, std::string& why, const ReadOptions& options) {
    quiet_library();
    why.clear();
    picture = Picture{};
    try {
        return read_gdcm(path, picture, why, options);
    } catch (const std::bad_alloc&) {
        why = "its picture does not fit in memory";
    } catch (const std::exception& e) {
        why = "GDCM " + std::string(library_version()) + " failed on it (" + e.what() + ")";
    } catch (...) {
        why = "GDCM " + std::string(library_version()) + " failed on it";
    }
    picture = Picture{};
    return false;
}

const char* library_version() { return gdcm::Version::GetVersion(); }

}  // namespace tmdicom

extern "C" tmdicom::ReadCall tmdicom_read_call() { return &tmdicom::read; }
