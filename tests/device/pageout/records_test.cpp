// The job records as the device fills them, the texts of the module's error codes, and the
// job names of document names.
#include "pageout_fixture.h"

#include <cstring>
#include <string>

namespace pageout_test {
namespace {

// Checks the records the device fills for the print module: quality, job set-up, colour, module
// and identity records, each built from device fields that the tests set directly. The fixture
// calls prepare(40, 5) and begin() before every test, so each record is filled for a started job.
// The helpers zero-initialise a record and ask the device to fill it. Most tests vary one or two
// inputs against tables of expected values. The job-name test restarts with different document
// names, and the error test makes the scripted InitJob call fail so that end() reports each code's
// text.
class RecordsTest : public PageOutTest {
protected:
    void SetUp() override
    {
        PageOutTest::SetUp();
        prepare(40, 5);
        begin();
    }

    JobSetupRecord setup()
    {
        // Zero-initialised, so any field the device leaves unwritten reads 0 in the checks.
        JobSetupRecord record{};
        device_->fill_setup_record(&record);
        return record;
    }

    ColorRecord color()
    {
        ColorRecord record{};
        device_->fill_color_record(&record);
        return record;
    }
};

TEST_F(RecordsTest, DensityFactorsFollowTheInkDensity)
{
    // In these cases the factor is 1024 scaled by (100 + density) percent and truncated: density
    // 10 gives 1024 × 110 / 100 = 1126.4 → 1126, -33 gives 686.08 → 686, and ±50 give 512 and
    // 1536.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1024},  {10, 1126}, {-7, 952},
                                                           {-33, 686}, {-50, 512}, {50, 1536}};
    for (const auto& [density, factor] : cases) {
        device_->m_ink_density = density;
        QualityRecord record{};
        device_->fill_quality_record(&record);
        EXPECT_EQ(record.density_factor, factor) << density;
        EXPECT_EQ(record.version, 3);
        EXPECT_EQ(record.fixed_1759, 1759);
    }
}

TEST_F(RecordsTest, QualityFieldsTakeTheirLowSixteenBitsAndListValues)
{
    // -5 kept in 16 bits is 0xFFFB, the low half of its two's complement.
    device_->m_feed_offset = -5;
    device_->m_path_delay_time = 50;
    device_->m_paper_thick = 15;
    device_->m_platen_gap_mode = 4;
    device_->m_roll_tension_mode = 3;
    QualityRecord record{};
    device_->fill_quality_record(&record);
    EXPECT_EQ(record.feed_offset, 0xFFFB);
    EXPECT_EQ(record.pass_delay, 50);
    EXPECT_EQ(record.paper_thickness, 15);
    EXPECT_EQ(record.platen_gap, 4);
    EXPECT_EQ(record.back_tension, 3);

    // Vacuum positions 0..4 map to these suction percentages in order.
    const std::uint16_t suction[] = {100, 84, 66, 50, 34};
    for (int index = 0; index < 5; ++index) {
        device_->m_vacuum_index = index;
        device_->fill_quality_record(&record);
        EXPECT_EQ(record.suction_percent, suction[index]) << index;
    }
    // An index outside 0..4 leaves the field as it was.
    device_->m_vacuum_index = 7;
    // The marker value shows that the out-of-range index writes nothing.
    record.suction_percent = 0x1234;
    device_->fill_quality_record(&record);
    EXPECT_EQ(record.suction_percent, 0x1234);
    // A position outside its list reads the list's first row.
    device_->m_platen_gap_mode = 99;
    device_->fill_quality_record(&record);
    EXPECT_EQ(record.platen_gap, 0);
}

// The inputs come first (cartridge through both_sides), then the expected results: print-mode row,
// media code, mode columns 4 and 7, mode flags, and the colour record's colour and gamma values.
struct PrintModeCase {
    const char* name;
    std::int32_t cartridge, color_output, paper, dpi, color_correct, gamma_mode, both_sides;
    std::int32_t row, media_code, col4, col7, flags, color_value, gamma_value;
};

TEST_F(RecordsTest, PrintModeRowsColourAndGammaValues)
{
    // The first two rows differ only in gamma mode and both-sides processing; together these
    // change the gamma value from 220 to 180 and add 0x4 to the flags (0x801 → 0x805).
    const PrintModeCase cases[] = {
        {"matte colour paper 1 720", 0, 1, 1, 720, 0, 1, 0, 3, 0x131, 720, 720, 0x801, 0, 220},
        {"same bidirectional", 0, 1, 1, 720, 0, 0, 1, 3, 0x131, 720, 720, 0x805, 0, 180},
        {"matte colour paper 0 vivid", 0, 1, 0, 360, 1, 0, 0, 0, 0x001, 360, 720, 0x800, 2, 180},
        {"photo mono paper 2 360", 1, 0, 2, 360, 0, 1, 0, 4, 0x16b, 360, 1440, 0x881, 7, 0},
        {"matte mono paper 0", 0, 0, 0, 360, 0, 1, 0, 0, 0x001, 360, 720, 0x800, 4, 220},
        {"matte mono paper 3", 0, 0, 3, 720, 0, 1, 0, 7, 0x132, 720, 1440, 0x883, 7, 0},
        {"matte mono paper 4", 0, 0, 4, 360, 0, 1, 0, 8, 0x112, 360, 1440, 0x881, 7, 0},
        {"photo colour paper 5 720", 1, 1, 5, 720, 1, 0, 0, 11, 0x16c, 720, 1440, 0x803, 2, 180},
    };
    for (const PrintModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        device_->m_cartridge = c.cartridge;
        device_->m_color_output = c.color_output;
        // Matte and photo paper get the same position, so the row is right whichever one the
        // cartridge selects.
        device_->m_matte_paper = c.paper;
        device_->m_photo_paper = c.paper;
        device_->m_dpi = c.dpi;
        device_->m_color_correct_mode = c.color_correct;
        device_->m_gamma_mode = c.gamma_mode;
        device_->m_both_side_process = c.both_sides;
        const JobSetupRecord s = setup();
        // Filling the set-up record also stores the chosen row on the device.
        EXPECT_EQ(device_->m_print_mode_row, c.row);
        EXPECT_EQ(s.version, 8);
        EXPECT_EQ(s.media_code, c.media_code);
        EXPECT_EQ(s.mode_col4, c.col4);
        // Every case expects column 5 to repeat column 4.
        EXPECT_EQ(s.mode_col5, c.col4);
        EXPECT_EQ(s.mode_col7, c.col7);
        EXPECT_EQ(s.mode_flags, c.flags);
        EXPECT_EQ(s.mode_col1, 7);
        EXPECT_EQ(s.mode_col9, 2);
        EXPECT_EQ(s.fixed_1, 1);
        EXPECT_EQ(s.fixed_ffff, 0xFFFF);
        EXPECT_EQ(s.source_option, nullptr);
        ASSERT_NE(s.module_path, nullptr);
        // Only the folder and file ending of the module path is checked.
        EXPECT_NE(std::string(s.module_path).find("drv\\Z_PNK204.DLL"), std::string::npos);
        const ColorRecord k = color();
        EXPECT_EQ(k.version, 3);
        EXPECT_EQ(k.fixed_3, 3);
        EXPECT_EQ(k.color_value, c.color_value);
        EXPECT_EQ(k.gamma_value, c.gamma_value);
        EXPECT_EQ(k.mono_gamma, nullptr);
    }
}

TEST_F(RecordsTest, APaperPositionOutsideItsTableReadsPositionZero)
{
    device_->m_cartridge = 1;
    device_->m_color_output = 0;
    device_->m_photo_paper = 9;  // list D has four papers
    device_->m_dpi = 720;
    device_->m_both_side_process = 0;
    const JobSetupRecord s = setup();
    EXPECT_EQ(s.media_code, 0x119);
    EXPECT_EQ(s.mode_flags, 0x883);
}

TEST_F(RecordsTest, Color10ModeNamesTheThirdSibling)
{
    // The on pass runs before the off pass, and each pass uses fresh records, so neither result
    // can carry over.
    for (const std::int32_t on : {1, 0}) {
        device_->m_color10_mode = on;
        ModuleRecord modules{};
        ASSERT_EQ(device_->fill_module_record(&modules), &modules);
        JobIdentityRecord identity{};
        // 0x5A5A is a marker: with the mode on, the device clears the word to 0; with it off, the
        // word is left alone.
        identity.color10_word = 0x5A5A;
        device_->fill_identity_record(&identity);
        // The path list holds one entry: with the mode on it ends in the third module file, and
        // with it off it stops at the drv folder.
        const std::string list = modules.module_path_list[0];
        EXPECT_EQ(modules.module_path_list[1], nullptr);
        EXPECT_EQ(modules.path_list_count, 1);
        EXPECT_NE(modules.write_callback, nullptr);
        EXPECT_NE(std::string(modules.first_module_path).find("drv\\Z_PRB266.DLL"), std::string::npos);
        EXPECT_NE(std::string(modules.second_module_path).find("drv\\Z_PTX41B.DLL"), std::string::npos);
        if (on) {
            EXPECT_EQ(list.substr(list.size() - 16), "drv\\Z_PSV3KA.DLL");
            EXPECT_EQ(identity.color10_word, 0);
        } else {
            EXPECT_EQ(list.substr(list.size() - 4), "drv\\");
            EXPECT_EQ(identity.color10_word, 0x5A5A);
        }
    }
}

TEST_F(RecordsTest, IdentityTextsAndTheirLengths)
{
    JobIdentityRecord identity{};
    device_->fill_identity_record(&identity);
    EXPECT_EQ(identity.version, 3);
    EXPECT_STREQ(identity.driver_id, "ZANTO KDX 1.00");
    EXPECT_EQ(identity.driver_id_length, 14);
    // The platform answers Windows NT 6.2.
    EXPECT_STREQ(identity.os_text, "WinNT.6.2");
    EXPECT_EQ(identity.os_text_length, 9);

    // The expected user name is converted to code page 1252 and cut to 62 characters, as the
    // record holds it.
    WCHAR user[300] = {};
    DWORD size = 300;
    ASSERT_TRUE(GetUserNameW(user, &size));
    std::string expected_user = kvwin::to_cp1252(user);
    expected_user.resize(std::min<std::size_t>(expected_user.size(), 62));
    EXPECT_EQ(std::string(identity.user_name), expected_user);
    EXPECT_EQ(identity.user_name_length, static_cast<std::int32_t>(expected_user.size()));

    // A 16-character buffer fits the platform's longest NetBIOS computer name plus its terminator.
    WCHAR computer[16] = {};
    size = 16;
    ASSERT_TRUE(GetComputerNameW(computer, &size));
    EXPECT_EQ(std::string(identity.computer_name), kvwin::to_cp1252(computer));
    EXPECT_EQ(identity.computer_name_length, static_cast<std::int32_t>(std::strlen(identity.computer_name)));
    // The job name depends on the document, so here only its length field is checked against the
    // text.
    EXPECT_EQ(identity.job_name_length, static_cast<std::int32_t>(std::strlen(identity.job_name)));
}

TEST_F(RecordsTest, JobNamesOfDocumentNames)
{
    // These lengths sit around the 126-character cap on job names: 122 plus ".dwg" fits exactly,
    // while 130 plus ".dwg" is cut to 126 characters and loses the extension.
    const std::u16string long_130(130, u'a');
    const std::u16string long_122(122, u'b');
    const std::u16string long_folder = u"C:\\" + std::u16string(300, u'f') + u"\\deep.dwg";
    // Job names keep only the last path component, replace any extension after the last dot with
    // .dwg (or add it), and are converted to code page 1252, so ä becomes byte 0xE4; an empty name
    // gives just .dwg.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"C:\\dwg\\Plan-A.dwg", "Plan-A.dwg"},
        {u"D:\\x\\report.final.pdf", "report.final.dwg"},
        {u"sheet", "sheet.dwg"},
        {u"", ".dwg"},
        {u"C:\\plans\\" + long_130 + u".dwg", std::string(126, 'a')},
        {long_122, std::string(122, 'b') + ".dwg"},
        {u"C:\\caf\u00e9\\Pl\u00e4ne.dwg", "Pl\xe4ne.dwg"},
        {long_folder, "deep.dwg"},
    };
    for (const auto& [document, job] : cases) {
        begin(document.c_str());
        JobIdentityRecord identity{};
        device_->fill_identity_record(&identity);
        EXPECT_EQ(std::string(identity.job_name), job);
        EXPECT_EQ(identity.job_name_length, static_cast<std::int32_t>(job.size()));
    }
}

TEST_F(RecordsTest, ErrorCodesBecomeTexts)
{
    // Codes without a text of their own, such as -3 and -1, fall back to Other Error.
    const std::pair<std::int32_t, std::u16string> cases[] = {
        {-2, u"API Call Procedure Violation"},
        {-4, u"Failed to write to memory."},
        {-5, u"Incorrect handle used."},
        {-10, u"An error has occurred. The cause cannot be identified."},
        {-15, u"Spooler Error"},
        {-3, u"Other Error"},
        {-1, u"Other Error"},
    };
    for (const auto& [code, text] : cases) {
        // Resetting clears the previous case's scripted failure before the next one is set.
        script().reset();
        // Failing the first InitJob call with the code makes end() raise message 104 carrying that
        // code's text.
        script().fail_call("InitJob", 1, code);
        begin();
        draw_clear();
        const device_test::Thrown thrown = end();
        EXPECT_EQ(thrown.message_id, 104) << code;
        EXPECT_EQ(thrown.detail, text) << code;
    }
}

}  // namespace
}  // namespace pageout_test
