#include "tests/support/readers.h"

#include <cctype>
#include <cstdlib>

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

int pdf_pages(const std::string& path) {
    ProgramRun r = run_program({"pdfinfo", path});
    const std::string text = "\n" + r.out;
    auto at = text.find("\nPages:");
    if (r.status != 0 || at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + 7);
}

}  // namespace tram::test
