// Resources of a module: strings, dialogs, bitmaps and version information.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "probe.h"

// The documented sizes of the resource structures.
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
static_assert(sizeof(DLGTEMPLATE) == 18);
static_assert(sizeof(DLGITEMTEMPLATE) == 18);

namespace {

// Folder of the built test modules, from a build-time macro.
const std::string kModuleDir = KV_TEST_MODULE_DIR;

std::u16string module_path(const char* name)
{
    return kvwin::from_utf8(kModuleDir + "/" + name);
}

// Each test reads the resources of noentry.dll, loaded in SetUp and freed in TearDown.
class Win32Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryW(module_path("noentry.dll").c_str());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }
    HMODULE module_ = nullptr;
};

// cch is the buffer size in characters, answer the count LoadStringW should return without the
// terminator, and text the expected buffer contents.
struct StringCase {
    UINT id;
    int cch;
    int answer;
    const char16_t* text;
};

TEST_F(Win32Resources, LoadStringTruncation)
{
    // At most cch - 1 characters are copied plus a terminator: "Hello, world" has 12, so cch 13
    // keeps it all, cch 12 keeps "Hello, worl", and cch 1 leaves only the terminator; ids 15 and
    // 16 sit in different blocks of the string table.
    const StringCase cases[] = {
        {100, 100, 12, u"Hello, world"},
        {100, 13, 12, u"Hello, world"},
        {100, 12, 11, u"Hello, worl"},
        {100, 2, 1, u"H"},
        {100, 1, 0, u""},
        {1, 10, 3, u"One"},
        {2, 4096, 8, u" - by %s"},
        {15, 20, 7, u"Fifteen"},  // last of the first block
        {16, 20, 7, u"Sixteen"},
        {102, 20, 6, u"Caf\u00E9 \u20AC"},
        {101, 20, 0, u""},   // an empty string is not there
        {99, 20, 0, u""},    // missing in a present block
        {5000, 20, 0, u""},  // missing block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.id << " cch " << c.cch);
        // Four spare '#' characters past cch expose any write at index cch.
        std::vector<char16_t> buffer(static_cast<std::size_t>(c.cch) + 4, u'#');
        EXPECT_EQ(LoadStringW(module_, c.id, buffer.data(), c.cch), c.answer);
        EXPECT_EQ(std::u16string(buffer.data()), c.text);
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.cch)], u'#');  // nothing beyond the buffer
    }
}

// With cch 0 the buffer argument receives a pointer into the resource itself; the text there is
// not read as terminated, so 12 characters are compared explicitly, and a missing string yields 0
// and a null pointer.
TEST_F(Win32Resources, LoadStringReadOnlyPointerForm)
{
    const char16_t* text = nullptr;
    EXPECT_EQ(LoadStringW(module_, 100, reinterpret_cast<LPWSTR>(&text), 0), 12);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 12), u"Hello, world");
    EXPECT_EQ(LoadStringW(module_, 5000, reinterpret_cast<LPWSTR>(&text), 0), 0);
    EXPECT_EQ(text, nullptr);
}

// A null module means the program, which has no resources; LoadStringW still empties the buffer it
// was given.
TEST_F(Win32Resources, ProgramWithoutResources)
{
    char16_t buffer[8] = u"x";
    EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 8), 0);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(112), RT_DIALOG), nullptr);
}

