// The driver's DRC file, read through pm12 as the plotter definition and the capabilities
// loader read it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plotcfg/exception.h"
#include "pm/pm.h"
#include "pm_test_support.h"

using pmtest::narrow;
using pmtest::wide;

namespace {

// One row of the printer's media size lists: its source, its identifier and its printable
// size in dots at 360 dpi.
struct MediaRow {
    // The media source that the size's own source property must name.
    const char* source;
    const char* identifier;
    // Expected band in dots at 360 dpi; the 720 dpi check doubles these values.
    int printable_width;
    int printable_height;
};

// 63 rows over four sources: 26 in P0, 14 in P1, 9 in P2 and 14 in P3. Each identifier must be a
// prefix of exactly one size name of its source, so size names may carry more text after it.
const MediaRow k_media_rows[] = {
    {"P0", "A4_Roll_Paper_Portrait", 2892, 4125},
    {"P0", "A4_Roll_Paper_Landscape", 4125, 2892},
    {"P0", "A3_Roll_Paper_Portrait", 4125, 5869},
    {"P0", "A3_Roll_Paper_Landscape", 5869, 4125},
    {"P0", "A2_Roll_Paper_Portrait", 5869, 8335},
    {"P0", "A2_Roll_Paper_Landscape", 8335, 5869},
    {"P0", "A1_Roll_Paper_Portrait", 8335, 11836},
    {"P0", "A1_Roll_Paper_Landscape", 11836, 8335},
    {"P0", "A0_Roll_Paper_Portrait", 11836, 16768},
    {"P0", "ANSI_B_Roll_Paper_Portrait", 3876, 6036},
    {"P0", "ANSI_B_Roll_Paper_Landscape", 6036, 3876},
    {"P0", "ANSI_C_Roll_Paper_Portrait", 6036, 7836},
    {"P0", "ANSI_C_Roll_Paper_Landscape", 7836, 6036},
    {"P0", "ANSI_D_Roll_Paper_Portrait", 7836, 12156},
    {"P0", "ANSI_D_Roll_Paper_Landscape", 12156, 7836},
    {"P0", "ANSI_E_Roll_Paper_Portrait", 12156, 15756},
    {"P0", "ANSI_E_Roll_Paper_Landscape", 15756, 12156},
    {"P0", "ARCH_A_Roll_Paper_Portrait", 3156, 4236},
    {"P0", "ARCH_A_Roll_Paper_Landscape", 4236, 3156},
    {"P0", "ARCH_B_Roll_Paper_Portrait", 4236, 6396},
    {"P0", "ARCH_B_Roll_Paper_Landscape", 6396, 4236},
    {"P0", "ARCH_C_Roll_Paper_Portrait", 6396, 8556},
    {"P0", "ARCH_C_Roll_Paper_Landscape", 8556, 6396},
    {"P0", "ARCH_D_Roll_Paper_Portrait", 8556, 12876},
    {"P0", "ARCH_D_Roll_Paper_Landscape", 12876, 8556},
    {"P0", "ARCH_E_Roll_Paper_Portrait", 12876, 17196},
    {"P1", "A4_Save_Roll_Paper", 2892, 4209},
    {"P1", "A3_Save_Roll_Paper", 4125, 5953},
    {"P1", "A2_Save_Roll_Paper", 5869, 8419},
    {"P1", "A1_Save_Roll_Paper", 8335, 11920},
    {"P1", "A0_Save_Roll_Paper", 11836, 16852},
    {"P1", "ANSI_B_Save_Roll_Paper", 3876, 6120},
    {"P1", "ANSI_C_Save_Roll_Paper", 6036, 7920},
    {"P1", "ANSI_D_Save_Roll_Paper", 7836, 12240},
    {"P1", "ANSI_E_Save_Roll_Paper", 12156, 15840},
    {"P1", "ARCH_A_Save_Roll_Paper", 3156, 4320},
    {"P1", "ARCH_B_Save_Roll_Paper", 4236, 6480},
    {"P1", "ARCH_C_Save_Roll_Paper", 6396, 8640},
    {"P1", "ARCH_D_Save_Roll_Paper", 8556, 12960},
    {"P1", "ARCH_E_Save_Roll_Paper", 12876, 17280},
    {"P2", "A2_Roll_Borderless_Landscape", 8503, 5981},
    {"P2", "A1_Roll_Borderless_Portrait", 8503, 11948},
    {"P2", "ANSI_B_Roll_Borderless_Landscape", 6204, 3988},
    {"P2", "ANSI_C_Roll_Borderless_Portrait", 6204, 7948},
    {"P2", "ANSI_E_Roll_Borderless_Landscape", 15924, 12268},
    {"P2", "ARCH_C_Roll_Borderless_Landscape", 8724, 6508},
    {"P2", "ARCH_D_Roll_Borderless_Portrait", 8724, 12988},
    {"P2", "ARCH_D_Roll_Borderless_Landscape", 13044, 8668},
    {"P2", "ARCH_E_Roll_Borderless_Portrait", 13044, 17308},
    {"P3", "A4_Manual_Feed", 2892, 3969},
    {"P3", "A3_Manual_Feed", 4125, 5713},
    {"P3", "A2_Manual_Feed", 5869, 8179},
    {"P3", "A1_Manual_Feed", 8335, 11680},
    {"P3", "A0_Manual_Feed", 11836, 16612},
    {"P3", "ANSI_B_Manual_Feed", 3876, 5880},
    {"P3", "ANSI_C_Manual_Feed", 6036, 7680},
    {"P3", "ANSI_D_Manual_Feed", 7836, 12000},
    {"P3", "ANSI_E_Manual_Feed", 12156, 15600},
    {"P3", "ARCH_A_Manual_Feed", 3156, 4080},
    {"P3", "ARCH_B_Manual_Feed", 4236, 6240},
    {"P3", "ARCH_C_Manual_Feed", 6396, 8400},
    {"P3", "ARCH_D_Manual_Feed", 8556, 12720},
    {"P3", "ARCH_E_Manual_Feed", 12876, 17040},
};

bool starts_with(const std::string& text, const std::string& prefix)
{
    // compare yields 0 only when the text's first prefix.size() characters equal the prefix, so a
    // text shorter than the prefix never matches and an empty prefix matches everything.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The device's page size from printable bounds in millimetres: each bound scaled in single
// precision and rounded half up on its own; the band is the difference.
int band_dots(float min_mm, float max_mm, float dpi)
{
    // Rounding each bound on its own can differ from rounding the width. Bounds of 0.05 and 10.05
    // mm at 360 dpi give 0.709 and 142.441, which round to 1 and 142, so the band is 141 dots,
    // while 10 mm alone would round to 142.
    const float lo = min_mm / 25.4f * dpi;
    const float hi = max_mm / 25.4f * dpi;
    // Each float is widened to double before one half is added and the sum floored, which rounds
    // halves up for positive values.
    return static_cast<int>(std::floor(static_cast<double>(hi) + 0.5))
        - static_cast<int>(std::floor(static_cast<double>(lo) + 0.5));
}

// A fresh object loads the driver's DRC file for every test, with the whole tree as root, and the
// helpers read values by full path.
class PmDrcFile : public ::testing::Test {
protected:
    void SetUp() override { m_pm.load(wide(PM_TEST_DRC_PATH).c_str(), PM_FILE_TYPE_DRC, u"\\"); }

    std::string text(const std::string& path) const
    {
        const std::u16string p = wide(path);
        // A negative size marks a missing property; a missing value and a non-text value both give
        // the marker, so a failed comparison still prints something readable.
        const LONG size = m_pm.getPropertySize(p.c_str(), -1);
        if (size < 0 || m_pm.getPropertyType(p.c_str(), -1) != PM_VALUE_TEXT) {
            return "(no text)";
        }
        // The size is in bytes and includes the terminating zero; size / 2 + 1 units hold at least
        // size bytes, and for an even size the last unit lies beyond the copy and stays zero.
        std::vector<char16_t> buffer(static_cast<std::size_t>(size) / 2 + 1, 0);
        m_pm.GetProperty(p.c_str(), buffer.data(), size, -1);
        return narrow(buffer.data());
    }

    LONG integer(const std::string& path) const
    {
        // Sentinel, so a refused copy shows up as an odd value in the comparison rather than as
        // zero.
        LONG value = -999999;
        const std::u16string p = wide(path);
        // A wrong type is reported, but the copy is still attempted and the caller gets whatever
        // value holds afterwards.
        EXPECT_EQ(m_pm.getPropertyType(p.c_str(), -1), PM_VALUE_INTEGER) << path;
        m_pm.GetProperty(p.c_str(), &value, sizeof value, -1);
        return value;
    }

    std::vector<double> reals(const std::string& path) const
    {
        const std::u16string p = wide(path);
        // Only a non-empty list of reals is read; anything else returns an empty vector, which the
        // callers' size checks catch.
        const LONG count = m_pm.getElementCount(p.c_str());
        if (count <= 0 || m_pm.getPropertyType(p.c_str(), -1) != PM_VALUE_REAL) {
            return {};
        }
        std::vector<double> values(static_cast<std::size_t>(count));
        // The buffer size in bytes is count times sizeof(double), exactly the list's size, so the
        // copy fills every element.
        m_pm.GetProperty(p.c_str(), values.data(), count * static_cast<LONG>(sizeof(double)), -1);
        return values;
    }

    // Names and types of the members below a node, in file order.
    std::vector<std::pair<std::string, int>> members(const std::string& path) const
    {
        std::vector<std::pair<std::string, int>> seen;
        // Depth 1 lists only direct members; the unique_ptr deletes the iterator on every return
        // path, including the early one.
        std::unique_ptr<PM_Iterator> it(m_pm.newIterator(wide(path).c_str(), 1));
        // A null iterator, for a missing path or one that is not a node, is reported and yields no
        // members.
        EXPECT_NE(it, nullptr) << path;
        if (!it) {
            return seen;
        }
        // nextNode returns null once the members are exhausted.
        while (const PM_Node* node = it->nextNode()) {
            seen.emplace_back(narrow(node->getName()), node->getType());
        }
        return seen;
    }

    PM_Object m_pm;
};

TEST_F(PmDrcFile, DirectoryNodeGivesFamilyAndModel)
{
    // The plotter definition's reading: first child of \DPIA_directory, a node; each text
    // into a buffer of size / 2 + 1 characters; split into family and model parts.
    PM_Iterator* it = m_pm.newIterator(u"\\DPIA_directory", 1);
    ASSERT_NE(it, nullptr);
    const PM_Node* node = it->nextNode();
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->getType(), PM_PROPERTY);
    const std::u16string name = node->getName();
    delete it;

    std::map<std::string, std::pair<std::string, std::string>> parts;
    // For each property, the byte size sets a buffer, the text is copied into it, and the splitter
    // must find one separating bar.
    for (const char16_t* property : {u"descriptor", u"info"}) {
        const std::u16string path = u"\\DPIA_directory\\" + name + u"\\" + property;
        const LONG size = m_pm.getPropertySize(path.c_str(), -1);
        ASSERT_GT(size, 0);
        std::vector<char16_t> buffer(static_cast<std::size_t>(size) / 2 + 1);
        // With an even size the unit at size / 2 lies past the copied bytes, so this zero ends the
        // text even if the copy holds none.
        buffer[static_cast<std::size_t>(size) / 2] = 0;
        m_pm.GetProperty(path.c_str(), buffer.data(), size, -1);
        // Each part buffer is as long as the whole text, so either part always fits and the split
        // cannot fail for lack of room.
        std::vector<char16_t> first(buffer.size()), second(buffer.size());
        ASSERT_TRUE(extract_compound_str_ex(buffer.data(), first.data(), static_cast<DWORD>(first.size()),
                                            second.data(), static_cast<DWORD>(second.size())));
        parts[narrow(property)] = {narrow(first.data()), narrow(second.data())};
    }
    // The descriptor splits into the family and the full model name; the info's second part is
    // checked more loosely and only has to contain the model code.
    EXPECT_EQ(parts["descriptor"].first, "ZANTO");
    EXPECT_EQ(parts["descriptor"].second, "ZANTO MR36x58x");
    EXPECT_EQ(parts["info"].first, "ZANTO large-format ink-jet printers");
    EXPECT_NE(parts["info"].second.find("MR36x58x"), std::string::npos);
}

TEST_F(PmDrcFile, MediaSourcesAreP0ToP3)
{
    // Members come in file order, so P0 to P3 must appear in that order, and each must be a
    // property rather than a node.
    const auto sources = members("\\media\\sources");
    ASSERT_EQ(sources.size(), 4u);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // 'P' plus the index text forms the expected name, P0 for index 0.
        EXPECT_EQ(sources[i].first, 'P' + std::to_string(i));
        EXPECT_EQ(sources[i].second, PM_PROPERTY);
    }
    EXPECT_EQ(text("\\media\\default_source"), "P0");
    // The default size's own source property must name P0, the same source as the default source.
    EXPECT_EQ(text("\\media\\sizes\\" + text("\\media\\default_size") + "\\source"), "P0");
}

