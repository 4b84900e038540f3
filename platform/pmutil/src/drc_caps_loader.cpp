// PM_DRC_Caps_Loader: the plotter's capabilities and configuration defaults from its DRC file.
#include "pmutil/drc_caps_loader.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "kcreg/kcreg.h"
#include "plotcfg/exception.h"
#include "plotcfg/plotcfg.h"
#include "pm/pm.h"
#include "win32/path.h"

namespace {

// The location reported by every KT_Error this loader throws.
constexpr const WCHAR* k_location = u"PM_DRC_Caps_Loader::Load";
constexpr const WCHAR* k_revision = u"$Workfile: pmutil $ $Revision: 1 $";

[[noreturn]] void throw_error(int message_id, const std::u16string& detail)
{
    // Each loader error is thrown by value with a null module.
    throw KT_Error(nullptr, message_id, k_location, detail.c_str(), k_revision);
}

// 100: something could not be allocated.
[[noreturn]] void throw_no_memory(const std::u16string& what)
{
    throw_error(100, what);
}

// 103: the DRC file lacks an entry the loader needs, or the entry has the wrong type.
[[noreturn]] void throw_bad_entry(const std::u16string& path)
{
    throw_error(103, path);
}

// Reads typed values from the loaded DRC file; every missing or mistyped entry is error 103
// naming its path.
class DRC_Reader {
public:
    // Keeps a reference to pm, so a reader must not outlive the object; read_parts uses it only
    // within its own call.
    explicit DRC_Reader(const PM_Object& pm) : m_pm(pm) {}

    std::u16string text(const std::u16string& path) const
    {
        // The type is checked first, so a non-text entry is error 103 rather than bytes read as
        // text.
        if (m_pm.getPropertyType(path.c_str(), -1) != PM_VALUE_TEXT)
            throw_bad_entry(path);
        const LONG bytes = m_pm.getPropertySize(path.c_str(), -1);
        // Any readable text holds at least its NUL, 2 bytes, so a smaller size counts as a bad
        // entry.
        if (bytes < 2)
            throw_bad_entry(path);
        // One spare zeroed WCHAR beyond the value: "A4" has a size of 6 bytes and gets 4 WCHARs,
        // of which GetProperty fills 3. The string then stops at the first NUL.
        std::vector<WCHAR> buffer(static_cast<std::size_t>(bytes) / 2 + 1, 0);
        if (!m_pm.GetProperty(path.c_str(), buffer.data(), bytes, -1))
            throw_bad_entry(path);
        return std::u16string(buffer.data());
    }

    LONG integer(const std::u16string& path) const
    {
        if (m_pm.getPropertyType(path.c_str(), -1) != PM_VALUE_INTEGER)
            throw_bad_entry(path);
        // The type check above ensures a real or text value is reported as error 103, not read as
        // LONG bytes.
        return raw<LONG>(path, -1);
    }

    // A list of exactly `count` numbers (integers or reals).
    std::vector<double> numbers(const std::u16string& path, int count) const
    {
        // The count must match exactly. A node with that many children passes this check, but its
        // elements then have type PM_VALUE_NONE and fail below. Integers are widened to double:
        // [210, 297.0] gives {210.0, 297.0}.
        if (m_pm.getElementCount(path.c_str()) != count)
            throw_bad_entry(path);
        std::vector<double> values;
        for (int i = 0; i < count; ++i) {
            const int type = m_pm.getPropertyType(path.c_str(), i);
            if (type == PM_VALUE_INTEGER)
                values.push_back(raw<LONG>(path, i));
            else if (type == PM_VALUE_REAL)
                values.push_back(raw<double>(path, i));
            else
                throw_bad_entry(path);
        }
        return values;
    }

    // A custom data value of the property's own type: text, integer (long) or boolean.
    KT_Smart_Pointer<KT_Custom_Data> custom_value(const std::u16string& path) const
    {
        // The value type follows the entry's own type. A failed text allocation is caught and left
        // null so it becomes error 100 below; any other type is 103.
        KT_Custom_Data* data = nullptr;
        switch (m_pm.getPropertyType(path.c_str(), -1)) {
        case PM_VALUE_TEXT: {
            const std::u16string value = text(path);
            try {
                data = new KT_Std_Text_Custom_Data(value.c_str());
            } catch (const std::bad_alloc&) {
                data = nullptr;
            }
            break;
        }
        case PM_VALUE_INTEGER: data = new KT_Std_Long_Custom_Data(integer(path)); break;
        // Read as BOOL, so any non-zero stored value becomes true.
        case PM_VALUE_BOOLEAN: data = new KT_Std_Boolean_Custom_Data(raw<BOOL>(path, -1) != 0); break;
        default: throw_bad_entry(path);
        }
        if (!data)
            throw_no_memory(path);
        return KT_Smart_Pointer<KT_Custom_Data>(data);
    }

