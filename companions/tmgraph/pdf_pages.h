#pragma once
// Inside Tmgraph only: the imaging library's pictures as pages of our PDF writer.
#include <string>

#include "magick_session.h"
#include "pdf_writer.h"
#include "tmgraph/tmgraph.h"

namespace tmgraph::detail {

// A picture that stands for a JPEG file's data without its pixels (nothing decoded), when
// that data can go into a PDF as it is; nullptr when it cannot (the file is then decoded).
::Image* jpeg_stream_picture(const std::string& path);
bool is_jpeg_stream(const ::Image* image);

// Writes the pictures (from first, all of them when adjoin) as a PDF or, encapsulated, the
// first one on a page of its own size, under a temporary name renamed once complete.
// False with the error set.
bool write_own_pdf(const ImageInfo& info, ::Image* first, bool adjoin, bool encapsulated, const std::string& name);

// The writer's filter for a compression field value (Flate unless LZW, RLE or none).
pdf::Filter filter_of(int compression);
// Writes doc under a temporary name beside name, renamed to it once complete. False with
// the error set.
bool write_document(const pdf::Document& doc, const std::string& name);

}  // namespace tmgraph::detail
