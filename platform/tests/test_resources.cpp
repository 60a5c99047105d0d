// The module registry: resource names as the program passes them, look-up by
// module, type and id, the language preference, and the main module.
#include <gtest/gtest.h>

#include <string>

#include "resource_fixtures.h"
#include "vl/resources.h"

namespace vl {
namespace {

// A pointer that is really a 16-bit integer becomes a number, and so does a string of "#" and
// decimal digits that fit 16 bits. Other strings stay names, with their "#" kept.
TEST(ResourceName, FromWhatTheProgramPasses)
{
    struct Case {
        std::string name;
        LPCSTR passed;
        // Decides which of the next two fields is checked; the other one is ignored for that case.
        bool is_number;
        std::uint16_t number;
        std::string text;
    };
    // Null counts as the number 0. "#70000" stays a name because 70000 is above 65535, the largest
    // 16-bit number, and "#10a" does so because one character is not a decimal digit.
    const Case cases[] = {
        {"int_resource", MAKEINTRESOURCEA(101), true, 101, ""},
        {"int_resource_max", MAKEINTRESOURCEA(0xFFFF), true, 0xFFFF, ""},
        {"null", nullptr, true, 0, ""},
        {"name", "WAVE", false, 0, "WAVE"},
        {"hash_number", "#105", true, 105, ""},
        {"hash_not_a_number", "#10a", false, 0, "#10a"},
        {"hash_too_large", "#70000", false, 0, "#70000"},
        {"hash_alone", "#", false, 0, "#"},
    };
    for (const Case& c : cases) {
        const ResourceName n = ResourceName::from_api(c.passed);
        EXPECT_EQ(n.is_number(), c.is_number) << c.name;
        if (c.is_number)
            EXPECT_EQ(n.number, c.number) << c.name;
        else
            EXPECT_EQ(std::string(n.name), c.text) << c.name;
    }
}

TEST(ResourceName, Comparison)
{
    EXPECT_EQ(ResourceName("WAVE"), ResourceName("wave"));
    EXPECT_EQ(ResourceName(std::uint16_t{105}), ResourceName::from_api("#105"));
    // Without the "#", the digits are an ordinary name and do not match the number 105.
    EXPECT_FALSE(ResourceName("105") == ResourceName(std::uint16_t{105}));
    // A name that is only the beginning of another is not equal to it.
    EXPECT_FALSE(ResourceName("WAV") == ResourceName("WAVE"));
    EXPECT_FALSE(ResourceName(std::uint16_t{2}) == ResourceName(std::uint16_t{3}));
}

// The byte buffers are declared before the entries that refer to them, and they live as long as
// the fixture. That matters because a registered entry points at the buffer itself, which the
// found method relies on.
class ResourceModules : public testing::Test {
protected:
    const test::Bytes a = test::bytes_of("bitmap 101");
    const test::Bytes b = test::bytes_of("bitmap 102");
    const test::Bytes wave = test::bytes_of("RIFF sound");
    const test::Bytes german = test::bytes_of("German 103");
    const test::Bytes english = test::bytes_of("English 103");
    const test::Bytes french = test::bytes_of("French 104");
    const test::Bytes dutch = test::bytes_of("Dutch 104");
    // The order is part of the test. For id 103 the German entry comes before the English one, and
    // for id 104 French comes before Dutch with no English at all. The last entry shares its bytes
    // with id 101, so both look-ups give the same buffer.
    const ResourceEntry entries[8] = {
        {kRtBitmap, std::uint16_t{101}, kLangEnUs, a},       {kRtBitmap, std::uint16_t{102}, kLangEnUs, b},
        {"WAVE", std::uint16_t{105}, kLangEnUs, wave},       {kRtBitmap, std::uint16_t{103}, 1031, german},
        {kRtBitmap, std::uint16_t{103}, kLangEnUs, english}, {kRtBitmap, std::uint16_t{104}, 1036, french},
        {kRtBitmap, std::uint16_t{104}, 1043, dutch},        {kRtBitmap, "NAMED", kLangEnUs, a},
    };
    HMODULE module = nullptr;

    void SetUp() override { module = register_module(entries); }
    void TearDown() override { unregister_module(module); }

