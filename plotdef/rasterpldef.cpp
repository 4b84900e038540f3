// The class factory, the plotter definition with its DRC reading, the DRC capabilities loader
// and the definition's answers to the host.
#include "plotdef/rasterpldef.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include <afxwin.h>
#include <kcreg/kcreg.h>

#include "pm/pm.h"
#include "plotcfg/exception.h"
#include "plotdef/mfcdll1.h"
#include "plotdef/rasterplcaps.h"
#include "plotdef/rasterplcfg.h"

namespace {

constexpr WCHAR k_revision[] = u"$Workfile: rasterpldef $ $Revision: 24 $";
constexpr WCHAR k_file_location[] = u"rasterpldef";
constexpr WCHAR k_init_meta_caps_label[] = u"KT_RASTER_Plotter_Definition::initMetaCaps";

constexpr WCHAR k_driver_version[] = u"1.00";
constexpr WCHAR k_maker_name[] = u"ZANTO";
constexpr WCHAR k_help_file[] = u"drv_zanto_mr36x58x_en.chm";
constexpr WCHAR k_help_topic[] = u"html/menu01";

constexpr WCHAR k_directory_node[] = u"\\DPIA_directory";
constexpr WCHAR k_descriptor_path[] = u"\\DPIA_directory\\%s\\descriptor";
constexpr WCHAR k_info_path[] = u"\\DPIA_directory\\%s\\info";
constexpr WCHAR k_plancor_directory[] = u"c:\\";

constexpr UINT k_maker_text_id = 2;
constexpr int k_text_buffer_chars = 4096;
constexpr DWORD k_first_path_chars = 64;
// The plotter IO setting that a successful load sets, and its value.
constexpr LONG k_io_setting = 5;
constexpr LONG k_io_setting_value = 4;
// Palette entry 0 of a bitonal device: black, fourth byte 255.
constexpr std::uint32_t k_bitonal_black = 0xFF000000u;

[[noreturn]] void throw_error(int message_id, const WCHAR* location, const WCHAR* detail)
{
    KT_Error error(GetResourceDll(), message_id, location, detail, k_revision);
    throw error;
}

// A block of `count` elements on the host heap, freed on every way out. The working buffers
// of the definition live there, so that a refused allocation is the definition's own error
// rather than an exception of the standard library.
template <class T>
class Host_Buffer {
public:
    Host_Buffer() noexcept = default;
    explicit Host_Buffer(std::size_t count) noexcept
        : m_data(static_cast<T*>(KT_Host_Allocator::allocate(count * sizeof(T)))), m_count(m_data ? count : 0)
    {
    }
    ~Host_Buffer() { KT_Host_Allocator::free(m_data); }
    Host_Buffer(Host_Buffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_count(std::exchange(other.m_count, 0))
    {
    }
    Host_Buffer(const Host_Buffer&) = delete;
    Host_Buffer& operator=(const Host_Buffer&) = delete;
    Host_Buffer& operator=(Host_Buffer&&) = delete;

    T* get() const noexcept { return m_data; }
    std::size_t count() const noexcept { return m_count; }
    explicit operator bool() const noexcept { return m_data != nullptr; }

private:
    T* m_data = nullptr;
    std::size_t m_count = 0;
};
using Host_Text_Buffer = Host_Buffer<WCHAR>;

// Printf-style text (the Win32 subset's swprintf_s) in a block of the host heap; an empty
// buffer when the heap refuses it or the text cannot be formatted.
template <class... Args>
Host_Text_Buffer format_on_host(const WCHAR* format, Args... args)
{
    const int needed = _scwprintf(format, args...);
    if (needed < 0)
        return Host_Text_Buffer();
    Host_Text_Buffer text(static_cast<std::size_t>(needed) + 1);
    if (text && swprintf_s(text.get(), text.count(), format, args...) < 0)
        return Host_Text_Buffer();
    return text;
}

// The two parts of one compound property of the DRC directory node.
struct Compound_Text {
    Host_Text_Buffer first;
    Host_Text_Buffer second;
};

// Reads the text property `path` and splits it; 103 "descriptor" when the property cannot be
// read into a buffer or is no compound text.
Compound_Text read_compound_property(const PM_Object& pm, const WCHAR* path)
{
    const LONG size = pm.getPropertySize(path, -1);
    if (size < 0)
        throw_error(103, k_init_meta_caps_label, u"descriptor");
    const std::size_t chars = static_cast<std::size_t>(size) / 2 + 1;
    Host_Text_Buffer buffer(chars);
    if (!buffer)
        throw_error(103, k_init_meta_caps_label, u"descriptor");
    // Zeroed whole: a value that is not text (or not read) must still end within the buffer.
    for (std::size_t i = 0; i < chars; ++i)
        buffer.get()[i] = 0;
    pm.GetProperty(path, buffer.get(), size, -1);

    Compound_Text parts{Host_Text_Buffer(chars), Host_Text_Buffer(chars)};
    if (!parts.first || !parts.second)
        throw_error(103, k_init_meta_caps_label, u"descriptor");
    parts.first.get()[0] = 0;
    parts.second.get()[0] = 0;
    if (!extract_compound_str_ex(buffer.get(), parts.first.get(), static_cast<DWORD>(chars), parts.second.get(),
                                 static_cast<DWORD>(chars)))
        throw_error(103, k_init_meta_caps_label, u"descriptor");
    return parts;
}

// D\N.kdx with language L gives D\L\N.DRC. Empty when the driver path does not split or the
// host heap refuses the text.
Host_Text_Buffer make_drc_path(const WCHAR* driver_path, const WCHAR* language)
{
    WCHAR drive[_MAX_DRIVE] = {};
    WCHAR dir[_MAX_DIR] = {};
    WCHAR fname[_MAX_FNAME] = {};
    if (_wsplitpath_s(driver_path, drive, _MAX_DRIVE, dir, _MAX_DIR, fname, _MAX_FNAME, nullptr, 0) != 0)
        return Host_Text_Buffer();
    return format_on_host(u"%s%s%s\\%s.DRC", drive, dir, language != nullptr ? language : u"", fname);
}

// "platform,major,minor" of the running system.
constexpr std::size_t k_os_text_chars = 40;
void os_version_text(WCHAR (&text)[k_os_text_chars])
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(&info))
        info = OSVERSIONINFOW{};
    swprintf_s(text, u"%d,%d,%d", static_cast<int>(info.dwPlatformId), static_cast<int>(info.dwMajorVersion),
               static_cast<int>(info.dwMinorVersion));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Class factory

KT_RASTER_Plotter_Class_Factory::KT_RASTER_Plotter_Class_Factory() noexcept : KT_Std_Plotter_Class_Factory() {}

KT_RASTER_Plotter_Class_Factory::~KT_RASTER_Plotter_Class_Factory() = default;

KT_Caps_Loader*
KT_RASTER_Plotter_Class_Factory::KD_Create_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler> error_handler) const
{
    return new RASTER_DRC_Caps_Loader(error_handler);
}

