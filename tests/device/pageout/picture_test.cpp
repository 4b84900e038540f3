// Picture start: the colour system check, the sequence number, the substitution indices of
// the page colour table and what they print, and the grey adjustment of the job set-up.
#include "pageout_fixture.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <map>

namespace pageout_test {
namespace {

using Rgb = std::array<int, 3>;

// Exercises the start of a picture on the page-out device that the PageOutTest fixture builds.
// Each test configures and prepares a page, sets device fields directly, calls begin() and checks
// the fields it rewrites. The palette helpers read the 256-entry colour table so tests can pick
// entries by colour. print_indices draws indices into row 0, ends the page and decodes the output
// stream to see which colours actually printed. The substitution tests pair the two steps: begin()
// resolves the compare and swap colours to table indices, and a printed page then shows the
// effect. The last test reads the dumped InitJob call to check the grey adjustment.
class PictureTest : public PageOutTest {
protected:
    Rgb palette_color(int index) const
    {
        const std::uint32_t word = device_->m_palette.get_entry(index);
        // Entries pack red in bits 16–23, green in 8–15 and blue in 0–7; e.g. 0x00FF8000 gives
        // {255, 128, 0}.
        return {int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), int(word & 0xFF)};
    }

    // The first palette index of a colour that no other entry has, from `from` on.
    int unique_index(int from) const
    {
        // Counts how many entries carry each colour over the whole table, not just from `from` on,
        // so a colour repeated below `from` still rules an entry out. Tests need a unique colour
        // because begin() finds entries by colour, and a repeated colour could resolve to an index
        // other than the one chosen. -1 means every entry from `from` on shares its colour with
        // another.
        std::map<Rgb, int> count;
        for (int i = 0; i < 256; ++i)
            ++count[palette_color(i)];
        for (int i = from; i < 256; ++i)
            if (count[palette_color(i)] == 1)
                return i;
        return -1;
    }

    static RasterRgb raster_rgb(const Rgb& c)
    {
        // Each channel is narrowed to a byte; palette channels are already 0..255, so nothing is
        // lost.
        return RasterRgb{static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                         static_cast<std::uint8_t>(c[2])};
    }

