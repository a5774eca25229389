#include "installer/medium.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "companions/common/parent_death.h"
#include "companions/common/paths.h"
#include "installer/copy_list.h"
#include "installer/lz_file.h"
#include "installer/page_archive.h"

namespace tram::install {

namespace fs = std::filesystem;

namespace {

constexpr int kCompressSeconds = 120;

bool read_file(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

void put_segment(std::string& out, char type, const std::string& data) {
    out += '\x80';
    out += type;
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    out += data;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every file of the built help folder but its contents file, which travels on its own.
bool help_members(const std::string& folder, std::vector<ArchiveMember>* members, std::string* error) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(folder, ec))
        if (item.is_regular_file() && item.path().filename() != kHelpContents) files.push_back(item.path());
    if (ec) {
        *error = folder + ": " + ec.message();
        return false;
    }
    if (std::none_of(files.begin(), files.end(), [](const fs::path& f) { return f.filename() == "index.html"; })) {
        *error = folder + "/index.html is missing (the help is not built)";
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        ArchiveMember m;
        m.name = fs::relative(file, folder).string();
        if (!safe_member_name(m.name) || m.name.size() >= 100) {
            *error = file.string() + ": name unfit for the help archive";
            return false;
        }
        if (!read_file(file.string(), &m.data)) {
            *error = file.string() + ": cannot be read";
            return false;
        }
        members->push_back(std::move(m));
    }
    return true;
}

}  // namespace

bool medium_entry_bytes(const CopyEntry& e, const MediumSources& from, std::string* data, std::string* error) {
    switch (e.origin) {
        case Origin::Program: {
            const std::string path = tram::paths::join(from.bin, e.from);
            if (!read_file(path, data)) {
                *error = path + " is not built (copy list entry " + e.medium + ")";
                return false;
            }
            return true;
        }
        case Origin::Source: {
            const std::string path = tram::paths::join(from.source, e.from);
            if (!read_file(path, data)) {
                *error = path + " is missing (copy list entry " + e.medium + ")";
                return false;
            }
            return true;
        }
        case Origin::HelpFile: {
            const std::string path = tram::paths::join(from.help, e.from);
            if (!read_file(path, data)) {
                *error = path + " is missing (the help is not built)";
                return false;
            }
            return true;
        }
        case Origin::HelpPages: {
            std::vector<ArchiveMember> members;
            if (!help_members(from.help, &members, error)) return false;
            *data = pack_archive(members);
            return true;
        }
        case Origin::SystemFont: {
            const std::string path = tram::paths::join(from.fonts, e.from);
            if (!read_file(path, data)) {
                *error = path + " is missing (Debian package fonts-urw-base35)";
                return false;
            }
            if (e.installed.ends_with(".pfb")) {
                std::string pfb;
                if (!pfa_to_pfb(*data, &pfb)) {
                    *error = path + ": not a Type 1 font in ASCII form";
                    return false;
                }
                *data = std::move(pfb);
            }
            return true;
        }
        case Origin::FontMap:
            return make_fontmap(from.fonts, data, error);
    }
    return false;
}

bool pfa_to_pfb(const std::string& font, std::string* pfb) {
    const size_t eexec = font.find("currentfile eexec");
    if (eexec == std::string::npos || !font.starts_with("%!")) return false;
    // The clear text ends with the line end after "eexec".
    size_t start = eexec + 17;
    if (start < font.size() && font[start] == '\r') ++start;
    if (start < font.size() && (font[start] == '\n' || font[start] == ' ')) ++start;
    // The encrypted part ends where the trailer of zeros before "cleartomark" begins.
    const size_t mark = font.rfind("cleartomark");
    if (mark == std::string::npos || mark <= start) return false;
    size_t trailer = mark, zeros = 0;
    while (trailer > start && (font[trailer - 1] == '0' || font[trailer - 1] == '\n' || font[trailer - 1] == '\r')) {
        --trailer;
        if (font[trailer] == '0') ++zeros;
    }
    if (zeros < 64) return false;
    // The encrypted part is either hexadecimal (a PFA) or already binary.
    const bool hex = std::all_of(font.begin() + start, font.begin() + std::min(start + 4, trailer),
                                 [](char c) { return hex_value(c) >= 0; });
    std::string binary;
    if (hex) {
        int high = -1;
        for (size_t i = start; i < trailer; ++i) {
            const int v = hex_value(font[i]);
            if (v < 0) {
                if (font[i] == '\r' || font[i] == '\n' || font[i] == ' ' || font[i] == '\t') continue;
                return false;
            }
            if (high < 0)
                high = v;
            else {
                binary += static_cast<char>(high * 16 + v);
                high = -1;
            }
        }
        if (high >= 0) return false;
    } else {
        binary = font.substr(start, trailer - start);
    }
    if (binary.empty()) return false;
    pfb->clear();
    put_segment(*pfb, 1, font.substr(0, start));
    put_segment(*pfb, 2, binary);
    put_segment(*pfb, 1, font.substr(trailer));
    pfb->append("\x80\x03", 2);
    return true;
}

bool make_fontmap(const std::string& fontFolder, std::string* fontmap, std::string* error) {
    std::ostringstream out;
    out << "% The fonts of this folder, by their own names and by the names they stand in for.\n";
    for (const FontEntry& font : font_table()) {
        const std::string afm = tram::paths::join(fontFolder, std::string(font.system) + ".afm");
        std::ifstream in(afm);
        std::string line, name;
        while (name.empty() && std::getline(in, line))
            if (line.starts_with("FontName ")) name = line.substr(9);
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
        if (name.empty()) {
            *error = afm + ": no FontName (Debian package fonts-urw-base35)";
            return false;
        }
        out << "/" << name << " (" << font.name << ".pfb) ;\n";
        out << "/" << font.psAlias << " /" << name << " ;\n";
    }
    *fontmap = out.str();
    return true;
}

bool szdd_compress(const std::string& data, const std::string& target, std::string* error) {
    QTemporaryDir work;
    if (!work.isValid()) {
        *error = "no temporary folder";
        return false;
    }
    const std::string plain = work.path().toStdString() + "/file";
    if (!write_file(plain, data)) {
        *error = plain + ": cannot be written";
        return false;
    }
    QProcess mscompress;
    mscompress.setProcessChannelMode(QProcess::MergedChannels);
    mscompress.setStandardOutputFile(work.path() + "/mscompress.log");
    mscompress.setChildProcessModifier([parent = ::getpid()] {
        if (!die_with_parent(parent)) ::_exit(127);
    });
    mscompress.start(QStringLiteral("mscompress"), {QString::fromStdString(plain)});
    if (!mscompress.waitForStarted(10000)) {
        *error = "mscompress cannot be started (Debian package mscompress)";
        return false;
    }
    if (!mscompress.waitForFinished(kCompressSeconds * 1000)) {
        mscompress.kill();
        mscompress.waitForFinished(5000);
        *error = "mscompress took too long";
        return false;
    }
    if (mscompress.exitStatus() != QProcess::NormalExit || mscompress.exitCode() != 0) {
        *error = "mscompress failed with code " + std::to_string(mscompress.exitCode());
        return false;
    }
    // The compressed file must expand to the same bytes, or the medium would install garbage.
    CopyOutcome outcome;
    const std::string expanded = lz_expand_to_temporary(plain + "_", work.path().toStdString(), &outcome);
    std::string back;
    if (expanded.empty() || !is_szdd(plain + "_") || !read_file(expanded, &back) || back != data) {
        *error = "mscompress output does not expand to the original";
        return false;
    }
    std::error_code ec;
    fs::copy_file(plain + "_", target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        *error = target + ": " + ec.message();
        return false;
    }
    return true;
}

std::vector<std::string> medium_missing(const MediumSources& from) {
    std::vector<std::string> missing;
    std::error_code ec;
    for (const CopyEntry& e : copy_list()) {
        switch (e.origin) {
            case Origin::Program:
                if (!fs::is_regular_file(tram::paths::join(from.bin, e.from), ec))
                    missing.push_back(tram::paths::join(from.bin, e.from) + " is not built (copy list entry " +
                                      e.medium + ")");
                break;
            case Origin::Source:
                if (!fs::exists(tram::paths::join(from.source, e.from), ec))
                    missing.push_back(tram::paths::join(from.source, e.from) + " is missing (copy list entry " +
                                      e.medium + ")");
                break;
            case Origin::HelpPages:
            case Origin::HelpFile: {
                const std::string path =
                    tram::paths::join(from.help, (e.origin == Origin::HelpFile ? e.from : "index.html"));
                if (!fs::is_regular_file(path, ec))
                    missing.push_back(path + " is missing: the help is not built (copy list entry " + e.medium + ")");
                break;
            }
            case Origin::SystemFont:
                if (!fs::is_regular_file(tram::paths::join(from.fonts, e.from), ec))
                    missing.push_back(tram::paths::join(from.fonts, e.from) +
                                      " is missing (Debian package fonts-urw-base35)");
                break;
            case Origin::FontMap:
                break;
        }
    }
    return missing;
}

bool build_medium(const MediumSources& from, const std::string& out, std::string* error) {
    // Every missing file is named at once, before any work.
    if (const auto missing = medium_missing(from); !missing.empty()) {
        error->clear();
        for (const std::string& m : missing) *error += (error->empty() ? "" : "\ndist: ") + m;
        return false;
    }
    std::error_code ec;
    const std::string staging = out + ".new";
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec) {
        *error = staging + ": " + ec.message();
        return false;
    }
    auto give_up = [&](const std::string& why) {
        *error = why;
        fs::remove_all(staging, ec);
        return false;
    };
    fs::copy_file(from.install, staging + "/install", ec);
    if (ec) return give_up(from.install + ": " + ec.message());
    fs::permissions(staging + "/install", fs::perms(0755), ec);
    for (const CopyEntry& entry : copy_list()) {
        std::string data, why;
        if (!medium_entry_bytes(entry, from, &data, &why)) return give_up(why);
        if (!szdd_compress(data, tram::paths::join(staging, entry.medium), &why))
            return give_up(entry.medium + ": " + why);
    }
    fs::remove_all(out, ec);
    fs::rename(staging, out, ec);
    if (ec) return give_up(out + ": " + ec.message());
    return true;
}

}  // namespace tram::install
