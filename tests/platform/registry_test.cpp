// The registry's Win32 semantics (on both implementations) and the hive file.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "platform/registry_hive.h"
#include "platform/registry_memory.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using namespace tram;
using tram::test::read_file;
using tram::test::write_file;

namespace {

std::string text_of(const RegValue& v) { return std::string(v.data.begin(), v.data.end()); }

// The hive file of a fresh folder.
std::string scratch(const std::string& name) {
    return (tram::test::fresh_folder("registry_test_" + name) / "user.reg").string();
}

// Writes a string and a number into a key, creating it.
void put(Registry& r, const std::string& path, const std::string& name, const std::string& text) {
    long rc = -1;
    auto key = r.create(path, &rc);
    ASSERT_EQ(rc, kRegOk);
    ASSERT_EQ(key->setString(name, text), kRegOk);
    ASSERT_EQ(key->close(), kRegOk);
}

}  // namespace

// The Win32 behaviour callers rely on, the same for both implementations.
template <typename R>
class RegistrySemantics : public ::testing::Test {
protected:
    std::unique_ptr<Registry> make() {
        if constexpr (std::is_same_v<R, HiveRegistry>)
            return std::make_unique<HiveRegistry>(scratch("semantics"));
        else
            return std::make_unique<MemoryRegistry>();
    }
};
using Implementations = ::testing::Types<MemoryRegistry, HiveRegistry>;
TYPED_TEST_SUITE(RegistrySemantics, Implementations);

TYPED_TEST(RegistrySemantics, MissingKeyFailsToOpenAndCreateMakesParents) {
    auto r = this->make();
    long rc = kRegOk;
    EXPECT_EQ(r->open("Software\\Tramorine", RegAccess::Read, &rc), nullptr);
    EXPECT_EQ(rc, kRegNotFound);
    auto key = r->create("Software\\Tramorine\\GIF", &rc);
    ASSERT_NE(key, nullptr);
    key->close();
    EXPECT_NE(r->open("Software\\Tramorine", RegAccess::Read, &rc), nullptr);
    EXPECT_NE(r->open("software\\TRAMORINE\\gif", RegAccess::Read, &rc), nullptr) << "names ignore case";
}

TYPED_TEST(RegistrySemantics, QueryCopiesOnlyWhatFitsAndDoesNotCheckType) {
    auto r = this->make();
    long rc = kRegOk;
    auto key = r->create("Software\\Tramorine", &rc);
    ASSERT_EQ(key->setString("installPath", "/opt/tramorine"), kRegOk);
    ASSERT_EQ(key->setDword("bip", 0x01020304), kRegOk);

    uint8_t buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    uint32_t size = sizeof buffer;
    RegType type = RegType::None;
    EXPECT_EQ(key->query("installPath", &type, buffer, &size), kRegMoreData);
    EXPECT_EQ(size, 14u) << "the size needed is reported";
    EXPECT_EQ(std::string(buffer, buffer + 8), "xxxxxxxx") << "data that does not fit leaves the buffer";

    size = 4;
    EXPECT_EQ(key->query("bip", &type, buffer, &size), kRegOk);
    EXPECT_EQ(type, RegType::Dword);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[3], 1);

    // A 4-byte buffer takes a 4-character string: the reader's type is not checked.
    key->setString("short", "abcd");
    size = 4;
    EXPECT_EQ(key->query("short", &type, buffer, &size), kRegOk);
    EXPECT_EQ(type, RegType::Sz);
    EXPECT_EQ(std::string(buffer, buffer + 4), "abcd");
    EXPECT_EQ(size, 4u) << "a string is stored without terminator";

    size = 4;
    EXPECT_EQ(key->query("absent", &type, buffer, &size), kRegNotFound);
    key->close();
}

TYPED_TEST(RegistrySemantics, ReadAccessRefusesWrites) {
    auto r = this->make();
    long rc = kRegOk;
    r->create("Software\\Tramorine", &rc)->close();
    auto key = r->open("Software\\Tramorine", RegAccess::Read, &rc);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->setDword("bip", 1), kRegAccessDenied);
    EXPECT_FALSE(reg_read(*r, "Software\\Tramorine", "bip"));
}

