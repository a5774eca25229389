// DICOM pictures through Tmdicom: each frame becomes one image of the list, so a multi-frame
// file is read like any other file of several pages.
#include <unistd.h>

#include <vector>

#include "codecs.h"
#include "common/paths.h"
#include "tmdicom/tmdicom.h"

namespace tmgraph::detail {

bool is_dicom(int fd, const Resolved& r) {
    if (!r.prefix.empty() && r.prefix != "DCM") return false;
    if (r.row && r.row->forceRead) return false;  // the extension decides for these
    std::string head(tmdicom::kSignatureBytes, '\0');
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    if (got <= 0) return false;
    head.resize(std::size_t(got));
    switch (tmdicom::signature(head)) {
        case tmdicom::Signature::Tagged:
            return true;
        // A bare data set is only a hint: taken where the name says DICOM too.
        case tmdicom::Signature::Bare:
            return r.prefix == "DCM" || tram::paths::lower_suffix(r.path) == "dcm";
        default:
            return false;
    }
}

::Image* read_dicom(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception) {
    tmdicom::ReadOptions options;
    options.headersOnly = ii->ping != MagickFalse;
    if (ii->number_scenes > 0) options.maxFrames = uint32_t(ii->scene + ii->number_scenes);
    tmdicom::Picture picture;
    std::string why;
    if (!tmdicom::read(path, picture, why, options)) {
        set_error(path, why);
        return nullptr;
    }
    const std::size_t frameSamples = picture.frameSamples();
    const std::size_t read = options.headersOnly ? picture.frames : picture.samples.size() / frameSamples;
    const std::size_t first = std::min<std::size_t>(ii->number_scenes > 0 ? ii->scene : 0, read);
    ::Image* list = nullptr;
    std::vector<uint16_t> frame;
    for (std::size_t f = first; f < read; ++f) {
        ::Image* image = nullptr;
        if (options.headersOnly) {
            image = AcquireImage(ii);
            image->columns = picture.width;
            image->rows = picture.height;
            image->ping = MagickTrue;
        } else {
            frame.assign(picture.samples.begin() + std::ptrdiff_t(f * frameSamples),
                         picture.samples.begin() + std::ptrdiff_t((f + 1) * frameSamples));
            if (picture.depth == 8)
                for (uint16_t& v : frame) v = uint16_t(v * 257);
            image = ConstituteImage(picture.width, picture.height, picture.colour ? "RGB" : "I", ShortPixel,
                                    frame.data(), exception);
            if (image == nullptr) {
                DestroyImageList(list);
                set_error(path, "its frame " + std::to_string(f + 1) + " could not be made a picture");
                return nullptr;
            }
        }
        image->depth = picture.depth;
        if (!picture.colour) image->colorspace = GRAYColorspace;
        image->scene = f;
        CopyMagickString(image->magick, "DCM", MaxTextExtent);
        AppendImageToList(&list, image);
    }
    return list;
}

}  // namespace tmgraph::detail