TEST_F(PmDrcFile, EveryIdentifierHasExactlyOneMediaSizeOfItsSource)
{
    std::map<std::string, std::vector<std::string>> sizes_by_source;
    for (const auto& [name, type] : members("\\media\\sizes")) {
        EXPECT_EQ(type, PM_NODE) << name;
        // A size with no source text is grouped under "(no text)", which makes the count of
        // sources fail.
        sizes_by_source[text("\\media\\sizes\\" + name + "\\source")].push_back(name);
    }
    // Exactly four sources, so no size names any source outside P0 to P3.
    EXPECT_EQ(sizes_by_source.size(), 4u);

    std::set<std::string> identifiers;
    for (const MediaRow& row : k_media_rows) {
        identifiers.insert(row.identifier);
        int matches = 0;
        for (const std::string& name : sizes_by_source[row.source]) {
            // Matching by prefix lets a size name carry more text after its identifier.
            matches += starts_with(name, row.identifier) ? 1 : 0;
        }
        // Zero matches means the row's size is missing from its source; two matches mean the
        // identifier is a prefix of two sizes.
        EXPECT_EQ(matches, 1) << row.identifier;
    }
    // A repeated identifier in the table would shrink the set below 63.
    EXPECT_EQ(identifiers.size(), 63u);

    // Every size of a source is either a user size or begins with exactly one identifier of
    // that source's list, so the driver's match is never ambiguous.
    for (const auto& [source, names] : sizes_by_source) {
        int user_sizes = 0;
        for (const std::string& name : names) {
            if (starts_with(name, "User-")) {
                ++user_sizes;
                continue;
            }
            int matches = 0;
            for (const MediaRow& row : k_media_rows) {
                // Only rows of the same source count, so an identifier from another source's list
                // never matches here.
                matches += (source == row.source && starts_with(name, row.identifier)) ? 1 : 0;
            }
            EXPECT_EQ(matches, 1) << name;
        }
        // Each source has exactly one user size, which is counted apart from the table.
        EXPECT_EQ(user_sizes, 1) << source;
    }
}

