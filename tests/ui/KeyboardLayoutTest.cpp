/*
 * Checks how the Russian layout's group is found from two sources: the list of group names and the
 * symbols string. Each case gives both and the expected group, and one parameterized test compares
 * them with the result of RussianGroup.
 */
#include "ui/KeyboardLayout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace brev::ui {
namespace {

struct GroupCase {
    const char* name;
    QStringList groupNames;
    QString symbols;
    // Counted from zero, while the symbols string counts from one: "ru:2" is group 1. Empty when
    // no group is Russian.
    std::optional<int> group;
};

// Test listings name the case, not its bytes.
void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.name;
}

class RussianGroupTest : public ::testing::TestWithParam<GroupCase> { };

TEST_P(RussianGroupTest, FindsTheRussianGroup)
{
    const GroupCase& c = GetParam();
    EXPECT_EQ(RussianGroup(c.groupNames, c.symbols), c.group);
}

// A component without a number, as in "pc+ru+us:2", is group 0. Names left empty make the symbols
// decide.
INSTANTIATE_TEST_SUITE_P(KeyboardLayout, RussianGroupTest,
    ::testing::Values(GroupCase { "SecondByName", { "English (US)", "Russian", "", "" }, "pc+us+ru:2+inet(evdev)", 1 },
        GroupCase { "VariantByName", { "German", "English (US)", "Russian (phonetic)", "" }, "", 2 },
        GroupCase { "FirstOnly", { "Russian", "", "", "" }, "pc+ru+inet(evdev)", 0 },
        GroupCase { "NoNamesThirdBySymbols", {}, "pc+us+de:2+ru(phonetic):3+inet(evdev)+group(alt_shift_toggle)", 2 },
        GroupCase { "NoNamesFirstBySymbols", { "", "", "", "" }, "pc+ru+us:2", 0 },
        GroupCase { "None", { "English (US)", "", "", "" }, "pc+us+inet(evdev)", std::nullopt },
        GroupCase { "RuInsideOtherNamesIsNotRussian", { "Belarusian", "", "", "" }, "pc+by+rus:2", std::nullopt },
        GroupCase { "NothingKnown", {}, "", std::nullopt }),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace brev::ui
