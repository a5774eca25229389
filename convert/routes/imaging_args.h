#pragma once
// The argument vector of one imaging-library conversion, built from the target
// FormatCode and the Settings of that format: coder prefix, options, numbered frame
// names. A pure function of its inputs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "common/argvector.h"
#include "convert/batch/batch_state.h"
#include "settings/settings.h"

namespace tram {

struct ImagingArgsInput {
    FormatCode targetCode = kUnlisted;
    bool extractAll = false;    // X
    bool singleTarget = false;  // S
    std::string sourcePath;
    std::string seriesBase;                               // N: numbered frames' base name ("": the source's)
    std::string targetPath;                               // T
    std::string targetFolder;                             // F
    std::string tempFolder;                               // the batch's temporary folder (PPM frames)
    const std::vector<std::string>* selection = nullptr;  // the SelectionList entries
    BatchOverrides overrides;                             // PPM colours and size, PBM two colours
    const Settings* settings = nullptr;
};

// Image-info fields that some formats set directly instead of through an option.
struct ImagingFields {
    std::optional<int> compression;  // library compression code
    bool clearAdjoin = false;
    bool monochrome = false;
    std::string copyright;      // TIFF copyright text (up to 80 characters)
    std::string artist;         // TIFF artist text (up to 80 characters)
    bool centreOnPage = false;  // PDF: each picture centred on the page
    std::string pngText;
};

struct ImagingArgs {
    ArgVector args;
    ImagingFields fields;
};

// Gives the imaging library's name for a colour (red, green, blue bytes).
using ColourNamer = std::function<std::string(uint8_t red, uint8_t green, uint8_t blue)>;

// The name given to "-transparent" for a stored COLORREF: "qx_1" ... "qx_49" for the
// custom colours, else what namer says.
std::string transparent_colour_name(uint32_t colorref, const ColourNamer& namer);

// "TIFF:<path>" for a .kdc source, else the path.
std::string imaging_source_spec(const std::string& sourcePath);

ImagingArgs build_imaging_args(const ImagingArgsInput& in, const ColourNamer& namer);

// The namer of the imaging library (QueryColorName).
ColourNamer library_colour_namer();

}  // namespace tram
