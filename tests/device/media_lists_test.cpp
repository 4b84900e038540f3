// The media size lists, their identifier table and the lookup of a host media size name.
#include <string_view>

#include <gtest/gtest.h>

#include "device/media_lists.h"

namespace {

// Device IDs 0 and 1 use the narrow lists and 2 and 3 the wide ones; within each, the source picks
// the list, so a list's length depends only on which of the two sets the ID falls in and on the
// source.
TEST(DeviceMediaLists, ListLengthsPerVariantAndSource)
{
    // Indexed by source. For example, source 0 expects 20 rows for device 0 and 27 rows for device
    // 2.
    const int narrow[] = {20, 12, 7, 12};
    const int wide[] = {27, 15, 10, 15};
    for (int source = 0; source < 4; ++source) {
        for (int device_id = 0; device_id < 4; ++device_id) {
            const MediaSizeList* list = SelectMediaSizeList(device_id, source);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->row_count(), device_id < 2 ? narrow[source] : wide[source]) << device_id << " " << source;
            // The last row of every list is the user-defined size. Its index is therefore
            // row_count() - 1, for example 26 for wide source 0 and 11 for narrow source 3, which
            // are the rows the lookup tests expect.
            EXPECT_EQ(std::u16string_view(list->rows.back().name), u"UserDefined");
        }
    }
}

TEST(DeviceMediaLists, NoListOutsideTheVariantsAndSources)
{
    // Each pair puts one argument out of range: device ID 4 or -1, source 4 or -1, or both far
    // out. Every such pair must give a null list, not a clamped one.
    const int cases[][2] = {{4, 0}, {-1, 0}, {0, 4}, {2, -1}, {100, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(SelectMediaSizeList(c[0], c[1]), nullptr) << c[0] << " " << c[1];
}

// The lookup matches when a row's identifier begins the host name. A bare A4 identifier finds row
// 0, but the shorter "A4_Roll_Paper" finds nothing. The match is case-sensitive, an empty name
// finds nothing, and the user-defined row accepts "UserDefined" and names starting with "User-",
// but not "User".
TEST(DeviceMediaLists, IdentifiersMatchTheBeginningOfTheHostName)
{
    struct Case {
        int device_id;
        int source;
        const WCHAR* name;
        int row;
    };
    // Row numbers differ between the variants for the same paper: ARCH_D is row 23 in the wide
    // list and row 18 in the narrow one. A0 exists only in the wide list (row 8), and an A4 roll
    // name is absent from the source 1 list.
    const Case cases[] = {
        {2, 0, u"A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)", 0},
        {0, 0, u"A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)", 0},
        {2, 0, u"A4_Roll_Paper_Portrait", 0},
        {3, 0, u"ARCH_D_Roll_Paper_Portrait_(609.6_x_914.4_MM)", 23},
        {1, 0, u"ARCH_D_Roll_Paper_Portrait_(609.6_x_914.4_MM)", 18},
        {0, 0, u"A0_Roll_Paper_Portrait_(841.0_x_1189.0_MM)", -1},
        {2, 0, u"A0_Roll_Paper_Portrait_(841.0_x_1189.0_MM)", 8},
        {2, 0, u"User-Roll_Paper_(500.0_x_800.0_MM)", 26},
        {2, 0, u"UserDefined", 26},
        {0, 3, u"UserDefined", 11},
        {0, 3, u"User-", 11},
        {2, 0, u"User", -1},
        {2, 0, u"", -1},
        {2, 0, u"a4_roll_paper_portrait", -1},
        {2, 0, u"A4_Roll_Paper", -1},
        {2, 1, u"ANSI_B_Save_Roll_Paper_(279.4_x_431.8_MM)", 5},
        {0, 1, u"ANSI_B_Save_Roll_Paper_(279.4_x_431.8_MM)", 4},
        {2, 2, u"ARCH_D_Roll_Borderless_Landscape_(914.4_x_611.6_MM)", 7},
        {0, 2, u"ARCH_D_Roll_Borderless_Landscape_(914.4_x_611.6_MM)", -1},
        {2, 3, u"A0_Manual_Feed_(841.0_x_1189.0_MM)", 4},
        {2, 1, u"A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)", -1},
    };
    for (const Case& c : cases) {
        const MediaSizeList* list = SelectMediaSizeList(c.device_id, c.source);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(FindMediaSizeRow(*list, c.name), c.row)
            << "Device_ID " << c.device_id << ", source " << c.source << ", row " << c.row;
    }
    // A null name is a miss (-1) rather than a crash.
    EXPECT_EQ(FindMediaSizeRow(*SelectMediaSizeList(2, 0), nullptr), -1);
}

// Every narrow row must appear in the wide list of the same source, with equal paper ID, size and
// printable size.
TEST(DeviceMediaLists, NarrowRowsAreTheWideRowsWithTheSameValues)
{
    for (int source = 0; source < 4; ++source) {
        const MediaSizeList& narrow = *SelectMediaSizeList(0, source);
        const MediaSizeList& wide = *SelectMediaSizeList(2, source);
        int at = 0;
        for (const MediaSizeEntry& row : narrow.rows) {
            // `at` is not reset between narrow rows, so the narrow rows must also appear in the
            // same order as in the wide list.
            while (at < wide.row_count() && std::u16string_view(wide.rows[at].name) != row.name)
                ++at;
            ASSERT_LT(at, wide.row_count()) << "source " << source;
            const MediaSizeEntry& same = wide.rows[at];
            EXPECT_EQ(row.paper_id, same.paper_id);
            EXPECT_EQ(row.width, same.width);
            EXPECT_EQ(row.height, same.height);
            EXPECT_EQ(row.printable_width, same.printable_width);
            EXPECT_EQ(row.printable_height, same.printable_height);
        }
    }
    const MediaSizeEntry& a4 = SelectMediaSizeList(2, 0)->rows[0];
    EXPECT_EQ(a4.paper_id, 9);
    EXPECT_EQ(a4.printable_height, 4125);
    const MediaSizeEntry& borderless = SelectMediaSizeList(2, 2)->rows[0];
    // In the borderless list, the printable width exceeds the paper width.
    EXPECT_GT(borderless.printable_width, borderless.width);
}

}  // namespace
