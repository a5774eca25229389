#pragma once
// Test helpers: the shared runner and readers (identify, pdfinfo, gs, xvminitoppm run with
// an argument list and a time limit), and fixtures from the library's built-in images.
#include <string>

#include "tests/support/files.h"
#include "tests/support/readers.h"
#include "tests/support/run_program.h"
#include "tmgraph/tmgraph.h"

namespace imgtest {

using tram::test::have_program;
using tram::test::pdf_pages;
using tram::test::ProgramRun;
using tram::test::read_file;
using tram::test::run_program;

// identify -format FORMAT file; "" when identify fails.
inline std::string identify(const std::string& file, const std::string& format = "%m %wx%h\\n") {
    return tram::test::identify(file, format);
}

// A fresh folder under the test's TMPDIR.
inline std::string make_folder(const std::string& name) { return tram::test::fresh_folder(name).string(); }

// Writes a built-in image ("rose:", "logo:", "granite:") to path through the layer.
inline bool make_fixture(const std::string& builtin, const std::string& path) {
    tmgraph::ImageInfo info;
    tmgraph::GetImageInfo(&info);
    info.filename = builtin;
    tmgraph::Image* image = tmgraph::ReadImage(&info);
    if (image == nullptr) return false;
    tmgraph::SetImageFileName(image, path);
    info.filename = path;
    tmgraph::SetImageInfo(&info, 1);
    int ok = tmgraph::WriteImage(&info, image);
    tmgraph::DestroyImage(image);
    return ok == 1;
}

}  // namespace imgtest