TEST_F(PmDrcFile, PrintableBoundsAgreeWithThePrintableSizeAtBothResolutions)
{
    // Filled from every size whose name starts with a table identifier; if several sizes match,
    // the last one in file order wins.
    std::map<std::string, std::string> description_of;
    for (const auto& [name, type] : members("\\media\\sizes")) {
        for (const MediaRow& row : k_media_rows) {
            if (starts_with(name, row.identifier)) {
                description_of[row.identifier] = text("\\media\\sizes\\" + name + "\\description");
            }
        }
    }
    for (const MediaRow& row : k_media_rows) {
        const std::string description = "\\media\\descriptions\\" + description_of[row.identifier];
        // A units value of 1 is the setting under which band_dots reads the bounds as millimetres.
        EXPECT_EQ(integer(description + "\\units"), 1) << row.identifier;
        // The bounds are the horizontal minimum and maximum, then the vertical minimum and
        // maximum, as the width and height checks below read them.
        const std::vector<double> b = reals(description + "\\printable_bounds");
        ASSERT_EQ(b.size(), 4u) << row.identifier;
        for (float dpi : {360.0f, 720.0f}) {
            // At 720 dpi the band must be exactly twice the table value, so 2892 dots become 5784;
            // rounding each bound must not shift the result by one.
            const int scale = dpi == 720.0f ? 2 : 1;
            EXPECT_EQ(band_dots(static_cast<float>(b[0]), static_cast<float>(b[1]), dpi), row.printable_width * scale)
                << row.identifier << " at " << dpi;
            EXPECT_EQ(band_dots(static_cast<float>(b[2]), static_cast<float>(b[3]), dpi), row.printable_height * scale)
                << row.identifier << " at " << dpi;
        }
        // The nominal size is a pair of reals.
        EXPECT_EQ(reals(description + "\\size").size(), 2u) << row.identifier;
    }
}

