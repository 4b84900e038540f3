// kvrescomp: turns a resource source (JSON, see platform/win32/README.md) into a C++ source
// that holds the module's resource directory in the section the resource calls read.
//
//   kvrescomp INPUT.json OUTPUT.cpp [--depfile FILE]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../src/resformat.h"

namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;
namespace rf = kvwin::resformat;

// One resource before layout: type, id and language together are the directory key, and
// directory() rejects two entries that share all three. The bytes in data are copied unchanged to
// a 4-byte aligned offset in the output.
struct Resource {
    std::uint16_t type;
    std::uint16_t id;
    std::uint16_t language;
    std::vector<std::uint8_t> data;
};

// Messages start with the JSON path of the faulty value, such as "dialogs.101.controls[2].x". main
// prints them after the input file name, and it rewraps nlohmann::json exceptions into this type
// first.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Named constants usable in numbers and style expressions.
const std::map<std::string, std::uint32_t>& constants()
{
    // Lookup is by exact, case-sensitive name. Some names share a value (WS_GROUP and
    // WS_MINIMIZEBOX are both 0x20000, and TBS_TOP and TBS_LEFT are both 0x4), so a name may be
    // looked up from a value, but never the reverse.
    static const std::map<std::string, std::uint32_t> table = {
        {"WS_OVERLAPPED", 0x00000000},
        {"WS_POPUP", 0x80000000},
        {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000},
        {"WS_VISIBLE", 0x10000000},
        {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000},
        {"WS_CLIPCHILDREN", 0x02000000},
        {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000},
        {"WS_BORDER", 0x00800000},
        {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000},
        {"WS_HSCROLL", 0x00100000},
        {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000},
        {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000},
        {"WS_MINIMIZEBOX", 0x00020000},
        {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_EX_DLGMODALFRAME", 0x1},
        {"WS_EX_NOPARENTNOTIFY", 0x4},
        {"WS_EX_TOPMOST", 0x8},
        {"WS_EX_TRANSPARENT", 0x20},
        {"WS_EX_TOOLWINDOW", 0x80},
        {"WS_EX_WINDOWEDGE", 0x100},
        {"WS_EX_CLIENTEDGE", 0x200},
        {"WS_EX_CONTEXTHELP", 0x400},
        {"WS_EX_STATICEDGE", 0x20000},
        {"WS_EX_APPWINDOW", 0x40000},
        {"DS_ABSALIGN", 0x1},
        {"DS_SYSMODAL", 0x2},
        {"DS_3DLOOK", 0x4},
        {"DS_FIXEDSYS", 0x8},
        {"DS_NOFAILCREATE", 0x10},
        {"DS_LOCALEDIT", 0x20},
        {"DS_SETFONT", 0x40},
        {"DS_MODALFRAME", 0x80},
        {"DS_NOIDLEMSG", 0x100},
        {"DS_SETFOREGROUND", 0x200},
        {"DS_CONTROL", 0x400},
        {"DS_CENTER", 0x800},
        {"DS_CENTERMOUSE", 0x1000},
        {"DS_CONTEXTHELP", 0x2000},
        {"DS_SHELLFONT", 0x48},
        {"BS_PUSHBUTTON", 0x0},
        {"BS_DEFPUSHBUTTON", 0x1},
        {"BS_CHECKBOX", 0x2},
        {"BS_AUTOCHECKBOX", 0x3},
        {"BS_RADIOBUTTON", 0x4},
        {"BS_3STATE", 0x5},
        {"BS_AUTO3STATE", 0x6},
        {"BS_GROUPBOX", 0x7},
        {"BS_USERBUTTON", 0x8},
        {"BS_AUTORADIOBUTTON", 0x9},
        {"BS_OWNERDRAW", 0xB},
        {"BS_LEFTTEXT", 0x20},
        {"BS_TEXT", 0x0},
        {"BS_ICON", 0x40},
        {"BS_BITMAP", 0x80},
        {"BS_LEFT", 0x100},
        {"BS_RIGHT", 0x200},
        {"BS_CENTER", 0x300},
        {"BS_TOP", 0x400},
        {"BS_BOTTOM", 0x800},
        {"BS_VCENTER", 0xC00},
        {"BS_PUSHLIKE", 0x1000},
        {"BS_MULTILINE", 0x2000},
        {"BS_NOTIFY", 0x4000},
        {"BS_FLAT", 0x8000},
        {"ES_LEFT", 0x0},
        {"ES_CENTER", 0x1},
        {"ES_RIGHT", 0x2},
        {"ES_MULTILINE", 0x4},
        {"ES_UPPERCASE", 0x8},
        {"ES_LOWERCASE", 0x10},
        {"ES_PASSWORD", 0x20},
        {"ES_AUTOVSCROLL", 0x40},
        {"ES_AUTOHSCROLL", 0x80},
        {"ES_NOHIDESEL", 0x100},
        {"ES_OEMCONVERT", 0x400},
        {"ES_READONLY", 0x800},
        {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        {"SS_LEFT", 0x0},
        {"SS_CENTER", 0x1},
        {"SS_RIGHT", 0x2},
        {"SS_ICON", 0x3},
        {"SS_BLACKRECT", 0x4},
        {"SS_GRAYRECT", 0x5},
        {"SS_WHITERECT", 0x6},
        {"SS_BLACKFRAME", 0x7},
        {"SS_GRAYFRAME", 0x8},
        {"SS_WHITEFRAME", 0x9},
        {"SS_USERITEM", 0xA},
        {"SS_SIMPLE", 0xB},
        {"SS_LEFTNOWORDWRAP", 0xC},
        {"SS_OWNERDRAW", 0xD},
        {"SS_BITMAP", 0xE},
        {"SS_ENHMETAFILE", 0xF},
        {"SS_ETCHEDHORZ", 0x10},
        {"SS_ETCHEDVERT", 0x11},
        {"SS_ETCHEDFRAME", 0x12},
        {"SS_REALSIZECONTROL", 0x40},
        {"SS_NOPREFIX", 0x80},
        {"SS_NOTIFY", 0x100},
        {"SS_CENTERIMAGE", 0x200},
        {"SS_RIGHTJUST", 0x400},
        {"SS_REALSIZEIMAGE", 0x800},
        {"SS_SUNKEN", 0x1000},
        {"CBS_SIMPLE", 0x1},
        {"CBS_DROPDOWN", 0x2},
        {"CBS_DROPDOWNLIST", 0x3},
        {"CBS_OWNERDRAWFIXED", 0x10},
        {"CBS_OWNERDRAWVARIABLE", 0x20},
        {"CBS_AUTOHSCROLL", 0x40},
        {"CBS_OEMCONVERT", 0x80},
        {"CBS_SORT", 0x100},
        {"CBS_HASSTRINGS", 0x200},
        {"CBS_NOINTEGRALHEIGHT", 0x400},
        {"CBS_DISABLENOSCROLL", 0x800},
        {"LBS_NOTIFY", 0x1},
        {"LBS_SORT", 0x2},
        {"LBS_OWNERDRAWFIXED", 0x10},
        {"LBS_HASSTRINGS", 0x40},
        {"LBS_NOINTEGRALHEIGHT", 0x100},
        {"PBS_SMOOTH", 0x1},
        {"PBS_VERTICAL", 0x4},
        {"PBS_MARQUEE", 0x8},
        {"TBS_AUTOTICKS", 0x1},
        {"TBS_VERT", 0x2},
        {"TBS_HORZ", 0x0},
        {"TBS_TOP", 0x4},
        {"TBS_BOTTOM", 0x0},
        {"TBS_LEFT", 0x4},
        {"TBS_RIGHT", 0x0},
        {"TBS_BOTH", 0x8},
        {"TBS_NOTICKS", 0x10},
        {"TBS_ENABLESELRANGE", 0x20},
        {"TBS_FIXEDLENGTH", 0x40},
        {"TBS_NOTHUMB", 0x80},
        {"TBS_TOOLTIPS", 0x100},
        {"IDOK", 1},
        {"IDCANCEL", 2},
        {"IDABORT", 3},
        {"IDRETRY", 4},
        {"IDIGNORE", 5},
        {"IDYES", 6},
        {"IDNO", 7},
        {"IDHELP", 9},
        {"IDC_STATIC", 0xFFFF},
        {"VOS_UNKNOWN", 0x0},
        {"VOS_NT", 0x40000},
        {"VOS__WINDOWS32", 0x4},
        {"VOS_NT_WINDOWS32", 0x40004},
        {"VFT_UNKNOWN", 0x0},
        {"VFT_APP", 0x1},
        {"VFT_DLL", 0x2},
        {"VS_FF_DEBUG", 0x1},
        {"VS_FF_PRERELEASE", 0x2},
        {"VS_FF_PATCHED", 0x4},
        {"VS_FF_PRIVATEBUILD", 0x8},
        {"VS_FF_SPECIALBUILD", 0x20},
        {"VS_FFI_FILEFLAGSMASK", 0x3F},
    };
    return table;
}

// Only spaces and tabs are stripped. A blank string gives an empty result, which number() then
// skips as an empty part.
std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) {
        return {};
    }
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Constants are tried before numbers. stoll with base 0 then reads "16" as decimal, "0x10" as hex
// and "010" as octal.
std::uint32_t parse_term(const std::string& term, const std::string& where)
{
    const auto& table = constants();
    auto found = table.find(term);
    if (found != table.end()) {
        return found->second;
    }
    try {
        std::size_t used = 0;
        long long v = std::stoll(term, &used, 0);
        // The whole term must be consumed, so "12px" is rejected. The range admits negative 32-bit
        // values: "-1" becomes 0xFFFFFFFF.
        if (used == term.size() && v >= -0x80000000LL && v <= 0xFFFFFFFFLL) {
            return static_cast<std::uint32_t>(v);
        }
    } catch (const std::exception&) {
    }
    // A term that is neither a constant nor a number ends up here, and so does a number out of
    // range. stoll's invalid_argument and out_of_range are swallowed above so that this message
    // carries the location.
    throw Error(where + ": unknown value \"" + term + "\"");
}

// A number: a JSON integer, or a text "A | B | 0x10 | NOT C" of numbers and constants.
std::uint32_t number(const json& value, const std::string& where, std::uint32_t base = 0)
{
    // A plain JSON integer is returned as it is and ignores base. Only text forms start from base.
    if (value.is_number_integer()) {
        const auto v = value.get<long long>();
        if (v < -0x80000000LL || v > 0xFFFFFFFFLL) {
            throw Error(where + ": number out of range");
        }
        return static_cast<std::uint32_t>(v);
    }
    if (!value.is_string()) {
        throw Error(where + ": a number or a text of constants is expected");
    }
    // Parts apply from left to right. With base 0x50000000, "NOT WS_VISIBLE | WS_TABSTOP" first
    // clears 0x10000000 to give 0x40000000, then sets 0x10000 to give 0x40010000. An empty text
    // returns base unchanged.
    std::uint32_t result = base;
    std::stringstream parts(value.get<std::string>());
    std::string part;
    while (std::getline(parts, part, '|')) {
        part = trim(part);
        // The prefix is matched exactly as "NOT " with one space after trimming, so "not X" or
        // "NOTX" falls through to parse_term and fails there.
        if (part.rfind("NOT ", 0) == 0) {
            result &= ~parse_term(trim(part.substr(4)), where);
        } else if (!part.empty()) {
            result |= parse_term(part, where);
        }
    }
    return result;
}

// Accepts 0..0xFFFF, and also negatives from -32768 to -1, which number() has sign-extended to
// 0xFFFF8000..0xFFFFFFFF. Those are truncated to 16 bits: -1 gives 0xFFFF and -32768 gives 0x8000,
// while 70000 is rejected.
std::uint16_t number16(const json& value, const std::string& where)
{
    const std::uint32_t v = number(value, where);
    if (v > 0xFFFF && v < 0xFFFF8000u) {
        throw Error(where + ": does not fit in 16 bits");
    }
    return static_cast<std::uint16_t>(v);
}

// The key is required. The 32-bit pattern is read back as signed, so "-5" (0xFFFFFFFB) becomes -5.
// Anything outside int16 is an error, and callers store the result as its 16-bit two's-complement
// pattern.
std::int16_t coordinate(const json& object, const char* key, const std::string& where)
{
    if (!object.contains(key)) {
        throw Error(where + ": \"" + key + "\" is missing");
    }
    const auto v = static_cast<std::int32_t>(number(object.at(key), where + "." + key));
    if (v < -32768 || v > 32767) {
        throw Error(where + "." + key + ": out of range");
    }
    return static_cast<std::int16_t>(v);
}

// The JSON object key is parsed as a text of constants, so "101", "0x65" and "IDOK" all work as
// ids. Two spellings of one number collide as the same id.
std::uint16_t id_from_key(const std::string& key, const std::string& where)
{
    return number16(json(key), where + " id");
}

// Converts UTF-8 to UTF-16. Lead bytes pick 0 to 3 continuation bytes, and each continuation must
// match 10xxxxxx. Code points of 0x10000 and above become surrogate pairs.
std::u16string utf16(const std::string& s, const std::string& where)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c = 0;
        int extra = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, extra = 3;
        } else {
            throw Error(where + ": text is not UTF-8");
        }
        // With extra continuation bytes, the last one sits at i + extra, so that index must be
        // below size. A truncated sequence at the end throws here instead of reading past the
        // string.
        if (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size()) {
            throw Error(where + ": text is not UTF-8");
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                throw Error(where + ": text is not UTF-8");
            }
            c = (c << 6) | (next & 0x3F);
        }
        i += static_cast<std::size_t>(extra) + 1;
        // For U+1F600, c becomes 0xF600. The high unit is 0xD800 + 0x3D = 0xD83D and the low unit
        // is 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// A growable byte buffer that writes little-endian integers. Several Writers are used as scratch
