// Item access of the Custom Properties dialog.
#include "custom/custom_items.h"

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

template <class Data, class Value>
ItemWrite WriteValue(const ItemRef& item, Value value)
{
    if (!item) {
        return ItemWrite::NoItem;
    }
    KT_Owning_Pointer<Data> data(new Data());
    if (!data || !data->set_value(value) || !item->set_config_value(data.get())) {
        return ItemWrite::Failed;
    }
    return ItemWrite::Written;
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

ItemWrite WriteItem(const ItemRef& item, LONG value)
{
    return WriteValue<KT_Std_Long_Custom_Data>(item, value);
}

ItemWrite WriteItem(const ItemRef& item, bool value)
{
    return WriteValue<KT_Std_Boolean_Custom_Data>(item, value);
}
