// Reading the host's stored plotter configuration into a plotter definition.
#include "plotter_config.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <windows.h>

#include "kavel/smart_pointer.h"
#include "plotcfg/plotcfg.h"

namespace kavel {

namespace {

using json = nlohmann::json;

// Every validation failure goes through here, so messages read "field: what";
// apply_plotter_config_file adds the path in front. Being noreturn, it can end a switch case or a
// value-returning path without a return.
[[noreturn]] void refuse(const std::string& field, const std::string& what)
{
    throw PlotterConfigError(field + ": " + what);
}

std::u16string wide(const std::string& text)
{
    return kvwin::from_utf8(text);
}
// A null driver string is read as empty text rather than passed on to the conversion.
std::string narrow(const WCHAR* text)
{
    return kvwin::to_utf8(text ? text : u"");
}

// Only a JSON string is accepted; a number or boolean given for a name is refused rather than
// turned into text.
std::string string_field(const json& value, const std::string& field)
{
    if (!value.is_string()) {
        refuse(field, "must be a text");
    }
    return value.get<std::string>();
}

// Only JSON integers pass, so 2.0 is refused even though it is whole; low and high are both
// inclusive. For example, "copies": 10000 against 1..9999 gives "copies: 10000 is out of range
// 1..9999".
std::int64_t integer_field(const json& value, const std::string& field, std::int64_t low, std::int64_t high)
{
    if (!value.is_number_integer()) {
        refuse(field, "must be a whole number");
    }
    // Unsigned values beyond the signed range are out of every range here.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
        refuse(field,
               std::to_string(value.get<std::uint64_t>()) + " is out of range " + std::to_string(low) + ".."
                   + std::to_string(high));
    }
    // By now an unsigned value is at most high, which fits in int64, so this read cannot wrap to a
    // negative number.
    const std::int64_t number = value.get<std::int64_t>();
    if (number < low || number > high) {
        refuse(field, std::to_string(number) + " is out of range " + std::to_string(low) + ".." + std::to_string(high));
    }
    return number;
}

// The host's own table of the values each custom item may take: positions in the driver's
// lists (paper types, colour mode), switches and colours. The driver publishes the items'
// names and defaults (the custom capabilities and configuration of its DRC file), not their
// ranges, so the host keeps these as it knows the printer family. Names ending in "_" take the
// resolution suffix "360" or "720". An item not named here takes any 32-bit value.
//
// The per-paper items take every value that the driver's dialogs can write, and those include
// what an imported advanced-definitions file brings: any value a plot can use. Bidirectional
// printing and the gamma, mono gamma, back tension and platen gap positions are therefore
// free (the device reads a position outside its list as the first row); the adjustments keep
// the ranges the print-command module takes, which are also the only ones an Import lets in.
struct ItemRange {
    // Either an exact item name, or a prefix ending in "_" that names_item completes with a
    // resolution suffix.
    std::u16string_view name;
    // Inclusive bounds, passed unchanged to integer_field.
    std::int64_t low;
    std::int64_t high;
};

// item_range returns the first entry that matches. No exact name here ends in "_", so each name is
// matched by at most one entry.
constexpr ItemRange kItemRanges[] = {
    {u"RASTER_RGB_Back_Color", 0, 0xFFFFFF},
    {u"RASTER_RGB_Compare1_IndexColor", 0, 0xFFFFFF},
    {u"RASTER_RGB_Compare2_IndexColor", 0, 0xFFFFFF},
    {u"RASTER_RGB_Compare3_IndexColor", 0, 0xFFFFFF},
    {u"RASTER_RGB_Swap1_IndexColor", 0, 0xFFFFFF},
    {u"RASTER_RGB_Swap2_IndexColor", 0, 0xFFFFFF},
    {u"RASTER_RGB_Swap3_IndexColor", 0, 0xFFFFFF},
    {u"Device_ID", 0, 3},
    {u"PaperKindMode_mk_color", 0, 5},
    {u"PaperKindMode_mk_mono", 0, 5},
    {u"PaperKindMode_pk_color", 0, 5},
    {u"PaperKindMode_pk_mono", 0, 3},
    {u"ColorCorrectMode", 0, 1},
    {u"CartrigeOpt", 0, 1},
    {u"Color10Mode", 0, 1},
    {u"FeedOffset_", -70, 70},
    {u"InkDensity_", -50, 50},
    {u"PathDelayTime_", 0, 50},
    {u"PaperThick_", 1, 15},
    {u"VacuumIndex_", 0, 4},
};

// A pattern without a trailing "_" must equal the name. A prefix needs exactly three more
// characters, ending in "360" or "720". For example, "PaperThick_" (11 characters) matches
// "PaperThick_720" (14), but not "PaperThick_1440" (15) or "PaperThick_" itself.
bool names_item(std::u16string_view pattern, std::u16string_view name)
{
    if (!pattern.ends_with(u'_')) {
        return name == pattern;
    }
    return name.size() == pattern.size() + 3 && name.starts_with(pattern)
        && (name.ends_with(u"360") || name.ends_with(u"720"));
}

std::pair<std::int64_t, std::int64_t> item_range(std::u16string_view name)
{
    for (const ItemRange& range : kItemRanges) {
        if (names_item(range.name, name)) {
            return {range.low, range.high};
        }
    }
    // The fallback is the full signed 32-bit range, which is what a Windows LONG holds, so
    // plan_custom's cast to LONG keeps every accepted value.
    return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
}

// What a file asks for, checked in full before anything is applied.
struct Plan {
    // Each optional stays empty when the file leaves its field out, and apply then leaves that
    // part of the configuration as loaded.
    std::optional<std::u16string> media_size;
    std::optional<std::u16string> media_source;
    // Set together with resolution_index by plan_res_color_mem; apply selects only when both are
    // present.
    std::optional<int> entry_index;
    std::optional<int> resolution_index;
    std::optional<LONG> copies;
    std::optional<std::u16string> plot_file;
    // A custom item found during planning, so apply does not look it up again.
    struct Item {
        KT_Smart_Pointer<KT_Custom_Config_Item> item;
        // Taken from the item's current value; it decides which data object apply builds.
        KT_Custom_Data::Data_Type type;
        // A boolean item is stored as 0 or 1.
        LONG value;
    };
    std::vector<Item> items;
};

// The file's media source is checked against the source of the size in effect: the newly named
// size if there is one, otherwise the configured size. For example, a size that belongs to "P1"
// together with "media_source": "P0" is refused.
void plan_media(const json& document, const KT_Media_Capabilities& media, const KT_Media_Configuration& configured,
                Plan& plan)
{
    std::u16string size_source = configured.get_media_source_name() ? configured.get_media_source_name() : u"";
    if (document.contains("media_size")) {
        const std::string name = string_field(document["media_size"], "media_size");
        KT_Smart_Pointer<KT_Media_Size> size = media.find_media_size(wide(name).c_str());
        if (!size) {
            refuse("media_size", "no media size \"" + name + "\"");
        }
        // A size whose description is missing is refused here, before anything has been applied.
        if (!media.find_media_description(size->get_media_description_name())) {
            refuse("media_size", "media size \"" + name + "\" has no media description");
        }
        plan.media_size = wide(name);
        size_source = size->get_media_source_name() ? size->get_media_source_name() : u"";
    }
    if (document.contains("media_source")) {
        const std::string name = string_field(document["media_source"], "media_source");
        if (!media.find_media_source(wide(name).c_str())) {
            refuse("media_source", "no media source \"" + name + "\"");
        }
        if (wide(name) != size_source) {
            refuse("media_source",
                   "\"" + name + "\" does not feed the media size, which belongs to media source \""
                       + kvwin::to_utf8(size_source) + "\"");
        }
        plan.media_source = wide(name);
    }
    if (document.contains("copies")) {
        plan.copies = static_cast<LONG>(integer_field(document["copies"], "copies", 1, 9999));
    }
}

// Entry and resolution are planned together, because a resolution index only has meaning within
// one entry. If the file names neither, the plan keeps both empty.
void plan_res_color_mem(const json& document, const KT_ResColorMem_Capabilities& capabilities,
                        const KT_ResColorMem_Configuration& configured, Plan& plan)
{
    if (!document.contains("res_color_mem") && !document.contains("resolution")) {
        return;
    }
    int entry_index = configured.get_res_color_mem_index();
    if (document.contains("res_color_mem")) {
        const std::string name = string_field(document["res_color_mem"], "res_color_mem");
        entry_index = capabilities.find_res_color_mem(wide(name).c_str());
        if (entry_index < 0) {
            refuse("res_color_mem", "no resolution-and-colour entry \"" + name + "\"");
        }
        plan.entry_index = entry_index;
    }
    // The entry may come from the configuration rather than the file, so its index is looked up
    // and refused if no entry exists.
    KT_Smart_Pointer<KT_ResColorMem> entry = capabilities.get_res_color_mem(entry_index);
    if (!entry) {
        refuse("res_color_mem", "the configured entry " + std::to_string(entry_index) + " does not exist");
    }
    // A newly chosen entry starts at resolution 0, since the configured index belongs to the old
    // entry. With entry 2 and resolution 3 configured, naming another entry without "resolution"
    // gives resolution 0.
    int resolution_index = plan.entry_index ? 0 : configured.get_resolution_index();
    if (document.contains("resolution")) {
        resolution_index =
            static_cast<int>(integer_field(document["resolution"], "resolution", 0, entry->get_resolution_count() - 1));
    }
    // This also covers the configured index, which was never range-checked.
    if (!entry->get_resolution(resolution_index)) {
        refuse("resolution",
               std::to_string(resolution_index) + " is not a resolution of \"" + narrow(entry->get_name()) + "\"");
    }
    // Both are recorded even when only "resolution" was given, so apply's both-present test holds.
    plan.entry_index = entry_index;
    plan.resolution_index = resolution_index;
}

// Every key must name an existing custom item. Each value is checked against the type of that
// item's current value. nlohmann's default object keeps its keys sorted, so items are planned, and
// later applied, in key order.
void plan_custom(const json& custom, const KT_Custom_Configurations& items, Plan& plan)
{
    if (!custom.is_object()) {
        refuse("custom", "must be an object of custom item names and values");
    }
    for (const auto& [name, value] : custom.items()) {
        const std::string field = "custom." + name;
        KT_Smart_Pointer<KT_Custom_Config_Item> item = items.find_config_item(wide(name).c_str());
        if (!item) {
            refuse(field, "no such custom item in the plotter configuration");
        }
        KT_Smart_Pointer<KT_Custom_Data> current = item->get_config_value();
        // An item with no current value is treated as a long item.
        const KT_Custom_Data::Data_Type type = current ? current->get_data_type() : KT_Custom_Data::Long_Data;
        Plan::Item planned{item, type, 0};
        switch (type) {
        case KT_Custom_Data::Boolean_Data:
            if (!value.is_boolean()) {
                refuse(field, "must be true or false");
            }
            planned.value = value.get<bool>() ? 1 : 0;
            break;
        case KT_Custom_Data::Long_Data: {
            const auto [low, high] = item_range(wide(name));
            planned.value = static_cast<LONG>(integer_field(value, field, low, high));
            break;
        }
        // Text items, and any other data type, are refused.
        default: refuse(field, "is a text item, which a configuration file does not set");
        }
        plan.items.push_back(std::move(planned));
    }
}

// Runs only after every check has passed, so a malformed file changes nothing. A failure in this
// function comes after earlier steps have already changed the definition. The steps run in this
// order: media size, copies, entry and resolution, custom items, plot file.
void apply(const Plan& plan, KT_Plotter_Definition& definition, const KT_Plotter_Capabilities& capabilities)
{
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition.get_plotter_configuration();
    KT_Smart_Pointer<KT_Media_Configuration> media = configuration->get_media_configuration();
    if (plan.media_size) {
        KT_Smart_Pointer<KT_Media_Capabilities> media_capabilities = capabilities.get_media_capabilities();
        if (!media->select_media_size(*media_capabilities, plan.media_size->c_str())) {
            refuse("media_size", "out of memory");
        }
    }
    if (plan.copies) {
        media->set_number_of_copies(*plan.copies);
    }
    if (plan.entry_index && plan.resolution_index) {
        KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm = capabilities.get_res_color_mem_capabilities();
        KT_Smart_Pointer<KT_ResColorMem_Configuration> configured = configuration->get_res_color_mem_configuration();
        if (!configured->select(*rcm, *plan.entry_index, *plan.resolution_index)) {
            refuse("res_color_mem", "out of memory");
        }
    }
    for (const Plan::Item& planned : plan.items) {
        // The owning pointer releases this new data object when the loop iteration ends, whether
        // or not the set succeeds.
        KT_Owning_Pointer<KT_Custom_Data> data(
            planned.type == KT_Custom_Data::Boolean_Data
                ? static_cast<KT_Custom_Data*>(new KT_Std_Boolean_Custom_Data(planned.value != 0))
                : static_cast<KT_Custom_Data*>(new KT_Std_Long_Custom_Data(planned.value)));
        if (!data || !planned.item->set_config_value(data.get())) {
            refuse(std::string("custom.") + narrow(planned.item->get_name()), "out of memory");
        }
    }
    if (plan.plot_file) {
        // The shoebox is looked up only here, so a definition without one is refused after the
        // other changes are made.
        KT_Smart_Pointer<KT_Shoebox> shoebox = definition.get_shoebox();
        KT_Smart_Pointer<KT_Plancor_Shoebox> plancor =
            shoebox ? shoebox->get_plancor_shoebox() : KT_Smart_Pointer<KT_Plancor_Shoebox>();
        if (!plancor) {
            refuse("plot_file", "the plotter definition has no shoebox to hold it");
        }
        plancor->set_plot_file_name(plan.plot_file->c_str());
    }
}

}  // namespace