// buffers and then spliced into a parent, so offsets and alignment are relative to each buffer's
// own start.
class Writer {
public:
    std::vector<std::uint8_t> bytes;
    void u16(std::uint16_t v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    // Writes the text followed by a 16-bit zero terminator, so an empty text takes two bytes.
    void text(const std::u16string& s)
    {
        for (char16_t c : s) {
            u16(c);
        }
        u16(0);
    }
    // Pads with zero bytes to a multiple of 4 measured from this buffer's start. Alignment in the
    // final image therefore holds only when the buffer itself lands on a 4-byte boundary.
    void align4()
    {
        while (bytes.size() % 4 != 0) {
            bytes.push_back(0);
        }
    }
    // Overwrites two bytes already written, used to back-fill lengths. at + 1 must already lie
    // inside the buffer.
    void put16(std::size_t at, std::uint16_t v)
    {
        bytes[at] = static_cast<std::uint8_t>(v);
        bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
};

// Strings go out as table blocks of 16 entries. Each block becomes one resource whose id is the
// block number, and each entry is a 16-bit length followed by that many UTF-16 units, with no
// terminator.
void add_strings(const json& strings, std::uint16_t language, std::vector<Resource>& out)
{
    std::map<std::uint16_t, std::map<int, std::u16string>> blocks;
    for (const auto& [key, value] : strings.items()) {
        const std::string where = "strings." + key;
        const std::uint16_t id = id_from_key(key, where);
        if (!value.is_string()) {
            throw Error(where + ": a text is expected");
        }
        std::u16string text = utf16(value.get<std::string>(), where);
        // The limit comes from the 16-bit length prefix written below.
        if (text.size() > 0xFFFF) {
            throw Error(where + ": text too long");
        }
        // Block is id / 16 + 1 and slot is id % 16, so id 101 lands in block 7, slot 5. A second
        // key with the same numeric id silently replaces the first text.
        blocks[static_cast<std::uint16_t>((id >> 4) + 1)][id & 15] = std::move(text);
    }
    // The std::map yields blocks in ascending order. Only blocks that hold at least one text are
    // emitted.
    for (const auto& [block, texts] : blocks) {
        Writer w;
        for (int i = 0; i < 16; ++i) {
            auto found = texts.find(i);
            // Slots with no text are written as a zero length, so every block holds exactly 16
            // entries.
            const std::u16string text = found != texts.end() ? found->second : std::u16string();
            w.u16(static_cast<std::uint16_t>(text.size()));
            for (char16_t c : text) {
                w.u16(c);
            }
        }
        out.push_back({rf::kTypeString, block, language, std::move(w.bytes)});
    }
}

// Returns the predefined class ordinal for a known class name, compared case-insensitively. It
// returns 0 otherwise, which the caller treats as "write the name as text".
std::uint16_t predefined_atom(const std::string& name)
{
    static const std::map<std::string, std::uint16_t> atoms = {
        {"button", 0x80}, {"edit", 0x81}, {"static", 0x82}, {"listbox", 0x83}, {"scrollbar", 0x84}, {"combobox", 0x85}};
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto found = atoms.find(lower);
    return found != atoms.end() ? found->second : 0;
}

// Builds each dialog as a binary dialog template, either standard or extended. Layout: header,
// control count, x/y/cx/cy, menu, class, caption and optional font, then each control on a 4-byte
// boundary.
void add_dialogs(const json& dialogs, std::uint16_t language, std::vector<Resource>& out)
{
    constexpr std::uint32_t kSetFont = 0x40;
    // WS_CHILD | WS_VISIBLE, the starting point for control style texts.
    constexpr std::uint32_t kChildVisible = 0x40000000 | 0x10000000;
    for (const auto& [key, d] : dialogs.items()) {
        const std::string where = "dialogs." + key;
        const std::uint16_t id = id_from_key(key, where);
        // DS_SETFONT (0x40) is forced on whenever a font object is present, because the font
        // fields below are only written in that case.
        std::uint32_t style = d.contains("style") ? number(d.at("style"), where + ".style") : 0;
        const bool has_font = d.contains("font");
        if (has_font) {
            style |= kSetFont;
        }
        const json controls = d.value("controls", json::array());
        // The count is stored in 16 bits.
        if (controls.size() > 0xFFFF) {
            throw Error(where + ": too many controls");
        }
        // An extended template (DLGTEMPLATEEX) carries help ids and the font's weight, italic
        // flag and character set; the standard one has no room for them.
        const bool extended = d.value("extended", false);
        // Rejects keys that the standard layout cannot store, instead of dropping them silently.
        const auto only_extended = [&](const json& object, const char* k, const std::string& at) {
            if (!extended && object.contains(k)) {
                throw Error(at + "." + k + ": only an extended dialog (\"extended\": true) has it");
            }
        };
        only_extended(d, "help_id", where);
        const std::uint32_t ex_style = d.contains("exstyle") ? number(d.at("exstyle"), where + ".exstyle") : 0;
        Writer w;
        // Extended header order: version 1, signature 0xFFFF, help id, extended style, style. The
        // standard header has style first and the extended style second, with no help id.
        if (extended) {
            w.u16(1);       // version
            w.u16(0xFFFF);  // signature
            w.u32(d.contains("help_id") ? number(d.at("help_id"), where + ".help_id") : 0);
            w.u32(ex_style);
            w.u32(style);
        } else {
            w.u32(style);
            w.u32(ex_style);
        }
        // The count written here must equal the number of control records that follow.
        w.u16(static_cast<std::uint16_t>(controls.size()));
        for (const char* k : {"x", "y", "cx", "cy"}) {
            w.u16(static_cast<std::uint16_t>(coordinate(d, k, where)));
        }
        // An empty or absent name is written as a single zero word, meaning none. Otherwise the
        // name is written as terminated UTF-16 text.
        for (const char* k : {"menu", "class"}) {
            const std::string name = d.value(k, std::string());
            if (name.empty()) {
                w.u16(0);
            } else {
                w.text(utf16(name, where + "." + k));
            }
        }
        // The caption is always present: an absent caption is just the two-byte terminator.
        w.text(utf16(d.value("caption", std::string()), where + ".caption"));
        if (has_font) {
            const json& font = d.at("font");
            // Point size, defaulting to 8. Weight, italic and charset exist only in the extended
            // layout, and the checks below run before anything of them is written.
            w.u16(number16(font.value("size", json(8)), where + ".font.size"));
            for (const char* k : {"weight", "italic", "charset"}) {
                only_extended(font, k, where + ".font");
            }
            if (extended) {
                w.u16(number16(font.value("weight", json(400)), where + ".font.weight"));
                // Italic is one byte, then charset is one byte (default 1). Together they keep the
                // following face text on a 2-byte boundary.
                w.bytes.push_back(font.value("italic", false) ? 1 : 0);
                const std::uint16_t charset = number16(font.value("charset", json(1)), where + ".font.charset");
                if (charset > 0xFF) {
                    throw Error(where + ".font.charset: 0..255 expected");
                }
                w.bytes.push_back(static_cast<std::uint8_t>(charset));
            }
            w.text(utf16(font.value("face", std::string("MS Shell Dlg")), where + ".font.face"));
        }
        // Every control record must start on a 4-byte boundary. The header and previous control
        // can end on any even offset, so padding is inserted first.
        int index = 0;
        for (const json& c : controls) {
            const std::string cw = where + ".controls[" + std::to_string(index++) + "]";
            w.align4();
            only_extended(c, "help_id", cw);
            // As a dialog template's control: a style text starts from WS_CHILD | WS_VISIBLE
            // ("NOT WS_VISIBLE" takes it away), no style at all is just that, and a plain number is
            // taken as it is.
            const std::uint32_t control_style =
                c.contains("style") ? number(c.at("style"), cw + ".style", kChildVisible) : kChildVisible;
            // The extended style has no base and is 0 when absent.
            const std::uint32_t control_ex_style = c.contains("exstyle") ? number(c.at("exstyle"), cw + ".exstyle") : 0;
            if (extended) {
                w.u32(c.contains("help_id") ? number(c.at("help_id"), cw + ".help_id") : 0);
                w.u32(control_ex_style);
                w.u32(control_style);
            } else {
                w.u32(control_style);
                w.u32(control_ex_style);
            }
            for (const char* k : {"x", "y", "cx", "cy"}) {
                w.u16(static_cast<std::uint16_t>(coordinate(c, k, cw)));
            }
            // An absent id becomes 0xFFFF, the IDC_STATIC value. A negative id such as -1 also
            // lands on 0xFFFF through number16.
            const std::uint16_t control_id = c.contains("id") ? number16(c.at("id"), cw + ".id") : 0xFFFF;
            if (extended) {
                // A 32-bit id; IDC_STATIC is -1 in it.
                w.u32(control_id == 0xFFFF ? 0xFFFFFFFFu : control_id);
            } else {
                w.u16(control_id);
            }
            // class must be a JSON string; another type raises a json exception, which main
            // reports as an unexpected value.
            if (!c.contains("class")) {
                throw Error(cw + ": \"class\" is missing");
            }
            const std::string class_name = c.at("class").get<std::string>();
            // Known classes are written as the 0xFFFF marker followed by the ordinal (0x80..0x85),
            // and other names as text.
            if (std::uint16_t atom = predefined_atom(class_name)) {
                w.u16(0xFFFF);
                w.u16(atom);
            } else {
                w.text(utf16(class_name, cw + ".class"));
            }
            // text_id writes the 0xFFFF marker and a resource number instead of inline text.
            // Otherwise the text defaults to empty.
            if (c.contains("text_id")) {
                w.u16(0xFFFF);
                w.u16(number16(c.at("text_id"), cw + ".text_id"));
            } else {
                w.text(utf16(c.value("text", std::string()), cw + ".text"));
            }
            w.u16(0);  // no creation data
        }
        out.push_back({rf::kTypeDialog, id, language, std::move(w.bytes)});
    }
}

// Reads the whole file as raw bytes. An empty file gives an empty vector, which the BMP check then
// rejects.
std::vector<std::uint8_t> read_file(const fs::path& path, const std::string& where)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Error(where + ": cannot read " + path.string());
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each key is a bitmap id and each value is a file path relative to the JSON file's folder. The
// bytes are stored with their file header stripped.
void add_bitmaps(const json& bitmaps, std::uint16_t language, const fs::path& folder, std::vector<Resource>& out,
                 std::vector<std::string>& inputs)
{
    for (const auto& [key, value] : bitmaps.items()) {
        const std::string where = "bitmaps." + key;
        const std::uint16_t id = id_from_key(key, where);
        const fs::path file = folder / value.get<std::string>();
        // The path is recorded before reading, so the depfile would list the file, but a failed
        // read throws and no depfile is written.
        inputs.push_back(file.string());
        std::vector<std::uint8_t> bytes = read_file(file, where);
        // A bitmap resource is the BMP file without its 14-byte file header.
        if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') {
            throw Error(where + ": " + file.string() + " is not a BMP file");
        }
        bytes.erase(bytes.begin(), bytes.begin() + 14);
        out.push_back({rf::kTypeBitmap, id, language, std::move(bytes)});
    }
}

// One node of the version tree; children are written by the callback.
template <typename Children>
void version_node(Writer& w, const std::u16string& key, std::uint16_t type, const std::vector<std::uint8_t>& value,
                  std::uint16_t value_length, Children children)
{
    // Padding before the node belongs to the enclosing node, so start marks the first byte of this
    // node itself.
    w.align4();
    const std::size_t start = w.bytes.size();
    // A length placeholder, patched at the end once the children's size is known.
    w.u16(0);
    w.u16(value_length);
    // type is 0 for a binary value and 1 for text. value_length counts bytes for binary values and
    // UTF-16 characters with the terminator for text.
    w.u16(type);
    w.text(key);
    w.align4();
    w.bytes.insert(w.bytes.end(), value.begin(), value.end());
    children(w);
    // The length covers header, key, padding, value and all children, but not padding added later
    // before a sibling.
    const std::size_t length = w.bytes.size() - start;
    if (length > 0xFFFF) {
        throw Error("version: information too large");
    }
    w.put16(start, static_cast<std::uint16_t>(length));
}

// Splits a four-part version into two dwords. Missing trailing parts are zero, so "2.1" gives
// (0x00020001, 0) and an empty string gives (0, 0). Each part passes through number(), so
// constants are accepted.
std::pair<std::uint32_t, std::uint32_t> four_part_version(const json& v, const std::string& where)
{
    std::uint32_t parts[4] = {};
    if (v.is_string()) {
        std::stringstream in(v.get<std::string>());
        std::string part;
        int i = 0;
        while (std::getline(in, part, '.')) {
            if (i >= 4) {
                throw Error(where + ": at most four numbers");
            }
            parts[i++] = number(json(trim(part)), where);
        }
    } else if (v.is_array() && v.size() <= 4) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            parts[i] = number(v[i], where);
        }
    } else {
        throw Error(where + ": \"a.b.c.d\" or [a, b, c, d] is expected");
    }
    for (auto p : parts) {
        if (p > 0xFFFF) {
            throw Error(where + ": each number must fit in 16 bits");
        }
    }
    return {(parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]};
}

