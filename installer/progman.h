#pragma once
// The program group: the command strings a Program Manager understood
// ("[CreateGroup(Tramorine, 1)]", "[AddItem(\"path\",Name, viewer, 1)]",
// "[ShowGroup(Tramorine)]"), carried out as a freedesktop menu folder: a .menu file merged
// into the applications menu, its .directory entry, and one desktop entry per item in
// applications/<vendor>/.
#include <string>
#include <vector>

namespace tram::install {

class ProgmanInterpreter {
public:
    // Runs one command; false when it is malformed or its files cannot be written (the
    // installation does not check, as with a missing Program Manager).
    bool execute(const std::string& command);

    // Every file and folder the commands created, folders first.
    const std::vector<std::string>& created() const { return created_; }
    const std::string& error() const { return error_; }

    // Where the group with this name is kept.
    static std::string menu_file(const std::string& group);
    static std::string directory_file(const std::string& group);
    static std::string items_folder(const std::string& group);
    // A file-name form of a group or item name ("Read me" -> "read-me").
    static std::string slug(const std::string& name);

private:
    bool create_group(const std::vector<std::string>& args);
    bool add_item(const std::vector<std::string>& args);
    bool write_menu();
    bool fail(const std::string& why);
    void note(const std::string& path);

    std::string group_;
    std::vector<std::string> items_;  // desktop file ids of the group
    std::vector<std::string> created_;
    std::string error_;
};

// The command arguments: split at commas outside double quotes, unquoted and trimmed.
// False when the command is not "[Name(args)]".
bool parse_progman_command(const std::string& command, std::string* name, std::vector<std::string>* args);

}  // namespace tram::install