    // Sends a page whose row 0 holds `indices` from column 0 and answers the printed colours.
    std::vector<Rgb> print_indices(const std::vector<std::uint8_t>& indices)
    {
        // Clearing first keeps earlier drawing out of the checked columns; each index then goes to
        // column x of row 0 as one 8-bit dot.
        draw_clear();
        for (std::size_t x = 0; x < indices.size(); ++x)
            put8(static_cast<int>(x), 0, indices[x]);
        const device_test::Thrown thrown = end();
        EXPECT_FALSE(thrown.threw);
        DecodedPage page;
        EXPECT_TRUE(decode_stream(output(), page));
        std::vector<Rgb> colors;
        // Colours are read only from a three-channel decoded page; any other layout returns an
        // empty vector, which the callers' size assertions then report.
        for (std::size_t x = 0; x < indices.size() && page.colors == 3; ++x) {
            const std::uint8_t* p = page.pixel(static_cast<unsigned>(x), 0);
            colors.push_back({p[0], p[1], p[2]});
        }
        return colors;
    }
};

TEST_F(PictureTest, AnUnknownColourSystemIsASevereErrorBeforeAnyRaster)
{
    prepare(40, 5);
    // Colour system 3 is not one begin() accepts; the test checks that the severe error is raised
    // before a raster image is allocated or the plotter document is opened.
    device_->m_color_system = 3;
    const device_test::Thrown thrown = device_test::capture([this] { begin(); });
    ASSERT_TRUE(thrown.host_exception);
    EXPECT_EQ(thrown.message_id, 102);
    EXPECT_EQ(thrown.location, u"raster_plotter_draw_dci_dot");
    EXPECT_EQ(thrown.detail, u"Invalid color system or palette depth");
    EXPECT_EQ(device_->m_raster.m_image, nullptr);
    EXPECT_FALSE(device_->m_plotter_io->is_document_open());
}

TEST_F(PictureTest, TheSequenceNumberSkipsZero)
{
    prepare(40, 5);
    // 0xFFFFFFFF as a signed 32-bit value is -1, so the next increment would reach 0; begin()
    // steps past 0 to 1, and the following begin() counts on normally to 2.
    device_->m_sequence_number = static_cast<std::int32_t>(0xFFFFFFFFu);
    begin();
    EXPECT_EQ(device_->m_sequence_number, 1);
    begin();
    EXPECT_EQ(device_->m_sequence_number, 2);
}

TEST_F(PictureTest, APaperPositionFollowsTheColourOutput)
{
    prepare(40, 5);
    // Distinct values in all four fields show that colour output copies the _color pair into matte
    // and photo paper, and monochrome output copies the _mono pair.
    device_->m_paper_kind_mk_color = 2;
    device_->m_paper_kind_pk_color = 3;
    device_->m_paper_kind_mk_mono = 4;
    device_->m_paper_kind_pk_mono = 1;
    begin();
    ASSERT_EQ(device_->m_color_output, 1);
    EXPECT_EQ(device_->m_matte_paper, 2);
    EXPECT_EQ(device_->m_photo_paper, 3);
    configure(R"json({"res_color_mem": "Monochrome", "resolution": 0})json");
    prepare(40, 5);
    device_->m_paper_kind_mk_mono = 4;
    device_->m_paper_kind_pk_mono = 1;
    begin();
    ASSERT_EQ(device_->m_color_output, 0);
    EXPECT_EQ(device_->m_matte_paper, 4);
    EXPECT_EQ(device_->m_photo_paper, 1);
}

TEST_F(PictureTest, ACompareColourTheTableLacksReplacesItsEntry)
{
    prepare(40, 5);
    const int compare = unique_index(1);
    ASSERT_GE(compare, 0);
    const Rgb swap{1, 2, 3};  // in no entry of the table
    // Change-colour mode with draw-to-black off and only slot 0 enabled makes begin() resolve one
    // compare/swap pair; slot 1 stays unresolved, as compare_index[1] == -1 shows.
    device_->m_change_color = 1;
    device_->m_draw_to_black = 0;
    device_->m_convert_color[0] = 1;
    device_->m_compare_rgb[0] = raster_rgb(palette_color(compare));
    device_->m_swap_rgb[0] = raster_rgb(swap);
    begin();
    // When the swap colour is in no entry, begin() reuses the compared entry as the swap index and
    // rewrites that entry, so a dot of the compared index prints {1, 2, 3}.
    EXPECT_EQ(device_->m_compare_index[0], compare);
    EXPECT_EQ(device_->m_swap_index[0], compare);
    EXPECT_EQ(device_->m_compare_index[1], -1);
    const std::vector<Rgb> printed = print_indices({static_cast<std::uint8_t>(compare)});
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], swap);
}

TEST_F(PictureTest, ASwapColourFoundElsewhereIsUsedAndTheComparedEntryPrintsIt)
{
    prepare(40, 5);
    const int compare = unique_index(1);
    // The search for the swap entry starts after the compare entry, so the two are distinct unique
    // colours.
    const int swap = unique_index(compare + 1);
    ASSERT_GE(swap, 0);
    device_->m_change_color = 1;
    device_->m_draw_to_black = 0;
    device_->m_convert_color[0] = 1;
    device_->m_compare_rgb[0] = raster_rgb(palette_color(compare));
    device_->m_swap_rgb[0] = raster_rgb(palette_color(swap));
    begin();
    // Here the swap index names the other entry; the compared index is redirected to print its
    // colour, and the swap index itself prints unchanged.
    EXPECT_EQ(device_->m_compare_index[0], compare);
    EXPECT_EQ(device_->m_swap_index[0], swap);
    // Dots drawn with the compared index print the replacement, as moved image pixels do.
    const std::vector<Rgb> printed =
        print_indices({static_cast<std::uint8_t>(compare), static_cast<std::uint8_t>(swap)});
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], palette_color(swap));
    EXPECT_EQ(printed[1], palette_color(swap));
}

