#include "cli_options.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

#include "cli_session.h"
#include "convert/batch/batch_presets.h"
#include "convert/batch/driver.h"
#include "operations/registry.h"
#include "operations/switches.h"
#include "convert/batch/name_pattern.h"
#include "convert/batch/size_target.h"

namespace tram::cli {

std::string jobs_error(const std::string& what, const std::string& value) {
    return what + " takes a number from 0 (one file per processor core) to " + std::to_string(kMostJobs) + ", not \"" +
           value + "\"";
}

namespace {

struct OnExistsWord {
    const char* word;
    OnExists value;
};
constexpr OnExistsWord kOnExists[] = {
    {"overwrite", OnExists::Overwrite}, {"skip", OnExists::Skip}, {"cancel", OnExists::Cancel}, {"ask", OnExists::Ask},
    {"newer", OnExists::Newer},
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
    return "--on-exists takes overwrite, skip, newer, rename:NAME, cancel or ask, not \"" + value + "\"";
}

// Switches that take a value: what to do with it (an error text, or empty).
using ValueSwitch = std::function<std::string(const std::string&, Options&)>;

const std::map<std::string, ValueSwitch>& value_switches() {
    static const std::map<std::string, ValueSwitch> table = {
        {"--to",
         [](const std::string& v, Options& o) {
             o.to = v;
             return std::string();
         }},
        {"--out",
         [](const std::string& v, Options& o) {
             if (v.empty()) return std::string("--out takes a folder");
             if (v == "-")
                 return std::string(
                     "--out - : targets are files in a folder and cannot go to standard output; "
                     "give a folder (--report - writes the report there)");
             o.out = v;
             return std::string();
         }},
        {"--files-from",
         [](const std::string& v, Options& o) {
             o.filesFrom = v;
             return std::string();
         }},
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
        {"--if-exists", parse_on_exists},
        {"--name",
         [](const std::string& v, Options& o) {
             if (std::string e = name_pattern_error(v); !e.empty()) return "--name: " + e;
             o.namePattern = v;
             return std::string();
         }},
        {"--max-size",
         [](const std::string& v, Options& o) {
             const std::optional<long long> bytes = parse_size(v);
             if (!bytes || *bytes < kLeastMaxBytes)
                 return "--max-size takes a size from 1K to 1000M (300K, 2M, or bytes), not \"" + v + "\"";
             o.maxBytes = *bytes;
             return std::string();
         }},
        {"--preset",
         [](const std::string& v, Options& o) {
             if (std::string e = preset_name_error(v); !e.empty()) return "--preset: " + e;
             o.presets.push_back(v);
             return std::string();
         }},
        {"--save-preset",
         [](const std::string& v, Options& o) {
             if (std::string e = preset_name_error(v); !e.empty()) return "--save-preset: " + e;
             o.savePreset = v;
             return std::string();
         }},
        {"--export-presets",
         [](const std::string& v, Options& o) {
             if (v.empty()) return std::string("--export-presets takes a file name");
             o.exportPresets = v;
             return std::string();
         }},
        {"--import-presets",
         [](const std::string& v, Options& o) {
             if (v.empty()) return std::string("--import-presets takes a file name");
             o.importPresets = v;
             return std::string();
         }},
        {"--watch",
         [](const std::string& v, Options& o) {
             if (v.empty()) return std::string("--watch takes a folder");
             o.watch = v;
             return std::string();
         }},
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
        // Sound operations.
        {"--loudness", [](const std::string& v, Options& o) { return parse_loudness(v, o.sound); }},
        {"--true-peak", [](const std::string& v, Options& o) { return parse_true_peak(v, o.sound); }},
        {"--resample", [](const std::string& v, Options& o) { return parse_rate(v, o.sound); }},
        {"--channels", [](const std::string& v, Options& o) { return parse_channels(v, o.sound); }},
        {"--trim-silence", [](const std::string& v, Options& o) { return parse_silence(v, o.sound); }},
        {"--set",
         [](const std::string& v, Options& o) {
             auto slash = v.find('/'), eq = v.find('=');
             if (slash == std::string::npos || eq == std::string::npos || slash == 0 || eq < slash + 2)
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
        {"--json", [](Options& o) { o.json = true; }},
        {"--quiet", [](Options& o) { o.quiet = true; }},
        {"-q", [](Options& o) { o.quiet = true; }},
        {"--verbose", [](Options& o) { o.verbose = true; }},
        {"-v", [](Options& o) { o.verbose = true; }},
        {"--dry-run", [](Options& o) { o.dryRun = true; }},
        {"-n", [](Options& o) { o.dryRun = true; }},
        {"--progress", [](Options& o) { o.progress = true; }},
        {"--trim-silence", [](Options& o) { o.sound.trimSilence = true; }},
        {"--list-presets", [](Options& o) { o.listPresets = true; }},
        {"--version", [](Options& o) { o.version = true; }},
        {"--help", [](Options& o) { o.help = true; }},
        {"-h", [](Options& o) { o.help = true; }},
    };
    return table;
}

// Short forms of switches that take a value.
const std::map<char, const char*>& short_values() {
    static const std::map<char, const char*> table = {{'o', "--out"}};
    return table;
}

// "-qn" is "-q -n", "-oDIR" is "-o DIR", as in the coreutils; nullopt when a letter is no
// short switch.
std::optional<std::vector<std::string>> split_short(const std::string& a) {
    std::vector<std::string> out;
    for (size_t k = 1; k < a.size(); ++k) {
        if (auto v = short_values().find(a[k]); v != short_values().end()) {
            out.push_back(v->second);
            if (k + 1 < a.size()) out.push_back(a.substr(k + 1));
            return out;
        }
        const std::string flag = std::string("-") + a[k];
        if (!flag_switches().count(flag)) return std::nullopt;
        out.push_back(flag);
    }
    return out;
}

}  // namespace

namespace {

// text in lines of at most 88 columns, the first after a lead of 22, the rest indented as far.
std::string wrapped(const std::string& lead, const std::string& text, std::size_t indent = 22) {
    std::string out = lead, line;
    out += lead.size() < indent ? std::string(indent - lead.size(), ' ') : "\n" + std::string(indent, ' ');
    std::size_t column = indent;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (column > indent && column + 1 + word.size() > 88) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out + "\n";
}

}  // namespace

std::string operations_help() {
    std::string text =
        "\nPicture operations (applied in the order given, between the read and the write of\n"
        "every picture; each may come more than once):\n";
    for (const ops::Kind* k : ops::kinds()) {
        if (k->automatic) continue;
        text += wrapped(std::string("  --") + k->name + (k->value ? std::string(" ") + k->value : ""), k->help);
        for (const ops::OptionLine& o : k->options) {
            std::string form = *o.range ? o.range : o.type;
            if (!*o.range)
                for (char& c : form) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            text += wrapped(std::string(24, ' ') + "--" + k->name + "-" + o.key + " " + form,
                            std::string(o.caption) + " (" + o.first + ")", 28);
        }
    }
    text.pop_back();  // the text after it begins with its own blank line
    return text;
}

Parsed parse_command_line(const std::vector<std::string>& given) {
    Parsed p;
    Options& o = p.options;
    bool onlySources = false;
    bool sawYes = false, sawNo = false, dashSource = false;
    ops::SwitchSteps operations;
    std::vector<std::string> args;
    for (size_t i = 0; i < given.size(); ++i) {
        const std::string& a = given[i];
        if (a == "--") {
            args.insert(args.end(), given.begin() + static_cast<std::ptrdiff_t>(i), given.end());
            break;
        }
        auto split = a.size() > 2 && a[0] == '-' && a[1] != '-' ? split_short(a) : std::nullopt;
        if (split)
            args.insert(args.end(), split->begin(), split->end());
        else
            args.push_back(a);
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlySources || a.empty() || a[0] != '-' || a == "-") {
            // After "--" a "-" is a file of that name.
            dashSource |= a == "-" && !onlySources;
            o.sources.push_back(a);
            continue;
        }
        if (a == "--") {
            onlySources = true;
            continue;
        }
        if (a == "-o") {
            if (i + 1 >= args.size()) {
                p.error = "-o needs a folder";
                return p;
            }
            if (std::string e = value_switches().at("--out")(args[++i], o); !e.empty()) {
                p.error = e;
                return p;
            }
            p.switches.push_back({"--out", args[i]});
            continue;
        }
        // --list-settings [GROUP]: the group, when given, is the next word.
        if (a == "--list-settings" || a.rfind("--list-settings=", 0) == 0) {
            o.listSettings = a.size() > 16 ? a.substr(16) : std::string();
            if (a.size() == 15 && i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
                o.listSettings = args[++i];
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
            p.switches.push_back({name});
            sawYes |= name == "--yes";
            sawNo |= name == "--no";
            continue;
        }
        if (auto op = ops::find_switch(name)) {
            const bool takesValue = op->takesValue();
            if (!takesValue && inlineValue) {
                p.error = name + " takes no value";
                return p;
            }
            if (takesValue && !inlineValue) {
                if (i + 1 >= args.size()) {
                    p.error = name + " needs a value";
                    return p;
                }
                value = args[++i];
            }
            operations.add(*op, takesValue ? value : std::string());
            p.switches.push_back(takesValue ? SwitchWords{name, value} : SwitchWords{name});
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
        p.switches.push_back({name, value});
    }
    if (std::string e = operations.finish(&o.actions); !e.empty()) {
        p.error = e;
        return p;
    }
    // The preset commands stand alone; a watched folder is the source.
    const bool presetsOnly =
        (o.savePreset || o.exportPresets || o.importPresets || o.listPresets) && o.sources.empty() && !o.filesFrom;
    const bool needsSources =
        !o.help && !o.version && !o.listSettings && !(o.listTargets && o.sources.empty()) && !presetsOnly && !o.watch;
    if (sawYes && sawNo)
        p.error = "--yes and --no exclude each other";
    else if (o.quiet && o.verbose)
        p.error = "--quiet and --verbose exclude each other";
    else if (o.json && !o.listSettings)
        p.error = "--json goes with --list-settings (the run's report: --report)";
    else if (needsSources && o.sources.empty() && !o.filesFrom)
        p.error = "no source files given";
    else if (needsSources && dashSource)
        p.error =
            "a source \"-\": sources are not read from standard input; --files-from - reads a list of "
            "files from it (a file named \"-\": ./-)";
    else if (o.nulSeparated && !o.filesFrom)
        p.error = "--null goes with --files-from";
    else if (o.watch && (!o.sources.empty() || o.filesFrom))
        p.error = "--watch takes its sources from the folder it watches: give no other source";
    else if (o.watch && o.dryRun)
        p.error = "--watch and --dry-run exclude each other";
    else if (o.single && o.namePattern)
        p.error = "--single names its one target: --name goes with one target per source";
    return p;
}

std::string usage_text() {
    return std::string() + R"TXT(Usage: tramorine-batch [OPTIONS] SOURCE...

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
  --list-targets      print that list (position and text) and stop; without sources,
                      every list (the image, sound and text targets)
  -o, --out DIR       the target folder (default: Tramorine/pathSave); a missing folder
                      is created after the question (see --yes/--no). "-" is refused:
                      targets are files, standard output takes the per-file lines.
  --single NAME       put all sources into one target file NAME (DCX, GIF, MNG, MPG,
                      PDF and TIF targets)
  --extract-all       write every page or frame of a multi-image source to its own file
  --metafile-size WxH draw WMF and EMF sources at W by H pixels (default: the size
                      each metafile was made for)

Names and sizes:
  --name PATTERN      name every target by PATTERN instead of its source's name (the
                      extension stays the target's): {name} the source's name, {n} and
                      {n:3} a counter in selection order from 1 (zero-padded to 3),
                      {ext} the source's extension, {w} {h} the picture's size,
                      {date} or {date:%Y-%m-%d} the EXIF date taken (else the file's
                      time), {artist} {title} {track} from the tags; "/" makes
                      subfolders of the target folder ("{date:%Y}/{n:4}"). Absolute
                      patterns and ".." are refused; "{{" and "}}" are braces.
                      --dry-run shows the names.
  --max-size SIZE     at most SIZE per JPEG target (300K, 2M; K is 1000 bytes): the
                      highest quality up to the Setting's whose file fits, then a
                      smaller picture if even quality 30 is too big; the line and the
                      report say the quality (and size) chosen

Presets:
  --save-preset NAME  store this command line's target (--to), options (--set,
                      --max-size), naming pattern (--name) and operations under NAME in
                      the Settings; with no source, nothing else is done
  --preset NAME       convert with the preset (repeatable: every source is written once
                      per preset); switches given as well take precedence
  --list-presets      print every preset with its lines
  --export-presets FILE, --import-presets FILE
                      write every preset (those of --preset, when given) to FILE, or
                      store those of FILE

Watch:
  --watch DIR         convert every file of DIR whose size has stayed the same for two
                      seconds (files there now, then each new or changed one), with the
                      command line's choices or the first --preset, until Ctrl-C; the
                      report gets one entry per file (a --report FILE is rewritten
                      after each); targets written into DIR are never taken as sources

Questions:
  --on-exists WHAT    when a target exists: overwrite, skip, newer (skip it when the
                      target was modified after its source, else overwrite; also
                      --if-exists newer), rename:NAME (the new base
                      name; the extension stays), cancel (end the batch) or ask (on a
                      terminal, which also offers erase all and skip all for the rest
                      of the run; elsewhere the file is skipped). Without it the Setting
                      Tramorine/askIfExists decides whether to ask; when it is off
                      targets are written over, except a file the same run wrote:
                      the later target takes a free name ("x (2).jpg").
  --yes, --no         the answer to every yes/no question (creating the target folder,
                      converting MOD to MIDI or MPEG audio to WAV). Without them a
                      terminal asks; elsewhere the answer is yes. A file that cannot be
                      read never stops a run that does not ask: it is reported and the
                      run goes on; on a terminal the question also offers to skip every
                      unreadable file.

Settings:
  --set GROUP/field=value
                      change one Setting for this run only (repeatable), for example
                      --set GIF/nbcolors=16, --set JPEG/quality=90,
                      --set Tramorine/askIfExists=1, --set MP3/samplesPerSec=44.1.
                      A field is named as the Settings file names it (MP3/bitsPerSample)
                      or by its caption (MP3/bitrate); --list-settings shows both.
                      The Settings are those of the installation
                      ($XDG_CONFIG_HOME/Tramorine/user.reg); with none, the first values
                      of a fresh installation. Nothing is saved. A value outside
                      what the field's dialog offers is refused (exit status 2).
  --list-settings [GROUP]
                      print every field (of GROUP only, when given) with its caption,
                      kind, what it may hold and the value this run would use; stop
  --json              with --list-settings: the same as one JSON document
)TXT" + std::string(session_choices_help()) +
           operations_help() + R"TXT(

Speed:
  --jobs N            convert N files at once for this run (0: one per processor core,
                      1: one after another); without it the Setting Tramorine/jobs
                      (0 when missing) decides. The files, names, lines and summary are
                      the same for every N.

Sound (on the way to a sound target: WAV, MP3 and the other sound formats):
  --loudness LUFS[:album]
                      normalise the integrated loudness (EBU R128) to LUFS (-70 to -5,
                      -16 for most players, -23 for broadcast); :album gives every file
                      of the selection one gain, measured over them all, so that their
                      levels keep their relation; the report gives each file's loudness
  --true-peak DBTP    the ceiling of the normalised sound (-9 to 0, default -1): peaks
                      above it are limited
  --resample HZ       the sample rate of the target (8000 to 192000)
  --channels N        the channel count of the target (1: a mix of all)
  --trim-silence[=DBFS]
                      cut the silence at both ends: what stays below DBFS (-90 to -20,
                      default -50)

Output:
  -n, --dry-run       print each source, its target and what the overwrite rule would
                      do with it; convert, create and write nothing
  --report FILE       write one JSON document about the run to FILE ("-": standard
                      output; the per-file lines then go to standard error): the target
                      format and folder; for every source, in selection order, the
                      targets actually written, its status (written,
                      written-with-warnings, skipped, not-written), the reason and the
                      seconds it took; the files of source folders left out; the totals
                      and the exit status (the manual page describes every key)
  -q, --quiet         print only the files not written and the summary
  -v, --verbose       also print the questions answered by --yes/--no, the messages
                      of the batch and the libraries' whole text of a failure
  --progress          a progress line per file on standard error even when it is not a
                      terminal (on a terminal the line is always redrawn in place)
  --version           the version of the program and of the libraries it converts with
  -h, --help          this text

Standard output takes what a script reads: one line per file written or skipped
("SOURCE -> TARGET: ok", "...: written with warnings: WHY", "...: skipped (WHY)"), or the
report or list asked for. Standard error takes the rest: questions, the progress line
(on a terminal: files done, share of the bytes done, time spent and left), warnings,
files not written ("tramorine-batch: SOURCE -> TARGET: not written: WHY"), files of a
folder left out and the summary. No colours are used. Short switches group as in the
GNU tools (-qn is -q -n, -oDIR is -o DIR); long ones take "--name value" or
"--name=value". Where the usual converters and the GNU tools part ways, this follows
the GNU tools, which a shell user meets most: messages begin with the program's name,
-q and -v as in cp and rm, -n as in make and rsync, -o as in cc and sort.

Ctrl-C (SIGINT, and SIGTERM or SIGHUP) stops the run: the files being converted are
finished or their partial targets removed; a second Ctrl-C ends it at once.

Exit status: 0 every file was written (or skipped as asked), 1 some file was not
written, 2 bad arguments (unknown option, setting or target, missing source, impossible
folder; nothing converted), 128+N stopped by signal N (130 for Ctrl-C, 143 for SIGTERM).
)TXT";
}

}  // namespace tram::cli