TEST_F(PmDrcFile, UserSizesHaveMillimetreBounds)
{
    for (const auto& [name, type] : members("\\media\\sizes")) {
        // Only user sizes are checked here; each must describe a printable area from 0 to 500 by 0
        // to 800 in millimetres.
        if (!starts_with(name, "User-")) {
            continue;
        }
        const std::string description = "\\media\\descriptions\\" + text("\\media\\sizes\\" + name + "\\description");
        EXPECT_EQ(integer(description + "\\units"), 1) << name;
        EXPECT_EQ(reals(description + "\\printable_bounds"), (std::vector<double>{0.0, 500.0, 0.0, 800.0})) << name;
    }
}

TEST_F(PmDrcFile, ResolutionAndColourEntries)
{
    // Colour system, depth, and whether the entry is grey; the grey entries here carry a negative
    // depth.
    struct Expected {
        LONG system;
        LONG depth;
        bool grey;
    };
    // Five entries in file order; the fourth and fifth repeat systems 0 and 1 with negated depths
    // for grey output.
    const std::vector<Expected> expected = {
        {0, 256, false}, {1, 4, false}, {2, 2, false}, {0, -256, true}, {1, -4, true}};
    const auto entries = members("\\res_color_mem\\entries");
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string entry = "\\res_color_mem\\entries\\" + entries[i].first;
        EXPECT_EQ(integer(entry + "\\color_system"), expected[i].system) << entry;
        EXPECT_EQ(integer(entry + "\\color_depth"), expected[i].depth) << entry;
        // A negative color_mode marks a grey entry.
        EXPECT_EQ(integer(entry + "\\color_mode") < 0, expected[i].grey) << entry;
        EXPECT_NE(text(entry + "\\description"), "(no text)") << entry;

        std::vector<LONG> dpis;
        for (const auto& [resolution, type] : members(entry + "\\resolutions")) {
            // Each resolution is an x,y pair of LONGs; the zeros remain if the copy is refused,
            // and the test expects the two values to be equal.
            LONG xy[2] = {0, 0};
            EXPECT_TRUE(m_pm.GetProperty(wide(entry + "\\resolutions\\" + resolution).c_str(), xy, sizeof xy, -1));
            EXPECT_EQ(xy[0], xy[1]);
            dpis.push_back(xy[0]);
        }
        // Every entry lists 360 dpi, then 720 dpi, in that order.
        EXPECT_EQ(dpis, (std::vector<LONG>{360, 720})) << entry;
    }
    const std::string default_entry = text("\\res_color_mem\\default_entry");
    // The default entry's default resolution must name an existing pair of two elements.
    EXPECT_EQ(m_pm.getElementCount(wide("\\res_color_mem\\entries\\" + default_entry + "\\resolutions\\"
                                        + text("\\res_color_mem\\default_resolution"))
                                       .c_str()),
              2);
}

