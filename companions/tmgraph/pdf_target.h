#pragma once
// A PDF of pictures too big for the imaging library (tmgraph/strips.h WantsStrips): a PNG,
// TIFF or JPEG read band by band straight into our PDF writer's compressed page.
#include <functional>
#include <string>
#include <vector>

#include "tmgraph/strips.h"
#include "tmgraph/tmgraph.h"

namespace tmgraph {

struct PdfTarget {
    std::string path;
    std::string title;                     // "" for the target's base name
    double pageWidth = 0, pageHeight = 0;  // the page format in points; 0 0: the picture's box
    double offsetX = 0, offsetY = 0;       // the picture's lower left corner on the page
    bool centre = false;                   // centred (shrunk to fit) instead
    bool encapsulated = false;             // the page is the picture's box
    double densityX = 0, densityY = 0;     // pixels per inch; 0: the picture's own (else 72)
    int compression = kZipCompression;     // Zip, LZW, run-length or none
    bool keepOrientation = false;          // pictures read by the library: not turned upright
};

// Written (progress 0..100 along), Failed (see LastError; a decoder's warning is in
// LastWarning) or NotApplicable (a kind of picture the band decoders leave to the library).
StripResult WritePdfFromBands(const std::string& source, const PdfTarget& target,
                              const std::function<void(int)>& progress);

// Several pictures into one document, page after page, each read only when its page is
// written and let go before the next: those too big for the library band by band, the
// others (every frame a page) through the library, a sound JPEG's data as it is when
// compressed with Zip; a source the library cannot read is left out with a warning.
// Written, or Failed (see LastError; warnings in LastWarning) with nothing left behind.
StripResult WritePdfDocument(const std::vector<StripSource>& sources, const PdfTarget& target,
                             const std::function<void(int)>& progress);

}  // namespace tmgraph