// Builds the version resource as a tree. Root VS_VERSION_INFO holds the fixed info, then an
// optional StringFileInfo with one table per language/code-page key, then a VarFileInfo with the
// Translation array.
void add_version(const json& v, std::uint16_t language, std::vector<Resource>& out)
{
    const std::string where = "version";
    Writer fixed;
    const auto file_version = four_part_version(v.value("file_version", json("0.0.0.0")), where + ".file_version");
    // product_version falls back to file_version, and then to all zeros.
    const auto product_version = four_part_version(v.value("product_version", v.value("file_version", json("0.0.0.0"))),
                                                   where + ".product_version");
    // The fixed-info signature and structure version 1.0, both fixed values of that layout.
    fixed.u32(0xFEEF04BDu);
    fixed.u32(0x00010000u);
    fixed.u32(file_version.first);
    fixed.u32(file_version.second);
    fixed.u32(product_version.first);
    fixed.u32(product_version.second);
    fixed.u32(number(v.value("file_flags_mask", json("VS_FFI_FILEFLAGSMASK")), where + ".file_flags_mask"));
    fixed.u32(number(v.value("file_flags", json(0)), where + ".file_flags"));
    fixed.u32(number(v.value("file_os", json("VOS_NT_WINDOWS32")), where + ".file_os"));
    fixed.u32(number(v.value("file_type", json("VFT_DLL")), where + ".file_type"));
    fixed.u32(number(v.value("file_subtype", json(0)), where + ".file_subtype"));
    // The file date, high and low dwords, always zero.
    fixed.u32(0);
    fixed.u32(0);
    const json strings = v.value("strings", json::object());
    const json translations = v.value("translations", json::array());
    Writer w;
    version_node(w, u"VS_VERSION_INFO", 0, fixed.bytes, static_cast<std::uint16_t>(fixed.bytes.size()),
                 [&](Writer& w1) {
                     // StringFileInfo is omitted when there are no strings. VarFileInfo below is
                     // always written, with an empty Translation value if no translations are
                     // given.
                     if (!strings.empty()) {
                         version_node(w1, u"StringFileInfo", 1, {}, 0, [&](Writer& w2) {
                             for (const auto& [table, keys] : strings.items()) {
                                 // A table key is a language id and a code page written as eight
                                 // hex digits, such as "040904b0".
                                 if (table.size() != 8
                                     || table.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                                     throw Error(where + ".strings." + table + ": eight hex digits expected");
                                 }
                                 version_node(w2, utf16(table, where), 1, {}, 0, [&](Writer& w3) {
                                     for (const auto& [name, text] : keys.items()) {
                                         const std::string kw = where + ".strings." + table + "." + name;
                                         // text must be a JSON string; otherwise get throws a json
                                         // exception, which main reports.
                                         const std::u16string value = utf16(text.get<std::string>(), kw);
                                         Writer bytes;
                                         bytes.text(value);
                                         // Text lengths count characters with the terminator.
                                         version_node(w3, utf16(name, kw), 1, bytes.bytes,
                                                      static_cast<std::uint16_t>(value.size() + 1), [](Writer&) {});
                                     }
                                 });
                             }
                         });
                     }
                     version_node(w1, u"VarFileInfo", 1, {}, 0, [&](Writer& w2) {
                         Writer array;
                         for (const json& t : translations) {
                             // Each entry is a two-element array; the two halves are stored as
                             // consecutive 16-bit words.
                             if (!t.is_array() || t.size() != 2) {
                                 throw Error(where + ".translations: [language, code page] pairs expected");
                             }
                             array.u16(number16(t[0], where + ".translations"));
                             array.u16(number16(t[1], where + ".translations"));
                         }
                         version_node(w2, u"Translation", 0, array.bytes,
                                      static_cast<std::uint16_t>(array.bytes.size()), [](Writer&) {});
                     });
                 });
    // There is only one version resource, and its id is always 1.
    out.push_back({rf::kTypeVersion, 1, language, std::move(w.bytes)});
}

