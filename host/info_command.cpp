// kavel info: loads the driver as the host does and shows what it describes -- the language
// resource module it loaded, the plotter definition made through its exported class factory,
// and the capabilities its exported loader reads from the DRC file.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "driver_binding.h"
#include "driver_module.h"
#include "host_errors.h"
#include "kavel/smart_pointer.h"
#include "kavel/string.h"
#include "plotcfg/plotcfg.h"
#include "plotter_definition.h"

namespace kavel {

namespace {

std::u16string file_name_of(const std::u16string& path)
{
    // Both separators count, so "C:\a/b\x.kdx" gives "x.kdx"; a path with neither is returned
    // whole.
    std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The language resource module of a driver is named after it: <driver name>Res.dll.
std::u16string resource_module_name(const std::u16string& driver_path)
{
    // The extension is looked for only in the file name, so dots in folder names are ignored:
    // "C:\v1.2\drv.kdx" gives "drvRes.dll", and a name with no dot just gets "Res.dll" appended.
    std::u16string name = file_name_of(driver_path);
    std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos) {
        name.erase(dot);
    }
    return name + u"Res.dll";
}

std::string utf8(const WCHAR* text)
{
    return kvwin::to_utf8(text);
}

const char* units_name(BYTE units)
{
    // Units other than millimetres and inches are printed with the generic word "units".
    switch (units) {
    case KT_MEDIA_UNITS_MM: return "mm";
    case KT_MEDIA_UNITS_INCH: return "in";
    default: return "units";
    }
}

void print_meta(const KT_Meta_Capabilities& meta)
{
    KT_Smart_Pointer<KT_Model> model = meta.get_model();
    KT_Smart_Pointer<KT_Family> family = meta.get_family();
    // Model and family may be absent; each block is printed only when the capabilities hold it.
    if (model) {
        std::printf("Model: %s\n", utf8(model->get_name()).c_str());
        std::printf("  %s\n", utf8(model->get_info()).c_str());
    }
    if (family) {
        std::printf("Family: %s\n", utf8(family->get_name()).c_str());
        std::printf("  %s\n", utf8(family->get_info()).c_str());
    }
    std::printf("Maker text: \"%s\"\n", utf8(meta.get_maker_text()).c_str());
    std::printf("Driver version: %s\n", utf8(meta.get_driver_version()).c_str());
    std::printf("Driver path: %s\n", utf8(meta.get_driver_path()).c_str());
    // The languages come from the model, so they are shown only when a model exists.
    if (model) {
        std::printf("Driver file languages: %s\n", utf8(model->get_languages()).c_str());
    }
}

void print_media(const KT_Media_Capabilities& media)
{
    const auto& sources = media.get_media_source_list();
    std::printf("Media sources (%d):\n", static_cast<int>(sources.get_count()));
    // The iterator is owned here and released at the end of scope; a null iterator skips the loop
    // and prints only the count.
    KT_Owning_Pointer<KT_Object_List<KT_Media_Source>::iterator> source_it(sources.create_iterator());
    while (source_it && source_it->has_current()) {
        KT_Smart_Pointer<KT_Media_Source> source = source_it->next();
        std::printf("  %-4s %s\n", utf8(source->get_name()).c_str(), utf8(source->get_display_name()).c_str());
    }

    const auto& sizes = media.get_media_size_list();
    std::printf("Media sizes (%d):\n", static_cast<int>(sizes.get_count()));
    KT_Owning_Pointer<KT_Object_List<KT_Media_Size>::iterator> size_it(sizes.create_iterator());
    while (size_it && size_it->has_current()) {
        KT_Smart_Pointer<KT_Media_Size> size = size_it->next();
        std::printf("  %-52s %-3s", utf8(size->get_name()).c_str(), utf8(size->get_media_source_name()).c_str());
        KT_Smart_Pointer<KT_Media_Description> description =
            media.find_media_description(size->get_media_description_name());
        if (description) {
            const KT_Media_Extent extent = description->get_size();
            const KT_Media_Bounds bounds = description->get_printable_bounds();
            const char* units = units_name(description->get_units());
            // Printable extent is the difference of the bounds: x from 5 to 415 prints a width of
            // 410.0, in the description's units.
            std::printf(" %.1f x %.1f %s, printable %.1f x %.1f %s", static_cast<double>(extent.width),
                        static_cast<double>(extent.height), units, static_cast<double>(bounds.x_max - bounds.x_min),
                        static_cast<double>(bounds.y_max - bounds.y_min), units);
        } else {
            std::printf(" (no description \"%s\")", utf8(size->get_media_description_name()).c_str());
        }
        std::printf("\n");
    }
    std::printf("Default media: %s on %s\n", utf8(media.get_default_media_size_name()).c_str(),
                utf8(media.get_default_media_source_name()).c_str());
}

void print_res_color_mem(const KT_ResColorMem_Capabilities& rcm)
{
    const int count = rcm.get_res_color_mem_count();
    std::printf("Resolution and colour entries (%d):\n", count);
    for (int i = 0; i < count; ++i) {
        KT_Smart_Pointer<KT_ResColorMem> entry = rcm.get_res_color_mem(i);
        // Null entries are skipped and do not stop the listing.
        if (!entry) {
            continue;
        }
        std::printf("  %-18s %-22s colour system %ld, depth %ld, mode %ld:", utf8(entry->get_name()).c_str(),
                    utf8(entry->get_description()).c_str(), static_cast<long>(entry->get_color_system_kind()),
                    static_cast<long>(entry->get_color_depth()), static_cast<long>(entry->get_color_mode()));
        for (int r = 0; r < entry->get_resolution_count(); ++r) {
            KT_Smart_Pointer<KT_Resolution> resolution = entry->get_resolution(r);
            if (resolution) {
                const KT_Resolution_XY xy = resolution->get_resolution_xy();
                // The first resolution has no leading comma, giving lines ending like ": 300 x
                // 300, 600 x 600 dpi".
                std::printf("%s %g x %g", r == 0 ? "" : ",", static_cast<double>(xy.x), static_cast<double>(xy.y));
            }
        }
        std::printf(" dpi\n");
    }
}

// Everything between loading the driver and freeing it. Host objects made by the driver are
// gone before this returns, so the driver can be unloaded after it.
int describe_driver(HMODULE module)
{
    // Every export the host needs is checked before anything is called, and all the missing names
    // are listed at once.
    DriverBinding binding;
    if (!binding.bind(module)) {
        std::fprintf(stderr, "kavel: the driver does not export what the host needs:\n");
        for (const std::string& name : binding.missing()) {
            std::fprintf(stderr, "  %s\n", name.c_str());
        }
        return 1;
    }

    // One error handler is shared by the plotter definition and the capabilities loader.
    KT_Smart_Pointer<KT_Error_Handler> error_handler(new Terminal_Error_Handler());
    if (!error_handler) {
        std::fprintf(stderr, "kavel: out of memory\n");
        return 1;
    }
    DriverFactory factory(binding);
    // The factory is made from the bound exports and must exist before the definition and loader
    // can be created.
    if (!factory.create()) {
        std::fprintf(stderr, "kavel: out of memory for the driver's class factory\n");
        return 1;
    }

    // Exceptions are caught inside this function so they are reported while the driver, whose
    // string table holds their texts, is still loaded.
    try {
        KT_Smart_Pointer<KT_Plotter_Definition> definition(
            create_plotter_definition(*factory.get(), error_handler, module));
        if (!definition) {
            std::fprintf(stderr, "kavel: the driver made no plotter definition (out of memory)\n");
            return 1;
        }
        KT_Owning_Pointer<KT_Caps_Loader> loader(factory->KD_Create_Caps_Loader(error_handler));
        if (!loader) {
            std::fprintf(stderr, "kavel: the driver made no capabilities loader (out of memory)\n");
            return 1;
        }
        // Capabilities must be loaded into the definition before any of it is read; a loader that
        // loads nothing ends the command.
        if (!load_capabilities(*loader.get(), definition, module)) {
            std::fprintf(stderr, "kavel: the driver's capabilities loader loaded nothing\n");
            return 1;
        }

        KT_Smart_Pointer<KT_Meta_Capabilities> meta = definition->get_meta_capabilities();
        if (meta) {
            print_meta(*meta);
        }
        KT_String help_file;
        KT_String topic;
        // The help file is printed only when the definition reports one.
        if (definition->get_driver_hints_helpfile(help_file, topic)) {
            std::printf("Help file: %s, topic %s\n", utf8(help_file.get_text()).c_str(),
                        utf8(topic.get_text()).c_str());
        }
        std::printf("Custom properties dialog: %s\n", definition->Custom_Config_UI_Available() ? "yes" : "no");

        // Media and resolution listings are each shown only if the capabilities provide them.
        KT_Smart_Pointer<KT_Plotter_Capabilities> capabilities = definition->get_plotter_capabilities();
        if (capabilities) {
            KT_Smart_Pointer<KT_Media_Capabilities> media = capabilities->get_media_capabilities();
            if (media) {
                print_media(*media);
            }
            KT_Smart_Pointer<KT_ResColorMem_Capabilities> rcm = capabilities->get_res_color_mem_capabilities();
            if (rcm) {
                print_res_color_mem(*rcm);
            }
        }
        return 0;
    } catch (...) {
        report_current_exception();
    }
    return 1;
}

}  // namespace

int run_info(const HostOptions& options, const std::vector<std::string>& args)
{
    // info takes no arguments of its own; any leftover argument is a usage error with status 2.
    if (!args.empty()) {
        std::fprintf(stderr, "kavel info: unexpected argument '%s'\n", args.front().c_str());
        return 2;
    }
    DriverModule driver;
    if (!load_driver(options, driver)) {
        return 1;
    }
    const std::u16string& path = driver.path();

    std::printf("Driver: %s\n", kvwin::to_utf8(path).c_str());
    // The expected resource module is found by comparing file names case-insensitively against
    // every module the process has loaded, wherever it lives.
    const std::u16string wanted = resource_module_name(path);
    bool found = false;
    for (const std::u16string& loaded : loaded_module_paths()) {
        if (_wcsicmp(file_name_of(loaded).c_str(), wanted.c_str()) == 0) {
            std::printf("Language resource module: %s\n", kvwin::to_utf8(loaded).c_str());
            found = true;
            break;
        }
    }
    // A driver that loaded no matching resource module fails the command before its definition is
    // examined.
    if (!found) {
        std::fprintf(stderr, "kavel: the driver loaded no language resource module %s\n",
                     kvwin::to_utf8(wanted).c_str());
        return 1;
    }
    // Flushed so that the lines printed so far appear before anything produced while the driver is
    // described.
    std::fflush(stdout);
    // The driver stays loaded until this returns, then the DriverModule destructor frees it.
    return describe_driver(driver.handle());
}

}  // namespace kavel