std::vector<std::string> printer_settings()
{
    // Eight single settings, then ten base names each in a _360 and a _720 form, 28 names in all.
    std::vector<std::string> names = {"Device_ID",
                                      "PaperKindMode_mk_color",
                                      "PaperKindMode_mk_mono",
                                      "PaperKindMode_pk_color",
                                      "PaperKindMode_pk_mono",
                                      "ColorCorrectMode",
                                      "CartrigeOpt",
                                      "Color10Mode"};
    for (const char* suffix : {"_360", "_720"}) {
        for (const char* base : {"GammaMode", "BothSideProcess", "FeedOffset", "InkDensity", "PathDelayTime",
                                 "PaperThick", "VacuumIndex", "PlatenGapMode", "MonoGammaMode", "RollTensionMode"}) {
            names.push_back(std::string(base) + suffix);
        }
    }
    return names;
}

TEST_F(PmDrcFile, CustomCapabilities)
{
    EXPECT_EQ(text("\\custom_capabilities\\RASTER_IE_File_Type"), "BMP");
    EXPECT_EQ(text("\\custom_capabilities\\RASTER_IE_Compression_Type"), "UNCOMPRESSED");
    EXPECT_EQ(text("\\custom_capabilities\\RASTER_IE_Module_Name"), "iebmpwr.dll");
    const std::vector<std::string> settings = printer_settings();
    for (const std::string& name : settings) {
        EXPECT_EQ(m_pm.getPropertyType(wide("\\custom_capabilities\\" + name).c_str(), -1), PM_VALUE_INTEGER) << name;
    }
    // Three raster export texts plus one integer per printer setting and nothing else: 3 + 28 = 31
    // members.
    EXPECT_EQ(members("\\custom_capabilities").size(), 3 + settings.size());
}

