// Binding the driver's exported names, as the host does: by name through GetProcAddress; the
// program never links against the driver.
//
// The exports are C++ members, exported under the names the compiler gives them (the Itanium
// C++ ABI's mangled names). How they are called:
//   - the class factory's constructor and destructor are called directly: the factory adds no
//     data to the host's standard factory, so the host allocates sizeof(KT_Std_Plotter_Class_
//     Factory) bytes with KT_Object::operator new, runs the exported constructor on them (a
//     constructor takes the object's address as its one argument and answers nothing), and at
//     the end runs the exported complete-object destructor and frees the memory with
//     KT_Object::operator delete;
//   - every other export is a virtual member (creators, Load, the definition's queries): once
//     the constructor has installed the driver's virtual tables, the host calls them through
//     the object (the host interface classes), which reaches the same exported code. They are
//     still looked up, so that a driver that lacks one is refused at bind time;
//   - the loader's two constructors are used by the factory's KD_Create_Caps_Loader inside the
//     driver; the host only checks that they are there.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "plotcfg/class_factory.h"

namespace kavel {

// One export of the driver: its C++ name (for messages) and the exported symbol names that
// must exist (a constructor or destructor has more than one).
struct DriverExport {
    const char* name;
    std::vector<const char*> symbols;
};

// Every name the driver exports, in the order of the driver's export list.
const std::vector<DriverExport>& driver_exports();

// The exported symbols of the class factory's constructor and destructor.
inline constexpr const char* kFactoryConstructorSymbol = "_ZN31KT_RASTER_Plotter_Class_FactoryC1Ev";
inline constexpr const char* kFactoryDestructorSymbol = "_ZN31KT_RASTER_Plotter_Class_FactoryD1Ev";

class DriverBinding {
public:
    // Looks up every export; false with the missing names in missing() when one is absent.
    bool bind(HMODULE driver);
    const std::vector<std::string>& missing() const { return missing_; }

    using ObjectProc = void (*)(void* object);
    ObjectProc factory_constructor() const { return factory_constructor_; }
    ObjectProc factory_destructor() const { return factory_destructor_; }

private:
    ObjectProc factory_constructor_ = nullptr;
    ObjectProc factory_destructor_ = nullptr;
    std::vector<std::string> missing_;
};

// The driver's class factory, made through the exported constructor on the host heap and
// destroyed through the exported destructor.
class DriverFactory {
public:
    explicit DriverFactory(const DriverBinding& binding) noexcept : binding_(binding) {}
    ~DriverFactory() { destroy(); }
    DriverFactory(const DriverFactory&) = delete;
    DriverFactory& operator=(const DriverFactory&) = delete;

    // False when the host heap has no room.
    bool create();
    void destroy() noexcept;

    KT_Plotter_Class_Factory* get() const noexcept { return factory_; }
    KT_Plotter_Class_Factory* operator->() const noexcept { return factory_; }

private:
    const DriverBinding& binding_;
    void* memory_ = nullptr;
    KT_Plotter_Class_Factory* factory_ = nullptr;
};

}  // namespace kavel