TEST_F(Win32Resources, DialogTemplate)
{
    // The dialog is found by integer id and by its "#112" string form, and both lookups give the
    // same handle.
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(112), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FindResourceW(module_, u"#112", RT_DIALOG), found);
    const void* data = LockResource(LoadResource(module_, found));
    ASSERT_NE(data, nullptr);
    const auto dialog = kvwin::parse_dialog_template(data, SizeofResource(module_, found));
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->caption, u"Print Spool Status");
    EXPECT_EQ(dialog->style, 0x80000000u | 0x00C00000u | 0x00080000u | 0x80u | 0x40u);
    EXPECT_EQ(dialog->cx, 220);
    EXPECT_EQ(dialog->cy, 90);
    EXPECT_EQ(dialog->point_size, 8);
    EXPECT_EQ(dialog->font_face, u"MS Sans Serif");
    ASSERT_EQ(dialog->items.size(), 3u);
    // The first item's text is ordinal 138, the bitmap checked in the next test.
    const auto& bitmap = dialog->items[0];
    EXPECT_EQ(bitmap.class_name, u"Static");
    EXPECT_EQ(bitmap.id, 0xFFFF);
    ASSERT_TRUE(bitmap.text_ordinal.has_value());
    EXPECT_EQ(*bitmap.text_ordinal, 138);
    EXPECT_EQ(bitmap.style, 0x40000000u | 0x10000000u | 0xEu);
    const auto& progress = dialog->items[1];
    EXPECT_EQ(progress.class_name, u"msctls_progress32");
    EXPECT_EQ(progress.id, 1000);
    EXPECT_EQ(progress.y, 40);
    const auto& cancel = dialog->items[2];
    EXPECT_EQ(cancel.class_name, u"Button");
    EXPECT_EQ(cancel.text, u"Cancel");
    EXPECT_EQ(cancel.id, IDCANCEL);
    EXPECT_EQ(cancel.style, 0x40000000u | 0x00010000u);  // NOT WS_VISIBLE took the default away
    // A cut-short template is refused rather than read past its end.
    EXPECT_FALSE(kvwin::parse_dialog_template(data, SizeofResource(module_, found) - 4).has_value());
}

// A bitmap resource is the .bmp file minus its 14-byte file header: the 70-byte file gives a
// 56-byte resource equal to file bytes 14 to 69.
TEST_F(Win32Resources, BitmapIsTheFileWithoutItsFileHeader)
{
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(138), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    std::ifstream in(std::string(KV_TEST_SOURCE_DIR) + "/tiny.bmp", std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(file.size(), 70u);
    ASSERT_EQ(SizeofResource(module_, found), 56u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(module_, found)), file.data() + 14, 56), 0);
}

TEST_F(Win32Resources, LookupErrors)
{
    // A missing name in a present type and a missing type give different errors; a named lookup
    // finds nothing, and the dialog exists only in language 0x0409, not 0x0407.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(113), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(4)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceW(module_, u"NAMED", RT_DIALOG), nullptr);
    EXPECT_EQ(FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(112), 0x0407), nullptr);
    EXPECT_NE(FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(112), 0x0409), nullptr);
    // A handle that is not one of the module's entries.
    int not_a_resource = 0;
    EXPECT_EQ(LoadResource(module_, reinterpret_cast<HRSRC>(&not_a_resource)), nullptr);
    EXPECT_EQ(SizeofResource(module_, reinterpret_cast<HRSRC>(&not_a_resource)), 0u);
}

// handle starts at 1 so the check shows the size query writes 0 to it; a zero size leaves an empty
// block, which callers test with empty().
std::vector<std::uint8_t> version_of(const char* name)
{
    const auto path = module_path(name);
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<std::uint8_t> block(size);
    if (size > 0) {
        EXPECT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    }
    return block;
}

// The Translation value is an array of 4-byte entries, so the count is length / 4; a failed query
// gives an empty list.
std::vector<DWORD> translations(const void* block)
{
    LPVOID data = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block, u"\\VarFileInfo\\Translation", &data, &length)) {
        return {};
    }
    std::vector<DWORD> out(length / 4);
    std::memcpy(out.data(), data, out.size() * 4);
    return out;
}

// A failed query returns the "<missing>" marker so cases compare plain strings; otherwise the text
// is read up to its terminator, and the optional length reports what VerQueryValueW gave.
std::u16string query_string(const void* block, const char16_t* path, UINT* length = nullptr)
{
    LPVOID data = nullptr;
    UINT n = 0;
    if (!VerQueryValueW(block, path, &data, &n)) {
        return u"<missing>";
    }
    if (length != nullptr) {
        *length = n;
    }
    return std::u16string(static_cast<const char16_t*>(data));
}

