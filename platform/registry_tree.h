#pragma once
// The key tree that both registry implementations keep in memory, and the Registry
// behaviour over it. Subclasses decide what "durable" means (commit) and may refuse
// every operation (usable), as a hive that could not be read does.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace tram {

struct RegKeyData {
    std::string path;  // as first spelled, components joined by "\\"; "" is HKEY_CURRENT_USER
    std::vector<std::pair<std::string, RegValue>> values;  // in the order first set

    const RegValue* find(const std::string& name) const;
    void set(const std::string& name, RegValue value);
};

class RegistryTree {
public:
    RegistryTree();
    // "Software\\\\Tramorine\\" and "software\\tramorine" name the same key: empty
    // components are dropped and ASCII case is ignored.
    static std::string normalise(const std::string& path);
    static std::string fold(const std::string& text);

    RegKeyData* find(const std::string& path);
    // Creates the key and its parents; *created tells whether any was new.
    RegKeyData& ensure(const std::string& path, bool* created);
    // Every key, parents before children.
    const std::map<std::string, RegKeyData>& keys() const { return keys_; }
    // Removes the key and its subkeys; false when it is missing (the root stays).
    bool remove(const std::string& path);
    void clear();

private:
    std::map<std::string, RegKeyData> keys_;  // by folded path
};

class TreeRegistry : public Registry {
public:
    // Keys handed out must be destroyed before the registry.
    std::unique_ptr<RegistryKey> open(const std::string& path, RegAccess access, long* result) override;
    std::unique_ptr<RegistryKey> create(const std::string& path, long* result) override;
    long removeTree(const std::string& path) override;

protected:
    friend class TreeKey;
    // Makes pending changes durable; called when a key with full access closes after a change.
    virtual long commit() { return kRegOk; }
    // kRegOk, or the code every operation fails with. Called before every open and
    // create, so an implementation may first pick up changes made by another process.
    virtual long usable() { return kRegOk; }
    // One line per operation, for registries that keep a journal.
    virtual void record(const std::string& /*line*/) {}

    RegistryTree tree_;
    bool dirty_ = false;
};

}  // namespace tram