// Parses the text, refuses a non-object or any unknown top-level key, fetches the five parts of
// the definition, builds a Plan, and then applies it.
void apply_plotter_config_text(const std::string& text, KT_Plotter_Definition& definition)
{
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& error) {
        // Also a number too large for any type (out_of_range), not only a syntax error.
        throw PlotterConfigError(std::string("not a JSON document: ") + error.what());
    }
    // An array, string or number at the top level is refused before field names are checked.
    if (!document.is_object()) {
        throw PlotterConfigError("a plotter configuration is a JSON object");
    }
    static const char* const known[] = {"media_source", "media_size", "res_color_mem", "resolution",
                                        "copies",       "plot_file",  "custom"};
    // Unknown keys are refused before any value is read, so a misspelt field never goes silently
    // unused.
    for (const auto& [name, value] : document.items()) {
        bool listed = false;
        for (const char* field : known) {
            listed = listed || name == field;
        }
        if (!listed) {
            refuse(name,
                   "unknown field (known: media_source, media_size, res_color_mem, resolution, copies, "
                   "plot_file, custom)");
        }
    }

    KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = definition.get_plotter_capabilities();
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition.get_plotter_configuration();
    KT_Smart_Pointer<KT_Media_Capabilities> media_capabilities =
        capabilities ? capabilities->get_media_capabilities() : KT_Smart_Pointer<KT_Media_Capabilities>();
    KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm_capabilities =
        capabilities ? capabilities->get_res_color_mem_capabilities() : KT_Smart_Pointer<KT_ResColorMem_Capabilities>();
    KT_Smart_Pointer<KT_Media_Configuration> media =
        configuration ? configuration->get_media_configuration() : KT_Smart_Pointer<KT_Media_Configuration>();
    KT_Smart_Pointer<KT_ResColorMem_Configuration> rcm = configuration
        ? configuration->get_res_color_mem_configuration()
        : KT_Smart_Pointer<KT_ResColorMem_Configuration>();
    KT_Smart_Pointer<KT_Custom_Configurations> custom =
        configuration ? configuration->get_custom_configuration() : KT_Smart_Pointer<KT_Custom_Configurations>();
    // All five parts are required even when the file sets only some fields; an empty object still
    // fails here if a part is missing.
    if (!media_capabilities || !rcm_capabilities || !media || !rcm || !custom) {
        throw PlotterConfigError("the plotter definition has no loaded capabilities and configuration to configure");
    }

    Plan plan;
    plan_media(document, *media_capabilities, *media, plan);
    plan_res_color_mem(document, *rcm_capabilities, *rcm, plan);
    // plot_file is checked only as text; whether the definition can hold it is found out in apply.
    if (document.contains("plot_file")) {
        plan.plot_file = wide(string_field(document["plot_file"], "plot_file"));
    }
    if (document.contains("custom")) {
        plan_custom(document["custom"], *custom, plan);
    }
    // capabilities is non-null here, because media_capabilities could only be fetched through it.
    apply(plan, definition, *capabilities);
}

void apply_plotter_config_file(const std::string& path, KT_Plotter_Definition& definition)
{
    // The file is read in binary mode and whole, so its bytes reach the JSON parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw PlotterConfigError(path + ": cannot be read");
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        apply_plotter_config_text(text.str(), definition);
    } catch (const PlotterConfigError& error) {
        // The path is added to the text's message, giving "path: field: what".
        throw PlotterConfigError(path + ": " + error.what());
    }
}

}  // namespace kavel
