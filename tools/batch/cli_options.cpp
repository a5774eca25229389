#include "cli_options.h"

#include <cstdio>
#include <functional>
#include <map>

#include "cli_session.h"
#include "convert/driver.h"

namespace tram::cli {

std::string jobs_error(const std::string& what, const std::string& value) {
    return what + " takes a number from 0 (one file per processor core) to " + std::to_string(kMostJobs) +
           ", not \"" + value + "\"";
}

namespace {

struct OnExistsWord {
    const char* word;
    OnExists value;
};
constexpr OnExistsWord kOnExists[] = {
    {"overwrite", OnExists::Overwrite}, {"skip", OnExists::Skip}, {"cancel", OnExists::Cancel},
    {"ask", OnExists::Ask},
};

std::string parse_on_exists(const std::string& value, Options& o) {
    if (value.rfind("rename:", 0) == 0) {
        o.renameTo = value.substr(7);
        if (o.renameTo.empty()) return "--on-exists rename: needs a name (rename:NAME)";
        if (o.renameTo.find('/') != std::string::npos)
            return "--on-exists rename:NAME takes a file name without a folder";
        o.onExists = OnExists::Rename;
        return {};
    }
    for (const auto& w : kOnExists) {
        if (value == w.word) {
            o.onExists = w.value;
            return {};
        }
    }
    return "--on-exists takes overwrite, skip, rename:NAME, cancel or ask, not \"" + value + "\"";
}

// Switches that take a value: what to do with it (an error text, or empty).
using ValueSwitch = std::function<std::string(const std::string&, Options&)>;

const std::map<std::string, ValueSwitch>& value_switches() {
    static const std::map<std::string, ValueSwitch> table = {
        {"--to", [](const std::string& v, Options& o) { o.to = v; return std::string(); }},
        {"--out", [](const std::string& v, Options& o) { o.out = v; return std::string(); }},
        {"--files-from", [](const std::string& v, Options& o) { o.filesFrom = v; return std::string(); }},
        {"--report",
         [](const std::string& v, Options& o) {
             if (v.empty()) return std::string("--report takes a file name, or - for standard output");
             o.report = v;
             return std::string();
         }},
        {"--single",
         [](const std::string& v, Options& o) {
             if (v.empty() || v.find('/') != std::string::npos)
                 return std::string("--single takes a file name without a folder");
             o.single = v;
             return std::string();
         }},
        {"--on-exists", parse_on_exists},
        {"--metafile-size",
         [](const std::string& v, Options& o) {
             int width = 0, height = 0;
             char x = 0, rest = 0;
             if (std::sscanf(v.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || (x != 'x' && x != 'X') ||
                 width < 1 || height < 1 || width > 16384 || height > 16384)
                 return "--metafile-size takes WIDTHxHEIGHT in pixels (1 to 16384), not \"" + v + "\"";
             o.metafileSize = std::pair{width, height};
             return std::string();
         }},
        {"--jobs",
         [](const std::string& v, Options& o) {
             std::optional<int> n = parse_jobs(v);
             if (!n) return jobs_error("--jobs", v);
             o.jobs = *n;
             return std::string();
         }},
        {"--set",
         [](const std::string& v, Options& o) {
             auto slash = v.find('/'), eq = v.find('=');
             if (slash == std::string::npos || eq == std::string::npos || slash == 0 ||
                 eq < slash + 2)
                 return "--set takes GROUP/field=value, not \"" + v + "\"";
             o.sets.push_back(v);
             return std::string();
         }},
    };
    return table;
}

using FlagSwitch = void (*)(Options&);
const std::map<std::string, FlagSwitch>& flag_switches() {
    static const std::map<std::string, FlagSwitch> table = {
        {"--recursive", [](Options& o) { o.recursive = true; }},
        {"-r", [](Options& o) { o.recursive = true; }},
        {"--keep-folders", [](Options& o) { o.keepFolders = true; }},
        {"--extract-all", [](Options& o) { o.extractAll = true; }},
        {"--null", [](Options& o) { o.nulSeparated = true; }},
        {"--yes", [](Options& o) { o.answers = Answers::Yes; }},
        {"--no", [](Options& o) { o.answers = Answers::No; }},
        {"--list-targets", [](Options& o) { o.listTargets = true; }},
        {"--quiet", [](Options& o) { o.quiet = true; }},
        {"--help", [](Options& o) { o.help = true; }},
        {"-h", [](Options& o) { o.help = true; }},
    };
    return table;
}

}  // namespace

Parsed parse_command_line(const std::vector<std::string>& args) {
    Parsed p;
    Options& o = p.options;
    bool onlySources = false;
    bool sawYes = false, sawNo = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlySources || a.empty() || a[0] != '-' || a == "-") {
            o.sources.push_back(a);
            continue;
        }
        if (a == "--") {
            onlySources = true;
            continue;
        }
        std::string name = a, value;
        bool inlineValue = false;
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        if (auto f = flag_switches().find(name); f != flag_switches().end() && !inlineValue) {
            f->second(o);
            sawYes |= name == "--yes";
            sawNo |= name == "--no";
            continue;
        }
        auto v = value_switches().find(name);
        if (v == value_switches().end()) {
            p.error = "unknown option " + name;
            return p;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                p.error = name + " needs a value";
                return p;
            }
            value = args[++i];
        }
        if (std::string e = v->second(value, o); !e.empty()) {
            p.error = e;
            return p;
        }
    }
    if (sawYes && sawNo) p.error = "--yes and --no exclude each other";
    else if (!o.help && o.sources.empty() && !o.filesFrom) p.error = "no source files given";
    else if (o.nulSeparated && !o.filesFrom) p.error = "--null goes with --files-from";
    return p;
}