// Lays out the resource image. Header: magic, format version, total size and entry count. Then a
// table of fixed-size entries sorted by type, id and language. Then each resource's bytes at a
// 4-byte aligned offset, measured from the image start.
std::vector<std::uint8_t> directory(std::vector<Resource> resources)
{
    // Sorting makes the output independent of section order in the JSON and puts duplicates next
    // to each other, so one linear pass finds them.
    std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        return std::tie(a.type, a.id, a.language) < std::tie(b.type, b.id, b.language);
    });
    for (std::size_t i = 1; i < resources.size(); ++i) {
        const auto& a = resources[i - 1];
        const auto& b = resources[i];
        if (a.type == b.type && a.id == b.id && a.language == b.language) {
            throw Error("resource of type " + std::to_string(a.type) + " and id " + std::to_string(a.id)
                        + " is defined twice");
        }
    }
    Writer w;
    for (char c : rf::kMagic) {
        w.bytes.push_back(static_cast<std::uint8_t>(c));
    }
    w.u32(rf::kVersion);
    // Total size is unknown until the data is appended; it is patched at byte 8 below. That offset
    // assumes the magic and version take eight bytes together.
    w.u32(0);  // total size, set below
    w.u32(static_cast<std::uint32_t>(resources.size()));
    const std::size_t entries = w.bytes.size();
    // The entry table is reserved as zeros and filled in as each resource's offset becomes known.
    w.bytes.resize(entries + resources.size() * rf::kEntrySize);
    for (std::size_t i = 0; i < resources.size(); ++i) {
        w.align4();
        const std::size_t offset = w.bytes.size();
        w.bytes.insert(w.bytes.end(), resources[i].data.begin(), resources[i].data.end());
        // Each entry is 16 bytes: type, id, language, a zero pad word, offset and size. kEntrySize
        // must be at least 16 for the copy to stay inside its slot.
        Writer e;
        e.u16(resources[i].type);
        e.u16(resources[i].id);
        e.u16(resources[i].language);
        e.u16(0);
        e.u32(static_cast<std::uint32_t>(offset));
        e.u32(static_cast<std::uint32_t>(resources[i].data.size()));
        std::copy(e.bytes.begin(), e.bytes.end(),
                  w.bytes.begin() + static_cast<std::ptrdiff_t>(entries + i * rf::kEntrySize));
    }
    // The total is rounded up to 4 and includes trailing padding.
    w.align4();
    if (w.bytes.size() > 0xFFFFFFF0u) {
        throw Error("resources too large");
    }
    const auto total = static_cast<std::uint32_t>(w.bytes.size());
    for (int k = 0; k < 4; ++k) {
        w.bytes[8 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(total >> (8 * k));
    }
    return w.bytes;
}

