// Palettes on the two kinds of screen: an 8-bit palette screen with a 256-entry system
// palette, and a true-colour screen without one.
#include "gdi_fixture.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using kvtest::kWhite;

// The fixture adds palette bookkeeping to the memory DC fixture. TearDown first lets the base
// class delete the DC and bitmap, then deletes every palette the test created, and finally puts
// the display back to 32 bits so the next test starts on a true-colour screen.
class Win32GdiPalette : public kvtest::MemoryDcTest {
protected:
    void TearDown() override
    {
        kvtest::MemoryDcTest::TearDown();
        for (HPALETTE p : palettes_) {
            EXPECT_TRUE(DeleteObject(p));
        }
        kvwin::set_display_bits(32);
    }

    // A palette as the colour lists use it: 0-9 and 246-255 black, a 6 x 6 x 6 cube and 20
    // greys in 10-245 that must not collapse onto the static colours.
    HPALETTE list_palette()
    {
        // LOGPALETTE already holds one PALETTEENTRY, so 255 more make room for the full 256
        // entries.
        std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
        auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
        log->palVersion = 0x300;
        log->palNumEntries = 256;
        PALETTEENTRY* e = log->palPalEntry;
        // Every entry starts black, which leaves 0-9 and 246-255 black once the cube and greys are
        // written.
        for (int i = 0; i < 256; ++i)
            e[i] = PALETTEENTRY{0, 0, 0, 0};
        // The 216 cube entries take slots 10-225, with entry 10 + 36r + 6g + b holding (51r, 51g,
        // 51b). The 20 greys then take 226-245, so i ends at 246.
        int i = 10;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    e[i++] = PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                          static_cast<BYTE>(b * 51), PC_NOCOLLAPSE};
        for (int g = 0; g < 20; ++g) {
            // Grey g is g * 255 / 19 in integer division. For example, g = 0 gives 0, g = 6 gives
            // 80 (0x50), and g = 19 gives 255.
            const auto v = static_cast<BYTE>(g * 255 / 19);
            e[i++] = PALETTEENTRY{v, v, v, PC_NOCOLLAPSE};
        }
        HPALETTE p = CreatePalette(log);
        palettes_.push_back(p);
        return p;
    }

    // Fills a 4 x 4 corner of the bitmap with a solid brush of the colour and reads pixel (1, 1)
    // back. The result shows how the DC mapped that colour under the current palette and depth.
    COLORREF filled(COLORREF color)
    {
        const RECT r{0, 0, 4, 4};
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc_, &r, brush);
        DeleteObject(brush);
        return GetPixel(dc_, 1, 1);
    }

    std::vector<HPALETTE> palettes_;
};

TEST_F(Win32GdiPalette, TheScreenDeclaresItsDepth)
{
    struct Case {
        int bits;
        UINT system_entries;
        bool palette_caps;
        int size_palette;
    };
    const Case cases[] = {{8, 256, true, 256}, {24, 0, false, 0}, {32, 0, false, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(kvwin::set_display_bits(c.bits));
        HDC screen = CreateCompatibleDC(nullptr);
        std::vector<PALETTEENTRY> entries(256);
        EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, entries.data()), c.system_entries) << c.bits;
        EXPECT_EQ((GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0, c.palette_caps) << c.bits;
        EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), c.size_palette) << c.bits;
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), c.bits);
        DeleteDC(screen);
    }
    // A depth of 12 is refused and the display keeps its last depth, which is 32 from the final
    // case.
    EXPECT_FALSE(kvwin::set_display_bits(12));
    EXPECT_EQ(kvwin::display_bits(), 32);
    // The static colours of the 8-bit system palette.
    kvwin::set_display_bits(8);
    PALETTEENTRY first{}, last{};
    ASSERT_EQ(GetSystemPaletteEntries(dc_, 0, 1, &first), 1u);
    // Asking for 5 entries from index 255 yields only 1, because the system palette ends there.
    ASSERT_EQ(GetSystemPaletteEntries(dc_, 255, 5, &last), 1u);
    EXPECT_EQ(RGB(first.peRed, first.peGreen, first.peBlue), RGB(0, 0, 0));
    EXPECT_EQ(RGB(last.peRed, last.peGreen, last.peBlue), kWhite);
    // A null buffer with a count of 0 returns the size of the system palette.
    EXPECT_EQ(GetSystemPaletteEntries(dc_, 0, 0, nullptr), 256u);
}

TEST_F(Win32GdiPalette, CreatePaletteChecksItsHeader)
{
    LOGPALETTE log{};
    log.palNumEntries = 1;
    log.palPalEntry[0] = PALETTEENTRY{1, 2, 3, 0};
    // Only version 0x300 is accepted. Versions below and above it both fail, and so do a count of
    // zero and a null LOGPALETTE.
    for (WORD version : {0x000, 0x200, 0x301}) {
        log.palVersion = version;
        EXPECT_EQ(CreatePalette(&log), nullptr) << version;
    }
    log.palVersion = 0x300;
    log.palNumEntries = 0;
    EXPECT_EQ(CreatePalette(&log), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    log.palNumEntries = 1;
    HPALETTE p = CreatePalette(&log);
    ASSERT_NE(p, nullptr);
    palettes_.push_back(p);
    PALETTEENTRY back{};
    // Asking for 4 entries from a one-entry palette returns 1, and the copied entry carries back
    // the blue of 3.
    EXPECT_EQ(GetPaletteEntries(p, 0, 4, &back), 1u);
    EXPECT_EQ(back.peBlue, 3);
    EXPECT_EQ(GetPaletteEntries(p, 0, 0, nullptr), 1u);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(p)), static_cast<DWORD>(OBJ_PAL));
    // SelectPalette answers the previous palette, the default one first.
    EXPECT_EQ(SelectPalette(dc_, p, FALSE), reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
    EXPECT_EQ(SelectPalette(dc_, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE), p);
    EXPECT_EQ(SelectPalette(dc_, nullptr, FALSE), nullptr);
}

