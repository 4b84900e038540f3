// The standard plotter class factory: every creator makes the host's standard object.
#include "plotcfg/class_factory.h"

#include <new>

#include "plotcfg/plotcfg.h"

namespace {

// A new T on the host heap; null when the allocator answers null or a text argument cannot
// be copied (the constructor's std::bad_alloc; the memory is given back by the
// new-expression).
template <class T, class... Args>
T* create(Args&&... args) noexcept
{
    // Only std::bad_alloc is turned into null. The function is noexcept, so any other exception
    // thrown by a constructor ends the program with std::terminate.
    try {
        // The cast forwards each argument with its value category kept, as std::forward would.
        // Text pointers reach the constructor as the caller passed them.
        return new T(static_cast<Args&&>(args)...);
    } catch (const std::bad_alloc&) {
        // Null is the factory's only failure signal, and every creator below answers it unchanged.
        // For example, KD_Create_Resolution with a name that cannot be copied makes KT_Resolution
        // throw std::bad_alloc, which lands here.
        return nullptr;
    }
}

}  // namespace

KT_Plotter_Class_Factory::~KT_Plotter_Class_Factory() = default;

KT_Std_Plotter_Class_Factory::KT_Std_Plotter_Class_Factory() noexcept = default;

KT_Std_Plotter_Class_Factory::~KT_Std_Plotter_Class_Factory() = default;

// The standard factory makes no caps loader. The answer is null whatever error handler is passed,
// so a caller must cope with null here and not treat it as an allocation failure.
KT_Caps_Loader* KT_Std_Plotter_Class_Factory::KD_Create_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler>) const
{
    return nullptr;
}

// Each custom-data creator answers the base type KT_Custom_Data, and the stored kind follows from
// which creator was called: long, boolean or text.
KT_Custom_Data* KT_Std_Plotter_Class_Factory::KD_Create_Long_Custom_Data(LONG value) const
{
    return create<KT_Std_Long_Custom_Data>(value);
}

KT_Custom_Data* KT_Std_Plotter_Class_Factory::KD_Create_Boolean_Custom_Data(bool value) const
{
    return create<KT_Std_Boolean_Custom_Data>(value);
}

KT_Custom_Data* KT_Std_Plotter_Class_Factory::KD_Create_Text_Custom_Data(const WCHAR* value) const
{
    return create<KT_Std_Text_Custom_Data>(value);
}

KT_Custom_Capability*
KT_Std_Plotter_Class_Factory::KD_Create_Custom_Capability(const WCHAR* name, const KT_Custom_Data* default_value) const
{
    // The name and default value go to the KT_Custom_Capability constructor unchanged; what it
    // keeps of them is decided there.
    return create<KT_Custom_Capability>(name, default_value);
}

KT_Custom_Capabilities* KT_Std_Plotter_Class_Factory::KD_Create_Custom_Capabilities() const
{
    return create<KT_Custom_Capabilities>();
}

KT_Custom_Config_Item* KT_Std_Plotter_Class_Factory::KD_Create_Custom_Config_Item(const WCHAR* name,
                                                                                  const KT_Custom_Data* value) const
{
    return create<KT_Custom_Config_Item>(name, value);
}

KT_Custom_Configurations* KT_Std_Plotter_Class_Factory::KD_Create_Custom_Configurations() const
{
    return create<KT_Custom_Configurations>();
}

KT_InitTerm_Capabilities* KT_Std_Plotter_Class_Factory::KD_Create_InitTerm_Capabilities() const
{
    return create<KT_InitTerm_Capabilities>();
}

KT_InitTerm_Configuration* KT_Std_Plotter_Class_Factory::KD_Create_InitTerm_Configuration() const
{
    return create<KT_InitTerm_Configuration>();
}

KT_Plotter_IO_Capabilities* KT_Std_Plotter_Class_Factory::KD_Create_Plotter_IO_Capabilities() const
{
    return create<KT_Plotter_IO_Capabilities>();
}

KT_Plotter_IO_Configuration* KT_Std_Plotter_Class_Factory::KD_Create_Plotter_IO_Configuration() const
{
    return create<KT_Plotter_IO_Configuration>();
}

KT_Linetype_Capabilities* KT_Std_Plotter_Class_Factory::KD_Create_Linetype_Capabilities() const
{
    return create<KT_Linetype_Capabilities>();
}

KT_Media_Source* KT_Std_Plotter_Class_Factory::KD_Create_Media_Source(const WCHAR* name,
                                                                      const WCHAR* display_name) const
{
    // Both texts go to the media source's constructor; a null answer covers a text that could not
    // be copied as well as an allocator that answered null.
    return create<KT_Media_Source>(name, display_name);
}

