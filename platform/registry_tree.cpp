#include "platform/registry_tree.h"

#include <cstring>

namespace tram {

namespace {

bool same_name(const std::string& a, const std::string& b) { return RegistryTree::fold(a) == RegistryTree::fold(b); }

}  // namespace

const RegValue* RegKeyData::find(const std::string& name) const {
    for (const auto& [n, v] : values)
        if (same_name(n, name)) return &v;
    return nullptr;
}

void RegKeyData::set(const std::string& name, RegValue value) {
    for (auto& [n, v] : values)
        if (same_name(n, name)) {
            v = std::move(value);
            return;
        }
    values.emplace_back(name, std::move(value));
}

RegistryTree::RegistryTree() { clear(); }

void RegistryTree::clear() {
    keys_.clear();
    keys_[""] = RegKeyData{};
}

std::string RegistryTree::normalise(const std::string& path) {
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            if (!out.empty()) out += '\\';
            out.append(path, start, end - start);
        }
        start = end + 1;
    }
    return out;
}

std::string RegistryTree::fold(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool RegistryTree::remove(const std::string& path) {
    const std::string folded = fold(normalise(path));
    if (folded.empty() || !keys_.count(folded)) return false;
    const std::string prefix = folded + '\\';
    for (auto it = keys_.begin(); it != keys_.end();)
        it = (it->first == folded || it->first.starts_with(prefix)) ? keys_.erase(it) : std::next(it);
    return true;
}

RegKeyData* RegistryTree::find(const std::string& path) {
    auto it = keys_.find(fold(normalise(path)));
    return it == keys_.end() ? nullptr : &it->second;
}

RegKeyData& RegistryTree::ensure(const std::string& path, bool* created) {
    const std::string full = normalise(path);
    RegKeyData* key = &keys_[""];
    size_t pos = 0;
    while (pos < full.size()) {
        size_t end = full.find('\\', pos);
        if (end == std::string::npos) end = full.size();
        const std::string prefix = full.substr(0, end);
        auto [it, inserted] = keys_.try_emplace(fold(prefix));
        if (inserted) {
            it->second.path = prefix;
            if (created) *created = true;
        }
        key = &it->second;
        pos = end + 1;
    }
    return *key;
}

class TreeKey : public RegistryKey {
public:
    TreeKey(TreeRegistry* owner, std::string path, RegAccess access)
        : owner_(owner), path_(std::move(path)), access_(access) {}
    ~TreeKey() override { close(); }

    long query(const std::string& name, RegType* type, uint8_t* buffer, uint32_t* size) override {
        owner_->record("query " + name);
        if (closed_ || !size) return kRegError;
        const RegKeyData* key = owner_->tree_.find(path_);
        const RegValue* value = key ? key->find(name) : nullptr;
        if (!value) return kRegNotFound;
        if (type) *type = value->type;
        const auto needed = static_cast<uint32_t>(value->data.size());
        if (buffer && needed > *size) {
            *size = needed;
            return kRegMoreData;
        }
        if (buffer && needed) std::memcpy(buffer, value->data.data(), needed);
        *size = needed;
        return kRegOk;
    }

    long setDword(const std::string& name, uint32_t value) override {
        owner_->record("set_dword " + name);
        std::vector<uint8_t> data(4);
        for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(value >> (8 * i));
        return set(name, RegValue{RegType::Dword, std::move(data)});
    }

    long setString(const std::string& name, const std::string& value) override {
        owner_->record("set_sz " + name);
        return set(name, RegValue{RegType::Sz, std::vector<uint8_t>(value.begin(), value.end())});
    }

    long close() override {
        if (closed_) return kRegOk;
        closed_ = true;
        owner_->record("close " + path_);
        if (access_ == RegAccess::AllAccess && owner_->dirty_) {
            const long rc = owner_->commit();
            if (rc == kRegOk) owner_->dirty_ = false;
            return rc;
        }
        return kRegOk;
    }

private:
    long set(const std::string& name, RegValue value) {
        if (closed_) return kRegError;
        if (access_ != RegAccess::AllAccess) return kRegAccessDenied;
        RegKeyData* key = owner_->tree_.find(path_);
        if (!key) return kRegError;
        // The same value again is no change: saving unchanged Settings rewrites nothing.
        if (const RegValue* old = key->find(name); old && *old == value) return kRegOk;
        key->set(name, std::move(value));
        owner_->dirty_ = true;
        return kRegOk;
    }

    TreeRegistry* owner_;
    std::string path_;
    RegAccess access_;
    bool closed_ = false;
};

std::unique_ptr<RegistryKey> TreeRegistry::open(const std::string& path, RegAccess access, long* result) {
    record("open " + RegistryTree::normalise(path) + (access == RegAccess::Read ? " read" : " all"));
    long rc = usable();
    std::unique_ptr<RegistryKey> key;
    if (rc == kRegOk) {
        if (RegKeyData* data = tree_.find(path))
            key = std::make_unique<TreeKey>(this, data->path, access);
        else
            rc = kRegNotFound;
    }
    if (result) *result = rc;
    return key;
}

std::unique_ptr<RegistryKey> TreeRegistry::create(const std::string& path, long* result) {
    record("create " + RegistryTree::normalise(path));
    long rc = usable();
    std::unique_ptr<RegistryKey> key;
    if (rc == kRegOk) {
        bool created = false;
        RegKeyData& data = tree_.ensure(path, &created);
        if (created) dirty_ = true;
        key = std::make_unique<TreeKey>(this, data.path, RegAccess::AllAccess);
    }
    if (result) *result = rc;
    return key;
}

long TreeRegistry::removeTree(const std::string& path) {
    record("remove_tree " + RegistryTree::normalise(path));
    long rc = usable();
    if (rc != kRegOk) return rc;
    if (!tree_.remove(path)) return kRegNotFound;
    dirty_ = true;
    rc = commit();
    if (rc == kRegOk) dirty_ = false;
    return rc;
}

std::optional<RegValue> reg_read(Registry& registry, const std::string& path, const std::string& name) {
    long rc = kRegOk;
    auto key = registry.open(path, RegAccess::Read, &rc);
    if (!key) return std::nullopt;
    RegValue value;
    uint32_t size = 0;
    if (key->query(name, &value.type, nullptr, &size) != kRegOk) return std::nullopt;
    value.data.resize(size);
    if (key->query(name, &value.type, value.data.data(), &size) != kRegOk) return std::nullopt;
    key->close();
    return value;
}

}  // namespace tram