// The host's operator new answers null instead of throwing, so a failed allocation runs no
// constructor; a constructor that throws gives its memory back before the exception leaves.
KT_Plotter_Capabilities* KT_RASTER_Plotter_Class_Factory::KD_Create_Plotter_Capabilities(const WCHAR*, const WCHAR*,
                                                                                         const WCHAR*) const
{
    return new KT_RASTER_Plotter_Capabilities();
}

KT_Plotter_Configuration* KT_RASTER_Plotter_Class_Factory::KD_Create_Plotter_Configuration(const WCHAR*, const WCHAR*,
                                                                                           const WCHAR*) const
{
    return new KT_RASTER_Plotter_Configuration();
}

KT_Plotter_Definition*
KT_RASTER_Plotter_Class_Factory::KD_Create_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler> error_handler) const
{
    return new KT_RASTER_Plotter_Definition(error_handler);
}

// ---------------------------------------------------------------------------------------------
// Plotter definition

KT_RASTER_Plotter_Definition::KT_RASTER_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler> error_handler)
    : KT_Std_Plotter_Definition(error_handler)
{
    m_cf = new KT_RASTER_Plotter_Class_Factory();
    if (m_cf == nullptr)
        throw_error(100, k_file_location, u"m_cf");
    // The base answers get_class_factory with it: the definition's own factory, not a standard one.
    set_class_factory(m_cf);

    initMetaCaps();
    install_plotter_capabilities();
    install_plotter_configuration();
    install_shoebox();
}

