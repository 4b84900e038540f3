// The plotter class factory: one creator for every configuration object of the host. A driver
// derives from the standard factory and overrides the creators of the objects it extends
// (definition, capabilities, configuration, capabilities loader); the host and the driver then
// create every object through the driver's factory.
//
// Every creator is constant and keeps no state. Each answers a new object on the host heap
// that belongs to the caller (freed through its virtual destructor), or null when the host
// allocator answers null; no creator throws for that. Text arguments are copied.
//
// Slot order of the interface: the deleting destructor, KD_Create_Caps_Loader, the part
// creators (KD_Create_Long_Custom_Data ... KD_Create_Plotter_Validator),
// KD_Create_Plotter_Capabilities, KD_Create_Caps_Name_List_Object, KD_Create_Caps_Name_List,
// KD_Create_Plotter_Configuration, KD_Create_Plotter_Definition, KD_Create_Shoebox,
// KD_Create_Plancor_Shoebox, KD_Create_Plotter_IO.
#pragma once

#include "kavel/object.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/error_handler.h"
#include "win32/types.h"

class KT_Caps_Loader;
class KT_Caps_Name_List;
class KT_Caps_Name_List_Object;
class KT_Custom_Capabilities;
class KT_Custom_Capability;
class KT_Custom_Config_Item;
class KT_Custom_Configurations;
class KT_Custom_Data;
class KT_Family;
class KT_InitTerm_Capabilities;
class KT_InitTerm_Configuration;
class KT_Linetype_Capabilities;
class KT_Media_Capabilities;
class KT_Media_Configuration;
class KT_Media_Description;
class KT_Media_Size;
class KT_Media_Source;
class KT_Meta_Capabilities;
class KT_Model;
class KT_Pen_Capabilities;
class KT_Pen_Configuration;
class KT_Plancor_Shoebox;
class KT_Plotter_Capabilities;
class KT_Plotter_Configuration;
class KT_Plotter_Definition;
class KT_Plotter_IO;
class KT_Plotter_IO_Capabilities;
class KT_Plotter_IO_Configuration;
class KT_Plotter_Validator;
class KT_Raster_Capabilities;
class KT_ResColorMem;
class KT_ResColorMem_Capabilities;
class KT_ResColorMem_Configuration;
class KT_ResColorMem_Settings;
class KT_Resolution;
class KT_Shoebox;

class KV_API KT_Plotter_Class_Factory {
public:
    virtual ~KT_Plotter_Class_Factory();