    // The members directly below the node `path`: name and node type, in file order.
    struct Member {
        std::u16string name;
        int type;
    };
    // Depth 1 limits the walk to the direct members of path.
    std::vector<Member> members(const std::u16string& path) const
    {
        PM_Iterator* it = m_pm.newIterator(path.c_str(), 1);
        if (!it) {
            // When no iterator is made, this probe tells the cases apart: a node answers a count
            // of 0 or more, type PM_VALUE_NONE and size -1, so only allocation can have failed. A
            // missing path or a property fails the probe and is error 103.
            if (m_pm.getElementCount(path.c_str()) >= 0 && m_pm.getPropertyType(path.c_str(), -1) == PM_VALUE_NONE
                && m_pm.getPropertySize(path.c_str(), -1) < 0)
                throw_no_memory(path);  // a node, so only the iterator could not be made
            throw_bad_entry(path);
        }
        // The iterator is deleted on every exit, including a throw.
        KT_Owning_Pointer<PM_Iterator> owner(it);
        std::vector<Member> result;
        while (const PM_Node* node = it->nextNode())
            result.push_back(Member{node->getName(), node->getType()});
        return result;
    }

private:
    // The value at `index` of the property `path` (-1: the property itself), read as a `V`.
    template <class V>
    V raw(const std::u16string& path, int index) const
    {
        // Zero-initialized. GetProperty fails when the value needs more than sizeof(V) bytes, for
        // example a text read as a BOOL, and that failure is error 103.
        V value{};
        if (!m_pm.GetProperty(path.c_str(), &value, sizeof value, index))
            throw_bad_entry(path);
        return value;
    }