TEST_F(Win32GdiPalette, AForegroundPaletteTakesTheFreeSlotsOfAPaletteScreen)
{
    kvwin::set_display_bits(8);
    HPALETTE p = list_palette();
    ASSERT_NE(p, nullptr);
    SelectPalette(dc_, p, FALSE);
    // 236 slots, 10-245, are taken by the cube and the greys. A second realize of the same palette
    // in place claims nothing new.
    EXPECT_EQ(RealizePalette(dc_), 236u);  // 10-245; the black ends collapse onto black
    EXPECT_EQ(RealizePalette(dc_), 0u);    // already in place
    std::vector<PALETTEENTRY> system(256), logical(256);
    ASSERT_EQ(GetSystemPaletteEntries(dc_, 0, 256, system.data()), 256u);
    ASSERT_EQ(GetPaletteEntries(p, 0, 256, logical.data()), 256u);
    for (int i = 10; i < 246; ++i) {
        EXPECT_EQ(RGB(system[i].peRed, system[i].peGreen, system[i].peBlue),
                  RGB(logical[i].peRed, logical[i].peGreen, logical[i].peBlue))
            << i;
    }
    const auto records = kvwin::dc_records(dc_);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[records.size() - 2].op, kvwin::DcOp::realize_palette);
    EXPECT_EQ(records[0].op, kvwin::DcOp::select_palette);
    // The first record is the palette selection, made in the foreground because it was selected
    // with FALSE.
    EXPECT_FALSE(records[0].background);
}

TEST_F(Win32GdiPalette, PaletteRelativeColoursShowAsTheNearestEntry)
{
    struct Case {
        int bits;
        bool realized;
        COLORREF color;
        COLORREF shown;
    };
    const Case cases[] = {
        // Palette screen: the nearest entry of the selected palette (cube steps of 51).
        {8, true, PALETTERGB(0x12, 0x34, 0xEE), RGB(0x00, 0x33, 0xFF)},
        {8, true, PALETTERGB(0x54, 0x54, 0x54), RGB(0x50, 0x50, 0x50)},  // grey 6: 6 x 255 / 19
        {8, true, PALETTEINDEX(10 + 5), RGB(0, 0, 0xFF)},
        // A plain colour: the nearest static colour.
        {8, true, RGB(0x12, 0x34, 0xEE), RGB(0x00, 0x00, 0xFF)},
        {8, false, RGB(0xFE, 0xFE, 0xFE), kWhite},
        // True colour: as it is.
        {32, false, PALETTERGB(0x12, 0x34, 0xEE), RGB(0x12, 0x34, 0xEE)},
        {32, false, RGB(0x12, 0x34, 0xEE), RGB(0x12, 0x34, 0xEE)},
        {24, true, PALETTEINDEX(10 + 5), RGB(0, 0, 0xFF)},
    };
    for (const Case& c : cases) {
        kvwin::set_display_bits(c.bits);
        HPALETTE p = list_palette();
        // The previous palette is put back after every case, so that each case starts from the
        // same selection.
        HPALETTE previous = SelectPalette(dc_, p, FALSE);
        if (c.realized) {
            RealizePalette(dc_);
        }
        EXPECT_EQ(filled(c.color), c.shown) << std::hex << c.color << " on " << std::dec << c.bits;
        EXPECT_EQ(GetNearestColor(dc_, c.color), c.shown);
        SelectPalette(dc_, previous, FALSE);
    }
    HPALETTE p = list_palette();
    EXPECT_EQ(GetNearestPaletteIndex(p, RGB(0x12, 0x34, 0xEE)), 10u + 0 * 36 + 1 * 6 + 5);
    // A handle that is not a DC makes RealizePalette return GDI_ERROR.
    EXPECT_EQ(RealizePalette(reinterpret_cast<HDC>(0x99)), GDI_ERROR);
}

TEST_F(Win32GdiPalette, ABackgroundPaletteClaimsOnlyWhatIsLeft)
{
    kvwin::set_display_bits(8);
    HPALETTE front = list_palette();
    SelectPalette(dc_, front, FALSE);
    ASSERT_EQ(RealizePalette(dc_), 236u);
    LOGPALETTE log{};
    log.palVersion = 0x300;
    log.palNumEntries = 1;
    log.palPalEntry[0] = PALETTEENTRY{0x12, 0x34, 0x56, PC_NOCOLLAPSE};
    HPALETTE back = CreatePalette(&log);
    palettes_.push_back(back);
    HDC other = CreateCompatibleDC(dc_);
    SelectPalette(other, back, TRUE);
    // The foreground palette already holds all 236 free slots, so the background palette claims
    // none. Its only colour therefore does not show exactly.
    EXPECT_EQ(RealizePalette(other), 0u);  // no free slot left
    EXPECT_NE(GetNearestColor(other, PALETTEINDEX(0)), RGB(0x12, 0x34, 0x56));
    SelectPalette(other, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), TRUE);
    DeleteDC(other);
    // The front palette is still the one on the screen.
    EXPECT_EQ(GetNearestColor(dc_, PALETTERGB(0, 0x33, 0xFF)), RGB(0, 0x33, 0xFF));
    SelectPalette(dc_, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
}

}  // namespace