TEST_F(PmDrcFile, DefaultConfigurationHasEveryCustomItem)
{
    // Five booleans and 1 + 6 + 28 = 35 integers; the member count check below allows no other
    // items, so there are 40 in all.
    const std::vector<std::string> booleans = {"RASTER_ChangeColor", "RASTER_Draw2Black", "RASTER_ConvertColor1",
                                               "RASTER_ConvertColor2", "RASTER_ConvertColor3"};
    std::vector<std::string> longs = {"RASTER_RGB_Back_Color"};
    for (const char* kind : {"Compare", "Swap"}) {
        for (int n = 1; n <= 3; ++n) {
            // The kind Compare with index 1 gives RASTER_RGB_Compare1_IndexColor.
            longs.push_back(std::string("RASTER_RGB_") + kind + std::to_string(n) + "_IndexColor");
        }
    }
    for (const std::string& name : printer_settings()) {
        longs.push_back(name);
    }
    for (const std::string& name : booleans) {
        EXPECT_EQ(m_pm.getPropertyType(wide("\\custom_configuration\\" + name).c_str(), -1), PM_VALUE_BOOLEAN) << name;
    }
    for (const std::string& name : longs) {
        EXPECT_EQ(m_pm.getPropertyType(wide("\\custom_configuration\\" + name).c_str(), -1), PM_VALUE_INTEGER) << name;
    }
    EXPECT_EQ(members("\\custom_configuration").size(), booleans.size() + longs.size());

    // Defaults the device and the dialog rely on: valid list positions, the thickness at
    // least 1, a printer variant that selects a media size list, a white background.
    EXPECT_EQ(integer("\\custom_configuration\\PaperThick_360"), 1);
    const LONG device_id = integer("\\custom_configuration\\Device_ID");
    EXPECT_TRUE(device_id >= 0 && device_id <= 3);
    EXPECT_EQ(integer("\\custom_configuration\\RASTER_RGB_Back_Color"), 0xFFFFFF);
    // Capability defaults agree with the configuration's.
    for (const std::string& name : printer_settings()) {
        // Each of the 28 settings has the same default in the capabilities as in the
        // configuration.
        EXPECT_EQ(integer("\\custom_capabilities\\" + name), integer("\\custom_configuration\\" + name)) << name;
    }
}

TEST(PmDrcFileFailures, TruncatedCopyOfTheRealFileIsMalformed)
{
    const std::string whole = pmtest::read_file(PM_TEST_DRC_PATH);
    pmtest::ScratchFolder folder;
    // The cuts keep all but the last two bytes, half the file, and a single byte; each must fail
    // as a format error rather than with any other message.
    for (std::size_t cut : {whole.size() - 2, whole.size() / 2, std::size_t{1}}) {
        const std::string file = folder.write("cut.DRC", whole.substr(0, cut));
        PM_Object pm;
        // Each cut uses a fresh object and overwrites the same scratch file.
        const pmtest::LoadFailure failure = pmtest::load_failure(pm, wide(file), PM_FILE_TYPE_DRC, u"\\");
        EXPECT_EQ(failure.message_id, PM_MSG_FILE_FORMAT) << cut;
    }
}