    virtual KT_Caps_Loader* KD_Create_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler> error_handler) const = 0;

    virtual KT_Custom_Data* KD_Create_Long_Custom_Data(LONG value) const = 0;
    virtual KT_Custom_Data* KD_Create_Boolean_Custom_Data(bool value) const = 0;
    virtual KT_Custom_Data* KD_Create_Text_Custom_Data(const WCHAR* value) const = 0;
    virtual KT_Custom_Capability* KD_Create_Custom_Capability(const WCHAR* name,
                                                              const KT_Custom_Data* default_value) const = 0;
    virtual KT_Custom_Capabilities* KD_Create_Custom_Capabilities() const = 0;
    virtual KT_Custom_Config_Item* KD_Create_Custom_Config_Item(const WCHAR* name,
                                                                const KT_Custom_Data* value) const = 0;
    virtual KT_Custom_Configurations* KD_Create_Custom_Configurations() const = 0;
    virtual KT_InitTerm_Capabilities* KD_Create_InitTerm_Capabilities() const = 0;
    virtual KT_InitTerm_Configuration* KD_Create_InitTerm_Configuration() const = 0;
    virtual KT_Plotter_IO_Capabilities* KD_Create_Plotter_IO_Capabilities() const = 0;
    virtual KT_Plotter_IO_Configuration* KD_Create_Plotter_IO_Configuration() const = 0;
    virtual KT_Linetype_Capabilities* KD_Create_Linetype_Capabilities() const = 0;
    virtual KT_Media_Source* KD_Create_Media_Source(const WCHAR* name, const WCHAR* display_name) const = 0;
    virtual KT_Media_Size* KD_Create_Media_Size(const WCHAR* name, const WCHAR* media_source_name,
                                                const WCHAR* media_description_name) const = 0;
    virtual KT_Media_Description* KD_Create_Media_Description(const WCHAR* name) const = 0;
    virtual KT_Media_Capabilities* KD_Create_Media_Capabilities() const = 0;
    virtual KT_Media_Configuration* KD_Create_Media_Configuration() const = 0;
    virtual KT_Model* KD_Create_Model() const = 0;
    virtual KT_Family* KD_Create_Family() const = 0;
    virtual KT_Meta_Capabilities* KD_Create_Meta_Capabilities() const = 0;
    virtual KT_Pen_Capabilities* KD_Create_Pen_Capabilities() const = 0;
    virtual KT_Pen_Configuration* KD_Create_Pen_Configuration() const = 0;
    virtual KT_Raster_Capabilities* KD_Create_Raster_Capabilities() const = 0;
    virtual KT_Resolution* KD_Create_Resolution(const WCHAR* name, float x, float y) const = 0;
    virtual KT_ResColorMem* KD_Create_ResColorMem() const = 0;
    virtual KT_ResColorMem_Capabilities* KD_Create_ResColorMem_Capabilities() const = 0;
    virtual KT_ResColorMem_Configuration* KD_Create_ResColorMem_Configuration() const = 0;
    virtual KT_ResColorMem_Settings* KD_Create_ResColorMem_Settings() const = 0;
    virtual KT_Plotter_Validator* KD_Create_Plotter_Validator() const = 0;

    // The three texts name the family, the model and the configuration the object is for.
    virtual KT_Plotter_Capabilities* KD_Create_Plotter_Capabilities(const WCHAR* family, const WCHAR* model,
                                                                    const WCHAR* name) const = 0;
    virtual KT_Caps_Name_List_Object* KD_Create_Caps_Name_List_Object(const WCHAR* name,
                                                                      const WCHAR* display_name) const = 0;
    virtual KT_Caps_Name_List* KD_Create_Caps_Name_List() const = 0;
    virtual KT_Plotter_Configuration* KD_Create_Plotter_Configuration(const WCHAR* family, const WCHAR* model,
                                                                      const WCHAR* name) const = 0;
    virtual KT_Plotter_Definition*
    KD_Create_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler> error_handler) const = 0;
    virtual KT_Shoebox* KD_Create_Shoebox() const = 0;
    virtual KT_Plancor_Shoebox* KD_Create_Plancor_Shoebox() const = 0;
    // The plotter output of a device; it holds a reference to `error_handler`.
    virtual KT_Plotter_IO* KD_Create_Plotter_IO(KT_Smart_Pointer<KT_Error_Handler> error_handler) const = 0;

protected:
    KT_Plotter_Class_Factory() noexcept = default;
    KT_Plotter_Class_Factory(const KT_Plotter_Class_Factory&) = delete;
    KT_Plotter_Class_Factory& operator=(const KT_Plotter_Class_Factory&) = delete;
};

// The host's standard factory. Each creator makes the standard class of its object: empty
// parts, KT_Std_Plotter_Capabilities and KT_Std_Plotter_Configuration without parts (the three
// texts are kept nowhere), a KT_Std_Plotter_Definition without parts holding the error handler.
// KD_Create_Caps_Loader answers null: the standard factory has no loader of its own; the DRC
// loader lives in pmutil12 and a driver's factory creates it.
class KV_API KT_Std_Plotter_Class_Factory : public KT_Plotter_Class_Factory, public KT_Object {
public:
    KT_Std_Plotter_Class_Factory() noexcept;
    ~KT_Std_Plotter_Class_Factory() override;

    using KT_Object::operator new;
    using KT_Object::operator delete;