// Emits the image as a C++ array. It is placed in the named section and marked used so it is kept
// even though nothing references it by name, and it is aligned to 16.
std::string cpp_source(const std::vector<std::uint8_t>& bytes, const std::string& input)
{
    std::ostringstream out;
    out << "// Generated by kvrescomp from " << fs::path(input).filename().string()
        << "; edit the resource source instead.\n\n"
        << "extern \"C\" __attribute__((section(\"" << rf::kSectionName
        << "\"), used, aligned(16), visibility(\"default\")))\n"
        << "const unsigned char " << rf::kSymbolName << "[" << bytes.size() << "] = {";
    // " 0x%02x," is 7 characters plus the terminator, which fills the 8-byte buffer exactly.
    char hex[8];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // 16 bytes per line, each line indented.
        if (i % 16 == 0) {
            out << "\n   ";
        }
        std::snprintf(hex, sizeof hex, " 0x%02x,", bytes[i]);
        out << hex;
    }
    out << "\n};\n";
    return out.str();
}

// Leaves the file, and so its modification time, untouched when the content is already identical.
// A missing file is simply written.
void write_if_changed(const fs::path& path, const std::string& text)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::string old((std::istreambuf_iterator<char>(in)), {});
            if (old == text) {
                return;
            }
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream state is checked after writing, so both an open failure and a write failure are
    // reported.
    if (!out) {
        throw Error("cannot write " + path.string());
    }
}

