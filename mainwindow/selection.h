#pragma once
// The SelectionList operations of the main window: the duplicate test, adding from the
// browser, drops, select-all and the folder walks. The list box, the count and the key
// poll are reached through SelectionSink, so the operations run without widgets in tests.
// The duplicate test is hashed: selections of a hundred thousand files stay quick.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "convert/batch/batch_state.h"
#include "mainwindow/folder_walk.h"

class QWidget;

namespace tram {

class SelectionSink {
public:
    virtual ~SelectionSink() = default;
    // Lines may be shown later, all at once (one repaint for many lines).
    virtual void add_line(const std::string& path) = 0;
    virtual void remove_lines(const std::unordered_set<std::string>& paths) = 0;
    virtual void clear_lines() = 0;
    // The lines of the last removal back in their places.
    virtual void restore_lines() {}
    // Shows the count at once (the control is repainted before the call returns).
    virtual void show_count(int count) = 0;
    // Owner of the messages.
    virtual QWidget* owner() = 0;
};

class Selection {
public:
    enum class AddResult { Added, Duplicate, Full, Refused };

    Selection(SelectionList& list, SelectionSink& sink) : list_(list), sink_(sink) {}

    // True, after the message "The file\n%s\nis already selected", when path is selected.
    bool is_duplicate(const std::string& path);
    // Duplicate test, capacity, then a new line and entry.
    AddResult add(const std::string& path);

    // The browser's file-name field (one name or several quoted ones) in folder; a name
    // that is not an existing file is refused with a message.
    void add_from_field(const std::string& folder, const std::string& field);
    void add_dropped(const std::vector<std::string>& paths);
    // Select all: the names the browser lists in folder (folders already left out).
    void add_listed(const std::string& folder, const std::vector<std::string>& names);
    // Files a walk of the tree found (each keeps tree as its tree root); false when the
    // selection is full.
    bool add_found(const std::vector<std::string>& paths, const std::string& tree = {});

    // The pattern of a one-type walk from the source type's text ("BMP - ..." -> "*.BMP").
    static std::string pattern_for_type(const std::string& typeText);
    // Which walk a source type's text asks for.
    static WalkKind walk_kind_for_type(const std::string& typeText);

    // Removes the given lines and, for each, the first entry holding the same path. The
    // last removal can be undone until a file is added.
    void remove(const std::vector<std::string>& highlighted);
    bool can_undo_remove() const { return !removed_.empty(); }
    // The files of the last removal selected again (with their tree roots).
    bool undo_remove();
    void clear();
    // The entries put in the order shown (the lines' order): the batch converts in it.
    // Entries without a line keep their order after those with one.
    void order_as(const std::vector<std::string>& shown);

    int count() const { return list_.count(); }
    const SelectionList& list() const { return list_; }

    // Matching of a walk: does a file extension (".jpg") match?
    static bool matches(WalkKind kind, const std::string& extension, const std::string& pattern) {
        return walk_matches(kind, extension, pattern);
    }

private:
    // The batch may change the list behind the selection's back (it empties it, some
    // routes replace it): the index is rebuilt whenever it no longer covers the list.
    void sync_index();

    SelectionList& list_;
    SelectionSink& sink_;
    std::unordered_map<std::string, int> index_;  // path -> how many entries hold it
    std::size_t indexed_ = 0;
    std::vector<std::pair<std::string, std::string>> removed_;  // path, tree root
};

// Names typed into the field must name existing files: false, after the message "The
// file\n%s\nwas not found.", when path is not one.
bool is_existing_file(QWidget* owner, const std::string& path);

// Longest path a selection entry may hold (the platform's limit).
inline constexpr std::size_t kMaxSelectionPath = 4095;
// Most files one selection holds.
inline constexpr int kMaxSelected = 1000000;

}  // namespace tram