    // Turns a look-up into the fixture buffer that it hit, or null when nothing was found. Tests
    // can then compare against the address of a member.
    const test::Bytes* found(HMODULE m, ResourceName type, ResourceName id) const
    {
        const ResourceEntry* e = find_resource(m, type, id);
        if (e == nullptr)
            return nullptr;
        for (const test::Bytes* p : {&a, &b, &wave, &german, &english, &french, &dutch}) {
            // Compares the address and size, not the contents, so an entry that pointed at a copy
            // with equal bytes would end in the failure below.
            if (e->bytes.data() == p->data() && e->bytes.size() == p->size())
                return p;
        }
        ADD_FAILURE() << "entry points at bytes the module was not given";
        return nullptr;
    }
};

TEST_F(ResourceModules, FindsByTypeAndId)
{
    EXPECT_EQ(found(module, kRtBitmap, 101), &a);
    EXPECT_EQ(found(module, kRtBitmap, 102), &b);
    EXPECT_EQ(found(module, "WAVE", 105), &wave);
    EXPECT_EQ(found(module, "wave", 105), &wave);
    EXPECT_EQ(found(module, kRtBitmap, ResourceName::from_api("NAMED")), &a);
    EXPECT_EQ(found(module, kRtBitmap, ResourceName::from_api("#102")), &b);
}

TEST_F(ResourceModules, MissingTypeOrIdFindsNothing)
{
    EXPECT_EQ(found(module, kRtBitmap, 105), nullptr);  // the sound is not a bitmap
    EXPECT_EQ(found(module, "WAVE", 101), nullptr);
    EXPECT_EQ(found(module, kRtIcon, 101), nullptr);
    EXPECT_EQ(found(module, kRtBitmap, 100), nullptr);
    EXPECT_EQ(found(module, kRtBitmap, "101"), nullptr);  // a name is not the number
    // Type 0 is a valid number but matches no entry; it does not act as a wildcard.
    EXPECT_EQ(found(module, std::uint16_t{0}, 101), nullptr);
}

TEST_F(ResourceModules, PrefersEnglishElseTheFirstLanguage)
{
    // English wins although German was registered first. The next look-up has no English to
    // prefer, so it falls back to French, the first registered.
    EXPECT_EQ(found(module, kRtBitmap, 103), &english);
    EXPECT_EQ(found(module, kRtBitmap, 104), &french);
}

TEST_F(ResourceModules, UnknownOrNullModuleFindsNothing)
{
    EXPECT_EQ(found(nullptr, kRtBitmap, 101), nullptr);
    // Close to a real handle but never registered, so the look-up has to match the handle exactly.
    const HMODULE bogus = reinterpret_cast<HMODULE>(reinterpret_cast<std::uintptr_t>(module) + 4);
    EXPECT_EQ(found(bogus, kRtBitmap, 101), nullptr);
}

TEST_F(ResourceModules, ModulesAreSeparateAndHandlesAreNotReused)
{
    const test::Bytes other_bytes = test::bytes_of("other 101");
    const ResourceEntry other_entries[] = {{kRtBitmap, std::uint16_t{101}, kLangEnUs, other_bytes}};
    const HMODULE other = register_module(other_entries);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, module);
    // Calls find_resource directly, because found knows only the fixture's buffers and would
    // report a failure for these bytes.
    const ResourceEntry* e = find_resource(other, kRtBitmap, 101);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->bytes.data(), other_bytes.data());
    EXPECT_EQ(found(other, kRtBitmap, 102), nullptr);
    EXPECT_EQ(found(module, kRtBitmap, 101), &a);

    unregister_module(other);
    EXPECT_EQ(find_resource(other, kRtBitmap, 101), nullptr);
    // Registering the same entries straight after the removal is when a handle would most easily
    // be reused. It must still differ, so that the old handle cannot reach the new module.
    const HMODULE again = register_module(other_entries);
    EXPECT_NE(again, other);
    unregister_module(again);
}

TEST_F(ResourceModules, MainModule)
{
    // The main module is shared beyond this test, so the earlier one is kept here and put back at
    // the end.
    const HMODULE before = main_module();
    set_main_module(module);
    EXPECT_EQ(main_module(), module);
    EXPECT_EQ(GetModuleHandleA(nullptr), module);
    // A look-up by file name gives null even while a main module is set; only a null name returns
    // it.
    EXPECT_EQ(GetModuleHandleA("vintalume.exe"), nullptr);
    EXPECT_EQ(found(main_module(), "WAVE", 105), &wave);
    // Forgetting the main module leaves no dangling main module behind.
    unregister_module(module);
    EXPECT_EQ(main_module(), nullptr);
    set_main_module(before);
    // The fixture's module was unregistered above, so a new one is registered for TearDown to
    // remove.
    module = register_module(entries);
}

}  // namespace
}  // namespace vl
