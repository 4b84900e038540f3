// The plotter validator.
#include "plotcfg/validator.h"

#include "plotcfg/plotter_capabilities.h"
#include "plotcfg/plotter_configuration.h"
#include "validation.h"

// Checks a plotter configuration against plotter capabilities, using the plotcfg_detail checks it
// shares with get_validated. The configuration needs both its media part and its
// resolution-and-colour part, plus at least one copy. The media size and the entry and resolution
// positions are checked only when the capabilities offer the matching part, so a missing
// capability part passes rather than fails.
KT_Plotter_Validator::~KT_Plotter_Validator() = default;

bool KT_Plotter_Validator::is_valid(const KT_Plotter_Configuration* configuration,
                                    const KT_Plotter_Capabilities* capabilities) const noexcept
{
    if (!configuration || !capabilities)
        return false;
    // Any exception, not only std::bad_alloc, answers false, which keeps the noexcept promise.
    try {
        KT_Smart_Pointer<KT_Media_Configuration> media = configuration->get_media_configuration();
        KT_Smart_Pointer<KT_ResColorMem_Configuration> rcm = configuration->get_res_color_mem_configuration();
        if (media == nullptr || rcm == nullptr)
            return false;
        if (media->get_number_of_copies() < 1)
            return false;
        if (KT_Smart_Pointer<KT_Media_Capabilities> offered = capabilities->get_media_capabilities();
            offered != nullptr)
            if (!plotcfg_detail::media_size_valid(*media, *offered))
                return false;
        if (KT_Smart_Pointer<KT_ResColorMem_Capabilities> offered = capabilities->get_res_color_mem_capabilities();
            offered != nullptr)
            if (!plotcfg_detail::res_color_mem_positions_valid(*rcm, *offered))
                return false;
        return true;
    } catch (...) {
        return false;
    }
}
