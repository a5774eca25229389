#include "convert/routes/imaging_pdf.h"

#include <algorithm>
#include <cstdio>

#include "convert/routes/imaging_strips.h"
#include "convert/routes/picture_pipeline.h"
#include "tmgraph/jpeg_header.h"
#include "tmgraph/pdf_target.h"

namespace tram {

bool pdf_holds_bands(const BatchState& batch) {
    const FormatCode to = batch.targetCode;
    return (to == target_code(FormatId::Pdf) || to == target_code(FormatId::Epdf)) && !batch.extractAll &&
           batch.actions.empty();
}

namespace {

// Sources drawn by Ghostscript at the route's resolution: never by bands.
bool is_page_source(FormatCode code) {
    for (FormatId id : {FormatId::Ai, FormatId::Eps, FormatId::Epi, FormatId::Ept, FormatId::Pdf, FormatId::Ps})
        if (code == source_code(id)) return true;
    return false;
}

// Whether a picture needs the band path: too big for the library, and not a JPEG whose data
// goes in as it is (that needs no decoding at all).
bool needs_bands(const std::string& path, const PdfSettings& m) {
    if (m.compression == 1 && tmgraph::ReadJpegHeader(path).fault.empty()) return false;
    return tmgraph::WantsStrips(path);
}

}  // namespace

std::optional<int> pdf_by_bands(ImagingRoute& route, const std::string& sourcePath, const std::string& targetPath,
                                const std::function<void(int)>& progress) {
    const BatchState& batch = route.batch;
    const FormatCode to = batch.targetCode;
    if (!pdf_holds_bands(batch) || PicturePipeline(batch, route.settings).hasUserSteps()) return std::nullopt;
    const PdfSettings& m = route.settings.pdf;
    // Several sources into one document (encapsulated: the first one alone, as the library
    // route writes it): page by page when one of them is too big for the library.
    std::vector<tmgraph::StripSource> sources;
    const bool document = batch.singleTarget && to == target_code(FormatId::Pdf);
    if (document) {
        if (is_page_source(batch.sourceCode)) return std::nullopt;
        std::optional<std::vector<tmgraph::StripSource>> all = band_sources(batch, sourcePath);
        if (!all || std::none_of(all->begin(), all->end(),
                                 [&](const tmgraph::StripSource& s) { return needs_bands(s.path, m); }))
            return std::nullopt;
        sources = std::move(*all);
    } else if (!needs_bands(sourcePath, m)) {
        return std::nullopt;
    }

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
    t.keepOrientation = route.settings.root.keepOrientation != 0;
    switch (document ? tmgraph::WritePdfDocument(sources, t, progress)
                     : tmgraph::WritePdfFromBands(sourcePath, t, progress)) {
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
