// Making the driver's plotter definition and loading its capabilities, which read the driver's
// DRC file. A failure there is reported with the file it concerns: the driver's own message
// names only the step or the node.
#pragma once

#include <stdexcept>
#include <string>

#include <windows.h>

#include "kavel/smart_pointer.h"
#include "plotcfg/plotcfg.h"

namespace kavel {

// A plotter definition the driver could not make; what() is the whole message (after
// "kavel: "), made while the driver (whose string table holds the texts) was loaded.
class DefinitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the driver reads its capabilities: the language folder beside the driver, a file with
// the driver's name and the extension ".DRC".
std::string driver_drc_path(HMODULE driver);

// The plotter definition of the factory's driver; an exception the driver raises while making
// it becomes a DefinitionError naming the DRC file and, when it is missing or unreadable, why.
KT_Plotter_Definition* create_plotter_definition(KT_Plotter_Class_Factory& factory,
                                                 KT_Smart_Pointer<KT_Error_Handler> error_handler, HMODULE driver);

// Loads the definition's capabilities with the driver's loader (false: it loaded nothing); an
// exception the driver raises becomes a DefinitionError as above.
bool load_capabilities(KT_Caps_Loader& loader, KT_Smart_Pointer<KT_Plotter_Definition> definition, HMODULE driver);

}  // namespace kavel
