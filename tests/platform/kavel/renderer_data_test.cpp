/*
 * Checks KT_Renderer_Data's table of action records, indexed from 0 to action_count - 1.
 * set_action fills a record with the function, the user data and the owning renderer and enables
 * it, while a null function only disables what is there. get_action returns the record, or null
 * for numbers outside the table.
 */
#include <gtest/gtest.h>

#include "kavel/renderer_data.h"

namespace {

// Adding x + y lets the test tell that draw_dot ran with the arguments it was given.
int g_dots = 0;
void draw_dot(KT_Renderer_Data*, int x, int y)
{
    g_dots += x + y;
}
void draw_other() {}

TEST(RendererData, StartsEmptyWithStandardActions)
{
    KT_Renderer_Data renderer;
    EXPECT_TRUE(renderer.get_standard_actions());
    // Every record in range exists from the start, with no function and disabled.
    for (int i = 0; i < KT_Renderer_Data::action_count; ++i) {
        const KT_Renderer_Action* record = renderer.get_action(i);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->function, nullptr);
        EXPECT_EQ(record->enabled, 0);
    }
    renderer.set_standard_actions(false);
    EXPECT_FALSE(renderer.get_standard_actions());
}

TEST(RendererData, SetActionInstallsARecordOwnedByTheRenderer)
{
    KT_Renderer_Data renderer;
    int user_data = 0;
    renderer.set_action(87, draw_dot, &user_data);
    const KT_Renderer_Action* record = renderer.get_action(87);
    EXPECT_EQ(record->owner, &renderer);
    EXPECT_EQ(record->user_data, &user_data);
    EXPECT_EQ(record->enabled, 1);
    g_dots = 0;
    // The record keeps the function as a generic pointer, so it must be cast back to its real
    // signature before the call; 2 + 3 gives 5.
    reinterpret_cast<void (*)(KT_Renderer_Data*, int, int)>(record->function)(record->owner, 2, 3);
    EXPECT_EQ(g_dots, 5);
}

TEST(RendererData, NullFunctionOnlyDisables)
{
    KT_Renderer_Data renderer;
    int user_data = 0;
    renderer.set_action(114, draw_other, &user_data);
    // Function, user data and owner are kept, so a later call can enable the same record again.
    renderer.set_action(114, nullptr, nullptr);
    const KT_Renderer_Action* record = renderer.get_action(114);
    EXPECT_EQ(record->enabled, 0);
    EXPECT_EQ(record->function, &draw_other);
    EXPECT_EQ(record->user_data, &user_data);
    EXPECT_EQ(record->owner, &renderer);

    // A null function on a record never installed leaves it empty.
    renderer.set_action(13, nullptr, &user_data);
    EXPECT_EQ(renderer.get_action(13)->owner, nullptr);
    EXPECT_EQ(renderer.get_action(13)->user_data, nullptr);

    // Enabling again with null user data replaces the user data that was kept.
    renderer.set_action(114, draw_other, nullptr);
    EXPECT_EQ(renderer.get_action(114)->enabled, 1);
    EXPECT_EQ(renderer.get_action(114)->user_data, nullptr);
}

TEST(RendererData, NumbersOutsideTheTableAreIgnored)
{
    KT_Renderer_Data renderer;
    // -1 and action_count lie just outside the table on either side: set_action ignores them and
    // get_action answers null.
    renderer.set_action(-1, draw_other, nullptr);
    renderer.set_action(KT_Renderer_Data::action_count, draw_other, nullptr);
    EXPECT_EQ(renderer.get_action(-1), nullptr);
    EXPECT_EQ(renderer.get_action(KT_Renderer_Data::action_count), nullptr);
}

}  // namespace