TEST(PmDrcFileFailures, DamagedCopiesLoadOrFailCleanly)
{
    // Cuts at many places and single damaged bytes: each copy either loads or throws a load
    // error; nothing crashes and no host object is left behind.
    const std::string whole = pmtest::read_file(PM_TEST_DRC_PATH);
    pmtest::ScratchFolder folder;
    const long live_before = KT_Host_Allocator::live_allocations();
    // A fixed seed makes all 400 rounds repeat exactly; unsigned arithmetic wraps modulo 2^32, so
    // each call is a linear congruential step, and the shift drops its weakest low bits.
    unsigned state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    // Replacement bytes: NUL, JSON punctuation, a backslash, 0xFF, which never occurs in UTF-8,
    // and characters found in numbers.
    const char damage[] = {'\0', '"', '{', '}', '[', ']', ',', ':', '\\', '\xff', '9', '-', 'e'};
    for (int round = 0; round < 400; ++round) {
        std::string copy = whole;
        // Even rounds truncate the copy to a random length, possibly zero; odd rounds replace one
        // byte of a full-length copy.
        if (round % 2 == 0) {
            copy.resize(next() % whole.size());
        } else {
            copy[next() % copy.size()] = damage[next() % sizeof damage];
        }
        const std::string file = folder.write("damaged.DRC", copy);
        PM_Object pm;
        try {
            pm.load(wide(file).c_str(), PM_FILE_TYPE_DRC, u"\\");
            // Damage inside a text value can leave valid JSON, so a copy that loads must report
            // itself loaded.
            EXPECT_TRUE(pm.isLoaded());
        } catch (KT_Exception* error) {
            // A damaged digit of "file_type" makes a file of another type.
            const int id = error->get_message_id();
            EXPECT_TRUE(id == PM_MSG_FILE_FORMAT || id == PM_MSG_FILE_TYPE) << round << ": " << id;
            // The error is thrown as a heap pointer, so the catcher owns it and must delete it;
            // the count after the loop checks that nothing the attempts allocated stays live.
            delete error;
        }
    }
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live_before);
}

TEST(PmDrcFileFailures, DirectoryWithoutChildOrWithAPropertyFirst)
{
    // What the plotter definition meets in a broken DRC: no first node ("node_name"), a first
    // member that is a property (type 3, "node_name"), a descriptor that is no compound text
    // ("descriptor").
    pmtest::ScratchFolder folder;
    PM_Object pm;

    // Reloading the same object replaces its tree; each check below sees only the newest file.
    pm.load(wide(folder.write("a.DRC", pmtest::property_file(R"("DPIA_directory": {})"))).c_str(), 5, u"\\");
    std::unique_ptr<PM_Iterator> it(pm.newIterator(u"\\DPIA_directory", 1));
    ASSERT_NE(it, nullptr);
    // An empty directory gives no first node.
    EXPECT_EQ(it->nextNode(), nullptr);

    pm.load(wide(folder.write("b.DRC", pmtest::property_file(R"("DPIA_directory": {"descriptor": "a|b", "m": {}})")))
                .c_str(),
            5, u"\\");
    it.reset(pm.newIterator(u"\\DPIA_directory", 1));
    ASSERT_NE(it, nullptr);
    const PM_Node* node = it->nextNode();
    ASSERT_NE(node, nullptr);
    // The first member is the descriptor text, a property, not the model node that follows it.
    EXPECT_EQ(node->getType(), PM_PROPERTY);

    pm.load(wide(folder.write("c.DRC",
                              pmtest::property_file(
                                  R"("DPIA_directory": {"m": {"descriptor": "ZANTO MR36x58x", "info": "a|b"}})")))
                .c_str(),
            5, u"\\");
    const LONG size = pm.getPropertySize(u"\\DPIA_directory\\m\\descriptor", -1);
    std::vector<char16_t> buffer(static_cast<std::size_t>(size) / 2 + 1);
    pm.GetProperty(u"\\DPIA_directory\\m\\descriptor", buffer.data(), size, -1);
    std::vector<char16_t> first(buffer.size()), second(buffer.size());
    // The descriptor has no bar, so the split refuses.
    EXPECT_FALSE(extract_compound_str_ex(buffer.data(), first.data(), static_cast<DWORD>(first.size()), second.data(),
                                         static_cast<DWORD>(second.size())));

    // A descriptor that is a number has no text: its size is that of a LONG and the text read
    // into a buffer of size / 2 + 1 characters is no compound text either.
    pm.load(
        wide(folder.write("d.DRC", pmtest::property_file(R"("DPIA_directory": {"m": {"descriptor": 12}})"))).c_str(), 5,
        u"\\");
    // This file has no info member at all, so its size is -1; the descriptor exists, with integer
    // type.
    EXPECT_EQ(pm.getPropertySize(u"\\DPIA_directory\\m\\info", -1), -1);
    EXPECT_EQ(pm.getPropertyType(u"\\DPIA_directory\\m\\descriptor", -1), PM_VALUE_INTEGER);
}

}  // namespace
