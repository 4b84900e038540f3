// The checks that the validator and KT_Std_Plotter_Configuration::get_validated share.
#pragma once

#include "plotcfg/media.h"
#include "plotcfg/res_color_mem.h"

namespace plotcfg_detail {

// The media size is offered, its description exists and the source is the size's.
inline bool media_size_valid(const KT_Media_Configuration& media, const KT_Media_Capabilities& capabilities)
{
    KT_Smart_Pointer<KT_Media_Size> size = capabilities.find_media_size(media.get_media_size_name());
    if (size == nullptr)
        return false;
    if (capabilities.find_media_description(size->get_media_description_name()) == nullptr)
        return false;
    return kavel_detail::same_name(size->get_media_source_name(), media.get_media_source_name());
}

inline bool media_valid(const KT_Media_Configuration& media, const KT_Media_Capabilities& capabilities)
{
    return media.get_number_of_copies() >= 1 && media_size_valid(media, capabilities);
}

// The entry and resolution positions lie inside their lists.
inline bool res_color_mem_positions_valid(const KT_ResColorMem_Configuration& configuration,
                                          const KT_ResColorMem_Capabilities& capabilities)
{
    KT_Smart_Pointer<KT_ResColorMem> entry = capabilities.get_res_color_mem(configuration.get_res_color_mem_index());
    return entry != nullptr && entry->get_resolution(configuration.get_resolution_index()) != nullptr;
}

}  // namespace plotcfg_detail
