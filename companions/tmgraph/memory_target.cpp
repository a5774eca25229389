#include "tmgraph/memory_target.h"

#include <cstring>
#include <map>

#include "magick_session.h"
#include "memory_target_parts.h"

namespace tmgraph {
namespace {

struct Kept {
    bool written = false;
    std::string bytes;
};
thread_local std::map<std::string, Kept> kept;
thread_local std::map<std::string, std::string> handed;

}  // namespace

void KeepWriteInMemory(const std::string& path) { kept[path] = {}; }

std::string TakeWrittenBytes(const std::string& path) {
    const auto it = kept.find(path);
    if (it == kept.end()) return {};
    std::string bytes = std::move(it->second.bytes);
    kept.erase(it);
    return bytes;
}

void HandBytesToRead(const std::string& path, std::string bytes) { handed[path] = std::move(bytes); }
void ForgetHandedBytes(const std::string& path) { handed.erase(path); }

namespace detail {

bool handed_in_memory(const std::string& path) { return !handed.empty() && handed.count(path) != 0; }

::Image* read_from_memory(const std::string& path, const ::ImageInfo* info) {
    const auto it = handed.find(path);
    if (it == handed.end()) return nullptr;
    ::ImageInfo* ii = CloneImageInfo(info);
    std::strncpy(ii->magick, "MIFF", sizeof ii->magick - 1);
    std::strncpy(ii->filename, "MIFF:", sizeof ii->filename - 1);
    ExceptionInfo* exception = AcquireExceptionInfo();
    ::Image* images = BlobToImage(ii, it->second.data(), it->second.size(), exception);
    if (images == nullptr && !take_exception(path, exception))
        set_error(path, "cannot be read from memory (" + library_name() + ")");
    for (::Image* p = images; p; p = p->next) {
        std::strncpy(p->filename, path.c_str(), sizeof p->filename - 1);
        std::strncpy(p->magick_filename, path.c_str(), sizeof p->magick_filename - 1);
    }
    DestroyExceptionInfo(exception);
    DestroyImageInfo(ii);
    return images;
}

bool kept_in_memory(const std::string& path) { return kept.count(path) != 0; }

bool write_to_memory(const std::string& path, ::Image* images, ::ImageInfo* ii) {
    std::strncpy(ii->magick, "MIFF", sizeof ii->magick - 1);
    std::strncpy(ii->filename, "MIFF:", sizeof ii->filename - 1);
    ii->compression = NoCompression;
    for (::Image* p = images; p; p = p->next) {
        p->compression = NoCompression;
        std::strncpy(p->magick, "MIFF", sizeof p->magick - 1);
    }
    ExceptionInfo* exception = AcquireExceptionInfo();
    size_t length = 0;
    void* blob = ImagesToBlob(ii, images, &length, exception);  // every image of the list
    const bool ok = blob != nullptr && length > 0;
    if (ok) kept[path] = {true, std::string(static_cast<const char*>(blob), length)};
    if (blob) RelinquishMagickMemory(blob);
    if (!ok && !take_exception(path, exception)) set_error(path, "cannot be kept in memory (" + library_name() + ")");
    DestroyExceptionInfo(exception);
    return ok;
}

}  // namespace detail
}  // namespace tmgraph
