// The custom data items as the Custom Properties dialog holds them: found once by name, kept as
// references, read and written through those references.
#pragma once

#include <vector>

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

// Writes to several items that take effect all together or not at all. Add makes each value
// object at once with the host allocator; Commit hands them to their items, in the order they
// were added, only when every one could be made.
class ItemWriteBatch {
public:
    ItemWriteBatch();
    ItemWriteBatch(const ItemWriteBatch&) = delete;
    ItemWriteBatch& operator=(const ItemWriteBatch&) = delete;
    ~ItemWriteBatch();

    // Prepares a long or boolean value for the item. A null item is skipped: the configuration
    // has no such item and the driver creates none. After a value object could not be made the
    // batch is incomplete and further writes are not prepared.
    void Add(const ItemRef& item, LONG value);
    void Add(const ItemRef& item, bool value);

    // Hands every prepared value to its item (each item keeps its own copy). False, with no item
    // changed, when the batch is incomplete or an item cannot take its copy: the items already
    // written get their earlier values back.
    bool Commit();

private:
    struct Pending;
    template <class Data, class Value>
    void Prepare(const ItemRef& item, Value value);

    std::vector<Pending> m_pending;
    bool m_complete = true;
};
