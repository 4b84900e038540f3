// The renderer's data: an action table with every record empty and disabled.
#include "kavel/renderer_data.h"

KT_Renderer_Data::KT_Renderer_Data() noexcept : m_actions{}, m_standard_actions(true)
{
    for (KT_Renderer_Action& record : m_actions)
        record = KT_Renderer_Action{nullptr, nullptr, nullptr, 0};
}

KT_Renderer_Data::~KT_Renderer_Data() = default;
