#pragma once
// Inside Tmgraph only: reading and writing one file with the library's coders or ours.
#include <string>

#include "coders.h"
#include "magick_session.h"
#include "tmgraph/tmgraph.h"

namespace tmgraph::detail {

// Library record for a read or write of *info (fields that the classic record carries).
::ImageInfo* magick_info(const tmgraph::ImageInfo& info);

// Reads path with the coder magick ("" lets the library decide); nullptr on failure.
::Image* read_file(const std::string& magick, const std::string& path, ::ImageInfo* ii,
                   ExceptionInfo* exception);
// Writes images (the whole list when adjoin) to path with the coder magick.
bool write_file(const std::string& magick, const std::string& path, ::Image* images,
                ::ImageInfo* ii, ExceptionInfo* exception);

// PostScript, EPS and PDF through our Ghostscript child (ghostscript.cpp).
::Image* read_postscript(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
// PCL through our own pcl6 child, under the same rules.
::Image* read_pcl(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);

// Our codecs.
::Image* read_digifax(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
bool write_digifax(const std::string& path, ::Image* images, bool adjoin, ::ImageInfo* ii,
                   ExceptionInfo* exception);
bool is_digifax(const std::string& path);
// One page as a fax machine takes it: 1728 pixels wide, two colours (a new image).
::Image* fax_page(::Image* page, ExceptionInfo* exception);
inline constexpr const char* kFaxSize = "1728x0";  // Group 3 lines; the coder's default is wider
::Image* read_p7(const std::string& path, ExceptionInfo* exception);
bool write_p7(const std::string& path, ::Image* image, ExceptionInfo* exception);
// A .dib with or without the "BM" file header.
::Image* read_packed_dib(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
::Image* read_ept(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
bool write_ept(const std::string& path, ::Image* image, ::ImageInfo* ii, ExceptionInfo* exception);

// DICOM through Tmdicom (dicom_codec.cpp): whether the open file fd, named as r, is one.
bool is_dicom(int fd, const Resolved& r);
::Image* read_dicom(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);

// File helpers.
bool read_bytes(const std::string& path, std::string* data);
bool write_bytes(const std::string& path, const std::string& data);

}  // namespace tmgraph::detail

namespace tmgraph::detail {
// A colour by name: "qx_1" ... "qx_49", then the library's names and "#RRGGBB".
bool colour_by_name(const std::string& name, MagickPixelPacket* pixel);
}  // namespace tmgraph::detail