TEST_F(PictureTest, ACompareColourThePaletteLacksChangesNothing)
{
    prepare(40, 5);
    device_->m_change_color = 1;
    device_->m_draw_to_black = 0;
    device_->m_convert_color[0] = 1;
    // Neither colour is in any entry, so both indices stay -1 and the table is untouched: a unique
    // entry still prints its own colour.
    device_->m_compare_rgb[0] = RasterRgb{1, 2, 3};
    device_->m_swap_rgb[0] = RasterRgb{4, 5, 6};
    begin();
    EXPECT_EQ(device_->m_compare_index[0], -1);
    EXPECT_EQ(device_->m_swap_index[0], -1);
    const int index = unique_index(1);
    const std::vector<Rgb> printed = print_indices({static_cast<std::uint8_t>(index)});
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], palette_color(index));
}

TEST_F(PictureTest, ConvertAllToBlackFindsTheFirstBlackEntry)
{
    prepare(40, 5);
    // Takes the first pure black entry, so a table with several black entries also checks the
    // first-match rule.
    int black = -1;
    for (int i = 0; i < 256 && black < 0; ++i)
        if (palette_color(i) == Rgb{0, 0, 0})
            black = i;
    ASSERT_GE(black, 0);
    device_->m_change_color = 1;
    device_->m_draw_to_black = 1;
    // 77 is a preset that begin() must overwrite with the found index.
    device_->m_black_index = 77;
    begin();
    EXPECT_EQ(device_->m_black_index, black);
}

TEST_F(PictureTest, OtherColourSystemsOnlyResetTheCompareIndices)
{
    configure(R"json({"res_color_mem": "True_Color", "resolution": 0})json");
    prepare(40, 5);
    device_->m_change_color = 1;
    // True colour has no palette to substitute in: begin() only resets the compare indices to -1,
    // and the preset swap and black indices survive.
    device_->m_compare_index[1] = 4;
    device_->m_swap_index[1] = 8;
    device_->m_black_index = 9;
    begin();
    EXPECT_EQ(device_->m_compare_index[1], -1);
    EXPECT_EQ(device_->m_swap_index[1], 8);
    EXPECT_EQ(device_->m_black_index, 9);
}

TEST_F(PictureTest, GreyOutputClearsColumnTwoForPapersWithoutTheMonoGammaFlag)
{
    // Each case pairs a configuration with the mode_col2 value expected in the InitJob set-up: 0
    // when grey output clears the column, 16 when it is kept.
    struct Case {
        const char* config;
        int mode_col2;
    };
    const Case cases[] = {
        // Grey palette, Matte Black paper 0 (no flag): cleared.
        {R"json({"res_color_mem": "Palette_Grayscale", "resolution": 0, "custom": {"PaperKindMode_mk_mono": 0}})json",
         0},
        // Grey palette, paper 3 of list B (flagged): kept.
        {R"json({"res_color_mem": "Palette_Grayscale", "resolution": 0, "custom": {"PaperKindMode_mk_mono": 3}})json",
         16},
        // 1-bit rows, paper 0: cleared.
        {R"json({"res_color_mem": "Monochrome", "resolution": 0, "custom": {"PaperKindMode_mk_mono": 0}})json", 0},
        // Colour: kept.
        {R"json({"res_color_mem": "Palette_Color", "resolution": 0})json", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // Resetting the script and deleting the dump before each case ensures that the first line
        // read is this case's InitJob and not one left by an earlier case.
        script().reset();
        ASSERT_EQ(script().set_dump_path(path("grey.jsonl").c_str()), 0);
        std::filesystem::remove(path("grey.jsonl"));
        configure(c.config);
        prepare(40, 5);
        // Cartridge 0 is the matte one in these tests, so the PaperKindMode_mk_mono setting picks
        // the paper.
        device_->m_cartridge = 0;
        begin();
        draw_clear();
        const device_test::Thrown thrown = end();
        // If end() threw, last_refusal() reports which scripted call refused.
        ASSERT_FALSE(thrown.threw) << script().last_refusal();
        std::ifstream in(path("grey.jsonl"));
        std::string line;
        // The dump holds one JSON object per line, and InitJob must be its first call.
        ASSERT_TRUE(std::getline(in, line));
        const nlohmann::json init_job = nlohmann::json::parse(line);
        ASSERT_EQ(init_job["call"], "InitJob");
        EXPECT_EQ(init_job["setup"]["mode_col2"].get<int>(), c.mode_col2);
    }
}

}  // namespace
}  // namespace pageout_test