KT_Media_Size* KT_Std_Plotter_Class_Factory::KD_Create_Media_Size(const WCHAR* name, const WCHAR* media_source_name,
                                                                  const WCHAR* media_description_name) const
{
    // The media size is built with the names of its source and description only, not with the
    // objects, so the validator later has to find them by name in the capabilities.
    return create<KT_Media_Size>(name, media_source_name, media_description_name);
}

KT_Media_Description* KT_Std_Plotter_Class_Factory::KD_Create_Media_Description(const WCHAR* name) const
{
    return create<KT_Media_Description>(name);
}

KT_Media_Capabilities* KT_Std_Plotter_Class_Factory::KD_Create_Media_Capabilities() const
{
    return create<KT_Media_Capabilities>();
}

KT_Media_Configuration* KT_Std_Plotter_Class_Factory::KD_Create_Media_Configuration() const
{
    return create<KT_Media_Configuration>();
}

KT_Model* KT_Std_Plotter_Class_Factory::KD_Create_Model() const
{
    return create<KT_Model>();
}

KT_Family* KT_Std_Plotter_Class_Factory::KD_Create_Family() const
{
    return create<KT_Family>();
}

KT_Meta_Capabilities* KT_Std_Plotter_Class_Factory::KD_Create_Meta_Capabilities() const
{
    return create<KT_Meta_Capabilities>();
}

KT_Pen_Capabilities* KT_Std_Plotter_Class_Factory::KD_Create_Pen_Capabilities() const
{
    return create<KT_Pen_Capabilities>();
}

KT_Pen_Configuration* KT_Std_Plotter_Class_Factory::KD_Create_Pen_Configuration() const
{
    return create<KT_Pen_Configuration>();
}

KT_Raster_Capabilities* KT_Std_Plotter_Class_Factory::KD_Create_Raster_Capabilities() const
{
    return create<KT_Raster_Capabilities>();
}

KT_Resolution* KT_Std_Plotter_Class_Factory::KD_Create_Resolution(const WCHAR* name, float x, float y) const
{
    // The x and y resolutions are passed as given, in dots per inch, and are not checked here.
    return create<KT_Resolution>(name, x, y);
}

KT_ResColorMem* KT_Std_Plotter_Class_Factory::KD_Create_ResColorMem() const
{
    return create<KT_ResColorMem>();
}

KT_ResColorMem_Capabilities* KT_Std_Plotter_Class_Factory::KD_Create_ResColorMem_Capabilities() const
{
    return create<KT_ResColorMem_Capabilities>();
}

KT_ResColorMem_Configuration* KT_Std_Plotter_Class_Factory::KD_Create_ResColorMem_Configuration() const
{
    return create<KT_ResColorMem_Configuration>();
}

KT_ResColorMem_Settings* KT_Std_Plotter_Class_Factory::KD_Create_ResColorMem_Settings() const
{
    return create<KT_ResColorMem_Settings>();
}

KT_Plotter_Validator* KT_Std_Plotter_Class_Factory::KD_Create_Plotter_Validator() const
{
    return create<KT_Plotter_Validator>();
}

KT_Plotter_Capabilities* KT_Std_Plotter_Class_Factory::KD_Create_Plotter_Capabilities(const WCHAR*, const WCHAR*,
                                                                                      const WCHAR*) const
{
    // The three text arguments are ignored; a default-constructed standard capabilities object is
    // answered whatever they hold.
    return create<KT_Std_Plotter_Capabilities>();
}

KT_Caps_Name_List_Object* KT_Std_Plotter_Class_Factory::KD_Create_Caps_Name_List_Object(const WCHAR* name,
                                                                                        const WCHAR* display_name) const
{
    return create<KT_Caps_Name_List_Object>(name, display_name);
}

KT_Caps_Name_List* KT_Std_Plotter_Class_Factory::KD_Create_Caps_Name_List() const
{
    return create<KT_Caps_Name_List>();
}

KT_Plotter_Configuration* KT_Std_Plotter_Class_Factory::KD_Create_Plotter_Configuration(const WCHAR*, const WCHAR*,
                                                                                        const WCHAR*) const
{
    // Like the capabilities creator, this drops its three text arguments and answers a
    // default-constructed standard configuration.
    return create<KT_Std_Plotter_Configuration>();
}

KT_Plotter_Definition*
KT_Std_Plotter_Class_Factory::KD_Create_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler> error_handler) const
{
    // The definition receives the caller's error handler through the smart pointer, so it reports
    // through the same handler the caller holds.
    return create<KT_Std_Plotter_Definition>(error_handler);
}

KT_Shoebox* KT_Std_Plotter_Class_Factory::KD_Create_Shoebox() const
{
    // The new shoebox starts without a Plancor shoebox until set_plancor_shoebox is called. The
    // Plancor shoebox below starts with a null plot status.
    return create<KT_Shoebox>();
}

KT_Plancor_Shoebox* KT_Std_Plotter_Class_Factory::KD_Create_Plancor_Shoebox() const
{
    return create<KT_Plancor_Shoebox>();
}
