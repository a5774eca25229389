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
::Image* read_file(const std::string& magick, const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
// Writes images (the whole list when adjoin) to path with the coder magick.
bool write_file(const std::string& magick, const std::string& path, ::Image* images, ::ImageInfo* ii,
                ExceptionInfo* exception);

// PostScript, EPS and PDF through our Ghostscript child (ghostscript.cpp).
::Image* read_postscript(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
// PCL through our own pcl6 child, under the same rules.
::Image* read_pcl(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);

// Our codecs.
::Image* read_digifax(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
bool write_digifax(const std::string& path, ::Image* images, bool adjoin, ::ImageInfo* ii, ExceptionInfo* exception);
bool is_digifax(const std::string& path);
// One page as a fax machine takes it: 1728 pixels wide, two colours (a new image).
::Image* fax_page(::Image* page, ExceptionInfo* exception);
inline constexpr const char* kFaxSize = "1728x0";  // Group 3 lines; the coder's default is wider
::Image* read_p7(const std::string& path, ExceptionInfo* exception);
bool write_p7(const std::string& path, ::Image* image, ExceptionInfo* exception);
// A .dib with or without the "BM" file header.
::Image* read_packed_dib(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
// A picture of width × height 8-bit RGB pixels (rows from the top) read from path; nullptr
// with the reason past the library's limits.
::Image* image_from_rgb(const std::string& path, std::size_t width, std::size_t height, const void* rgb);
// Sun raster through netpbm's rasttopnm (sun_raster.cpp).
::Image* read_sun_raster(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
// OS/2 2.x bitmaps of 24-bit runs, which the library's BMP coder refuses (os2_bitmap.cpp).
bool is_os2_rle24(const std::string& path);
::Image* read_os2_rle24(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
// PICT pictures of pixel data (pict_reader.cpp); what only the library's coder draws goes
// to it (libraryPath: the file as the library is to open it).
::Image* read_pict(const std::string& path, const std::string& libraryPath, ::ImageInfo* ii, ExceptionInfo* exception);
// Whether the file begins as a PICT does (with or without the 512 bytes before it).
bool is_pict(const std::string& path);
// SGI pictures of 16 bits a sample (sgi16.cpp).
bool is_sgi16(const std::string& path);
::Image* read_sgi16(const std::string& path, ExceptionInfo* exception);
::Image* read_ept(const std::string& path, ::ImageInfo* ii, ExceptionInfo* exception);
bool write_ept(const std::string& path, ::Image* image, ::ImageInfo* ii, ExceptionInfo* exception);
// FITS through CFITSIO (fits_codec.cpp). libraryPath: the same file by a name that CFITSIO
// takes as it is (our descriptor's).
// Whether the open file fd starts with a FITS card (read without moving its offset).
bool is_fits(int fd);
::Image* read_fits(const std::string& path, const std::string& libraryPath, ::ImageInfo* ii, ExceptionInfo* exception);
bool write_fits(const std::string& path, ::Image* image, ExceptionInfo* exception);
// "CFITSIO 4.2", as it runs; and its text for a status, with that name.
std::string cfitsio_name();
std::string cfitsio_reason(int status);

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