std::string usage_text() {
    return std::string() + R"(Usage: tramorine-batch [OPTIONS] SOURCE...

Converts every SOURCE file (and the convertible files of every SOURCE folder) into one
target format, as the Convert command of Tramorine does, with the same Settings.

Sources:
  SOURCE              a file, or a folder: its files whose extension is one of the
                      image or sound types Tramorine reads (empty files are left out)
  -r, --recursive     walk source folders and all their subfolders
  --files-from FILE   take more sources from FILE ("-": standard input), one path per
                      line, as they are (no quoting, no trimming); beyond the limits of
                      a command line. With --files-from -, questions are not asked on
                      the terminal (see --yes/--no).
  --null              the entries of --files-from end with a NUL byte instead of a new
                      line (find -print0), for names that hold new lines
  --keep-folders      with --recursive, a file of a subfolder goes to the same subfolder
                      of the target folder (created as needed); without it every
                      target goes into the target folder itself (Setting
                      Tramorine/keepFolders)
  --                  everything after it is a source, even when it begins with "-"

Target:
  --to TARGET         the target format: a row of the target list as shown
                      ("TIF - TIFF Tagged Image File Format"), its first word ("PNG",
                      case ignored), else the first word after " - " ("MIDI" for
                      "MID - MIDI") or its position from 0. The list is the one the
                      window shows for the sources' type: a WAV source the sound list
                      with MP3, an MP3 or DALET source the WAV-only list, a MOD source
                      the MIDI list, a text source the text list when a text target is
                      named, any other source the image or sound list of its group.
                      Sources of several types are converted type by type, each by its
                      own list; files whose list lacks TARGET are reported, not written.
                      Without --to, the stored default target (Tramorine/formatOut).
  --list-targets      print that list (position and text) and stop
  --out DIR           the target folder (default: Tramorine/pathSave); a missing folder
                      is created after the question (see --yes/--no)
  --single NAME       put all sources into one target file NAME (DCX, GIF, MNG, MPG,
                      PDF and TIF targets)
  --extract-all       write every page or frame of a multi-image source to its own file
  --metafile-size WxH draw WMF and EMF sources at W by H pixels (default: the size
                      each metafile was made for)

Questions:
  --on-exists WHAT    when a target exists: overwrite, skip, rename:NAME (the new base
                      name; the extension stays), cancel (end the batch) or ask (on a
                      terminal, which also offers erase all and skip all for the rest
                      of the run; elsewhere the file is skipped). Without it the Setting
                      Tramorine/askIfExists decides whether to ask; when it is off
                      targets are written over, except a file the same run wrote:
                      the later target takes a free name ("x (2).jpg").
  --yes, --no         the answer to every yes/no question (creating the target folder,
                      converting MOD to MIDI or MPEG audio to WAV, going on after an
                      unreadable file). Without them a terminal asks; elsewhere the
                      answer is yes.

Settings:
  --set GROUP/field=value
                      change one Setting for this run only (repeatable), for example
                      --set GIF/nbcolors=16, --set JPEG/quality=90,
                      --set Tramorine/askIfExists=1, --set MP3/samplesPerSec=44.1.
                      The Settings are those of the installation
                      ($XDG_CONFIG_HOME/Tramorine/user.reg); with none, the first values
                      of a fresh installation. Nothing is saved. A value outside
                      what the field's dialog offers is refused (exit status 2).
)" + std::string(session_choices_help()) + R"(

Speed:
  --jobs N            convert N files at once for this run (0: one per processor core,
                      1: one after another); without it the Setting Tramorine/jobs
                      (0 when missing) decides. The files, names, lines and summary are
                      the same for every N.

Other:
  --report FILE       write one JSON document about the run to FILE ("-": standard
                      output; the per-file lines then go to standard error): the target
                      format and folder; for every source, in selection order, the
                      targets actually written, its status (written,
                      written-with-warnings, skipped, not-written), the reason and the
                      seconds it took; the totals (with "elapsed", the wall time of
                      the conversions) and the exit status
  --quiet             print only failures and the summary
  -h, --help          this text

Output: one line per file (source, target, "ok" or the reason), a progress bar on
standard error when it is a terminal, and a summary. Ctrl-C stops after the current file.

Exit status: 0 every file was written (or skipped as asked), 1 some file was not
written, 2 bad arguments (unknown option or target, missing source, impossible folder).
)";
}

}  // namespace tram::cli
