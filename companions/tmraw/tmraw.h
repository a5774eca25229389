#pragma once
// Operations of libTmraw.so that the converter calls: pictures of digital cameras that
// store their sensor's data (Kodak DC25, DC40, DC50, DC120 and others).

#include "tmraw/develop.h"

namespace tmraw {

inline constexpr int kWritten = 0, kDamaged = 1, kUnknown = 2;

// Operation 1: the camera picture at cameraPath, developed to 8-bit RGB with the camera's
// white balance, written as a binary PPM to ppmPath (an existing file is replaced only on
// success). kWritten; kUnknown when the file is no camera picture this library knows
// (nothing written); kDamaged when it is one that cannot be decoded (cut or corrupt) or the
// PPM cannot be written.
int op1(const char* cameraPath, const char* ppmPath);

// The camera picture at cameraPath developed in memory (8 or 16 bits per sample, the white
// balance as shot unless settings say otherwise, turned upright). Same results as op1.
int develop_file(const char* cameraPath, const DevelopSettings& settings, Developed* out);

// Why the last operation failed ("" after a success), for the batch's diagnostics.
const char* last_error();

}  // namespace tmraw
