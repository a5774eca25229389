// Writes the help's formats page from the catalogue's rows, so the page always lists
// what the program itself lists. Usage: tm_help_formats_page OUTPUT.html
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue/format_lists.h"

namespace {

std::string escaped(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += *p;
        }
    }
    return out;
}

// Case-insensitive order of the formats list dialog (description, then suffix).
bool less_folded(const char* a, const char* b) {
    return std::lexicographical_compare(
        a, a + std::char_traits<char>::length(a), b, b + std::char_traits<char>::length(b), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
}

const char* yes_no(bool v) { return v ? "yes" : "no"; }

std::string page() {
    std::vector<tram::FormatRow> rows(tram::format_rows().begin(), tram::format_rows().end());
    std::stable_sort(rows.begin(), rows.end(), [](const tram::FormatRow& a, const tram::FormatRow& b) {
        if (less_folded(a.description, b.description)) return true;
        if (less_folded(b.description, a.description)) return false;
        return less_folded(a.suffix, b.suffix);
    });
    int both = 0, readOnly = 0, writeOnly = 0;
    for (const auto& r : rows) {
        if (r.read && r.written)
            ++both;
        else if (r.read)
            ++readOnly;
        else if (r.written)
            ++writeOnly;
    }

    std::string s;
    s += "<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
         "<head>\n<meta charset=\"utf-8\"/>\n"
         "<title>Supported file formats \xe2\x80\x93 Tramorine Help</title>\n"
         "<link rel=\"stylesheet\" href=\"style.css\"/>\n</head>\n<body>\n"
         "<nav class=\"top\"><a href=\"index.html\">Contents</a> <a href=\"mainwindow.html\">Main window</a> "
         "<a href=\"options.html\">Option dialogs</a> <a href=\"formats.html\">Formats</a> "
         "<a href=\"settings.html\">Settings</a></nav>\n<main>\n"
         "<h1 id=\"top\">Supported file formats</h1>\n";
    s += "<p>Tramorine knows " + std::to_string(rows.size()) + " file formats: " + std::to_string(both) +
         " it reads and writes, " + std::to_string(readOnly) + " it only reads and " + std::to_string(writeOnly) +
         " it only writes. This is the same table that <b>Misc &gt; File formats</b> shows in the "
         "program, where you can sort it by any column and print it.</p>\n"
         "<p>A format marked <q>Read</q> can be selected as a source; a format marked "
         "<q>Written</q> appears in the <b>Type</b> list of the main window once a source type "
         "that can be converted to it is chosen. Some suffixes belong to more than one format "
         "(for example <code>pic</code>, <code>snd</code> or <code>cdr</code>): Tramorine "
         "then looks at the file itself, or at the source type you chose, to tell them apart.</p>\n"
         "<table id=\"formats\" class=\"formats\">\n"
         "<thead><tr><th>File Type</th><th>Read</th><th>Written</th><th>Suffix</th></tr></thead>\n"
         "<tbody>\n";
    for (const auto& r : rows) {
        s += "<tr><td>" + escaped(r.description) + "</td><td>" + yes_no(r.read) + "</td><td>" + yes_no(r.written) +
             "</td><td>" + escaped(r.suffix) + "</td></tr>\n";
    }
    s += "</tbody>\n</table>\n"
         "<p>See also: <a href=\"index.html#batch\">how a batch runs</a>, "
         "<a href=\"options.html\">the option dialogs of the target formats</a>.</p>\n"
         "</main>\n<footer>Tramorine Help</footer>\n</body>\n</html>\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " OUTPUT.html\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
    // Written beside the target and renamed, so a failed run never leaves half a page.
    const std::filesystem::path tmp = out.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << page();
        f.close();
        if (!f) {
            std::cerr << "cannot write " << tmp << "\n";
            std::filesystem::remove(tmp, ec);
            return 1;
        }
    }
    std::filesystem::rename(tmp, out, ec);
    if (ec) {
        std::cerr << "cannot rename " << tmp << " to " << out << ": " << ec.message() << "\n";
        std::filesystem::remove(tmp, ec);
        return 1;
    }
    return 0;
}
