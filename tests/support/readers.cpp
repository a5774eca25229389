#include "tests/support/readers.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace tram::test {

std::string identify(const std::string& path, const std::string& format) {
    ProgramRun r = run_program({"identify", "-format", format, path});
    return r.status == 0 ? r.out : std::string();
}

double soxi(const std::string& option, const std::string& path) {
    // soxi exits with 1 after printing a value it read when the header has no length.
    ProgramRun r = run_program({"soxi", option, path});
    if (r.status < 0 || r.out.empty() || !std::isdigit(static_cast<unsigned char>(r.out[0]))) return -1;
    return std::stod(r.out);
}

SoundStats sound_stats(const std::string& path, const std::vector<std::string>& inputOptions) {
    std::vector<std::string> argv = {"sox"};
    argv.insert(argv.end(), inputOptions.begin(), inputOptions.end());
    argv.insert(argv.end(), {path, "-n", "remix", "-", "rate", "8000", "stat"});
    ProgramRun r = run_program(argv);
    SoundStats stats;
    if (r.status != 0) return stats;
    // sox prints the statistics on its standard error, one "Name: value" a line.
    auto value = [&](const std::string& name) {
        const size_t at = r.err.find(name);
        return at == std::string::npos ? -1.0 : std::atof(r.err.c_str() + at + name.size());
    };
    stats.rms = value("RMS     amplitude:");
    stats.roughFrequency = value("Rough   frequency:");
    stats.seconds = value("Length (seconds):");
    return stats;
}

std::string same_signal(const SoundStats& source, const SoundStats& copy, double levelTolerance,
                        double frequencyTolerance) {
    auto off = [](double a, double b, double tolerance) { return b < 0 || std::abs(a - b) > tolerance * a; };
    if (source.rms <= 0 || source.roughFrequency <= 0) return "the source has no signal";
    if (off(source.rms, copy.rms, levelTolerance))
        return "RMS level " + std::to_string(copy.rms) + ", the source's " + std::to_string(source.rms);
    if (off(source.roughFrequency, copy.roughFrequency, frequencyTolerance))
        return "rough frequency " + std::to_string(copy.roughFrequency) + " Hz, the source's " +
               std::to_string(source.roughFrequency) + " Hz";
    return {};
}

int pdf_pages(const std::string& path) {
    ProgramRun r = run_program({"pdfinfo", path});
    const std::string text = "\n" + r.out;
    auto at = text.find("\nPages:");
    if (r.status != 0 || at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + 7);
}

bool fits_to_pnm(const std::string& fits, const std::string& pnm) {
    ProgramRun read = run_program({"fitstopnm", fits});
    if (read.status != 0 || read.out.empty()) return false;
    write_file(pnm + ".rows", read.out);
    ProgramRun flipped = run_program({"pamflip", "-topbottom", pnm + ".rows"});
    if (flipped.status != 0) return false;
    write_file(pnm, flipped.out);
    return true;
}

std::string library_versions(const std::vector<std::string>& packages) {
    std::vector<std::string> argv = {"dpkg-query", "-W", "-f", "${Package} ${Version}, "};
    argv.insert(argv.end(), packages.begin(), packages.end());
    ProgramRun r = run_program(argv);
    std::string list = r.out.size() > 2 ? r.out.substr(0, r.out.size() - 2) : "versions unknown";
    return " (" + list + ")";
}

std::string imaging_versions() { return library_versions({"imagemagick-6.q16", "libmagickcore-6.q16-6"}); }

}  // namespace tram::test