    KT_Caps_Loader* KD_Create_Caps_Loader(KT_Smart_Pointer<KT_Error_Handler> error_handler) const override;

    KT_Custom_Data* KD_Create_Long_Custom_Data(LONG value) const override;
    KT_Custom_Data* KD_Create_Boolean_Custom_Data(bool value) const override;
    KT_Custom_Data* KD_Create_Text_Custom_Data(const WCHAR* value) const override;
    KT_Custom_Capability* KD_Create_Custom_Capability(const WCHAR* name,
                                                      const KT_Custom_Data* default_value) const override;
    KT_Custom_Capabilities* KD_Create_Custom_Capabilities() const override;
    KT_Custom_Config_Item* KD_Create_Custom_Config_Item(const WCHAR* name, const KT_Custom_Data* value) const override;
    KT_Custom_Configurations* KD_Create_Custom_Configurations() const override;
    KT_InitTerm_Capabilities* KD_Create_InitTerm_Capabilities() const override;
    KT_InitTerm_Configuration* KD_Create_InitTerm_Configuration() const override;
    KT_Plotter_IO_Capabilities* KD_Create_Plotter_IO_Capabilities() const override;
    KT_Plotter_IO_Configuration* KD_Create_Plotter_IO_Configuration() const override;
    KT_Linetype_Capabilities* KD_Create_Linetype_Capabilities() const override;
    KT_Media_Source* KD_Create_Media_Source(const WCHAR* name, const WCHAR* display_name) const override;
    KT_Media_Size* KD_Create_Media_Size(const WCHAR* name, const WCHAR* media_source_name,
                                        const WCHAR* media_description_name) const override;
    KT_Media_Description* KD_Create_Media_Description(const WCHAR* name) const override;
    KT_Media_Capabilities* KD_Create_Media_Capabilities() const override;
    KT_Media_Configuration* KD_Create_Media_Configuration() const override;
    KT_Model* KD_Create_Model() const override;
    KT_Family* KD_Create_Family() const override;
    KT_Meta_Capabilities* KD_Create_Meta_Capabilities() const override;
    KT_Pen_Capabilities* KD_Create_Pen_Capabilities() const override;
    KT_Pen_Configuration* KD_Create_Pen_Configuration() const override;
    KT_Raster_Capabilities* KD_Create_Raster_Capabilities() const override;
    KT_Resolution* KD_Create_Resolution(const WCHAR* name, float x, float y) const override;
    KT_ResColorMem* KD_Create_ResColorMem() const override;
    KT_ResColorMem_Capabilities* KD_Create_ResColorMem_Capabilities() const override;
    KT_ResColorMem_Configuration* KD_Create_ResColorMem_Configuration() const override;
    KT_ResColorMem_Settings* KD_Create_ResColorMem_Settings() const override;
    KT_Plotter_Validator* KD_Create_Plotter_Validator() const override;

    KT_Plotter_Capabilities* KD_Create_Plotter_Capabilities(const WCHAR* family, const WCHAR* model,
                                                            const WCHAR* name) const override;
    KT_Caps_Name_List_Object* KD_Create_Caps_Name_List_Object(const WCHAR* name,
                                                              const WCHAR* display_name) const override;
    KT_Caps_Name_List* KD_Create_Caps_Name_List() const override;
    KT_Plotter_Configuration* KD_Create_Plotter_Configuration(const WCHAR* family, const WCHAR* model,
                                                              const WCHAR* name) const override;
    KT_Plotter_Definition*
    KD_Create_Plotter_Definition(KT_Smart_Pointer<KT_Error_Handler> error_handler) const override;
    KT_Shoebox* KD_Create_Shoebox() const override;
    KT_Plancor_Shoebox* KD_Create_Plancor_Shoebox() const override;
    // A KT_Plotter_IO (plotter_io.h).
    KT_Plotter_IO* KD_Create_Plotter_IO(KT_Smart_Pointer<KT_Error_Handler> error_handler) const override;
};
