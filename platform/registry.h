#pragma once
// The registry the Settings and the installer use, with the Win32 semantics they rely on:
// a missing key fails to open, a query whose data does not fit the caller's size leaves
// the destination as it was, a string's stored size is its length without terminator.
// Implementations: HiveRegistry (REGEDIT4 text file, registry_hive.h) and MemoryRegistry
// (tests, registry_memory.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tram {

// Other types found in a hive are kept as their number and written back unchanged.
enum class RegType : uint32_t { None = 0, Sz = 1, Dword = 4 };

enum class RegAccess { Read, AllAccess };

// Result codes as Win32 gives them: 0 success, anything else failure.
inline constexpr long kRegOk = 0;
inline constexpr long kRegError = 1;
inline constexpr long kRegNotFound = 2;
inline constexpr long kRegAccessDenied = 5;
inline constexpr long kRegMoreData = 234;

struct RegValue {
    RegType type = RegType::None;
    std::vector<uint8_t> data;  // REG_SZ: the characters without terminator; REG_DWORD: 4 bytes LE
    bool operator==(const RegValue&) const = default;
};

class RegistryKey;

class Registry {
public:
    virtual ~Registry() = default;
    // Key paths are relative to HKEY_CURRENT_USER, with "\\" between components
    // ("Software\\Tramorine\\GIF"); names compare without regard to ASCII case.
    // A missing key gives nullptr and kRegNotFound.
    virtual std::unique_ptr<RegistryKey> open(const std::string& path, RegAccess access, long* result) = 0;
    // Opens the key with full access, creating it and its missing parents.
    virtual std::unique_ptr<RegistryKey> create(const std::string& path, long* result) = 0;
    // Removes the key with every subkey and value (RegDeleteTree), durably; kRegNotFound
    // when the key is missing. The uninstaller uses it.
    virtual long removeTree(const std::string& path) {
        (void)path;
        return kRegError;
    }
};

class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // Copies the value's data into buffer when it fits in *size (then *size = data size);
    // otherwise leaves buffer untouched, sets *size to the data size and returns
    // kRegMoreData. A null buffer only reports the size. *type (when given) gets the
    // stored type, whatever the caller expected. A missing value gives kRegNotFound.
    virtual long query(const std::string& name, RegType* type, uint8_t* buffer, uint32_t* size) = 0;
    // Both need full access (else kRegAccessDenied).
    virtual long setDword(const std::string& name, uint32_t value) = 0;
    virtual long setString(const std::string& name, const std::string& value) = 0;
    // Closing a key opened with full access makes its changes durable; the result tells
    // whether that worked. Closing twice is harmless; destroying an open key closes it.
    virtual long close() = 0;
};

// A whole value (type and data), or nothing when the key or the value is missing.
std::optional<RegValue> reg_read(Registry& registry, const std::string& path, const std::string& name);

}  // namespace tram
