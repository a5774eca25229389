#pragma once
// Independent readers of written files: ImageMagick's identify, soxi and pdfinfo, run as
// child processes.
#include <string>

namespace tram::test {

// identify -format FORMAT path; "" when identify cannot read it.
std::string identify(const std::string& path, const std::string& format);

// soxi's value for one switch ("-r", "-c", "-s", "-D" ...), -1 when it prints none.
double soxi(const std::string& option, const std::string& path);

// The page count pdfinfo reports, -1 when it cannot read the file.
int pdf_pages(const std::string& path);

}  // namespace tram::test