    const PM_Object& m_pm;
};

// A new, empty host object; error 100 naming `what` when it cannot be allocated.
template <class T>
KT_Smart_Pointer<T> new_part(const WCHAR* what)
{
    // The new object is held by the returned smart pointer; a null result is error 100 naming
    // what.
    T* made = new T();
    if (!made)
        throw_no_memory(what);
    return KT_Smart_Pointer<T>(made);
}

// Runs `add`, which answers false or throws std::bad_alloc when memory runs out: either way
// error 100 naming `path`.
template <class Add>
void add_or_fail(const std::u16string& path, Add&& add)
{
    // Both kinds of failure become error 100. Other errors thrown inside add, such as error 103
    // from a DRC read, pass through unchanged.
    try {
        if (!add())
            throw_no_memory(path);
    } catch (const std::bad_alloc&) {
        throw_no_memory(path);
    }
}

std::u16string child(const std::u16string& parent, const std::u16string& name)
{
    // Joins with one backslash: parent \media\sizes and name A4 give \media\sizes\A4.
    return parent + u"\\" + name;
}

void expect_type(const DRC_Reader::Member& member, int type, const std::u16string& parent)
{
    // A wrong type is error 103 naming the member's full path.
    if (member.type != type)
        throw_bad_entry(child(parent, member.name));
}

KT_Smart_Pointer<KT_Media_Capabilities> read_media(const DRC_Reader& drc)
{
    // Order matters: sources and descriptions are read before sizes, because each size is checked
    // against them, and the defaults are checked last against everything collected.
    KT_Smart_Pointer<KT_Media_Capabilities> media = new_part<KT_Media_Capabilities>(u"media capabilities");

    const std::u16string sources = u"\\media\\sources";
    for (const auto& member : drc.members(sources)) {
        expect_type(member, PM_PROPERTY, sources);
        // The member's name is the source's name, and its text value is the display text.
        const std::u16string display = drc.text(child(sources, member.name));
        add_or_fail(child(sources, member.name), [&] {
            KT_Media_Source source(member.name.c_str(), display.c_str());
            return media->add_media_source(&source);
        });
    }

    const std::u16string descriptions = u"\\media\\descriptions";
    for (const auto& member : drc.members(descriptions)) {
        expect_type(member, PM_NODE, descriptions);
        const std::u16string path = child(descriptions, member.name);
        const LONG units = drc.integer(child(path, u"units"));
        // Units must fit in a BYTE, so 256 or -1 is error 103 on the units entry.
        if (units < 0 || units > 255)
            throw_bad_entry(child(path, u"units"));
        // Exactly 2 size numbers and 4 bound numbers, narrowed to float when stored.
        const std::vector<double> size = drc.numbers(child(path, u"size"), 2);
        const std::vector<double> bounds = drc.numbers(child(path, u"printable_bounds"), 4);
        add_or_fail(path, [&] {
            KT_Media_Description description(member.name.c_str());
            description.set_units(static_cast<BYTE>(units));
            description.set_size(static_cast<float>(size[0]), static_cast<float>(size[1]));
            description.set_printable_bounds(
                KT_Media_Bounds{static_cast<float>(bounds[0]), static_cast<float>(bounds[1]),
                                static_cast<float>(bounds[2]), static_cast<float>(bounds[3])});
            return media->add_media_description(&description);
        });
    }

    const std::u16string sizes = u"\\media\\sizes";
    for (const auto& member : drc.members(sizes)) {
        expect_type(member, PM_NODE, sizes);
        const std::u16string path = child(sizes, member.name);
        const std::u16string source = drc.text(child(path, u"source"));
        const std::u16string description = drc.text(child(path, u"description"));
        // A size must be printable: its source and its description exist.
        if (media->find_media_source(source.c_str()) == nullptr)
            throw_bad_entry(child(path, u"source"));
        if (media->find_media_description(description.c_str()) == nullptr)
            throw_bad_entry(child(path, u"description"));
        add_or_fail(path, [&] {
            KT_Media_Size size(member.name.c_str(), source.c_str(), description.c_str());
            return media->add_media_size(&size);
        });
    }

    const std::u16string default_source = drc.text(u"\\media\\default_source");
    if (media->find_media_source(default_source.c_str()) == nullptr)
        throw_bad_entry(u"\\media\\default_source");
    const std::u16string default_size = drc.text(u"\\media\\default_size");
    if (media->find_media_size(default_size.c_str()) == nullptr)
        throw_bad_entry(u"\\media\\default_size");
    // Either setter answering false is treated as an allocation failure, since both names were
    // found just above.
    if (!media->set_default_media_source_name(default_source.c_str())
        || !media->set_default_media_size_name(default_size.c_str()))
        throw_no_memory(u"\\media");
    return media;
}

KT_Smart_Pointer<KT_ResColorMem_Capabilities> read_res_color_mem(const DRC_Reader& drc)
{
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> capabilities =
        new_part<KT_ResColorMem_Capabilities>(u"res color mem capabilities");

    // Each entry node needs a description, color_system, color_depth, color_mode and a resolutions
    // node of two-number lists. A false from set_name or set_description becomes error 100 through
    // add_or_fail, while read errors pass through as 103.
    const std::u16string entries = u"\\res_color_mem\\entries";
    for (const auto& member : drc.members(entries)) {
        expect_type(member, PM_NODE, entries);
        const std::u16string path = child(entries, member.name);
        add_or_fail(path, [&] {
            KT_ResColorMem entry;
            if (!entry.set_name(member.name.c_str())
                || !entry.set_description(drc.text(child(path, u"description")).c_str()))
                return false;
            entry.set_color_system_kind(drc.integer(child(path, u"color_system")));
            entry.set_color_depth(drc.integer(child(path, u"color_depth")));
            entry.set_color_mode(drc.integer(child(path, u"color_mode")));
            const std::u16string resolutions = child(path, u"resolutions");
            for (const auto& r : drc.members(resolutions)) {
                expect_type(r, PM_LIST, resolutions);
                const std::vector<double> xy = drc.numbers(child(resolutions, r.name), 2);
                KT_Resolution resolution(r.name.c_str(), static_cast<float>(xy[0]), static_cast<float>(xy[1]));
                if (!entry.add_resolution(&resolution))
                    throw_no_memory(child(resolutions, r.name));
            }
            // An entry with no resolutions is error 103 on its resolutions path.
            if (entry.get_resolution_count() == 0)
                throw_bad_entry(resolutions);
            return capabilities->add_res_color_mem(&entry);
        });
    }

    // The default entry is looked up by name and must exist.
    const int entry_index = capabilities->find_res_color_mem(drc.text(u"\\res_color_mem\\default_entry").c_str());
    if (entry_index < 0)
        throw_bad_entry(u"\\res_color_mem\\default_entry");
    // The default resolution is looked up only inside the default entry, so a name found only in
    // another entry is error 103.
    const int resolution_index = capabilities->get_res_color_mem(entry_index)
                                     ->find_resolution(drc.text(u"\\res_color_mem\\default_resolution").c_str());
    if (resolution_index < 0)
        throw_bad_entry(u"\\res_color_mem\\default_resolution");
    capabilities->set_default_indices(entry_index, resolution_index);
    return capabilities;
}

// The named custom values of the DRC node `node`, each added to a new `List` by `add`
// (custom capabilities and custom configuration items are read alike).
template <class List>
KT_Smart_Pointer<List> read_custom_values(const DRC_Reader& drc, const WCHAR* what, const std::u16string& node,
                                          bool (List::*add)(const WCHAR*, const KT_Custom_Data*) noexcept)
{
    // Each member must be a property; its value's type comes from custom_value. An empty node
    // gives an empty list, and add answering false is error 100.
    KT_Smart_Pointer<List> list = new_part<List>(what);
    for (const auto& member : drc.members(node)) {
        expect_type(member, PM_PROPERTY, node);
        KT_Smart_Pointer<KT_Custom_Data> value = drc.custom_value(child(node, member.name));
        if (!((*list).*add)(member.name.c_str(), value.get()))
            throw_no_memory(child(node, member.name));
    }
    return list;
}

KT_Smart_Pointer<KT_Custom_Capabilities> read_custom_capabilities(const DRC_Reader& drc)
{
    return read_custom_values(drc, u"custom capabilities", u"\\custom_capabilities",
                              &KT_Custom_Capabilities::add_capability);
}

KT_Smart_Pointer<KT_Custom_Configurations> read_custom_configuration(const DRC_Reader& drc)
{
    return read_custom_values(drc, u"custom configuration", u"\\custom_configuration",
                              &KT_Custom_Configurations::add_config_item);
}

// Everything a load reads, made before the definition is touched.
struct Loaded_Parts {
    // Parts stay null past the point where the policy stops: Load_Media fills only media, and
    // Load_Capabilities leaves custom_items and both choices null.
    KT_Smart_Pointer<KT_Media_Capabilities> media;
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> res_color_mem;
    KT_Smart_Pointer<KT_Custom_Capabilities> custom;
    KT_Smart_Pointer<KT_Custom_Configurations> custom_items;
    KT_Smart_Pointer<KT_Media_Configuration> media_choice;
    KT_Smart_Pointer<KT_ResColorMem_Configuration> res_color_mem_choice;
};

Loaded_Parts read_parts(const PM_Object& pm, KT_Caps_Loader::Load_Policy policy)
{
    // Reads in the same order and stops at the same policy points as Load, so Load never hands
    // over a part that was not read.
    const DRC_Reader drc(pm);
    Loaded_Parts parts;
    parts.media = read_media(drc);
    if (policy == KT_Caps_Loader::Load_Media)
        return parts;
    parts.res_color_mem = read_res_color_mem(drc);
    parts.custom = read_custom_capabilities(drc);
    if (policy == KT_Caps_Loader::Load_Capabilities)
        return parts;
    parts.custom_items = read_custom_configuration(drc);

    parts.media_choice = new_part<KT_Media_Configuration>(u"media configuration");
    // The default size was checked to exist in read_media, so a failure here is counted as error
    // 100.
    if (!parts.media_choice->select_media_size(*parts.media, parts.media->get_default_media_size_name()))
        throw_no_memory(u"media configuration");
    parts.media_choice->set_number_of_copies(1);

    parts.res_color_mem_choice = new_part<KT_ResColorMem_Configuration>(u"res color mem configuration");
    // Uses the default indices that read_res_color_mem set and checked.
    if (!parts.res_color_mem_choice->select(*parts.res_color_mem,
                                            parts.res_color_mem->get_default_res_color_mem_index(),
                                            parts.res_color_mem->get_default_resolution_index()))
        throw_no_memory(u"res color mem configuration");
    return parts;
}

// The definition's part that `get` answers, given a new one from its class factory (`create`,
// through `set`) when it has none.
template <class Part>
KT_Smart_Pointer<Part>
part_of(KT_Plotter_Definition& definition, KT_Smart_Pointer<Part> (KT_Plotter_Definition::*get)() const,
        void (KT_Plotter_Definition::*set)(Part*),
        Part* (KT_Plotter_Class_Factory::*create)(const WCHAR*, const WCHAR*, const WCHAR*) const, const WCHAR* what)
{
    // An existing part is returned unchanged. Otherwise the factory makes one from three empty
    // texts, set hands it to the definition, and get reads it back. A missing factory or a null
    // result is error 100 naming what.
    KT_Smart_Pointer<Part> part = (definition.*get)();
    if (part != nullptr)
        return part;
    KT_Smart_Pointer<KT_Plotter_Class_Factory> factory = definition.get_class_factory();
    Part* made = factory != nullptr ? ((*factory).*create)(u"", u"", u"") : nullptr;
    if (!made)
        throw_no_memory(what);
    (definition.*set)(made);
    return (definition.*get)();
}

KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities_of(KT_Plotter_Definition& definition)
{
    return part_of(definition, &KT_Plotter_Definition::get_plotter_capabilities,
                   &KT_Plotter_Definition::set_plotter_capabilities,
                   &KT_Plotter_Class_Factory::KD_Create_Plotter_Capabilities, u"plotter capabilities");
}

KT_Smart_Pointer<KT_Plotter_Configuration> configuration_of(KT_Plotter_Definition& definition)
{
    return part_of(definition, &KT_Plotter_Definition::get_plotter_configuration,
                   &KT_Plotter_Definition::set_plotter_configuration,
                   &KT_Plotter_Class_Factory::KD_Create_Plotter_Configuration, u"plotter configuration");
}

// drive + directory + language folder + name + ".DRC" of a driver module path; nothing for a
// null or empty path or one that does not split. Throws std::bad_alloc.
std::optional<std::u16string> drc_path_of(const WCHAR* driver_path)
{
    // The module's extension is dropped. Driver C:\drv\plot.kdx with language en gives
    // C:\drv\en\plot.DRC; with no language it gives C:\drv\plot.DRC.
    if (!driver_path || !driver_path[0])
        return std::nullopt;
    WCHAR drive[_MAX_DRIVE] = {0};
    WCHAR dir[_MAX_DIR] = {0};
    WCHAR name[_MAX_FNAME] = {0};
    WCHAR ext[_MAX_EXT] = {0};
    // A non-zero result means the path could not be split into the buffers, and no DRC path is
    // answered.
    if (_wsplitpath_s(driver_path, drive, dir, name, ext) != 0)
        return std::nullopt;
    std::u16string path = std::u16string(drive) + dir;
    const WCHAR* language = GetLanguage();
    if (language && language[0]) {
        path += language;
        path += u'\\';
    }
    path += name;
    path += u".DRC";
    return path;
}

}  // namespace

