#include "installer/install_actions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "companions/common/paths.h"
#include "installer/desktop_entry.h"
#include "installer/uninstall.h"
#include "installer/user_links.h"
#include "installer/lz_file.h"
#include "installer/page_archive.h"
#include "installer/progman.h"
#include "installer/texts.h"
#include "settings/first_values.h"

namespace tram::install {

namespace fs = std::filesystem;

namespace {

// A path split as the copy messages name it: drive (none here), folder with its trailing
// separator, name with extension.
struct Parts {
    std::string drive, folder, name;
};

// The folder keeps its closing separator, as the messages join folder and name.
Parts parts_of(const std::string& path) {
    const std::string folder = tram::paths::folder_of(path);
    return {"", folder.empty() || folder == "/" ? folder : folder + "/", tram::paths::file_name(path)};
}

std::vector<std::string> as_args(const Parts& p) { return {p.drive, p.folder, p.name}; }

bool read_whole(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The archive entry: its members unpacked into the folder entry.installed.
CopyOutcome unpack_pages(const std::string& source, const std::string& target, Manifest& manifest,
                         const std::string& relative) {
    std::error_code ec;
    const bool existed = fs::is_directory(target, ec);
    fs::create_directories(target, ec);
    if (!fs::is_directory(target, ec)) return {CopyStep::CreateTarget, target + ": cannot be created"};
    if (!existed) manifest.add_folder(relative);
    CopyOutcome outcome;
    const std::string temporary = lz_expand_to_temporary(source, target, &outcome);
    if (temporary.empty()) return outcome;
    std::string bytes, error;
    std::vector<ArchiveMember> members;
    const bool read = read_whole(temporary, &bytes);
    fs::remove(temporary, ec);
    if (!read || !read_archive(bytes, &members, &error)) return {CopyStep::Copy, source + ": " + error};
    for (const ArchiveMember& m : members) {
        const fs::path file = fs::path(target) / m.name;
        const fs::path parent = file.parent_path();
        if (!fs::is_directory(parent, ec)) {
            fs::create_directories(parent, ec);
            manifest.add_folder((fs::path(relative) / m.name).parent_path().string());
        }
        outcome = write_file_atomically(file.string(), m.data, 0644);
        if (!outcome.ok()) return outcome;
        manifest.add_file((fs::path(relative) / m.name).string());
    }
    return {};
}

int copy_group(const std::string& medium, int group, const std::string& folder, InstallUi& ui, Manifest& manifest,
               int& copied) {
    const int total = static_cast<int>(copy_list().size());
    for (const CopyEntry& entry : copy_list()) {
        if (entry.group != group) continue;
        if (copy_one(medium, entry, folder, ui, manifest) == 0) return 0;
        ui.progress(total > 0 ? 100 * ++copied / total : 100);
    }
    return 1;
}

class ManifestKeeper {
public:
    explicit ManifestKeeper(const std::string& folder) : file_(paths::join(folder, kManifestName)) {
        Manifest::load(file_, &manifest, nullptr);
    }
    ~ManifestKeeper() {
        if (!manifest.files.empty() || !manifest.folders.empty()) {
            manifest.add_file(kManifestName);
            manifest.save(file_, nullptr);
        }
    }
    Manifest manifest;

private:
    std::string file_;
};

}  // namespace

std::string fill(const std::string& pattern, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            if (next < args.size()) out += args[next++];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

int copy_one(const std::string& medium, const CopyEntry& entry, const std::string& installFolder, InstallUi& ui,
             Manifest& manifest) {
    const std::string source = paths::join(medium, entry.medium);
    const std::string target = paths::join(installFolder, entry.installed);
    const Parts from = parts_of(source);
    ui.status(fill(text::kCopyFrom, as_args(from)),
              paths::collapse_separators(fill(text::kCopyTo, {installFolder, entry.installed})));

    // A file that cannot be opened is skipped when the user ignores the error: going on
    // to create the target would replace a good installed file by nothing.
    CopyOutcome outcome;
    if (entry.archive()) {
        outcome = unpack_pages(source, target, manifest, entry.installed);
    } else {
        outcome = lz_copy(source, target, entry.executable ? 0755 : 0644);
        if (outcome.ok()) manifest.add_file(entry.installed);
    }
    switch (outcome.failed) {
        case CopyStep::Done:
            return 1;
        case CopyStep::OpenSource:
            return ui.copy_error(fill(text::kNotFound, as_args(from))) ? 1 : 0;
        case CopyStep::CreateTarget:
            return ui.copy_error(fill(text::kCannotCreate, as_args(parts_of(target)))) ? 1 : 0;
        case CopyStep::Copy:
            return ui.copy_error(fill(text::kNotCopied, as_args(from))) ? 1 : 0;
    }
    return 0;
}

bool usable_install_folder(const std::string& folder) {
    return !folder.empty() &&
           std::none_of(folder.begin(), folder.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

std::vector<std::string> create_folder_path(const std::string& raw) {
    const std::string folder = paths::collapse_separators(raw);
    std::vector<std::string> made;
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        const std::string part = folder.substr(0, i);
        if (::mkdir(part.c_str(), 0755) == 0) made.push_back(part);
    }
    return made;
}

InstallResult run_installation(const std::string& medium, const InstallChoices& choices, InstallUi& ui,
                               Registry& registry) {
    const std::string folder = paths::collapse_separators(choices.folder);
    ManifestKeeper keeper(folder);
    Manifest& manifest = keeper.manifest;
    // The parents of the install folder that were made for it, and the menu folders made
    // inside the user's menus (the install folder itself goes when it is empty).
    for (const std::string& made : choices.madeFolders) {
        const std::string path = paths::collapse_separators(made);
        if (folder.starts_with(path + "/") || (path != folder && removable_entry(path, true)))
            manifest.add_folder(path);
    }

    int copied = 0;
    ui.progress(0);
    if (!copy_group(medium, 1, folder, ui, manifest, copied)) return InstallResult::Failed;
    ui.beep();
    if (!ui.floppy(text::kSecondFloppy)) return InstallResult::Ended;
    if (!copy_group(medium, 2, folder, ui, manifest, copied)) return InstallResult::Failed;

    const std::string fonts = paths::join(folder, kFontFolderName);
    // An existing folder is no failure; a file of that name in the way is one.
    struct stat st {};
    if (::mkdir(fonts.c_str(), 0755) == 0)
        manifest.add_folder(kFontFolderName);
    else if (errno != EEXIST || ::stat(fonts.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        ui.tell(text::kNoFontFolder);
    ui.beep();
    if (!ui.floppy(text::kThirdFloppy)) return InstallResult::Ended;
    if (!copy_group(medium, 3, folder, ui, manifest, copied)) return InstallResult::Failed;

    // Menu, registry and shortcut failures are silent: the installation still completes.
    if (choices.group) {
        ProgmanInterpreter progman;
        for (const char* command : kProgmanCommands) progman.execute(fill(command, {folder}));
        for (const std::string& path : progman.created()) {
            if (fs::is_directory(path))
                manifest.add_folder(path);
            else
                manifest.add_file(path);
        }
    }
    // Over an earlier installation the user's Settings stay: first values only where one is
    // missing or out of range, and the user is told which.
    std::vector<std::string> kept, replaced;
    settings_write_first_values_keeping(registry, folder, &kept, &replaced);
    if (!kept.empty())
        ui.note("the Settings of the earlier installation are kept (" + std::to_string(kept.size()) + " values)");
    for (const std::string& r : replaced) ui.note("the Setting " + r + " was out of range: its first value is used");

    const std::string program = paths::join(folder, "Tramorine");
    if (choices.startMenu && !choices.startMenuFolder.empty()) {
        const std::string link = paths::join(choices.startMenuFolder, "Tramorine.desktop");
        if (make_shortcut(program, link, "Tramorine", nullptr)) manifest.add_file(link);
    }
    if (choices.desktop) {
        const std::string desk = desktop_folder();
        std::error_code ec;
        fs::create_directories(desk, ec);
        const std::string link = paths::join(desk, "Tramorine.desktop");
        if (make_shortcut(program, link, "Tramorine", nullptr)) manifest.add_file(link);
    }
    make_user_links(folder, manifest);
    return InstallResult::Completed;
}

}  // namespace tram::install
