/*
 * Turns the records and band arguments of a call into JSON objects written into a caller's event.
 * Every pointer is tested before it is followed, and a missing record or text becomes JSON null.
 * Texts are read only up to their buffer bounds and converted from CP1252 to UTF-8.
 */
#include "record_dump.h"

#include "text.h"

namespace pnk {

namespace {

// Gives null when the pointer is null or no terminator is found within limit bytes, so the dump
// never reads past a text's buffer.
nlohmann::json text(const char* value, std::size_t limit)
{
    const auto view = bounded_text(value, limit);
    if (!view)
        return nullptr;
    return cp1252_to_utf8(*view);
}

// Written as [left, top, right, bottom], in that order.
nlohmann::json rect(const BandRect* r)
{
    if (r == nullptr)
        return nullptr;
    return nlohmann::json::array({r->left, r->top, r->right, r->bottom});
}

nlohmann::json setup_json(const JobSetupRecord& s)
{
    nlohmann::json j;
    j["version"] = s.version;
    j["mode_col1"] = s.mode_col1;
    j["mode_col2"] = s.mode_col2;
    j["mode_col3"] = s.mode_col3;
    j["mode_col4"] = s.mode_col4;
    j["mode_col5"] = s.mode_col5;
    j["mode_col6"] = s.mode_col6;
    j["mode_col7"] = s.mode_col7;
    j["mode_col9"] = s.mode_col9;
    j["mode_flags"] = s.mode_flags;
    j["media_code"] = s.media_code;
    j["fixed_1"] = s.fixed_1;
    j["paper_width"] = s.paper_width;
    j["paper_height"] = s.paper_height;
    j["printable_width"] = s.printable_width;
    j["printable_height"] = s.printable_height;
    j["image_width"] = s.image_width;
    j["image_height"] = s.image_height;
    j["margin_1"] = s.margin_1;
    j["margin_2"] = s.margin_2;
    j["margin_3"] = s.margin_3;
    // Written as unsigned so flag words with the high bit set appear in the dump as positive
    // numbers.
    j["page_flags"] = static_cast<std::uint32_t>(s.page_flags);
    j["page_kind"] = s.page_kind;
    j["paper_id"] = s.paper_id;
    j["fixed_ffff"] = s.fixed_ffff;
    // The reserved words are listed in field order, without their names.
    j["reserved"] = nlohmann::json::array(
        {s.reserved_80, s.reserved_96, s.reserved_112, s.reserved_124, s.reserved_128, s.reserved_132, s.reserved_136});
    j["module_path"] = text(s.module_path, kModulePathBufferSize - 1);
    if (const SourceOptionRecord* o = s.source_option) {
        // Written as [option_word, reserved_4, reserved_8].
        j["source_option"] = nlohmann::json::array({o->option_word, o->reserved_4, o->reserved_8});
    } else {
        j["source_option"] = nullptr;
    }
    return j;
}

nlohmann::json quality_json(const QualityRecord& q)
{
    nlohmann::json j;
    j["version"] = q.version;
    j["fixed_1759"] = q.fixed_1759;
    j["density_factor"] = q.density_factor;
    j["feed_offset"] = q.feed_offset;
    j["pass_delay"] = q.pass_delay;
    j["paper_thickness"] = q.paper_thickness;
    j["suction_percent"] = q.suction_percent;
    j["reserved_24"] = q.reserved_24;
    j["platen_gap"] = q.platen_gap;
    j["reserved_30"] = q.reserved_30;
    j["back_tension"] = q.back_tension;
    return j;
}

nlohmann::json identity_json(const JobIdentityRecord& id)
{
    nlohmann::json j;
    j["version"] = id.version;
    j["color10_word"] = id.color10_word;
    j["user_name"] = text(id.user_name, kTextBufferBytes - 1);
    j["user_name_length"] = id.user_name_length;
    j["job_name"] = text(id.job_name, kTextBufferBytes - 1);
    j["job_name_length"] = id.job_name_length;
    j["computer_name"] = text(id.computer_name, kComputerNameMaxBytes);
    j["computer_name_length"] = id.computer_name_length;
    j["driver_id"] = text(id.driver_id, kDriverIdLength);
    j["driver_id_length"] = id.driver_id_length;
    j["os_text"] = text(id.os_text, kOsTextBufferBytes - 1);
    j["os_text_length"] = id.os_text_length;
    return j;
}

nlohmann::json modules_json(const ModuleRecord& m)
{
    nlohmann::json j;
    j["first_module_path"] = text(m.first_module_path, kModulePathBufferSize - 1);
    j["second_module_path"] = text(m.second_module_path, kModulePathBufferSize - 1);
    if (m.module_path_list != nullptr) {
        // The second entry shows only whether the list's terminator slot is null (""), or "(set)"
        // otherwise, and is never followed.
        j["module_path_list"] = nlohmann::json::array(
            {text(m.module_path_list[0], kModulePathBufferSize - 1), m.module_path_list[1] == nullptr ? "" : "(set)"});
    } else {
        j["module_path_list"] = nullptr;
    }
    j["path_list_count"] = m.path_list_count;
    // Only whether the callback is set is recorded, never its address.
    j["write_callback"] = m.write_callback != nullptr;
    j["reserved_20"] = m.reserved_20;
    return j;
}

}  // namespace

void dump_init_job(nlohmann::json& event, const JobSetupRecord* setup, const ModuleRecord* modules)
{
    event["setup"] = setup != nullptr ? setup_json(*setup) : nullptr;
    // Quality and identity are reached through the setup record, so both are null when setup is
    // null.
    event["quality"] = setup != nullptr && setup->quality != nullptr ? quality_json(*setup->quality) : nullptr;
    event["identity"] = setup != nullptr && setup->identity != nullptr ? identity_json(*setup->identity) : nullptr;
    event["modules"] = modules != nullptr ? modules_json(*modules) : nullptr;
}

void dump_init_page(nlohmann::json& event, const ColorRecord* color)
{
    if (color == nullptr) {
        event["color"] = nullptr;
        return;
    }
    nlohmann::json j;
    j["version"] = color->version;
    j["color_value"] = color->color_value;
    j["fixed_3"] = color->fixed_3;
    j["gamma_value"] = color->gamma_value;
    if (const MonoGammaRecord* g = color->mono_gamma) {
        // Written in field order, with mono_gamma_value in the fourth place.
        j["mono_gamma"] =
            nlohmann::json::array({g->fixed_1, g->reserved_4, g->reserved_8, g->mono_gamma_value, g->reserved_16,
                                   g->reserved_20, g->reserved_24, g->reserved_28, g->reserved_32, g->reserved_36});
    } else {
        j["mono_gamma"] = nullptr;
    }
    event["color"] = j;
}

void dump_band(nlohmann::json& event, const BandRect* source, const BandBitmap* bitmap, std::int32_t zero,
               const BandRect* destination)
{
    event["source"] = rect(source);
    event["destination"] = rect(destination);
    // Only the stride of the bitmap is recorded. The pixel bits go through Script::capture_band
    // instead.
    event["stride"] = bitmap != nullptr ? nlohmann::json(bitmap->stride) : nlohmann::json(nullptr);
    event["zero"] = zero;
}

}  // namespace pnk
