/*
 * Looks up the driver's exported C++ members by their mangled names and builds the driver's class
 * factory on the host heap. driver_exports lists each export with every symbol it must have.
 * DriverBinding::bind checks them all and keeps the factory's constructor and destructor
 * addresses. DriverFactory needs a binding whose bind succeeded, since create and destroy call
 * those two addresses without checking them: create runs the constructor on freshly allocated
 * memory, and destroy runs the destructor before freeing that memory.
 */
#include "driver_binding.h"

#include <new>

#include "kavel/object.h"

namespace kavel {

// The table is built once, on the first call, and every later call returns the same vector. The
// factory destructor's entry needs both the complete-object form (D1) and the deleting form (D0)
// before it counts as present.
const std::vector<DriverExport>& driver_exports()
{
    // The complete-object constructor (C1) and destructor (D1) are the forms a caller runs on an
    // object of its own; the other variants exist beside them.
    static const std::vector<DriverExport> table = {
        {"KT_RASTER_Plotter_Class_Factory::KT_RASTER_Plotter_Class_Factory()", {kFactoryConstructorSymbol}},
        {"RASTER_DRC_Caps_Loader::RASTER_DRC_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler>)",
         {"_ZN22RASTER_DRC_Caps_LoaderC1E16KT_Smart_PointerI16KT_Error_HandlerE"}},
        {"RASTER_DRC_Caps_Loader::RASTER_DRC_Caps_Loader()", {"_ZN22RASTER_DRC_Caps_LoaderC1Ev"}},
        {"KT_RASTER_Plotter_Class_Factory::~KT_RASTER_Plotter_Class_Factory()",
         {kFactoryDestructorSymbol, "_ZN31KT_RASTER_Plotter_Class_FactoryD0Ev"}},
        {"KT_RASTER_Plotter_Definition::CustomConfigure(HWND__*)",
         {"_ZN28KT_RASTER_Plotter_Definition15CustomConfigureEP6HWND__"}},
        {"KT_RASTER_Plotter_Definition::Custom_Config_UI_Available()",
         {"_ZN28KT_RASTER_Plotter_Definition26Custom_Config_UI_AvailableEv"}},
        {"KT_RASTER_Plotter_Class_Factory::KD_Create_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler>) const",
         {"_ZNK31KT_RASTER_Plotter_Class_Factory21KD_Create_Caps_LoaderE16KT_Smart_PointerI16KT_Error_HandlerE"}},
        {"KT_RASTER_Plotter_Class_Factory::KD_Create_Plotter_Capabilities(char16_t const*, char16_t const*, char16_t "
         "const*) const",
         {"_ZNK31KT_RASTER_Plotter_Class_Factory30KD_Create_Plotter_CapabilitiesEPKDsS1_S1_"}},
        {"KT_RASTER_Plotter_Class_Factory::KD_Create_Plotter_Configuration(char16_t const*, char16_t const*, char16_t "
         "const*) const",
         {"_ZNK31KT_RASTER_Plotter_Class_Factory31KD_Create_Plotter_ConfigurationEPKDsS1_S1_"}},
        {"KT_RASTER_Plotter_Class_Factory::KD_Create_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler>) const",
         {"_ZNK31KT_RASTER_Plotter_Class_Factory28KD_Create_Plotter_DefinitionE16KT_Smart_PointerI16KT_Error_"
          "HandlerE"}},
        {"RASTER_DRC_Caps_Loader::Load(KT_Smart_Pointer<KT_Plotter_Definition>, KT_Caps_Loader::Load_Policy)",
         {"_ZN22RASTER_DRC_Caps_Loader4LoadE16KT_Smart_PointerI21KT_Plotter_DefinitionEN14KT_Caps_Loader11Load_"
          "PolicyE"}},
        {"KT_RASTER_Plotter_Definition::get_driver_hints_helpfile(KT_String&, KT_String&)",
         {"_ZN28KT_RASTER_Plotter_Definition25get_driver_hints_helpfileER9KT_StringS1_"}},
        {"KT_RASTER_Plotter_Definition::get_true_device_colors(KT_Smart_Pointer<KT_Palette>) const",
         {"_ZNK28KT_RASTER_Plotter_Definition22get_true_device_colorsE16KT_Smart_PointerI10KT_PaletteE"}},
        {"KD_Create_Plotter_Device", {"KD_Create_Plotter_Device"}},
    };
    return table;
}

bool DriverBinding::bind(HMODULE driver)
{
    missing_.clear();
    // The first absent symbol of an export records that export's name and skips its other symbols,
    // so missing_ holds at most one name per export, in table order. Clearing it first means a
    // repeated bind reports only this module.
    for (const DriverExport& e : driver_exports()) {
        for (const char* symbol : e.symbols) {
            if (GetProcAddress(driver, symbol) == nullptr) {
                missing_.emplace_back(e.name);
                break;
            }
        }
    }
    // A member's address is called with the object's address as its one argument.
    factory_constructor_ = reinterpret_cast<ObjectProc>(GetProcAddress(driver, kFactoryConstructorSymbol));
    // Both addresses are fetched even when names are missing, so they may be null after a failed
    // bind; the return value is true only when nothing is missing and both were found.
    factory_destructor_ = reinterpret_cast<ObjectProc>(GetProcAddress(driver, kFactoryDestructorSymbol));
    return missing_.empty() && factory_constructor_ != nullptr && factory_destructor_ != nullptr;
}

bool DriverFactory::create()
{
    // Any factory made earlier is destroyed first, so a second create replaces it rather than
    // leaking it.
    destroy();
    memory_ = KT_Object::operator new(sizeof(KT_Std_Plotter_Class_Factory));
    if (memory_ == nullptr) {
        return false;
    }
    // factory_ is set only after the exported constructor has run on the raw memory, so get()
    // stays null until the driver's tables are installed.
    binding_.factory_constructor()(memory_);
    // The interface is the factory's first base: it starts where the object starts.
    factory_ = static_cast<KT_Plotter_Class_Factory*>(memory_);
    return true;
}

// Does nothing when no factory exists, so a destroy followed by the destructor's own call runs the
// driver's destructor only once.
void DriverFactory::destroy() noexcept
{
    if (memory_ == nullptr) {
        return;
    }
    // The driver's destructor runs before the memory goes back through the same KT_Object
    // allocator that create used. Resetting both pointers afterwards makes later calls see an
    // empty factory.
    binding_.factory_destructor()(memory_);
    KT_Object::operator delete(memory_);
    memory_ = nullptr;
    factory_ = nullptr;
}

}  // namespace kavel
