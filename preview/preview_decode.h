#pragma once
// The decoding of one preview, as the program tramorine-preview runs it: the source is read
// through the same companions and routes as in the batch. Pictures the imaging library
// reads directly are pinged and their first frame read; every other source is converted
// by the batch driver into the work folder first (PNG for pictures, WAV for sounds).
#include <optional>
#include <string>

#include "catalogue/format_lists.h"

#include "preview/picture_preview.h"
#include "preview/preview_info.h"

namespace tram::preview {

struct DecodeLimits {
    PictureLimits picture;
    int peakColumns = 240;
    int textLines = 24;
    std::size_t textLineBytes = 256;
    std::size_t textHeadBytes = 64 * 1024;
};

// folder: an empty folder of the caller's for the picture and the batch's work files.
// installFolder: where the companions' data files lie (the program's folder).
PreviewInfo decode_preview(const std::string& source, const std::string& folder, const std::string& installFolder,
                           const DecodeLimits& limits = {});

// The source type row whose patterns take the file's extension, the first of the kind
// given when there is one ("" when no row takes it).
std::string source_type_label(const std::string& path, std::optional<TargetKind> kind = std::nullopt);

// Name of the picture file in the folder.
inline constexpr const char* kPictureName = "picture.png";

}  // namespace tram::preview