// m_cf goes first (its factory is deleted with the last reference), then the base disposes of
// what it holds.
KT_RASTER_Plotter_Definition::~KT_RASTER_Plotter_Definition() = default;

void KT_RASTER_Plotter_Definition::initMetaCaps()
{
    KT_Owning_Pointer<KT_Meta_Capabilities> pmeta(m_cf->KD_Create_Meta_Capabilities());
    KT_Owning_Pointer<KT_Model> pmodel(m_cf->KD_Create_Model());
    KT_Owning_Pointer<KT_Family> pfamily(m_cf->KD_Create_Family());
    if (!pmeta || !pmodel || !pfamily)
        throw_error(100, k_init_meta_caps_label, u"pmeta_pmodel_pfamily");

    pmeta->set_driver_version(k_driver_version);
    pmeta->set_meta_flags(0);

    KT_String driver_path;
    if (!get_driver_path_name(driver_path) || driver_path.is_empty())
        throw_error(103, k_init_meta_caps_label, u"driverPathName");
    pmeta->set_driver_path(driver_path.get_text());

    // The maker text: string 2 of the language resource module (" - by %s") with the maker's
    // name; an empty text when the module lacks the string.
    WCHAR maker_format[k_text_buffer_chars] = {};
    if (LoadStringW(GetResourceDll(), k_maker_text_id, maker_format, k_text_buffer_chars) <= 0)
        maker_format[0] = 0;
    const Host_Text_Buffer maker_text = format_on_host(maker_format, k_maker_name);
    if (!maker_text)
        throw_error(100, k_init_meta_caps_label, u"maker text");
    pmeta->set_maker_text(maker_text.get());

    pfamily->set_family_id(0);

    pmodel->set_model_id(0);
    pmodel->set_model_revision(0);
    for (int i = 0; i < KT_Model::comment_count; ++i)
        pmodel->set_comment(i, u"");
    WCHAR os_text[k_os_text_chars] = {};
    os_version_text(os_text);
    pmodel->set_os_version(os_text);
    KT_String languages;
    if (!get_driver_file_languages(driver_path.get_text(), languages))
        throw_error(103, k_init_meta_caps_label, u"driverlocale");
    pmodel->set_languages(languages.get_text());
    pmodel->set_model_kind(1);
    pmodel->set_model_options(0);
    pmodel->add_feature(5, 3);
    pmodel->add_feature(5, 4);
    pmodel->add_feature(5, 7);
    pmodel->add_feature(5, 8);

    // Only the language folder holds the DRC file; a file beside the driver is not used.
    const Host_Text_Buffer drc_path = make_drc_path(driver_path.get_text(), GetLanguage());
    if (!drc_path)
        throw_error(103, k_init_meta_caps_label, u"DRC File");
    HANDLE drc_file = CreateFileW(drc_path.get(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (drc_file == INVALID_HANDLE_VALUE)
        throw_error(103, k_init_meta_caps_label, u"DRC File");
    CloseHandle(drc_file);

    PM_Object pm(get_error_handler().get());
    try {
        pm.load(drc_path.get(), PM_FILE_TYPE_DRC, u"\\");
    } catch (KT_Exception* error) {
        if (error)
            error->push_trace(k_init_meta_caps_label);
        throw;
    }

    KT_Owning_Pointer<PM_Iterator> pIter(pm.newIterator(k_directory_node, 1));
    if (!pIter)
        throw_error(100, k_file_location, u"pIter");
    const PM_Node* node = pIter->nextNode();
    if (node == nullptr || node->getType() == PM_PROPERTY)
        throw_error(103, k_init_meta_caps_label, u"node_name");

    const Host_Text_Buffer descriptor_path = format_on_host(k_descriptor_path, node->getName());
    const Host_Text_Buffer info_path = format_on_host(k_info_path, node->getName());
    if (!descriptor_path || !info_path)
        throw_error(103, k_init_meta_caps_label, u"descriptor");
    const Compound_Text descriptor = read_compound_property(pm, descriptor_path.get());
    const Compound_Text info = read_compound_property(pm, info_path.get());

    pfamily->set_name(descriptor.first.get());
    pmodel->set_name(descriptor.second.get());
    pfamily->set_info(info.first.get());
    pmodel->set_info(info.second.get());

    pmeta->set_family(pfamily.get());
    pmeta->set_model(pmodel.get());
    set_meta_capabilities(pmeta.hand_over());
}

void KT_RASTER_Plotter_Definition::install_plotter_capabilities()
{
    // The configuration's twin step fails the same way: the host must never be handed a
    // definition without capabilities.
    KT_Plotter_Capabilities* capabilities = new KT_RASTER_Plotter_Capabilities();
    if (capabilities == nullptr)
        throw_error(100, k_file_location, u"plotter_caps");
    set_plotter_capabilities(capabilities);
}

void KT_RASTER_Plotter_Definition::install_plotter_configuration()
{
    KT_Plotter_Configuration* configuration = m_cf->KD_Create_Plotter_Configuration(u"", u"", u"");
    if (configuration == nullptr)
        throw_error(100, k_file_location, u"plotter_config");
    set_plotter_configuration(configuration);
}

void KT_RASTER_Plotter_Definition::install_shoebox()
{
    KT_Owning_Pointer<KT_Plancor_Shoebox> plancor_shoebox(m_cf->KD_Create_Plancor_Shoebox());
    if (!plancor_shoebox)
        throw_error(100, k_file_location, u"plancor_shoebox");
    plancor_shoebox->set_directory(k_plancor_directory);

    KT_Owning_Pointer<KT_Shoebox> shoebox(m_cf->KD_Create_Shoebox());
    if (!shoebox)
        throw_error(100, k_file_location, u"shoebox");
    shoebox->set_plancor_shoebox(plancor_shoebox.get());

    KT_Std_Plotter_Definition::set_shoebox(shoebox.get());
    // The holders delete the shoebox, then the Plancor shoebox: the definition keeps a copy.
}

bool KT_RASTER_Plotter_Definition::get_driver_path_name(KT_String& path)
{
    path.empty();

    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    HINSTANCE module = AfxGetInstanceHandle();
    if (module == nullptr)
        throw_error(100, k_file_location, u"procmodule");

    // Grow the buffer until the whole path fits with room to spare.
    DWORD size = k_first_path_chars;
    DWORD length = 0;
    for (;;) {
        Host_Text_Buffer buffer(size);
        if (!buffer)
            throw_error(100, k_file_location, u"buffer");
        length = GetModuleFileNameW(module, buffer.get(), size);
        if (length != 0 && length + 1 >= size) {
            size *= 2;
            continue;
        }
        if (length == 0)
            return false;
        buffer.get()[length] = 0;
        return path.copy(buffer.get());
    }
}

bool KT_RASTER_Plotter_Definition::get_driver_file_languages(const WCHAR* file, KT_String& text)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &handle);
    if (size == 0)
        return false;
    const Host_Buffer<unsigned char> block(size);
    if (!block || !GetFileVersionInfoW(file, handle, size, block.get()))
        return false;

    void* translations = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueW(block.get(), u"\\VarFileInfo\\Translation", &translations, &bytes) || translations == nullptr)
        return false;

    const auto* entries = static_cast<const unsigned char*>(translations);
    const UINT count = bytes / 4;
    if (count == 0)
        return true;
    // The text so far, then per entry a comma and at most eight hex digits.
    constexpr std::size_t k_entry_chars = 9;
    const std::size_t kept = static_cast<std::size_t>(text.get_length());
    const Host_Text_Buffer joined(kept + count * k_entry_chars + 1);
    if (!joined)
        return false;
    std::char_traits<WCHAR>::copy(joined.get(), text.get_text(), kept + 1);
    std::size_t length = kept;
    for (UINT i = 0; i < count; ++i) {
        // Entries are little-endian words: language in the low half, code page in the high.
        const std::uint32_t entry = static_cast<std::uint32_t>(entries[i * 4])
            | static_cast<std::uint32_t>(entries[i * 4 + 1]) << 8 | static_cast<std::uint32_t>(entries[i * 4 + 2]) << 16
            | static_cast<std::uint32_t>(entries[i * 4 + 3]) << 24;
        const int written = swprintf_s(joined.get() + length, joined.count() - length, i == 0 ? u"%X" : u",%X",
                                       static_cast<unsigned>(entry));
        if (written < 0)
            return false;
        length += static_cast<std::size_t>(written);
    }
    return text.copy(joined.get());
}

