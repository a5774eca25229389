#include "convert/batch/size_target_imaging.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "convert/engine/paths.h"

namespace tram {

const QualityOption* size_target_for(const BatchState& batch, const std::string& output) {
    if (!batch.session || batch.session->maxBytes <= 0) return nullptr;
    if (!batch.tempFolder.empty() && output.rfind(batch.tempFolder, 0) == 0) return nullptr;
    return quality_option(output);
}

int asked_quality(const ArgVector& args) {
    int quality = 0;
    for (int i = 1; i + 1 < args.count(); ++i)
        if (args[i] == "-quality") quality = std::atoi(args[i + 1].c_str());
    return quality;
}

bool write_within_size(ImagingRoute& route, tmgraph::ImageInfo& info, tmgraph::Image** images,
                       const std::string& output, int startQuality, const QualityOption& row) {
    SizeWriter writer;
    writer.write = [&](int quality) -> std::optional<long long> {
        // The writer takes the picture's own quality before the record's.
        std::string value = std::to_string(quality);
        char program[] = "tramorine", option[] = "-quality";
        char* argv[] = {program, option, value.data(), nullptr};
        if (!tmgraph::MogrifyImages(&info, 2, argv, images) || !*images) return std::nullopt;
        info.quality = quality;
        tmgraph::SetImageFileName(*images, output);
        tmgraph::SetImageScene(*images, 0);
        if (!tmgraph::WriteImage(&info, *images)) return std::nullopt;
        struct stat st {};
        if (::stat(output.c_str(), &st) != 0) return std::nullopt;
        return static_cast<long long>(st.st_size);
    };
    // Only a single picture is made smaller: a list would lose its links.
    if (tmgraph::GetImageListLength(*images) == 1)
        writer.shrink = [&](double factor) {
            char percent[32];
            std::snprintf(percent, sizeof percent, "%.2f%%", factor * 100);
            char program[] = "tramorine", option[] = "-geometry";
            char* argv[] = {program, option, percent, nullptr};
            const std::size_t before = tmgraph::ImageColumns(*images);
            if (!tmgraph::MogrifyImages(&info, 2, argv, images) || !*images) return false;
            return tmgraph::ImageColumns(*images) < before;
        };
    const SizeChoice choice = fit_to_size(output, route.batch.session->maxBytes, startQuality, row, writer);
    note_size_choice(route.batch, choice);
    if (choice.bytes == 0) {
        route.reason = tmgraph::LastError();
        return false;
    }
    if (!choice.fits)
        route.warning += std::string(route.warning.empty() ? "" : "; ") + "it is " + size_text(choice.bytes) +
                         ", over the size target of " + size_text(route.batch.session->maxBytes) + " even at quality " +
                         std::to_string(choice.quality) + " and " + std::to_string(choice.percent) + " % of its size";
    return true;
}

}  // namespace tram
