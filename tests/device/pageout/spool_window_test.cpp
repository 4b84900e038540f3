// The Print Spool Status window as it stands while a page is sent, and that no window of a
// finished page stays on the screen.
#include "pageout_fixture.h"

namespace pageout_test {
namespace {

class SpoolWindowTest : public PageOutTest {
protected:
    // Sends a page and looks at the window at its n-th cancellation query (2: the first row).
    SpoolSnapshot look_during_page(unsigned long query = 2, bool draw = true)
    {
        SpoolSnapshot shot;
        const unsigned long before = status_->query_count();
        status_->on_query = [&shot, query, before](unsigned long n) {
            if (n == before + query)
                shot = snapshot_spool_window();
        };
        begin();
        if (draw)
            draw_clear();
        const device_test::Thrown thrown = end();
        EXPECT_FALSE(thrown.threw) << std::string(thrown.detail.begin(), thrown.detail.end());
        status_->on_query = nullptr;
        return shot;
    }
};

TEST_F(SpoolWindowTest, OneCopyHasOnlyThePageBarUnderCurrentPage)
{
    prepare(40, 5);
    const SpoolSnapshot shot = look_during_page();
    ASSERT_TRUE(shot.exists);
    EXPECT_EQ(shot.caption, u"Print Spool Status");
    EXPECT_EQ(shot.upper_text, u"Current Page");
    EXPECT_EQ(shot.lower_text, u"");
    ASSERT_EQ(shot.bars.size(), 1u);
    EXPECT_EQ(shot.bars[0].rect.left, 15);
    EXPECT_EQ(shot.bars[0].rect.top, 25);
    EXPECT_EQ(shot.bars[0].rect.right - shot.bars[0].rect.left, 300);
    EXPECT_EQ(shot.bars[0].rect.bottom - shot.bars[0].rect.top, 20);
    EXPECT_EQ(shot.bars[0].progress.min, 0);
    EXPECT_EQ(shot.bars[0].progress.max, 5);
    EXPECT_EQ(shot.bars[0].progress.position, 1);  // row 0 has stepped
    // The window is gone once the page is done.
    EXPECT_FALSE(snapshot_spool_window().exists);
}

TEST_F(SpoolWindowTest, ThreeCopiesHaveACopiesBarAndTheCountInTheTitle)
{
    set_copies(3);
    prepare(40, 5);
    const SpoolSnapshot shot = look_during_page();
    ASSERT_TRUE(shot.exists);
    EXPECT_EQ(shot.caption, u"Print Spool Status (3 Copies)");
    EXPECT_EQ(shot.upper_text, u"Number of Copies");
    EXPECT_EQ(shot.lower_text, u"Current Page");
    ASSERT_EQ(shot.bars.size(), 2u);
    EXPECT_EQ(shot.bars[0].rect.top, 25);
    EXPECT_EQ(shot.bars[0].progress.max, 100);
    // One step when the window opened, one for row 0 (threshold 5 x 3 / 100 is below 1).
    EXPECT_EQ(shot.bars[0].progress.position, 2);
    EXPECT_EQ(shot.bars[1].rect.top, 75);
    EXPECT_EQ(shot.bars[1].progress.max, 5);
    EXPECT_FALSE(snapshot_spool_window().exists);
}

TEST_F(SpoolWindowTest, TheReplayCountsChunksOnThePageBar)
{
    set_copies(2);
    prepare(40, 5);
    // Queries: 1 before the job, 5 rows, then the first chunk of copy 2.
    const SpoolSnapshot shot = look_during_page(7);
    ASSERT_TRUE(shot.exists);
    ASSERT_EQ(shot.bars.size(), 2u);
    EXPECT_EQ(shot.bars[1].progress.max, 7);  // chunks 0..7
    EXPECT_EQ(shot.bars[1].progress.position, 0);
    EXPECT_EQ(shot.bars[1].progress.step, 1);
}

TEST_F(SpoolWindowTest, TheCopiesBarStepsEveryHundredthOfAllCopiesRows)
{
    set_copies(2);
    prepare(40, 1000);
    // Threshold 1000 x 2 / 100 = 20 rows. Each row steps before it asks for cancellation, so at
    // the query of row 999 all 1000 rows have stepped: the opening step and one per 20 rows.
    const SpoolSnapshot shot = look_during_page(1 + 1000);
    ASSERT_EQ(shot.bars.size(), 2u);
    EXPECT_EQ(shot.bars[0].progress.position, 1 + 1000 / 20);
    EXPECT_EQ(shot.bars[1].progress.position, 1000);
}

TEST_F(SpoolWindowTest, ThePageBarRangeKeepsItsLowSixteenBits)
{
    prepare(40, 70000);
    status_->cancel_after_queries(3);
    const SpoolSnapshot shot = look_during_page();
    ASSERT_EQ(shot.bars.size(), 1u);
    EXPECT_EQ(shot.bars[0].progress.max, 4464);
}

TEST_F(SpoolWindowTest, TheTemplateTellsWhereThePageGoes)
{
    prepare(40, 5);
    const SpoolSnapshot printer = look_during_page();
    const SpoolSnapshot nothing = look_during_page(2, false);
    // The device copies the plot-file name when it is given the definition again.
    set_plot_file_name(kvwin::from_utf8(path("named.plt")));
    prepare(40, 5);
    const SpoolSnapshot file = look_during_page();
    EXPECT_TRUE(printer.exists);
    EXPECT_TRUE(nothing.exists);
    EXPECT_TRUE(file.exists);
    ASSERT_TRUE(printer.exists && nothing.exists && file.exists);
    // The second picture stands at x 218 (printer, 112), 228 (nothing drawn, 117) and 230
    // (named file, 116) dialog units.
    EXPECT_LT(printer.picture_left, nothing.picture_left);
    EXPECT_LT(nothing.picture_left, file.picture_left);
}

}  // namespace
}  // namespace pageout_test
