/*
 * Tests GetLanguage, which takes KAVEL_LANGUAGE when it is usable as one folder name and otherwise
 * answers en-US, and _DoHtmlHelp, which returns null and records each request for
 * kcreg::help_requests. Language_Setting puts the variable back after each use, so no case leaks
 * into the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "kcreg/kcreg.h"

namespace {

// Sets or clears KAVEL_LANGUAGE for one test and puts the old value back.
class Language_Setting {
public:
    explicit Language_Setting(const char* value)
    {
        // The old value is copied into a std::string because the pointer getenv returns may be
        // invalidated by a later setenv.
        if (const char* old = std::getenv("KAVEL_LANGUAGE"))
            m_old = old;
        if (value)
            setenv("KAVEL_LANGUAGE", value, 1);
        else
            unsetenv("KAVEL_LANGUAGE");
    }
    ~Language_Setting()
    {
        if (m_old)
            setenv("KAVEL_LANGUAGE", m_old->c_str(), 1);
        else
            unsetenv("KAVEL_LANGUAGE");
    }

private:
    std::optional<std::string> m_old;
};

TEST(GetLanguage, FollowsTheSetting)
{
    struct Case {
        const char* value;  // null: not set
        const char16_t* language;
    };
    // Each rejected value holds a slash, a backslash or a space, and each of them gives en-US.
    const Case cases[] = {
        {nullptr, u"en-US"},           {"de-DE", u"de-DE"}, {"fr", u"fr"},
        {"zh_Hans_CN", u"zh_Hans_CN"}, {"", u""},  // set but empty: the plug-in's own folder
        {"../evil", u"en-US"},                     // not a folder name
        {"en-US\\..", u"en-US"},       {"a/b", u"en-US"},   {"en US", u"en-US"},
    };
    for (const Case& c : cases) {
        // The setting lives for one loop pass, so the old value is back before the next case.
        Language_Setting setting(c.value);
        EXPECT_EQ(std::u16string(GetLanguage()), c.language) << (c.value ? c.value : "(unset)");
    }
}

TEST(GetLanguage, RefusesOverlongNames)
{
    // 84 characters is the longest name accepted and 85 falls back; fits is destroyed first and
    // restores the 85-character value, then setting restores the original.
    Language_Setting setting(std::string(85, 'x').c_str());
    EXPECT_EQ(std::u16string(GetLanguage()), u"en-US");
    Language_Setting fits(std::string(84, 'x').c_str());
    EXPECT_EQ(std::u16string(GetLanguage()).size(), 84u);
}

TEST(DoHtmlHelp, RecordsEveryRequest)
{
    kcreg::clear_help_requests();
    EXPECT_EQ(_DoHtmlHelp(u"drv_zanto_mr36x58x_en.chm", u"html/menu02", 0), nullptr);
    // A null help file is recorded as an empty string, and the data value is kept as given.
    EXPECT_EQ(_DoHtmlHelp(nullptr, nullptr, 7), nullptr);
    const auto requests = kcreg::help_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].help_file, u"drv_zanto_mr36x58x_en.chm");
    EXPECT_EQ(requests[0].topic, u"html/menu02");
    EXPECT_EQ(requests[0].data, 0u);
    EXPECT_EQ(requests[1].help_file, u"");
    EXPECT_EQ(requests[1].data, 7u);
    kcreg::clear_help_requests();
    EXPECT_TRUE(kcreg::help_requests().empty());
}

}  // namespace
