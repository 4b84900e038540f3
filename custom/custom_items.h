// The custom data items as the Custom Properties dialog holds them: found once by name, kept as
// references, read and written through those references.
#pragma once

#include "device/setting_lists.h"
#include "kavel/smart_pointer.h"
#include "plotcfg/custom_data.h"

class KT_Plotter_Definition;
class KT_Custom_Config_Item;

using ItemRef = KT_Smart_Pointer<KT_Custom_Config_Item>;

// The configuration item of that name; null when the definition has no such item.
ItemRef FindItem(const KT_Plotter_Definition& definition, CustomKey key);

// The item's value; false (value untouched) when there is no item or no value of that kind.
bool ReadItem(const ItemRef& item, LONG& value);
bool ReadItem(const ItemRef& item, bool& value);

enum class ItemWrite {
    Written,
    NoItem,  // the configuration has no such item: nothing to write, the driver creates none
    Failed,  // the value object could not be made or handed over: the item is unchanged
};

// Hands a new long or boolean value object to the item, which keeps its own copy.
ItemWrite WriteItem(const ItemRef& item, LONG value);
ItemWrite WriteItem(const ItemRef& item, bool value);
