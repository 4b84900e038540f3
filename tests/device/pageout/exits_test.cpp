// Page output end to end for the paths the other page tests do not take: every paper of the
// media size lists through the print-command module, rows against the page height (also of a
// user-defined paper), a raster that cannot be made or read, the pixels the driver hands to
// BandOut in grey output, the names and operating system text of the job identity, and a
// palette that cannot be written.
#include "pageout_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/print_records.h"
#include "ivra/testing.h"
#include "kavel/object.h"
#include "plotcfg/exception.h"
#include "win32/system.h"

namespace pageout_test {
namespace {

class ExitsTest : public PageOutTest {
protected:
    void SetUp() override
    {
        PageOutTest::SetUp();
        set_band_path_ = reinterpret_cast<PnkScriptSetBandPathProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(script().module, kPnkScriptSetBandPathName)));
        ASSERT_NE(set_band_path_, nullptr);
    }

    void TearDown() override
    {
        Ivra::Testing::disarmAllFaults();
        KT_Host_Allocator::fail_allocation(0);
        kvwin::set_system_answers(nullptr);
        PageOutTest::TearDown();
    }

    // The dump line of the first call of `entry`, or null.
    nlohmann::json first_call(const char* entry) const
    {
        for (const nlohmann::json& line : dump())
            if (line["call"] == entry)
                return line;
        return nullptr;
    }

    // A fresh dump for the next page.
    void restart_dump()
    {
        script().reset();
        std::filesystem::remove(path("dump.jsonl"));
        ASSERT_EQ(script().set_dump_path(path("dump.jsonl").c_str()), 0);
    }

    // One page of `band_width` x `max_y` pixels with a drawing action, printed.
    device_test::Thrown plot_small_page(std::int32_t band_width = 16, std::int32_t max_y = 4)
    {
        prepare(band_width, max_y);
        begin();
        draw_clear();
        return end();
    }

    // The pixels the driver handed to BandOut on the next page: (r, g, b) of each pixel.
    std::vector<std::array<int, 3>> captured_band_pixels() const
    {
        std::ifstream in(path("bands.raw"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::array<int, 3>> pixels;
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
            pixels.push_back({static_cast<std::uint8_t>(bytes[i]), static_cast<std::uint8_t>(bytes[i + 1]),
                              static_cast<std::uint8_t>(bytes[i + 2])});
        return pixels;
    }

    PnkScriptSetBandPathProc set_band_path_ = nullptr;
};

std::string narrow(const WCHAR* text)
{
    return kvwin::to_utf8(text ? text : u"");
}

// Every media size of the wide printer variant, at 360 and 720 dpi, is taken by the module:
// its geometry is that of a row of the driver's own media size lists. The raster is kept
// small; the records carry the paper's full geometry.
TEST_F(ExitsTest, EveryMediaSizePlotsAtBothResolutions)
{
    std::vector<std::pair<std::string, std::string>> sizes;  // {size, source}
    {
        KT_Smart_Pointer<KT_Media_Capabilities> media =
            definition_->get_plotter_capabilities()->get_media_capabilities();
        ASSERT_TRUE(media);
        KT_Object_List<KT_Media_Size>::iterator it(media->get_media_size_list());
        while (it.has_current()) {
            KT_Smart_Pointer<KT_Media_Size> size = it.next();
            sizes.emplace_back(narrow(size->get_name()), narrow(size->get_media_source_name()));
        }
    }
    ASSERT_GT(sizes.size(), 60u);
    bool saw_widest = false;
    for (const auto& [size, source] : sizes) {
        for (const int resolution : {0, 1}) {
            SCOPED_TRACE(size + (resolution == 0 ? " at 360 dpi" : " at 720 dpi"));
            restart_dump();
            configure("{\"media_source\": \"" + source + "\", \"media_size\": \"" + size
                      + "\", \"res_color_mem\": \"Palette_Color\", \"resolution\": " + std::to_string(resolution)
                      + ", \"custom\": {\"Device_ID\": 2}}");
            const device_test::Thrown thrown = plot_small_page();
            EXPECT_FALSE(thrown.threw) << kvwin::to_utf8(thrown.detail) << ": " << script().last_refusal();
            const nlohmann::json init_job = first_call("InitJob");
            ASSERT_TRUE(init_job.is_object());
            EXPECT_EQ(init_job["answer"], 0) << init_job.value("reason", "");
            const int dpi = resolution == 0 ? 360 : 720;
            EXPECT_EQ(init_job["setup"]["mode_col4"], dpi);
            if (size.rfind("ANSI_E_Roll_Borderless_Landscape", 0) == 0)
                saw_widest = init_job["setup"]["image_width"] == 15924 * dpi / 360;
        }
    }
    EXPECT_TRUE(saw_widest) << "the widest paper, ANSI E roll borderless landscape, was not among the sizes";
}

// A page raster of its real size gives the module exactly the rows of its height: the dump
// reports a page the module had to pad or cut, and the driver's pages must not be one.
// Borderless paper is the exception the page output makes on purpose: it sends one row less.
TEST_F(ExitsTest, BandRowsMatchThePageHeight)
{
    struct Case {
        const char* config;
        bool borderless;
    };
    const Case cases[] = {
        {R"json({"media_source": "P0", "media_size": "A4_Roll_Paper_Portrait_(210.0_x_297.0_MM)",
             "res_color_mem": "Palette_Color", "resolution": 0})json",
         false},
        {R"json({"media_source": "P1", "media_size": "A4_Save_Roll_Paper_(210.0_x_297.0_MM)",
             "res_color_mem": "True_Color", "resolution": 0})json",
         false},
        {R"json({"media_source": "P3", "media_size": "A4_Manual_Feed_(210.0_x_297.0_MM)",
             "res_color_mem": "Monochrome", "resolution": 0})json",
         false},
        {R"json({"media_source": "P2", "media_size": "ANSI_B_Roll_Borderless_Landscape_(431.8_x_281.4_MM)",
             "res_color_mem": "Palette_Color", "resolution": 0})json",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        restart_dump();
        configure(c.config);
        establish();
        begin();
        draw_clear();
        const device_test::Thrown thrown = end();
        ASSERT_FALSE(thrown.threw) << script().last_refusal();
        const nlohmann::json terminate = first_call("TerminatePage");
        ASSERT_TRUE(terminate.is_object());
        const nlohmann::json& rows = terminate["rows"];
        EXPECT_EQ(rows["clipped"], 0);
        EXPECT_EQ(rows["padded"], c.borderless ? 1 : 0);
        EXPECT_EQ(rows["match"], !c.borderless) << rows.dump();
    }
}

