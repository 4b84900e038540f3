// Media and resolution-and-colour: lookups, choices and deep copies.
#include <gtest/gtest.h>

#include <memory>

#include "kavel/object_list.h"
#include "plotcfg/media.h"
#include "plotcfg/res_color_mem.h"
#include "plotcfg_test_support.h"

using plotcfg_test::Heap_Check;
using plotcfg_test::text;

namespace {

// find_media_size matches the full size name exactly and is case-sensitive: a changed case, a
// description name or an empty string finds nothing.
TEST(MediaCapabilities, LookupsByName)
{
    KT_Smart_Pointer<KT_Media_Capabilities> media = plotcfg_test::sample_media();
    struct Case {
        const WCHAR* size;
        const WCHAR* source;  // null: not found
        const WCHAR* description;
    };
    const Case cases[] = {
        {u"A4_Roll_(210_x_297_MM)", u"P0", u"A4_Roll"},
        {u"Letter_(8.5_x_11_IN)", u"P3", u"Letter"},
        {u"a4_roll_(210_x_297_mm)", nullptr, nullptr},
        {u"A4_Roll", nullptr, nullptr},
        {u"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source ? "offered" : "not offered"));
        KT_Smart_Pointer<KT_Media_Size> size = media->find_media_size(c.size);
        // A null source in the table marks a lookup that must fail.
        if (!c.source) {
            EXPECT_EQ(size, nullptr);
            continue;
        }
        ASSERT_NE(size.get(), nullptr);
        EXPECT_EQ(text(size->get_media_source_name()), c.source);
        EXPECT_EQ(text(size->get_media_description_name()), c.description);
        // The device's way: the description list searched with find_named_object.
        KT_Smart_Pointer<KT_Media_Description> description =
            find_named_object(media->get_media_description_list(), size->get_media_description_name());
        ASSERT_NE(description.get(), nullptr);
        EXPECT_EQ(text(description->get_name()), c.description);
    }
    // "Tabloid" is not one of the descriptions, and find_named_object gives null rather than some
    // default entry.
    EXPECT_EQ(find_named_object(media->get_media_description_list(), u"Tabloid"), nullptr)
        << "the description list has no default member";
    EXPECT_EQ(text(media->find_media_source(u"P3")->get_display_name()), u"Manual Feed");
    // The sample offers only P0 and P3.
    EXPECT_EQ(media->find_media_source(u"P1"), nullptr);
}

// add_media_source returns true only when it stores the source; it refuses a name it already holds
// (the first source stays, as the display name shows), an empty name and null.
TEST(MediaCapabilities, AddersRefuseDuplicatesAndNamelessObjects)
{
    KT_Media_Capabilities media;
    const KT_Media_Source p0(u"P0", u"Roll Paper");
    const KT_Media_Source again(u"P0", u"Other");
    const KT_Media_Source nameless(u"", u"x");
    EXPECT_TRUE(media.add_media_source(&p0));
    EXPECT_FALSE(media.add_media_source(&again));
    EXPECT_FALSE(media.add_media_source(&nameless));
    EXPECT_FALSE(media.add_media_source(nullptr));
    EXPECT_EQ(media.get_media_source_list().get_count(), 1u);
    EXPECT_EQ(text(media.find_media_source(u"P0")->get_display_name()), u"Roll Paper");
}

// The inner scope destroys everything before the leak check; the clone holds its own descriptions,
// so changing the units in the original leaves the copy in inches.
TEST(MediaCapabilities, CloneIsDeep)
{
    Heap_Check heap;
    {
        KT_Smart_Pointer<KT_Media_Capabilities> media = plotcfg_test::sample_media();
        std::unique_ptr<KT_Media_Capabilities> copy(media->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->get_media_size_list().get_count(), 3u);
        EXPECT_EQ(copy->get_media_description_list().get_count(), 3u);
        EXPECT_EQ(text(copy->get_default_media_size_name()), u"A4_Roll_(210_x_297_MM)");
        KT_Smart_Pointer<KT_Media_Description> mine = media->find_media_description(u"Letter");
        KT_Smart_Pointer<KT_Media_Description> theirs = copy->find_media_description(u"Letter");
        ASSERT_NE(theirs.get(), nullptr);
        EXPECT_NE(mine.get(), theirs.get());
        mine->set_units(KT_MEDIA_UNITS_MM);
        EXPECT_EQ(theirs->get_units(), KT_MEDIA_UNITS_INCH);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

// Fails allocation 1, 2, 3 and so on during clone until a clone finishes without the armed fault
// firing; each failed attempt must give null and leave the live count at the baseline. For
// example, if a clone needs 20 allocations, n from 1 to 20 each give null and n = 21 succeeds,
// which ends the loop.
TEST(MediaCapabilities, CloneFailsCleanlyAtEveryAllocation)
{
    Heap_Check heap;
    KT_Smart_Pointer<KT_Media_Capabilities> media = plotcfg_test::sample_media();
    const long baseline = KT_Host_Allocator::live_allocations();
    bool succeeded = false;
    for (unsigned long n = 1; !succeeded && n < 500; ++n) {
        KT_Host_Allocator::fail_allocation(n);
        KT_Media_Capabilities* copy = media->clone();
        // A pending fault of zero means the armed fault fired during this clone.
        const bool fired = KT_Host_Allocator::pending_fault() == 0;
        // Disarmed before the delete so that an unfired fault cannot hit some later allocation.
        KT_Host_Allocator::fail_allocation(0);
        if (copy) {
            // A copy made although the fault fired does not count as success, so the loop goes on
            // to the next n.
            succeeded = !fired;
            delete copy;
        } else {
            EXPECT_TRUE(fired) << "null without a failed allocation at " << n;
        }
        EXPECT_EQ(KT_Host_Allocator::live_allocations(), baseline) << "after failing allocation " << n;
    }
    EXPECT_TRUE(succeeded);
}

// select_media_size takes the source name from the chosen size and the printable bounds from its
// description: the A3 description measures 297 by 420 with bounds 6 short on each axis, giving 291
// and 414. A new configuration starts with one copy.
TEST(MediaConfiguration, SelectTakesSourceAndBoundsFromTheCapabilities)
{
    KT_Smart_Pointer<KT_Media_Capabilities> media = plotcfg_test::sample_media();
    KT_Media_Configuration chosen;
    EXPECT_EQ(chosen.get_number_of_copies(), 1);
    ASSERT_TRUE(chosen.select_media_size(*media, u"A3_Manual_(297_x_420_MM)"));
    EXPECT_EQ(text(chosen.get_media_source_name()), u"P3");
    EXPECT_EQ(text(chosen.get_media_size_name()), u"A3_Manual_(297_x_420_MM)");
    const KT_Media_Bounds b = chosen.get_printable_bounds();
    EXPECT_FLOAT_EQ(b.x_min, 0.0f);
    EXPECT_FLOAT_EQ(b.x_max, 291.0f);
    EXPECT_FLOAT_EQ(b.y_min, 0.0f);
    EXPECT_FLOAT_EQ(b.y_max, 414.0f);

    // A size that is not offered is refused and the earlier choice stays.
    EXPECT_FALSE(chosen.select_media_size(*media, u"B0"));
    EXPECT_EQ(text(chosen.get_media_size_name()), u"A3_Manual_(297_x_420_MM)") << "a refused choice changes nothing";

    // A size whose description is missing cannot be chosen.
    KT_Media_Capabilities broken;
    // This size names a description that was never added, so selecting it fails and the source
    // stays P3.
    const KT_Media_Size orphan(u"Orphan", u"P0", u"Nowhere");
    ASSERT_TRUE(broken.add_media_size(&orphan));
    EXPECT_FALSE(chosen.select_media_size(broken, u"Orphan"));
    EXPECT_EQ(text(chosen.get_media_source_name()), u"P3");
}

TEST(ResColorMem, LookupsByPosition)
{
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm = plotcfg_test::sample_res_color_mem();
    EXPECT_EQ(rcm->get_res_color_mem_count(), 2);
    // get_res_color_mem gives null for indices below zero or at or past the count of 2.
    for (int index : {-1, 2, 1000})
        EXPECT_EQ(rcm->get_res_color_mem(index), nullptr) << index;
    KT_Smart_Pointer<KT_ResColorMem> mono = rcm->get_res_color_mem(1);
    ASSERT_NE(mono.get(), nullptr);
    EXPECT_EQ(mono->get_color_system_kind(), 2);
    // Mono has only one resolution, at index 0.
    EXPECT_EQ(mono->get_resolution(1), nullptr);
    // find_res_color_mem is case-sensitive and gives -1 for a name it does not hold.
    EXPECT_EQ(rcm->find_res_color_mem(u"Mono"), 1);
    EXPECT_EQ(rcm->find_res_color_mem(u"mono"), -1);
    EXPECT_EQ(rcm->get_res_color_mem(0)->find_resolution(u"720_dpi"), 1);
    const KT_Resolution_XY xy = rcm->get_res_color_mem(0)->get_resolution(1)->get_resolution_xy();
    EXPECT_FLOAT_EQ(xy.x, 720.0f);
    EXPECT_FLOAT_EQ(xy.y, 720.0f);
}

// There are no settings before the first successful select; a failed select keeps the settings of
// the last successful one.
TEST(ResColorMem, SelectMakesTheSettingsOfTheChoice)
{
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm = plotcfg_test::sample_res_color_mem();
    KT_ResColorMem_Configuration chosen;
    EXPECT_EQ(chosen.get_rescolormem_settings(), nullptr);

    struct Case {
        int entry;
        int resolution;
        bool ok;
        LONG depth;
        float x;
    };
    // Traced through the table: after {1, 0} the settings show depth 2 at 360, and the failing
    // cases {1, 1}, {2, 0} and {-1, 0} leave them unchanged; the last case then switches to Color
    // at 360 with depth 256.
    const Case cases[] = {
        {0, 1, true, 256, 720.0f}, {1, 0, true, 2, 360.0f},   {1, 1, false, 2, 360.0f},
        {2, 0, false, 2, 360.0f},  {-1, 0, false, 2, 360.0f}, {0, 0, true, 256, 360.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << "/" << c.resolution);
        EXPECT_EQ(chosen.select(*rcm, c.entry, c.resolution), c.ok);
        KT_Smart_Pointer<KT_ResColorMem_Settings> settings = chosen.get_rescolormem_settings();
        ASSERT_NE(settings.get(), nullptr);
        EXPECT_EQ(settings->get_color_depth(), c.depth);
        EXPECT_FLOAT_EQ(settings->get_resolution_xy().x, c.x);
        // The indices are checked only after a successful select.
        if (c.ok) {
            EXPECT_EQ(chosen.get_res_color_mem_index(), c.entry);
            EXPECT_EQ(chosen.get_resolution_index(), c.resolution);
        }
    }
}

TEST(ResColorMem, ConfigurationCloneIsDeep)
{
    Heap_Check heap;
    {
        KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm = plotcfg_test::sample_res_color_mem();
        KT_ResColorMem_Configuration chosen;
        ASSERT_TRUE(chosen.select(*rcm, 1, 0));
        std::unique_ptr<KT_ResColorMem_Configuration> copy(chosen.clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->get_res_color_mem_index(), 1);
        // The clone holds its own settings object, so setting depth 4 in the original leaves the
        // copy at 2.
        EXPECT_NE(copy->get_rescolormem_settings().get(), chosen.get_rescolormem_settings().get());
        chosen.get_rescolormem_settings()->set_color_depth(4);
        EXPECT_EQ(copy->get_rescolormem_settings()->get_color_depth(), 2);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

}  // namespace
