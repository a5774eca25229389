#pragma once
// The SelectionList operations of the main window: the duplicate test, adding from the
// browser, drops, select-all and the folder walks. The list box, the count and the key
// poll are reached through SelectionSink, so the operations run without widgets in tests.
#include <string>
#include <vector>

#include "convert/batch_state.h"

class QWidget;

namespace tram {

class SelectionSink {
public:
    virtual ~SelectionSink() = default;
    virtual void add_line(const std::string& path) = 0;
    virtual void remove_line(const std::string& path) = 0;
    virtual void clear_lines() = 0;
    // Shows the count at once (the control is repainted before the call returns).
    virtual void show_count(int count) = 0;
    // Takes one pending key press, if any; true when it was Escape.
    virtual bool escape_pressed() = 0;
    // Owner of the messages.
    virtual QWidget* owner() = 0;
    // Called for every entry a walk meets: a chance to repaint during a long walk.
    virtual void keep_alive() {}
};

enum class WalkKind { OnePattern, AllImages, AllSounds };

class Selection {
public:
    enum class AddResult { Added, Duplicate, Full, Refused };

    Selection(SelectionList& list, SelectionSink& sink) : list_(list), sink_(sink) {}

    // Index of the entry equal to path, after the message "The file\n%s\nis already
    // selected"; -1 when path is new.
    int duplicate_index(const std::string& path);
    // Duplicate test, capacity, then a new line and entry.
    AddResult add(const std::string& path);

    // The browser's file-name field (one name or several quoted ones) in folder.
    void add_from_field(const std::string& folder, const std::string& field);
    void add_dropped(const std::vector<std::string>& paths);
    // Select all: the names the browser lists in folder (folders already left out).
    void add_listed(const std::string& folder, const std::vector<std::string>& names);

    // FolderWalk from folder, for one pattern ("*.BMP") or every image or sound pattern.
    void walk(const std::string& folder, WalkKind kind, const std::string& pattern = {});
    // The pattern of a one-type walk from the source type's text ("BMP - ..." -> "*.BMP").
    static std::string pattern_for_type(const std::string& typeText);
    // Which walk a source type's text asks for.
    static WalkKind walk_kind_for_type(const std::string& typeText);

    // Removes the given lines and, for each, the first entry holding the same path.
    void remove(const std::vector<std::string>& highlighted);
    void clear();

    int count() const { return list_.count(); }
    const SelectionList& list() const { return list_; }

    // Matching of a walk: does a file extension (".jpg") match?
    static bool matches(WalkKind kind, const std::string& extension, const std::string& pattern);

private:
    void walk_folder(const std::string& folder, WalkKind kind, const std::string& pattern);
    void consider_file(const std::string& path, WalkKind kind, const std::string& pattern);

    SelectionList& list_;
    SelectionSink& sink_;
    bool continue_ = false;
};

// Longest path a selection entry may hold (the platform's limit).
inline constexpr std::size_t kMaxSelectionPath = 4095;

}  // namespace tram
