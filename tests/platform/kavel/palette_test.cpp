/*
 * Tests KT_Palette, whose entries live in reference-counted KT_Palette_Data that palettes share
 * when copied and copy before writing. Each write grows the palette as needed, counts writes per
 * entry and stamps the data from the global KAVEL change counter. The later tests cover
 * KT_Color_Cube, which must be validated after its last change before install writes its colours
 * from the cube's first index. They also cover the install fault switch, which stops an install at
 * an armed entry once.
 */
#include <gtest/gtest.h>

#include "kavel/palette.h"
#include "kavel/smart_pointer.h"
#include "probe.h"

namespace {

TEST(Palette, EntryWriteGrowsCountsAndStamps)
{
    Host_Heap_Check heap;
    {
        KT_Palette palette;
        EXPECT_EQ(palette.get_size(), 0);
        EXPECT_EQ(palette.get_entry(0), 0u);
        // Writing entry 3 of an empty palette grows it to 4 entries, leaving entries 0 to 2 as 0
        // with no writes.
        ASSERT_TRUE(palette.set_entry(3, 0xFF102030u));
        EXPECT_EQ(palette.get_size(), 4);
        EXPECT_EQ(palette.get_entry(3), 0xFF102030u);
        EXPECT_EQ(palette.get_entry_record(3)->writes, 1u);
        EXPECT_EQ(palette.get_entry_record(0)->writes, 0u);
        EXPECT_EQ(palette.get_change_stamp(), KAVEL.get_change_counter());
        ASSERT_TRUE(palette.set_entry(3, 0xFF000000u));
        EXPECT_EQ(palette.get_entry_record(3)->writes, 2u);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(Palette, EntriesOutsideThePaletteAreRefused)
{
    KT_Palette palette;
    // Index 255 is the last one accepted, so the refused 256 shows that a palette holds at most
    // 256 entries.
    EXPECT_EQ(palette.entry_helper(-1), nullptr);
    EXPECT_EQ(palette.entry_helper(KT_Palette::max_entries), nullptr);
    EXPECT_FALSE(palette.set_entry(256, 1));
    EXPECT_TRUE(palette.set_entry(255, 1));
    EXPECT_EQ(palette.get_size(), 256);
}

TEST(Palette, MakeWritableOnUnsharedDataKeepsItAndStampsTheNextCount)
{
    KT_Palette palette;
    // This creates the palette's data so that it has a single holder (count 1) before
    // make_writable is called.
    ASSERT_NE(palette.entry_helper(0), nullptr);
    KT_Palette_Data* data = palette.get_data();
    const LONG counter = KAVEL.get_change_counter();
    // With a single holder, no copy is made: the counter advances by one and the data takes the
    // new count as its stamp.
    EXPECT_EQ(palette.make_writable(), data);
    EXPECT_EQ(data->get_change_stamp(), counter + 1);
    EXPECT_EQ(KAVEL.get_change_counter(), counter + 1);
    EXPECT_EQ(data->get_count(), 1);
}

TEST(Palette, MakeWritableOnSharedDataCopiesAndLeavesTheOtherHolderAlone)
{
    Host_Heap_Check heap;
    {
        KT_Palette mine;
        ASSERT_TRUE(mine.set_entry(0, 0xFF112233u));
        KT_Palette other(mine);
        KT_Palette_Data* shared = mine.get_data();
        EXPECT_EQ(shared, other.get_data());
        EXPECT_EQ(shared->get_count(), 2);
        const LONG stamp = shared->get_change_stamp();
        const LONG counter = KAVEL.get_change_counter();

        // The data is held twice (count 2), so make_writable gives mine a private copy, leaving
        // each piece of data with count 1.
        KT_Palette_Data* copy = mine.make_writable();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, shared);
        EXPECT_EQ(mine.get_data(), copy);
        EXPECT_EQ(copy->get_count(), 1);
        EXPECT_EQ(shared->get_count(), 1);
        EXPECT_EQ(copy->get_change_stamp(), stamp);  // a copy gets no new stamp
        EXPECT_EQ(KAVEL.get_change_counter(), counter);

        // The write now goes to the copy only, so the other palette keeps both the old colour and
        // the old stamp.
        ASSERT_TRUE(mine.set_entry(0, 0xFF000000u));
        EXPECT_EQ(mine.get_entry(0), 0xFF000000u);
        EXPECT_EQ(other.get_entry(0), 0xFF112233u);
        EXPECT_EQ(other.get_change_stamp(), stamp);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(Palette, GrowingSharedDataCopiesFirst)
{
    KT_Palette mine;
    ASSERT_TRUE(mine.set_entry(0, 5));
    KT_Palette other(mine);
    // The growing write copies the shared data first, which is why the other holder keeps size 1
    // while mine grows to 11.
    ASSERT_TRUE(mine.set_entry(10, 6));
    EXPECT_EQ(other.get_size(), 1);
    EXPECT_EQ(mine.get_size(), 11);
    EXPECT_EQ(mine.get_entry(0), 5u);
}

TEST(Palette, FailedCopyKeepsTheSharedDataUnwritten)
{
    Host_Heap_Check heap;
    {
        KT_Palette mine;
        ASSERT_TRUE(mine.set_entry(0, 1));
        KT_Palette other(mine);
        // When the copy cannot be allocated, mine keeps pointing at the shared data, and the later
        // write is refused before anything changes.
        KT_Host_Allocator::fail_allocation(1);
        EXPECT_EQ(mine.make_writable(), nullptr);
        EXPECT_EQ(mine.get_data(), other.get_data());
        KT_Host_Allocator::fail_allocation(1);
        EXPECT_FALSE(mine.set_entry(0, 2));
        EXPECT_EQ(other.get_entry(0), 1u);
        EXPECT_EQ(mine.get_entry(0), 1u);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(Palette, CloneIsAnIndependentCopy)
{
    Host_Heap_Check heap;
    KT_Palette_Data data(3);
    data.get_entries()[1] = KT_Palette_Entry{0xFFABCDEFu, 4};
    data.set_change_stamp(77);
    // The clone copies colours, write counts and the stamp, but starts with count 0 because
    // nothing holds it yet.
    KT_Palette_Data* copy = data.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_size(), 3u);
    EXPECT_EQ(copy->get_entries()[1].color, 0xFFABCDEFu);
    EXPECT_EQ(copy->get_entries()[1].writes, 4u);
    EXPECT_EQ(copy->get_change_stamp(), 77);
    EXPECT_EQ(copy->get_count(), 0);
    delete copy;
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_EQ(data.clone(), nullptr);
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(Palette, LastSmartReferenceReleasesTheDataThenTheHandle)
{
    Host_Heap_Check heap;
    {
        KT_Palette keeper;
        ASSERT_TRUE(keeper.set_entry(0, 0xFF0000FFu));
        KT_Palette_Data* data = keeper.get_data();
        {
            // The new handle shares keeper's data, raising its count to 2. The two smart pointers
            // share that one handle, so they add nothing to the data's count.
            KT_Smart_Pointer<KT_Palette> held(new KT_Palette(keeper));
            KT_Smart_Pointer<KT_Palette> second(held);
            EXPECT_EQ(data->get_count(), 2);
        }
        EXPECT_EQ(data->get_count(), 1);  // the handle is gone, the keeper's data stays
        EXPECT_EQ(keeper.get_entry(0), 0xFF0000FFu);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

// The driver's colour-system set-up: a cube of (2, 2, 2) levels, gamma 1.0, first index 0,
// then 6 levels each from entry 1.
TEST(ColorCube, InstallsSixLevelsFromTheFirstIndex)
{
    KT_Palette palette;
    ASSERT_TRUE(palette.set_entry(0, 0xFF406080u));
    KT_Color_Cube cube(2, 2, 2, 1.0, 0);
    cube.set_levels(6, 6, 6);
    ASSERT_TRUE(cube.validate());
    // Changing the first index after validation makes install refuse the cube until it is
    // validated again.
    cube.set_first_index(1);
    EXPECT_FALSE(palette.install(cube));  // changed after validation
    ASSERT_TRUE(cube.validate());
    ASSERT_TRUE(palette.install(cube));

    // The 6 × 6 × 6 = 216 colours fill entries 1 to 216, so the size is 217.
    EXPECT_EQ(palette.get_size(), 217);
    EXPECT_EQ(palette.get_entry(0), 0xFF406080u);  // untouched
    EXPECT_EQ(palette.get_entry(1), 0xFF000000u);
    EXPECT_EQ(palette.get_entry(2), 0xFF000033u);       // blue runs fastest
    EXPECT_EQ(palette.get_entry(1 + 6), 0xFF003300u);   // then green
    EXPECT_EQ(palette.get_entry(1 + 36), 0xFF330000u);  // then red
    // With six levels the step is 0x33. Entry 126 holds red level 3, green level 2 and blue level
    // 5, which gives 0x99, 0x66 and 0xFF.
    EXPECT_EQ(palette.get_entry(1 + 3 * 36 + 2 * 6 + 5), 0xFF9966FFu);
    EXPECT_EQ(palette.get_entry(216), 0xFFFFFFFFu);
    for (int i = 1; i <= 216; ++i)
        EXPECT_EQ(palette.get_entry_record(i)->writes, 1u) << i;
}

TEST(ColorCube, ValidationRefusesCubesThatDoNotFit)
{
    struct Case {
        int r, g, b;
        double gamma;
        int first;
        bool valid;
    };
    // Starting at 40, the 216 colours end at entry 255 and fit, while starting at 41 they would
    // need entry 256. A 7-level cube has 343 colours and cannot fit at all.
    const Case cases[] = {
        {6, 6, 6, 1.0, 1, true},  {6, 6, 6, 1.0, 40, true},  {6, 6, 6, 1.0, 41, false},
        {2, 2, 2, 1.0, 0, true},  {1, 6, 6, 1.0, 0, false},  {7, 7, 7, 1.0, 0, false},
        {6, 6, 6, 0.0, 0, false}, {6, 6, 6, 1.0, -1, false}, {-6, -6, 6, 1.0, 0, false},
    };
    for (const Case& c : cases) {
        KT_Color_Cube cube(c.r, c.g, c.b, c.gamma, c.first);
        EXPECT_EQ(cube.validate(), c.valid) << c.r << "x" << c.g << "x" << c.b << " from " << c.first;
        KT_Palette palette;
        EXPECT_EQ(palette.install(cube), c.valid);
    }
    // A cube that was never validated is refused, and the palette is not grown.
    KT_Color_Cube never_validated(6, 6, 6, 1.0, 1);
    KT_Palette palette;
    EXPECT_FALSE(palette.install(never_validated));
    EXPECT_EQ(palette.get_size(), 0);
}

TEST(ColorCube, InstallFailsWhenTheHostHeapIsOut)
{
    KT_Color_Cube cube(6, 6, 6, 1.0, 1);
    ASSERT_TRUE(cube.validate());
    KT_Palette palette;
    // A failed allocation for the palette data makes install answer false, and once the switch is
    // off the same cube installs.
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_FALSE(palette.install(cube));
    KT_Host_Allocator::fail_allocation(0);
    EXPECT_TRUE(palette.install(cube));
}

// The install's fault switch: where an install stops, what it leaves written, and that it
// fires once, only for an install that reaches the armed entry.
TEST(ColorCube, InstallFaultStopsAtTheArmedEntryOnce)
{
    struct Case {
        int armed;          // entry armed before the install
        bool installed;     // the install's answer
        int last_written;   // last entry holding a cube colour; 0: none
        int pending_after;  // the switch afterwards
    };
    // Cube of 216 colours from entry 1, into a palette whose entry 0 is written.
    const Case cases[] = {
        {-1, true, 216, -1},    // off
        {1, false, 0, -1},      // stops before the first colour
        {100, false, 99, -1},   // part-way
        {216, false, 215, -1},  // the last colour
        {0, true, 216, 0},      // before the cube: not reached, stays armed
        {217, true, 216, 217},  // after the cube: not reached, stays armed
    };
    for (const Case& c : cases) {
        KT_Color_Cube cube(6, 6, 6, 1.0, 1);
        ASSERT_TRUE(cube.validate());
        KT_Palette palette;
        ASSERT_TRUE(palette.set_entry(0, 0xFF406080u));
        // Arming at n stops the install before it writes entry n, so an install armed at 100
        // leaves only entries 1 to 99 written.
        KT_Palette::fail_install_at(c.armed);
        EXPECT_EQ(palette.install(cube), c.installed) << "armed at " << c.armed;
        EXPECT_EQ(KT_Palette::pending_install_fault(), c.pending_after) << "armed at " << c.armed;
        // The switch is reset to off so that the next case and later tests start unarmed.
        KT_Palette::fail_install_at(-1);
        EXPECT_EQ(palette.get_size(), 217) << "grown before any colour is written";
        EXPECT_EQ(palette.get_entry(0), 0xFF406080u);
        for (int i = 1; i <= 216; ++i) {
            const bool written = i <= c.last_written;
            EXPECT_EQ(palette.get_entry_record(i)->writes, written ? 1u : 0u)
                << "armed at " << c.armed << ", entry " << i;
            EXPECT_EQ(palette.get_entry(i), written ? cube.get_color(i - 1) : 0u)
                << "armed at " << c.armed << ", entry " << i;
        }
    }
}

TEST(ColorCube, InstallFaultIsOffByDefaultAndAfterItFires)
{
    EXPECT_EQ(KT_Palette::pending_install_fault(), -1);
    // Any negative value turns the switch off and reads back as -1.
    KT_Palette::fail_install_at(-7);
    EXPECT_EQ(KT_Palette::pending_install_fault(), -1) << "every negative entry is off";
    KT_Color_Cube cube(2, 2, 2, 1.0, 10);
    ASSERT_TRUE(cube.validate());
    KT_Palette palette;
    // The cube fills entries 10 to 17. The first install stops after entries 10 and 11, and the
    // second writes all eight, which is why entry 10 shows 2 writes and entry 12 shows 1.
    KT_Palette::fail_install_at(12);
    EXPECT_FALSE(palette.install(cube));
    EXPECT_TRUE(palette.install(cube)) << "the fault fires once";
    EXPECT_EQ(palette.get_entry_record(12)->writes, 1u);
    EXPECT_EQ(palette.get_entry_record(10)->writes, 2u);
}

}  // namespace