// Version data is read from the file without starting the module: no attach is recorded and the
// module stays unloaded; lowercase keys such as "040904b0" and "moduletype" still match, and the
// 27-character description reports length 28.
TEST(Win32Version, OneTranslationReadWithoutStartingTheModule)
{
    probe_reset();
    const auto block = version_of("counting.dll");
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(probe_count("counting", DLL_PROCESS_ATTACH), 0);
    EXPECT_EQ(GetModuleHandleW(u"counting.dll"), nullptr);
    const auto list = translations(block.data());
    ASSERT_EQ(list.size(), 1u);
    // The entry keeps language in its low word and code page in its high word, while the key
    // "040904B0" puts them the other way round; %X prints "4B00409" with no leading zero.
    EXPECT_EQ(list[0], 0x04B00409u);
    EXPECT_EQ(kvwin::format(u"%X", list[0]), u"4B00409");
    UINT length = 0;
    EXPECT_EQ(query_string(block.data(), u"\\StringFileInfo\\040904B0\\FileDescription", &length),
              u"Kavel Raster Printer Driver");
    EXPECT_EQ(length, 28u);  // characters with the terminator
    EXPECT_EQ(query_string(block.data(), u"\\StringFileInfo\\040904b0\\moduletype"), u"00000001");
    EXPECT_EQ(query_string(block.data(), u"\\StringFileInfo\\040904B0\\OriginalFilename"), u"counting.dll");
    EXPECT_EQ(query_string(block.data(), u"\\StringFileInfo\\040904B0\\NoSuchKey"), u"<missing>");
    EXPECT_EQ(query_string(block.data(), u"\\StringFileInfo\\04070000\\CompanyName"), u"<missing>");
}

TEST(Win32Version, TwoTranslationsInTheirOrder)
{
    // Translations come back in declared order; the German table has its own CompanyName, and the
    // empty Comments text overwrites the preset 9 with length 1, the terminator only.
    const auto block = version_of("noentry.dll");
    ASSERT_FALSE(block.empty());
    const auto list = translations(block.data());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], 0x04B00409u);
    EXPECT_EQ(list[1], 0x04B00407u);
    EXPECT_EQ(query_string(block.data(), u"\\StringFileInfo\\040704B0\\CompanyName"), u"ZANTO GmbH");
    UINT length = 9;
    EXPECT_EQ(query_string(block.data(), u"\\StringFileInfo\\040904B0\\Comments", &length), u"");
    EXPECT_EQ(length, 1u);
}

TEST(Win32Version, FixedFileInfo)
{
    const auto block = version_of("counting.dll");
    LPVOID data = nullptr;
    UINT length = 0;
    // The root path "\\" gives the fixed block of exactly 52 bytes; a file version whose high part
    // is 12 << 16 and low part 0 reads as 12.0.0.0.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &data, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO info{};
    std::memcpy(&info, data, sizeof info);
    EXPECT_EQ(info.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(info.dwFileVersionMS, 12u << 16);
    EXPECT_EQ(info.dwFileVersionLS, 0u);
    EXPECT_EQ(info.dwProductVersionMS, 12u << 16);
    EXPECT_EQ(info.dwFileType, VFT_DLL);
    EXPECT_EQ(info.dwFileOS, VOS_NT_WINDOWS32);
}

TEST(Win32Version, TooSmallBufferIsCutAndQueriesStayInside)
{
    const auto path = module_path("noentry.dll");
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 200u);
    // The buffer is pre-filled with 0xCD and only 120 of its bytes are offered, so byte 120
    // staying 0xCD shows nothing was written past the cut; the root block still answers, but
    // Translation lies beyond byte 120 and is not found.
    std::vector<std::uint8_t> block(size, 0xCD);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, 120, block.data()));
    EXPECT_EQ(block[120], 0xCD);
    LPVOID data = nullptr;
    UINT length = 0;
    EXPECT_TRUE(VerQueryValueW(block.data(), u"\\", &data, &length));
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &data, &length));
}