bool KT_RASTER_Plotter_Definition::Custom_Config_UI_Available()
{
    return true;
}

bool KT_RASTER_Plotter_Definition::get_driver_hints_helpfile(KT_String& help_file, KT_String& topic)
{
    return help_file.copy(k_help_file) && topic.copy(k_help_topic);
}

bool KT_RASTER_Plotter_Definition::get_true_device_colors(KT_Smart_Pointer<KT_Palette> palette) const
{
    if (palette == nullptr)
        return false;

    KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = get_plotter_capabilities();
    if (capabilities == nullptr)
        return false;
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm_capabilities = capabilities->get_res_color_mem_capabilities();
    if (rcm_capabilities == nullptr)
        return false;
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = get_plotter_configuration();
    if (configuration == nullptr)
        return false;
    KT_Smart_Pointer<KT_ResColorMem_Configuration> rcm_configuration = configuration->get_res_color_mem_configuration();
    if (rcm_configuration == nullptr)
        return false;
    KT_Smart_Pointer<KT_ResColorMem> entry =
        rcm_capabilities->get_res_color_mem(rcm_configuration->get_res_color_mem_index());
    if (entry == nullptr || entry->get_color_system_kind() != 2)
        return false;

    // Bitonal: black is the one colour the device reproduces exactly. A palette that cannot be
    // made writable is not reported as set.
    return palette->set_entry(0, k_bitonal_black);
}

// ---------------------------------------------------------------------------------------------
// DRC capabilities loader

RASTER_DRC_Caps_Loader::RASTER_DRC_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler> error_handler)
    : PM_DRC_Caps_Loader(error_handler)
{
}

RASTER_DRC_Caps_Loader::RASTER_DRC_Caps_Loader() : PM_DRC_Caps_Loader() {}

RASTER_DRC_Caps_Loader::~RASTER_DRC_Caps_Loader() = default;

bool RASTER_DRC_Caps_Loader::Load(KT_Smart_Pointer<KT_Plotter_Definition> definition, Load_Policy policy)
{
    const bool loaded = PM_DRC_Caps_Loader::Load(definition, policy);
    if (!loaded || definition == nullptr)
        return loaded;

    KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = definition->get_plotter_capabilities();
    if (capabilities == nullptr)
        return loaded;
    KT_Smart_Pointer<KT_Plotter_IO_Capabilities> io_capabilities = capabilities->get_io_capabilities();
    if (io_capabilities != nullptr)
        io_capabilities->set_io_setting(k_io_setting, k_io_setting_value);
    return loaded;
}
