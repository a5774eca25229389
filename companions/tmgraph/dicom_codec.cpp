// DICOM pictures through Tmdicom: each frame becomes one image of the list, so a multi-frame
// file is read like any other file of several pages.
#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "codecs.h"
#include "common/paths.h"
#include "tmdicom/tmdicom.h"

namespace tmgraph::detail {
namespace {

// libTmdicom.so, loaded beside this library when the first DICOM file is read: GDCM and its
// codecs take longer to load than a small picture takes to convert, and most batches hold
// no DICOM file. The signature test is compiled in here.
tmdicom::ReadCall dicom_reader(std::string* why) {
    static std::once_flag once;
    static tmdicom::ReadCall call = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        Dl_info self{};
        const bool found = ::dladdr(reinterpret_cast<void*>(&dicom_reader), &self) != 0 && self.dli_fname != nullptr;
        const std::string folder = found ? tram::paths::folder_of(self.dli_fname) : std::string();
        const std::string path = folder.empty() ? "libTmdicom.so" : tram::paths::join(folder, "libTmdicom.so");
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* entry =
            library ? reinterpret_cast<tmdicom::ReadCall (*)()>(::dlsym(library, "tmdicom_read_call")) : nullptr;
        if (entry != nullptr) call = entry();
        if (call == nullptr) {
            const char* error = ::dlerror();
            failure =
                std::string("the DICOM library cannot be loaded") + (error ? std::string(" (") + error + ")" : "");
        }
    });
    if (call == nullptr) *why = failure;
    return call;
}

}  // namespace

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
    const tmdicom::ReadCall reader = dicom_reader(&why);
    if (reader == nullptr || !reader(path, picture, why, options)) {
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