TEST(MemoryRegistry, JournalKeepsTheOrderOfOperations) {
    MemoryRegistry r;
    long rc = kRegOk;
    auto key = r.create("Software\\\\Tramorine\\", &rc);
    key->setDword("bip", 1);
    key->close();
    const std::vector<std::string> expected = {"create Software\\Tramorine", "set_dword bip",
                                               "close Software\\Tramorine"};
    EXPECT_EQ(r.journal(), expected);
    EXPECT_EQ(r.commits(), 1);
    // The same value again changes nothing and commits nothing; another value does.
    key = r.open("Software\\Tramorine", RegAccess::AllAccess, &rc);
    key->setDword("bip", 1);
    key->close();
    EXPECT_EQ(r.commits(), 1);
    key = r.open("Software\\Tramorine", RegAccess::AllAccess, &rc);
    key->setDword("BIP", 0);
    key->close();
    EXPECT_EQ(r.commits(), 2);
    EXPECT_EQ(reg_read(r, "Software\\Tramorine", "bip")->data, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(HiveRegistry, FollowsXdgConfigHome) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(xdg, nullptr) << "the test runner gives every test its own config folder";
    EXPECT_EQ(hive_path(), std::string(xdg) + "/Tramorine/user.reg");
}

TEST(HiveRegistry, RoundTripsEmptyKeysAndAwkwardStrings) {
    const std::string file = scratch("roundtrip");
    // Quotes, backslashes, UTF-8, a line break and a tab, an empty string.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"quotes", "say \"hi\""},
        {"backslashes", "C:\\dir\\\\x\\"},
        {"utf8", "Ärger – 日本語 ✓"},
        {"controls", "line one\nline two\tend\r"},
        {"empty", ""},
        {"Mixed Name \"q\"", "value"},
    };
    {
        HiveRegistry r(file);
        ASSERT_TRUE(r.ok()) << r.error();
        long rc = kRegOk;
        r.create("Software\\Tramorine\\GIF", &rc)->close();  // keys without values
        auto key = r.create("Software\\Tramorine", &rc);
        for (const auto& [name, text] : texts) ASSERT_EQ(key->setString(name, text), kRegOk);
        key->setDword("formatIn", 0xdeadbeef);
        ASSERT_EQ(key->close(), kRegOk);
    }
    const std::string saved = read_file(file);
    EXPECT_EQ(saved.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(saved.find("[HKEY_CURRENT_USER\\Software\\Tramorine\\GIF]"), std::string::npos);
    EXPECT_NE(saved.find("\"formatIn\"=dword:deadbeef"), std::string::npos);
    EXPECT_NE(saved.find("\"quotes\"=\"say \\\"hi\\\"\""), std::string::npos);

    HiveRegistry again(file);
    ASSERT_TRUE(again.ok()) << again.error();
    long rc = kRegOk;
    EXPECT_NE(again.open("Software\\Tramorine\\GIF", RegAccess::Read, &rc), nullptr);
    for (const auto& [name, text] : texts) {
        auto v = reg_read(again, "Software\\Tramorine", name);
        ASSERT_TRUE(v) << name;
        EXPECT_EQ(v->type, RegType::Sz) << name;
        EXPECT_EQ(text_of(*v), text) << name;
    }
    EXPECT_EQ(reg_read(again, "Software\\Tramorine", "formatIn")->data, (std::vector<uint8_t>{0xef, 0xbe, 0xad, 0xde}));
    // Saving again without change gives the same text.
    ASSERT_EQ(again.flush(), kRegOk);
    EXPECT_EQ(read_file(file), saved);
}

TEST(HiveRegistry, ReadsWhatOtherRegistryEditorsWrite) {
    const std::string file = scratch("foreign");
    write_file(file,
               "\xEF\xBB\xBFREGEDIT4\r\n\r\n; a comment\r\n"
               "[HKEY_CURRENT_USER\\Software\\Tramorine\\PDF]\r\n"
               "\"formatPage\"=\"tabloid\"\r\n"
               "@=\"default\"\r\n"
               "\"blob\"=hex:01,02,\\\r\n  03,ff\r\n"
               "\"small\"=dword:1F\r\n");
    HiveRegistry r(file);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(text_of(*reg_read(r, "Software\\Tramorine\\PDF", "formatPage")), "tabloid");
    EXPECT_EQ(text_of(*reg_read(r, "Software\\Tramorine\\PDF", "")), "default");
    const auto blob = reg_read(r, "Software\\Tramorine\\PDF", "blob");
    EXPECT_EQ(static_cast<uint32_t>(blob->type), 3u);
    EXPECT_EQ(blob->data, (std::vector<uint8_t>{1, 2, 3, 0xff}));
    EXPECT_EQ(reg_read(r, "Software\\Tramorine\\PDF", "small")->data, (std::vector<uint8_t>{0x1f, 0, 0, 0}));
    EXPECT_NE(r.open("Software", RegAccess::Read, nullptr), nullptr) << "parents of a listed key exist";
    // Values of types this program does not write survive a save.
    ASSERT_EQ(r.flush(), kRegOk);
    HiveRegistry again(file);
    EXPECT_EQ(*reg_read(again, "Software\\Tramorine\\PDF", "blob"), *blob);
}

TEST(HiveRegistry, CorruptHiveIsReportedAndNeverOverwritten) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"no header", "[HKEY_CURRENT_USER\\Software]\n"},
        {"other root", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n"},
        {"value before key", "REGEDIT4\n\"a\"=dword:1\n"},
        {"bad dword", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:123456789\n"},
        {"open string", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"abc\n"},
        {"bad escape", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"a\\qb\"\n"},
        {"garbage", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\nnonsense\n"},
        {"cut hex", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\\n"},
        {"binary junk", std::string("\x00\x01\x02", 3)},
    };
    for (const auto& [label, text] : cases) {
        const std::string file = scratch("corrupt");
        write_file(file, text);
        HiveRegistry r(file);
        EXPECT_FALSE(r.ok()) << label;
        EXPECT_NE(r.error().find(file), std::string::npos) << label << ": " << r.error();
        long rc = kRegOk;
        EXPECT_EQ(r.open("A", RegAccess::Read, &rc), nullptr) << label;
        EXPECT_EQ(rc, kRegError) << label;
        EXPECT_EQ(r.create("Software\\Tramorine", &rc), nullptr) << label;
        EXPECT_EQ(r.flush(), kRegError) << label;
        EXPECT_EQ(read_file(file), text) << label << ": the file is left as it was";
    }
}

TEST(HiveRegistry, MissingFileIsAnEmptyRegistryAndFolderIsCreated) {
    const std::string file = (fs::temp_directory_path() / "registry_test_new" / "deeper" / "user.reg").string();
    fs::remove_all(fs::temp_directory_path() / "registry_test_new");
    HiveRegistry r(file);
    ASSERT_TRUE(r.ok()) << r.error();
    put(r, "Software\\Tramorine", "installPath", "/opt");
    EXPECT_TRUE(fs::exists(file));
}

TEST(HiveRegistry, FailedSaveLeavesTheOldFile) {
    const std::string file = scratch("fullDisk");
    {
        HiveRegistry r(file);
        put(r, "Software\\Tramorine", "installPath", "/opt/first");
    }
    const std::string before = read_file(file);

    // A file size limit makes the write fail as a full disk would.
    HiveRegistry r(file);
    long rc = kRegOk;
    auto key = r.open("Software\\Tramorine", RegAccess::AllAccess, &rc);
    ASSERT_NE(key, nullptr);
    key->setString("pathSave", std::string(4000, 'p'));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = before.size() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const long closed = key->close();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_NE(closed, kRegOk) << "the failure is reported";
    EXPECT_EQ(read_file(file), before);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(fs::path(file).parent_path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
    // The change is still pending and a later save writes it.
    EXPECT_EQ(r.flush(), kRegOk);
    HiveRegistry fresh(file);
    EXPECT_EQ(text_of(*reg_read(fresh, "Software\\Tramorine", "pathSave")).size(), 4000u);
}

TEST(HiveRegistry, PicksUpAHiveReplacedByAnotherProcess) {
    const std::string file = scratch("shared");
    HiveRegistry converter(file);
    put(converter, "Software\\Tramorine", "pathSave", "/mine");
    {
        HiveRegistry installer(file);
        put(installer, "Software\\Tramorine", "installPath", "/opt/new");
    }
    // Nothing pending here: the installer's value is seen and kept by the next save.
    put(converter, "Software\\Tramorine", "pathLaunch", "/launch");
    HiveRegistry after(file);
    EXPECT_EQ(text_of(*reg_read(after, "Software\\Tramorine", "installPath")), "/opt/new");
    EXPECT_EQ(text_of(*reg_read(after, "Software\\Tramorine", "pathSave")), "/mine");
    EXPECT_EQ(text_of(*reg_read(after, "Software\\Tramorine", "pathLaunch")), "/launch");

    // A hive broken behind our back is reported, not overwritten.
    write_file(file, "garbage");
    long rc = kRegOk;
    EXPECT_EQ(after.open("Software\\Tramorine", RegAccess::Read, &rc), nullptr);
    EXPECT_EQ(rc, kRegError);
    EXPECT_FALSE(after.ok());
    EXPECT_EQ(read_file(file), "garbage");
}
