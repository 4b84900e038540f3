// Media source, media size row, colour mode, copies and the geometry of the job set-up record.
#include <cstring>
#include <string>

#include "device_fixture.h"

namespace device_test {
namespace {

using DeviceMedia = DeviceTest;

// Tests write source and size names into this configuration object, and the device's determine_*
// calls read them back from there.
KT_Smart_Pointer<KT_Media_Configuration> own_media(RASTER_Driver& device)
{
    return device.get_definition()->get_plotter_configuration()->get_media_configuration();
}

TEST_F(DeviceMedia, SourceNamesAreComparedWholeAndCaseSensitive)
{
    set_up_device();
    struct Case {
        const WCHAR* name;
        int source;
    };
    // Only the exact strings P0 to P3 select a source. Lowercase, a trailing space, P4, an empty
    // string and a bare "P" all fall back to source 0.
    const Case cases[] = {{u"P0", 0},  {u"P1", 1}, {u"P2", 2}, {u"P3", 3}, {u"p2", 0},
                          {u"P2 ", 0}, {u"P4", 0}, {u"", 0},   {u"P", 0}};
    for (const Case& c : cases) {
        // Sentinel 9 shows that determine_media_source writes 0 on a miss instead of leaving the
        // old value.
        device_->m_media_source = 9;
        own_media(*device_)->set_media_source_name(c.name);
        device_->determine_media_source();
        EXPECT_EQ(device_->m_media_source, c.source);
    }
}

TEST_F(DeviceMedia, TheMediaIndexIsTheRowWhoseIdentifierBeginsTheName)
{
    set_up_device();
    struct Case {
        int device_id;
        int source;
        const WCHAR* name;
        int index;
    };
    // Text after the identifier does not stop a match. A name that matches nothing gets the list's
    // last row, for example 19 for narrow source 0 (20 rows) and 14 for wide source 1 (15 rows).
    // So "User" gives 26 here, where FindMediaSizeRow gives -1.
    const Case cases[] = {
        {2, 0, u"A4_Roll_Paper_Portrait_(210.0_x_297.0_MM) with a note", 0},
        {0, 0, u"A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)", 0},
        {3, 0, u"ARCH_D_Roll_Paper_Portrait_(609.6_x_914.4_MM)", 23},
        {1, 0, u"ARCH_D_Roll_Paper_Portrait_(609.6_x_914.4_MM)", 18},
        {2, 0, u"User-Roll_Paper_(500.0_x_800.0_MM)", 26},
        {2, 0, u"UserDefined", 26},
        {0, 3, u"User-Manual_Feed_(500.0_x_800.0_MM)", 11},
        // A name that no identifier matches prints as the list's user-defined size.
        {0, 0, u"A0_Roll_Paper_Portrait_(841.0_x_1189.0_MM)", 19},
        {2, 0, u"User", 26},
        {2, 1, u"A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)", 14},
    };
    for (const Case& c : cases) {
        device_->m_device_id = c.device_id;
        device_->m_media_source = c.source;
        // Sentinel 5 shows that every case writes the index.
        device_->m_media_index = 5;
        own_media(*device_)->set_media_size_name(c.name);
        device_->determine_media_index();
        EXPECT_EQ(device_->m_media_index, c.index) << kvwin::to_utf8(c.name) << " on source " << c.source;
    }
}

TEST_F(DeviceMedia, NoVariantOrSourceLeavesTheMediaIndex)
{
    set_up_device();
    // Each pair puts either the device ID or the source outside 0 to 3. With no list to search,
    // the index must keep its earlier value, 7.
    const int cases[][2] = {{4, 0}, {-1, 0}, {2, 4}, {2, -1}};
    for (const auto& c : cases) {
        device_->m_device_id = c[0];
        device_->m_media_source = c[1];
        device_->m_media_index = 7;
        device_->determine_media_index();
        EXPECT_EQ(device_->m_media_index, 7);
    }
}

TEST_F(DeviceMedia, ColorModeAndCopiesFromTheConfiguration)
{
    struct Case {
        const char* entry;
        int color_output;
    };
    const Case cases[] = {
        {"Palette_Color", 1}, {"True_Color", 1}, {"Monochrome", 0}, {"Palette_Grayscale", 0}, {"True_Grayscale", 0}};
    for (const Case& c : cases) {
        // reset() gives each entry a fresh configuration and device. Only names containing Color
        // turn colour output on; Monochrome and both grayscale entries give 0.
        reset();
        configure(std::string(R"cfg({"copies": 3, "res_color_mem": ")cfg") + c.entry + "\"}");
        set_up_device();
        device_->m_color_output = 7;
        device_->determine_color_mode();
        EXPECT_EQ(device_->m_color_output, c.color_output) << c.entry;
        device_->determine_copies();
        EXPECT_EQ(device_->m_copies, 3);
    }
}

// The record as the module would see it: every byte a sentinel, so that unwritten fields show.
JobSetupRecord sentinel_record()
{
    JobSetupRecord record;
    // Filling every byte with 0x5A makes each 32-bit field read kUnwritten until
    // compute_printable_area stores into it.
    std::memset(static_cast<void*>(&record), 0x5A, sizeof record);
    return record;
}
constexpr std::int32_t kUnwritten = 0x5A5A5A5A;

struct AreaCase {
    const char* name;
    int device_id;
    int source;
    int index;
    int dpi;
    float width;
    float height;
    // media_flag is passed through as compute_printable_area's third argument.
    int media_flag;
    // paper w, h, printable w, h, image w, h, margins 1-3, flags, kind, paper id
    std::int32_t expect[12];
};

class PrintableArea : public DeviceTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(PrintableArea, FillsTheGeometryFields)
{
    const AreaCase& c = GetParam();
    // Setting the device state directly, instead of through determine_*, lets cases use indexes no
    // lookup yields, such as 20 on a 20-row list or -1.
    device_->m_device_id = c.device_id;
    device_->m_media_source = c.source;
    device_->m_media_index = c.index;
    device_->m_dpi = c.dpi;
    JobSetupRecord record = sentinel_record();
    device_->compute_printable_area(c.width, c.height, c.media_flag, &record);
    const std::int32_t got[12] = {record.paper_width,      record.paper_height, record.printable_width,
                                  record.printable_height, record.image_width,  record.image_height,
                                  record.margin_1,         record.margin_2,     record.margin_3,
                                  record.page_flags,       record.page_kind,    record.paper_id};
    const char* fields[12] = {"paper_width", "paper_height", "printable_width", "printable_height",
                              "image_width", "image_height", "margin_1",        "margin_2",
                              "margin_3",    "page_flags",   "page_kind",       "paper_id"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(got[i], c.expect[i]) << fields[i];
    // Nothing else of the record is touched.
    EXPECT_EQ(record.mode_col1, kUnwritten);
    EXPECT_EQ(record.media_code, kUnwritten);
    EXPECT_EQ(record.reserved_112, kUnwritten);
}

constexpr std::int32_t U = kUnwritten;
// Turns bit patterns such as 0x80000000 into the signed type of the record's fields, so the
// comparison is bit-exact. In the cases that follow, 720 dpi doubles the 360 dpi sizes (A4
// printable 2892 x 4125 becomes 5784 x 8250, margin_2 42 becomes 84). Borderless uses margin_3
// instead and has a paper width below the printable width (7002 against 7086). A media flag adds
// 0x20 on roll and save roll paper, but not on manual feed. At 100 dpi only flags, kind and paper
// ID are written, and variant 7 writes nothing.
constexpr std::int32_t flags(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}

// One case a row pair: its inputs, then the twelve fields it must give.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Device, PrintableArea,
    ::testing::Values(
        AreaCase{"a4_roll_720", 2, 0, 0, 720, 210.0f, 297.0f, 0,
                 {5952, 8418, 5784, 8250, 5784, 8250, 0, 84, 0, flags(0x80000000), 530, 9}},
        AreaCase{"a4_roll_720_media_flag", 0, 0, 0, 720, 210.0f, 297.0f, 1,
                 {5952, 8418, 5784, 8250, 5784, 8250, 0, 84, 0, flags(0x80000020), 530, 9}},
        AreaCase{"a4_roll_360", 2, 0, 0, 360, 0.0f, 0.0f, 0,
                 {2976, 4209, 2892, 4125, 2892, 4125, 0, 42, 0, flags(0x80000000), 530, 9}},
        AreaCase{"user_roll_360", 2, 0, 26, 360, 500.0f, 800.0f, 0,
                 {7170, 11422, 7086, 11338, 7086, 11338, 0, 42, 0, flags(0x80000000), 530, 256}},
        AreaCase{"user_save_roll_360", 2, 1, 14, 360, 500.0f, 800.0f, 1,
                 {7170, 11338, 7086, 11338, 7086, 11338, 0, 0, 0, flags(0x80000821), 256, 256}},
        AreaCase{"user_borderless_360", 2, 2, 9, 360, 500.0f, 800.0f, 0,
                 {7002, 11338, 7086, 11338, 7086, 11338, 0, 0, 42, flags(0x80000411), 531, 256}},
        AreaCase{"user_manual_feed_360", 0, 3, 11, 360, 500.0f, 800.0f, 1,
                 {7170, 11578, 7086, 11338, 7086, 11338, 0, 42, 0, flags(0x80000010), 4, 256}},
        AreaCase{"user_roll_720", 2, 0, 26, 720, 500.0f, 800.0f, 0,
                 {14341, 22845, 14173, 22677, 14173, 22677, 0, 84, 0, flags(0x80000000), 530, 256}},
        AreaCase{"user_height_1219_2_is_17279", 2, 0, 26, 360, 914.4f, 1219.2f, 0,
                 {13044, 17363, 12960, 17279, 12960, 17279, 0, 42, 0, flags(0x80000000), 530, 256}},
        AreaCase{"borderless_row_0", 2, 2, 0, 360, 0.0f, 0.0f, 1,
                 {8419, 5981, 8503, 5981, 8503, 5981, 0, 0, 42, flags(0x80000431), 531, 256}},
        AreaCase{"save_roll_a0_720", 3, 1, 4, 720, 0.0f, 0.0f, 0,
                 {23840, 33704, 23672, 33704, 23672, 33704, 0, 0, 0, flags(0x80000801), 256, 605}},
        AreaCase{"manual_feed_flag_ignored", 2, 3, 0, 360, 0.0f, 0.0f, 1,
                 {2976, 4209, 2892, 3969, 2892, 3969, 0, 42, 0, flags(0x80000010), 4, 9}},
        AreaCase{"dpi_100_writes_no_sizes_or_margins", 2, 0, 0, 100, 210.0f, 297.0f, 0,
                 {U, U, U, U, U, U, U, U, U, flags(0x80000000), 530, 9}},
        AreaCase{"no_variant_writes_nothing", 7, 0, 0, 360, 210.0f, 297.0f, 1, {U, U, U, U, U, U, U, U, U, U, U, U}},
        AreaCase{"index_outside_the_list_is_user_defined", 0, 0, 20, 360, 500.0f, 800.0f, 0,
                 {7170, 11422, 7086, 11338, 7086, 11338, 0, 42, 0, flags(0x80000000), 530, 256}},
        AreaCase{"index_before_the_first_lookup_is_user_defined", 2, 3, -1, 720, 500.0f, 800.0f, 0,
                 {14341, 23157, 14173, 22677, 14173, 22677, 0, 84, 0, flags(0x80000010), 4, 256}}),
    [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(DeviceJobSetupRecord, ANewRecordIsAllZero)
{
    // A value-initialised record is all zero bytes, and fixed_ffff and unused_94 sit at byte
    // offsets 92 and 94, so the layout is pinned too.
    JobSetupRecord record;
    unsigned char zero[sizeof(JobSetupRecord)] = {};
    EXPECT_EQ(std::memcmp(&record, zero, sizeof record), 0);
    EXPECT_EQ(offsetof(JobSetupRecord, fixed_ffff), 92u);
    EXPECT_EQ(offsetof(JobSetupRecord, unused_94), 94u);
}

// Configuration with Device_ID 1 and resolution 1 leads through determine_media_source and
// determine_media_index to source 3 and row 11. That is the manual-feed user-defined row of the
// narrow list.
TEST_F(DeviceMedia, TheWholeMappingForAConfiguredUserSize)
{
    configure(R"cfg({"media_size": "User-Manual_Feed_(500.0_x_800.0_MM)", "resolution": 1,
                  "custom": {"Device_ID": 1}})cfg");
    establish();
    device_->determine_media_source();
    device_->determine_media_index();
    EXPECT_EQ(device_->m_media_source, 3);
    EXPECT_EQ(device_->m_media_index, 11);
    JobSetupRecord record;
    device_->compute_printable_area(500.0f, 800.0f, 0, &record);
    EXPECT_EQ(record.printable_width, 14173);
    // Matches the parameterised manual-feed case at 720 dpi: the paper is 480 rows taller than the
    // printable 22677 rows, and margin_2 is 84.
    EXPECT_EQ(record.paper_height, 22677 + 480);
    EXPECT_EQ(record.margin_2, 84);
    EXPECT_EQ(record.page_kind, 4);
    // Here the record starts zeroed instead of holding the sentinel, so untouched fields read 0.
    EXPECT_EQ(record.mode_col1, 0) << "a field no step wrote is 0";
}

}  // namespace
}  // namespace device_test
