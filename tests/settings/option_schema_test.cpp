// The option table's own consistency: what every consumer of it takes for granted.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "settings/option_schema.h"
#include "settings/setting_ranges.h"

using namespace tram;

namespace {

std::string folded(const std::string& name) {
    std::string out;
    for (char ch : name)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

}  // namespace

TEST(OptionSchema, EveryLineIsOneValueWithAnAllowedFirstValue) {
    std::set<std::string> names, aliases, places;
    for (const Option& o : option_schema()) {
        const std::string group = o.group, id = group + "/" + o.name;
        EXPECT_TRUE(names.insert(folded(group) + "/" + std::string(o.name)).second) << id << " twice";
        // An alias names one line of its group and is no other line's name.
        if (*o.alias) {
            EXPECT_TRUE(aliases.insert(group + "/" + folded(o.alias)).second) << id << ": alias taken";
        }
        EXPECT_EQ(o.has_field(), o.stored != Stored::InstallOnly) << id;
        EXPECT_EQ(o.number != nullptr && o.capacity != 4, false) << id << ": a number is four bytes";
        if (o.first == FirstFrom::None) continue;
        EXPECT_TRUE(places.insert(group + "#" + std::to_string(o.firstAt)).second) << id << ": place taken";
        if (o.first == FirstFrom::Number) {
            EXPECT_TRUE(o.number) << id;
            EXPECT_EQ(setting_refusal(o, o.firstNumber), "") << id << ": its first value is refused";
        }
        if (o.first == FirstFrom::Text) {
            EXPECT_EQ(setting_refusal(o, std::string(o.firstText)), "") << id;
        }
    }
    for (const SettingAllowed& row : setting_rows())
        if (*row.alias) {
            const SettingAllowed* named = setting_allowed(row.group, row.alias);
            EXPECT_TRUE(!named || named == &row) << row.group << "/" << row.alias << " is also a name";
        }
    ASSERT_FALSE(option_groups().empty());
    EXPECT_STREQ(option_groups()[0], kRootGroup);
}
