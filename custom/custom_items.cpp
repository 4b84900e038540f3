// Item access of the Custom Properties dialog.
#include "custom/custom_items.h"

#include <memory>

#include "plotcfg/custom_data.h"
#include "plotcfg/plotter_configuration.h"
#include "plotcfg/plotter_definition.h"

namespace {

template <class Value>
bool ReadValue(const ItemRef& item, Value& value)
{
    if (!item) {
        return false;
    }
    KT_Smart_Pointer<KT_Custom_Data> data = item->get_config_value();
    return data && data->get_value(value);
}

}  // namespace

ItemRef FindItem(const KT_Plotter_Definition& definition, CustomKey key)
{
    KT_Smart_Pointer<KT_Plotter_Configuration> configuration = definition.get_plotter_configuration();
    if (!configuration) {
        return {};
    }
    KT_Smart_Pointer<KT_Custom_Configurations> custom = configuration->get_custom_configuration();
    if (!custom) {
        return {};
    }
    return custom->find_config_item(CustomKeyName(key));
}

bool ReadItem(const ItemRef& item, LONG& value)
{
    return ReadValue(item, value);
}

bool ReadItem(const ItemRef& item, bool& value)
{
    return ReadValue(item, value);
}

struct ItemWriteBatch::Pending {
    ItemRef item;
    std::unique_ptr<KT_Custom_Data> value;      // freed through its virtual destructor, to the host heap
    KT_Smart_Pointer<KT_Custom_Data> previous;  // the item's value before Commit wrote it
};

ItemWriteBatch::ItemWriteBatch() = default;

ItemWriteBatch::~ItemWriteBatch() = default;

template <class Data, class Value>
void ItemWriteBatch::Prepare(const ItemRef& item, Value value)
{
    if (!item || !m_complete) {
        return;
    }
    std::unique_ptr<KT_Custom_Data> data(new Data());
    if (!data || !data->set_value(value)) {
        m_complete = false;
        return;
    }
    m_pending.push_back(Pending{item, std::move(data), {}});
}

void ItemWriteBatch::Add(const ItemRef& item, LONG value)
{
    Prepare<KT_Std_Long_Custom_Data>(item, value);
}

void ItemWriteBatch::Add(const ItemRef& item, bool value)
{
    Prepare<KT_Std_Boolean_Custom_Data>(item, value);
}

bool ItemWriteBatch::Commit()
{
    if (!m_complete) {
        return false;
    }
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        Pending& write = m_pending[i];
        write.previous = write.item->get_config_value();
        if (write.item->set_config_value(write.value.get())) {
            continue;
        }
        // Undone newest first, so an item written twice ends with its value from before. Each
        // undo needs a copy too; only a second shortage (or an item that held no value at all)
        // can keep a new value.
        while (i-- > 0) {
            m_pending[i].item->set_config_value(m_pending[i].previous.get());
        }
        return false;
    }
    return true;
}
