// tm-mkdist: makes the installation medium (the build target dist).
//   tm-mkdist --bin DIR --help DIR --source DIR --install FILE --out DIR [--fonts DIR]
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#include "installer/copy_list.h"
#include "installer/medium.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tram::install::MediumSources from;
    from.fonts = tram::install::kSystemFontFolder;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i], value = argv[i + 1];
        if (opt == "--bin")
            from.bin = value;
        else if (opt == "--source")
            from.source = value;
        else if (opt == "--help")
            from.help = value;
        else if (opt == "--install")
            from.install = value;
        else if (opt == "--out")
            out = value;
        else if (opt == "--fonts")
            from.fonts = value;
        else {
            std::fprintf(stderr, "tm-mkdist: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    if (from.bin.empty() || from.help.empty() || from.source.empty() || from.install.empty() || out.empty()) {
        std::fprintf(stderr,
                     "usage: tm-mkdist --bin DIR --help DIR --source DIR --install FILE --out DIR [--fonts DIR]\n");
        return 2;
    }
    std::string error;
    if (!tram::install::build_medium(from, out, &error)) {
        std::fprintf(stderr, "dist: %s\n", error.c_str());
        return 1;
    }
    std::printf("dist: installation medium in %s\n", out.c_str());
    return 0;
}