// A version tree node: length, value length, type, key, value, children, each part padded to
// four bytes.
std::vector<std::uint8_t> version_node(const std::u16string& key, std::uint16_t type,
                                       const std::vector<std::uint8_t>& value, std::uint16_t value_length,
                                       const std::vector<std::uint8_t>& children)
{
    // Six header bytes are reserved and filled last, once the size is known; the key is written as
    // little-endian UTF-16 with its terminator, so "Translation" takes 6 + 24 = 30 bytes, padded
    // to 32.
    std::vector<std::uint8_t> node(6, 0);
    // Adding 3 and clearing the low two bits rounds up to a multiple of four, for example 30 to 32
    // and 32 to itself.
    const auto pad = [&node] { node.resize((node.size() + 3) & ~std::size_t{3}, 0); };
    for (char16_t c : key + u'\0') {
        node.push_back(static_cast<std::uint8_t>(c & 0xFF));
        node.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    pad();
    node.insert(node.end(), value.begin(), value.end());
    pad();
    node.insert(node.end(), children.begin(), children.end());
    // The length covers key, value, padding and children, held in 16 bits; value_length is passed
    // separately since for text it counts characters (Comments holds 2 bytes but has value length
    // 1).
    const auto length = static_cast<std::uint16_t>(node.size());
    std::memcpy(node.data(), &length, 2);
    std::memcpy(node.data() + 2, &value_length, 2);
    std::memcpy(node.data() + 4, &type, 2);
    return node;
}

// Type 0 marks binary nodes and 1 text nodes; an empty Translation and a terminator-only Comments
// must both answer TRUE.
TEST(Win32Version, PresentValuesAnswerTrueAlsoWhenEmpty)
{
    // VS_VERSION_INFO > VarFileInfo > Translation (empty) and StringFileInfo > 040904B0 >
    // Comments (text of one character: the terminator).
    const auto translation = version_node(u"Translation", 0, {}, 0, {});
    const auto var_info = version_node(u"VarFileInfo", 1, {}, 0, translation);
    const auto comments = version_node(u"Comments", 1, {0, 0}, 1, {});
    const auto table = version_node(u"040904B0", 1, {}, 0, comments);
    const auto string_info = version_node(u"StringFileInfo", 1, {}, 0, table);
    std::vector<std::uint8_t> children = string_info;
    children.insert(children.end(), var_info.begin(), var_info.end());
    const auto block = version_node(u"VS_VERSION_INFO", 0, {}, 0, children);

    struct Case {
        const char16_t* path;
        BOOL answer;
        UINT length;
    };
    const Case cases[] = {
        {u"\\VarFileInfo\\Translation", TRUE, 0},
        {u"\\StringFileInfo\\040904B0\\Comments", TRUE, 1},
        {u"\\VarFileInfo\\NoSuchValue", FALSE, 0},
        {u"\\NoSuchBlock\\Translation", FALSE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kvwin::to_utf8(c.path));
        LPVOID data = nullptr;
        // Presetting 99 shows that length is written on failure too, where it becomes 0.
        UINT length = 99;
        EXPECT_EQ(VerQueryValueW(block.data(), c.path, &data, &length), c.answer);
        EXPECT_EQ(length, c.length);
        if (c.answer) {
            EXPECT_NE(data, nullptr);
        }
    }
}

TEST(Win32Version, FilesWithoutVersionInformation)
{
    struct Case {
        std::u16string path;
        DWORD error;
    };
    // A missing file gives ERROR_FILE_NOT_FOUND, while a module without resources and a file that
    // is not a module both give ERROR_RESOURCE_DATA_NOT_FOUND; GetFileVersionInfoW fails for all
    // three.
    const Case cases[] = {
        {module_path("absent.dll"), ERROR_FILE_NOT_FOUND},
        {module_path("refusing.dll"), ERROR_RESOURCE_DATA_NOT_FOUND},  // no resources at all
        {kvwin::from_utf8(std::string(KV_TEST_SOURCE_DIR) + "/tiny.bmp"),
         ERROR_RESOURCE_DATA_NOT_FOUND},  // not a module
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kvwin::to_utf8(c.path));
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(c.path.c_str(), nullptr), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        std::uint8_t buffer[64];
        EXPECT_FALSE(GetFileVersionInfoW(c.path.c_str(), 0, sizeof buffer, buffer));
    }
}

}  // namespace
