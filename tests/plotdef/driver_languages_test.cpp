// The translations of a module's version information as the plotter definition writes them
// for the host: "%X" for the first, ",%X" for each further one.
#include <gtest/gtest.h>

#include <string>

#include "plotdef/rasterpldef.h"

namespace {

std::string languages_of(const char* file, const char16_t* start, bool* answer)
{
    KT_String text(start);
    *answer = KT_RASTER_Plotter_Definition::get_driver_file_languages(kvwin::from_utf8(file).c_str(), text);
    return kvwin::to_utf8(text.get_text());
}

struct LanguagesCase {
    const char* name;
    const char* file;
    const char16_t* start;  // the text before the call
    bool answer;
    const char* text;
};

const LanguagesCase kCases[] = {
    // The driver's one translation: language 0x0409, code page 0x04B0.
    {"DriverModule", KV_TEST_DRIVER_PATH, u"", true, "4B00409"},
    {"TwoTranslationsInTheirOrder", KV_TEST_TWO_TRANSLATIONS_PATH, u"", true, "4B00409,4E40407"},
    {"AppendsToTheText", KV_TEST_DRIVER_PATH, u"x:", true, "x:4B00409"},
    // A present but empty translation table: an answer, with nothing to append.
    {"NoTranslationTable", KV_TEST_NO_TRANSLATIONS_PATH, u"kept", true, "kept"},
    {"NoVersionInformation", KV_TEST_DRC_PATH, u"kept", false, "kept"},
    {"NoSuchFile", "/nonexistent/zanto.kdx", u"", false, ""},
};

void PrintTo(const LanguagesCase& c, std::ostream* out)
{
    *out << c.name;
}

class DriverFileLanguages : public ::testing::TestWithParam<LanguagesCase> {};

TEST_P(DriverFileLanguages, AnswerAndText)
{
    const LanguagesCase& c = GetParam();
    bool answer = !c.answer;
    EXPECT_EQ(languages_of(c.file, c.start, &answer), c.text);
    EXPECT_EQ(answer, c.answer);
}

INSTANTIATE_TEST_SUITE_P(Files, DriverFileLanguages, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
