// tramorine-preview SOURCE FOLDER: decodes the preview of one file into FOLDER (an empty
// folder of the caller's): preview.json and, for a picture, picture.png. The window runs
// it for the highlighted file and kills it when the highlight moves on.
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "companions/common/paths.h"
#include "preview/preview_decode.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A last guard under the decoders' own limits: a preview never takes the machine's memory.
// (The address sanitizer reserves far more address space than it uses.)
void limit_memory() {
    if (kSanitized) return;
    constexpr rlim_t kAddressSpace = rlim_t{4} << 30;
    rlimit limit{kAddressSpace, kAddressSpace};
    ::setrlimit(RLIMIT_AS, &limit);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: tramorine-preview SOURCE FOLDER\n", stderr);
        return 2;
    }
    limit_memory();
    // The window stays quick while a preview decodes beside it.
    if (::nice(5) == -1) { /* keep the priority */
    }
    const std::string folder = argv[2];
    tram::preview::PreviewInfo info = tram::preview::decode_preview(argv[1], folder, tram::paths::program_folder());
    QSaveFile out(QString::fromStdString(tram::paths::join(folder, "preview.json")));
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(QJsonDocument(tram::preview::to_json(info)).toJson());
    return out.commit() ? 0 : 1;
}