// Backslash-escapes space, '#' and ':' so each path stays a single token in the make-style
// dependency rule.
std::string depfile_escape(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == ':') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

// Flow: parse arguments, load and validate the JSON, collect resources section by section, lay
// them out, write the C++ source, then optionally write the depfile. Exit codes are 2 for bad
// usage, 1 for any error and 0 for success.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string depfile;
    // "--depfile FILE" may appear anywhere and both words are removed. A trailing "--depfile"
    // without a value stays as a positional argument and makes the count check fail.
    for (auto it = args.begin(); it != args.end();) {
        if (*it == "--depfile" && it + 1 != args.end()) {
            depfile = *(it + 1);
            it = args.erase(it, it + 2);
        } else {
            ++it;
        }
    }
    if (args.size() != 2) {
        std::cerr << "usage: kvrescomp INPUT.json OUTPUT.cpp [--depfile FILE]\n";
        return 2;
    }
    const std::string input = args[0];
    try {
        std::ifstream in(input);
        if (!in) {
            throw Error("cannot read the resource source");
        }
        json source;
        try {
            source = json::parse(in);
        } catch (const json::exception& e) {
            throw Error(std::string("not valid JSON: ") + e.what());
        }
        if (!source.is_object()) {
            throw Error("the resource source must be a JSON object");
        }
        // Top-level keys starting with "//" are accepted and ignored, which lets the JSON carry
        // comments.
        for (const auto& [key, value] : source.items()) {
            if (key != "language" && key != "strings" && key != "dialogs" && key != "bitmaps" && key != "version"
                && key.rfind("//", 0) != 0) {
                throw Error("unknown section \"" + key + "\"");
            }
        }
        // Every resource gets this one language, defaulting to 0x0409.
        const std::uint16_t language = number16(source.value("language", json(0x0409)), "language");
        std::vector<Resource> resources;
        // The dependency list starts with the absolute JSON path; add_bitmaps appends each bitmap
        // file.
        std::vector<std::string> inputs{fs::absolute(input).string()};
        // Type mismatches inside a section, such as a non-string where text is read, surface as
        // json exceptions and are turned into Error here.
        try {
            if (source.contains("strings")) {
                add_strings(source.at("strings"), language, resources);
            }
            if (source.contains("dialogs")) {
                add_dialogs(source.at("dialogs"), language, resources);
            }
            if (source.contains("bitmaps")) {
                add_bitmaps(source.at("bitmaps"), language, fs::absolute(input).parent_path(), resources, inputs);
            }
            if (source.contains("version")) {
                add_version(source.at("version"), language, resources);
            }
        } catch (const json::exception& e) {
            throw Error(std::string("unexpected value: ") + e.what());
        }
        // The output is written only after the whole image has been built, so any error leaves the
        // previous output file in place.
        write_if_changed(args[1], cpp_source(directory(std::move(resources)), input));
        if (!depfile.empty()) {
            // Rule form: "OUTPUT: INPUT BITMAP...". The target is the output path as given on the
            // command line, while the dependencies are absolute.
            std::string text = depfile_escape(args[1]) + ":";
            for (const auto& file : inputs) {
                text += ' ' + depfile_escape(file);
            }
            write_if_changed(depfile, text + "\n");
        }
    } catch (const std::exception& e) {
        std::cerr << input << ": error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
