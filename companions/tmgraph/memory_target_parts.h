#pragma once
// Inside Tmgraph only: WriteImage's side of memory_target.h.
#include <magick/MagickCore.h>

#include <string>

namespace tmgraph::detail {

// Whether writes under path are kept in memory.
bool kept_in_memory(const std::string& path);
// The list in the library's own format, uncompressed, kept under path; false with
// LastError set when the library cannot encode it.
bool write_to_memory(const std::string& path, ::Image* images, ::ImageInfo* ii);

// Whether bytes are handed for reads of path.
bool handed_in_memory(const std::string& path);
// The images of the bytes handed under path (info's ping and scene limit honoured), nullptr
// with LastError set when they cannot be decoded.
::Image* read_from_memory(const std::string& path, const ::ImageInfo* info);

}  // namespace tmgraph::detail
