#pragma once
// A registry that lives only in memory, for tests. It keeps a journal of every operation
// ("open Software\\Tramorine read", "query bip", "set_dword bip", "set_sz pathSave",
// "create Software\\Tramorine\\GIF", "close Software\\Tramorine") so that tests can check
// the order in which a caller reads and writes.
#include <string>
#include <vector>

#include "platform/registry_tree.h"

namespace tram {

class MemoryRegistry : public TreeRegistry {
public:
    const std::vector<std::string>& journal() const { return journal_; }
    void clearJournal() { journal_.clear(); }
    // Number of commits (closes of a changed key with full access).
    int commits() const { return commits_; }

protected:
    long commit() override {
        ++commits_;
        return kRegOk;
    }
    void record(const std::string& line) override { journal_.push_back(line); }

private:
    std::vector<std::string> journal_;
    int commits_ = 0;
};

}  // namespace tram
