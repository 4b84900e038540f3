// The page colour table that the palette set-up fills in colour system 0, seen from a device
// linked into the test (the table is process-global state of the driver module).
#include <gtest/gtest.h>

#include "device/raster.h"
#include "device/raster_buffer.h"
#include "plotcfg/plotcfg.h"

namespace {

// A device whose plotter definition is set directly: only the resolution-and-colour entry
// matters to the palette set-up.
class PaletteOnlyDevice : public RASTER_Driver {
public:
    explicit PaletteOnlyDevice(LONG color_system)
    {
        KT_ResColorMem entry;
        entry.set_name(u"Entry");
        entry.set_color_system_kind(color_system);
        KT_Resolution resolution(u"360_dpi", 360.0f, 360.0f);
        entry.add_resolution(&resolution);
        KT_ResColorMem_Capabilities entries;
        entries.add_res_color_mem(&entry);
        KT_Std_Plotter_Capabilities capabilities;
        capabilities.set_res_color_mem_capabilities(&entries);
        KT_ResColorMem_Configuration chosen;
        chosen.select(entries, 0, 0);
        KT_Std_Plotter_Configuration configuration;
        configuration.set_res_color_mem_configuration(&chosen);
        auto* definition = new KT_Std_Plotter_Definition();
        definition->set_plotter_capabilities(capabilities.clone());
        definition->set_plotter_configuration(configuration.clone());
        m_plotter_definition = definition;
    }
};

TEST(DevicePageColorTable, FilledFromThePaletteInColorSystemZeroOnly)
{
    for (auto& row : g_page_color_table)
        row[0] = row[1] = row[2] = -1;

    PaletteOnlyDevice rgb(1);
    rgb.m_back_color = 0xFFFF8040u;
    rgb.spd_initialize_palette();
    EXPECT_EQ(g_page_color_table[0][0], -1) << "colour system 1 leaves the table alone";

    PaletteOnlyDevice index(0);
    index.m_back_color = 0xFFFF8040u;  // red 0x40, green 0x80, blue 0xFF
    index.spd_initialize_palette();
    struct Case {
        int entry;
        int red, green, blue;
    };
    const Case cases[] = {{0, 0x40, 0x80, 0xFF}, {1, 0, 0, 0},         {2, 0, 0, 51},
                          {216, 255, 255, 255},  {217, 0, 0, 0},       {218, 7, 7, 7},
                          {253, 252, 252, 252},  {254, 255, 255, 255}, {255, 255, 255, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(g_page_color_table[c.entry][0], c.red) << c.entry;
        EXPECT_EQ(g_page_color_table[c.entry][1], c.green) << c.entry;
        EXPECT_EQ(g_page_color_table[c.entry][2], c.blue) << c.entry;
    }

    PaletteOnlyDevice bitonal(2);
    bitonal.m_back_color = 0xFF000000u;
    bitonal.spd_initialize_palette();
    EXPECT_EQ(g_page_color_table[0][0], 0x40) << "colour system 2 leaves the table alone";
}

// A failed cube install stops the set-up before the table is rebuilt: the table keeps the
// rows of the last complete set-up.
TEST(DevicePageColorTable, KeptWhenTheCubeInstallFails)
{
    for (auto& row : g_page_color_table)
        row[0] = row[1] = row[2] = -1;
    PaletteOnlyDevice index(0);
    index.m_back_color = 0xFFFF8040u;
    KT_Palette::fail_install_at(50);
    bool severe = false;
    try {
        index.spd_initialize_palette();
    } catch (const KT_Severe_Error& error) {
        severe = error.get_message_id() == 102;
    }
    KT_Palette::fail_install_at(-1);
    EXPECT_TRUE(severe);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(g_page_color_table[i][0], -1) << i;
}

}  // namespace