PM_DRC_Caps_Loader::PM_DRC_Caps_Loader() noexcept = default;

PM_DRC_Caps_Loader::PM_DRC_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler> error_handler)
    : m_error_handler(error_handler)
{
}

PM_DRC_Caps_Loader::~PM_DRC_Caps_Loader() = default;

bool PM_DRC_Caps_Loader::get_drc_path(const WCHAR* driver_path, KT_String& drc_path) noexcept
{
    drc_path.empty();
    // Being noexcept, it turns std::bad_alloc into false; false also covers no path from
    // drc_path_of and a failed copy.
    try {
        const std::optional<std::u16string> path = drc_path_of(driver_path);
        return path && drc_path.copy(path->c_str());
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool PM_DRC_Caps_Loader::Load(KT_Smart_Pointer<KT_Plotter_Definition> definition, Load_Policy policy)
{
    // A null definition or any value that is not one of the three loading policies, Load_None
    // included, answers false without throwing.
    if (definition == nullptr)
        return false;
    if (policy != Load_All && policy != Load_Capabilities && policy != Load_Media)
        return false;

    KT_Smart_Pointer<KT_Meta_Capabilities> meta = definition->get_meta_capabilities();
    // Missing meta capabilities or an empty driver path is error 103 with the detail
    // driverPathName.
    if (meta == nullptr || !meta->get_driver_path()[0])
        throw_error(103, u"driverPathName");
    const std::optional<std::u16string> drc_path = drc_path_of(meta->get_driver_path());
    if (!drc_path)
        throw_error(103, u"driverPathName");

    // pm is local, and read_parts finishes with it before the definition is touched, so the whole
    // file is read and checked first.
    PM_Object pm(m_error_handler.get());
    pm.load(drc_path->c_str(), PM_FILE_TYPE_DRC, u"\\");  // a failure throws a KT_Exception*, passed on
    const Loaded_Parts parts = read_parts(pm, policy);

    // Capabilities are created when missing, even under Load_Media.
    KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = capabilities_of(*definition);
    capabilities->set_media_capabilities(parts.media.get());
    if (policy == Load_Media)
        return true;
    capabilities->set_res_color_mem_capabilities(parts.res_color_mem.get());
    capabilities->set_custom_capabilities(parts.custom.get());
    if (policy == Load_Capabilities)
        return true;

    // The configuration is looked up or created only under Load_All.
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = configuration_of(*definition);
    configuration->set_media_configuration(parts.media_choice.get());
    configuration->set_res_color_mem_configuration(parts.res_color_mem_choice.get());
    configuration->set_custom_configuration(parts.custom_items.get());
    return true;
}