// A user-defined paper is declared one millimetre larger than its page raster, each way: the
// set-up record's size is the printable bounds' extent plus 1.0 (in millimetres), while the
// raster covers the extent itself. For 500 x 800 mm at 720 dpi the raster has 22677 rows of
// 14173 pixels and the record declares 22705 x 14201. No raster row is lost: every row
// reaches the module, which pads the page with 28 blank rows and each row with white.
// Borderless sends one row less, as for every borderless page.
TEST_F(ExitsTest, UserDefinedPaperIsDeclaredOneMillimetreLargerThanItsRaster)
{
    struct Case {
        const char* source;
        const char* size;
        int resolution;
        int band_width;   // raster pixels sent of each row
        int rows_sent;    // raster rows sent
        int image_width;  // declared in the set-up record
        int image_height;
    };
    const Case cases[] = {
        {"P0", "User-Roll_Paper_(500.0_x_800.0_MM)", 0, 7087, 11339, 7100, 11352},
        {"P2", "User-Roll_Borderless_(500.0_x_800.0_MM)", 0, 7087, 11338, 7100, 11352},
        {"P0", "User-Roll_Paper_(500.0_x_800.0_MM)", 1, 14173, 22677, 14201, 22705},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + (c.resolution == 0 ? " at 360 dpi" : " at 720 dpi"));
        restart_dump();
        configure(std::string("{\"media_source\": \"") + c.source + "\", \"media_size\": \"" + c.size
                  + "\", \"res_color_mem\": \"Palette_Color\", \"resolution\": " + std::to_string(c.resolution) + "}");
        establish();
        EXPECT_EQ(device_->m_band_width, c.band_width);
        begin();
        draw_clear();
        const device_test::Thrown thrown = end();
        ASSERT_FALSE(thrown.threw) << script().last_refusal();
        const nlohmann::json init_job = first_call("InitJob");
        ASSERT_TRUE(init_job.is_object());
        EXPECT_EQ(init_job["setup"]["image_width"], c.image_width);
        EXPECT_EQ(init_job["setup"]["image_height"], c.image_height);
        const nlohmann::json band = first_call("BandOut");
        ASSERT_TRUE(band.is_object());
        EXPECT_EQ(band["source"][2], c.band_width);
        const nlohmann::json terminate = first_call("TerminatePage");
        ASSERT_TRUE(terminate.is_object());
        const nlohmann::json& rows = terminate["rows"];
        EXPECT_EQ(rows["from_bands"], c.rows_sent);
        EXPECT_EQ(rows["clipped"], 0);
        EXPECT_EQ(rows["padded"], c.image_height - c.rows_sent);
        EXPECT_EQ(rows["height"], c.image_height);
    }
}

