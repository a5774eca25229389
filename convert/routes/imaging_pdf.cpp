#include "convert/routes/imaging_pdf.h"

#include <cstdio>

#include "convert/routes/picture_pipeline.h"
#include "tmgraph/jpeg_header.h"
#include "tmgraph/pdf_target.h"

namespace tram {

bool pdf_holds_bands(const BatchState& batch) {
    const FormatCode to = batch.targetCode;
    return (to == target_code(FormatId::Pdf) || to == target_code(FormatId::Epdf)) && !batch.singleTarget &&
           !batch.extractAll && batch.actions.empty();
}

std::optional<int> pdf_by_bands(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath,
                                const std::function<void(int)>& progress) {
    const BatchState& batch = route.batch;
    const FormatCode to = batch.targetCode;
    if (!pdf_holds_bands(batch) || PicturePipeline(batch, route.settings).hasUserSteps()) return std::nullopt;
    const PdfSettings& m = route.settings.pdf;
    // A JPEG that goes in as its own data needs no decoding at all.
    if (m.compression == 1 && tmgraph::ReadJpegHeader(sourcePath).fault.empty()) return std::nullopt;
    if (!tmgraph::WantsStrips(sourcePath)) return std::nullopt;

    tmgraph::PdfTarget t;
    t.path = targetPath;
    t.title = batch.documentTitle;
    t.encapsulated = to == target_code(FormatId::Epdf);
    int width = 0, height = 0;
    if (std::sscanf(tmgraph::PostscriptGeometry(m.formatPage.c_str()).c_str(), "%dx%d", &width, &height) == 2)
        t.pageWidth = width, t.pageHeight = height;
    t.centre = m.centre != 0;
    if (!t.centre) t.offsetX = m.x, t.offsetY = m.y;
    // As the library route reads the resolution fields: one given stands for both.
    if (m.largeur != 0 || m.hauteur != 0) {
        t.densityX = m.largeur ? m.largeur : m.hauteur;
        t.densityY = m.hauteur ? m.hauteur : m.largeur;
    }
    t.compression = m.compression == 1   ? tmgraph::kZipCompression
                    : m.compression == 3 ? tmgraph::kLZWCompression
                    : m.compression == 4 ? tmgraph::kRunlengthEncodedCompression
                                         : tmgraph::kNoCompression;
    switch (tmgraph::WritePdfFromBands(sourcePath, t, progress)) {
        case tmgraph::StripResult::NotApplicable:
            return std::nullopt;
        case tmgraph::StripResult::Failed:
            route.reason = tmgraph::LastError();
            return kImagingNothing;
        case tmgraph::StripResult::Written:
            break;
    }
    if (!tmgraph::LastWarning().empty()) route.warning = tmgraph::LastWarning();
    route.batch.multiFrameCount = 1;
    return kImagingWritten;
}

}  // namespace tram