// begin picture when the imaging library cannot make the raster: a severe error with the
// imaging text, the raster released, no document opened.
TEST_F(ExitsTest, RasterFailuresAtPictureStart)
{
    using Ivra::Testing::Fault;
    struct Case {
        Fault fault;
        const char16_t* detail;
    };
    const Case cases[] = {
        {Fault::NoImage, u"Image Engine main image creation failure"},
        {Fault::InvalidImage, u"Image Engine: Image is invalid"},
        {Fault::NoContext, u"Image Engine make write context failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kvwin::to_utf8(c.detail));
        prepare(16, 4);
        const long images = Ivra::Testing::liveImages();
        const long contexts = Ivra::Testing::liveContexts();
        Ivra::Testing::armFault(c.fault);
        const device_test::Thrown thrown = device_test::capture([this] { begin(); });
        Ivra::Testing::disarmAllFaults();
        ASSERT_TRUE(thrown.threw);
        EXPECT_TRUE(thrown.host_exception);
        EXPECT_EQ(thrown.severity, 4);
        EXPECT_EQ(thrown.message_id, 102);
        EXPECT_EQ(thrown.location, u"RASTER_Driver::begin_picture");
        EXPECT_EQ(thrown.detail, c.detail);
        EXPECT_EQ(thrown.module, device_test::resource_module());
        EXPECT_EQ(device_->m_raster.m_image, nullptr);
        EXPECT_EQ(device_->m_raster.m_context, nullptr);
        EXPECT_LE(Ivra::Testing::liveImages(), images);
        EXPECT_LE(Ivra::Testing::liveContexts(), contexts);
        EXPECT_FALSE(device_->m_plotter_io->is_document_open());
    }
    // The next page starts normally.
    EXPECT_FALSE(plot_small_page().threw);
}

// end picture when the raster gives no row reader: nothing is printed and the page ends as a
// success, with the document ended and the raster released.
TEST_F(ExitsTest, NoRowReaderPrintsNothing)
{
    prepare(16, 4);
    begin();
    draw_clear();
    Ivra::Testing::armFault(Ivra::Testing::Fault::NoRowReader);
    const device_test::Thrown thrown = end();
    Ivra::Testing::disarmAllFaults();
    EXPECT_FALSE(thrown.threw) << kvwin::to_utf8(thrown.detail);
    EXPECT_EQ(script().call_count(kInitJobName), 0);
    EXPECT_TRUE(dump().empty());
    EXPECT_FALSE(device_->m_plotter_io->is_document_open());
    EXPECT_EQ(device_->m_plot_status, nullptr);
    EXPECT_EQ(device_->m_raster.m_image, nullptr);
    EXPECT_TRUE(output().empty());
}

// Grey output: the pixels the driver hands to BandOut are grey already, (30 R + 59 G + 11 B)
// / 100 in each channel, whatever the module would make of them.
TEST_F(ExitsTest, GreyOutputBandPixels)
{
    struct Case {
        const char* entry;
        std::array<int, 3> printed;  // of a pixel of colour (255, 0, 0)
    };
    const Case cases[] = {
        {"Palette_Grayscale", {76, 76, 76}},
        {"True_Grayscale", {76, 76, 76}},
        {"Palette_Color", {255, 0, 0}},
        {"True_Color", {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        restart_dump();
        std::filesystem::remove(path("bands.raw"));
        ASSERT_EQ(set_band_path_(path("bands.raw").c_str()), 0);
        configure(std::string("{\"res_color_mem\": \"") + c.entry + "\", \"resolution\": 0}");
        prepare(8, 2);
        constexpr int kRed = 5;  // a palette entry made pure red for the page
        const bool indexed = device_->m_color_system == 0;
        if (indexed) {
            ASSERT_TRUE(device_->m_palette.set_entry(kRed, 0xFFFF0000u));
        }
        begin();
        draw_clear();
        for (int x = 0; x < 8; ++x) {
            if (indexed)
                put8(x, 0, kRed);
            else
                put32(x, 0, 0x000000FFu);  // the raster keeps red in its first byte
        }
        const device_test::Thrown thrown = end();
        ASSERT_FALSE(thrown.threw) << script().last_refusal();
        const auto pixels = captured_band_pixels();
        ASSERT_EQ(pixels.size(), 16u);  // two rows of 8
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixels[static_cast<std::size_t>(x)], c.printed) << "pixel " << x;
    }
    set_band_path_(nullptr);
}

// The job identity: names that do not fit the fixed buffers are asked for again in full and
// cut to their byte limits; the operating system text follows the reported version.
TEST_F(ExitsTest, IdentityNamesAndOperatingSystemText)
{
    struct Case {
        const char* name;
        std::u16string user;
        std::u16string computer;
        DWORD platform, major, minor;
        std::string user_sent, computer_sent, os_text;  // UTF-8 of the code page 1252 bytes
        int user_bytes, computer_bytes;
    };
    const std::u16string u62(62, u'u');
    const Case cases[] = {
        {"names that fit", u62, u"PLOTHOST-FIFTEEN", VER_PLATFORM_WIN32_NT, 6, 1, std::string(62, 'u'),
         "PLOTHOST-FIFTEEN", "WinNT.6.1", 62, 16},
        {"names beyond the buffers", std::u16string(70, u'v'), std::u16string(40, u'C'), VER_PLATFORM_WIN32_NT, 5, 1,
         std::string(62, 'v'), std::string(32, 'C'), "WinNT.5.1", 62, 32},
        {"one byte a character in code page 1252", std::u16string(63, u'\u00e9'), u"H\u00d6ST", VER_PLATFORM_WIN32_NT,
         4, 0, kvwin::to_utf8(std::u16string(62, u'\u00e9')), "H\u00d6ST", "WinNT.4.0", 62, 4},
        {"Windows 10", u"user", u"HOST", VER_PLATFORM_WIN32_NT, 10, 0, "user", "HOST", "WinNT.", 4, 4},
        {"another platform", u"user", u"HOST", 1, 4, 10, "user", "HOST", "WinNT.", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvwin::SystemAnswers answers;
        answers.user_name = c.user;
        answers.computer_name = c.computer;
        answers.version_set = true;
        answers.platform_id = c.platform;
        answers.major_version = c.major;
        answers.minor_version = c.minor;
        kvwin::set_system_answers(&answers);
        restart_dump();
        const device_test::Thrown thrown = plot_small_page();
        ASSERT_FALSE(thrown.threw) << script().last_refusal();
        // What the module received (its dump shows the code page 1252 texts as UTF-8).
        const nlohmann::json init_job = first_call("InitJob");
        ASSERT_TRUE(init_job.is_object());
        EXPECT_EQ(init_job["answer"], 0) << init_job.value("reason", "");
        const nlohmann::json& identity = init_job["identity"];
        EXPECT_EQ(identity["user_name"], c.user_sent);
        EXPECT_EQ(identity["user_name_length"], c.user_bytes);
        EXPECT_EQ(identity["computer_name"], c.computer_sent);
        EXPECT_EQ(identity["computer_name_length"], c.computer_bytes);
        EXPECT_EQ(identity["os_text"], c.os_text);
        EXPECT_EQ(identity["os_text_length"], static_cast<int>(c.os_text.size()));
    }
}

// The palette cannot be written when the device sets it up: a severe error 102 with the
// palette text at the palette's location; the device's palette and the renderer's are left
// as they were.
TEST_F(ExitsTest, PaletteThatCannotBeWrittenIsASevereError)
{
    configure(R"json({"res_color_mem": "Palette_Color", "resolution": 0})json");
    set_up_device();
    const std::uint32_t background = device_->m_palette.get_entry(0);
    const LONG renderer_stamp = device_->get_initial_options().palette().get_change_stamp();
    // A second set-up writes a palette that the renderer options share, so the first write
    // must copy it: that copy is refused.
    KT_Host_Allocator::fail_allocation(1);
    const device_test::Thrown thrown = device_test::capture([this] { device_->spd_initialize_palette(); });
    KT_Host_Allocator::fail_allocation(0);
    ASSERT_TRUE(thrown.threw);
    EXPECT_EQ(thrown.severity, 4);
    EXPECT_EQ(thrown.message_id, 102);
    EXPECT_EQ(thrown.location, u"RASTER_Driver::spd_initialize_palette");
    EXPECT_EQ(thrown.detail, u"Kavel palette install failure");
    EXPECT_EQ(device_->m_palette.get_entry(0), background);
    EXPECT_EQ(device_->get_initial_options().palette().get_change_stamp(), renderer_stamp);
}

}  // namespace
}  // namespace pageout_test
