// The renderer's data: the action table through which the renderer draws. Each action number
// has one record {owner, function, user data, enabled}; a device puts its own functions into
// the records it handles. Actions have different signatures, so a record stores the function
// as the generic KT_Action_Function and the caller that runs it casts it back to the action's
// own type.
#pragma once

#include <array>
#include <cstdint>

#include "kavel/counted.h"

class KT_Renderer_Data;

using KT_Action_Function = void (*)();

struct KT_Renderer_Action {
    KT_Renderer_Data* owner;
    KT_Action_Function function;
    void* user_data;
    std::int32_t enabled;
};

class KV_API KT_Renderer_Data : public KT_Counted {
public:
    // Action numbers run from 0 to action_count - 1.
    static constexpr int action_count = 128;

    KT_Renderer_Data() noexcept;
    ~KT_Renderer_Data() override;
    KT_Renderer_Data(const KT_Renderer_Data&) = delete;
    KT_Renderer_Data& operator=(const KT_Renderer_Data&) = delete;

    // A null function only disables the record and keeps its owner, function and data;
    // otherwise the record becomes {this, function, user data, enabled}. Numbers outside
    // the table are ignored.
    void set_action(int action, KT_Action_Function function, void* user_data) noexcept
    {
        if (action < 0 || action >= action_count)
            return;
        KT_Renderer_Action& record = m_actions[static_cast<std::size_t>(action)];
        if (!function) {
            record.enabled = 0;
            return;
        }
        record = KT_Renderer_Action{this, function, user_data, 1};
    }

    // Any action function, stored as the generic type.
    template <class R, class... A>
    void set_action(int action, R (*function)(A...), void* user_data) noexcept
    {
        set_action(action, reinterpret_cast<KT_Action_Function>(function), user_data);
    }

    // The record of an action number, or null outside the table.
    const KT_Renderer_Action* get_action(int action) const noexcept
    {
        if (action < 0 || action >= action_count)
            return nullptr;
        return &m_actions[static_cast<std::size_t>(action)];
    }

    // Whether the renderer's own standard actions run where no record is enabled.
    void set_standard_actions(bool on) noexcept { m_standard_actions = on; }
    bool get_standard_actions() const noexcept { return m_standard_actions; }

private:
    std::array<KT_Renderer_Action, action_count> m_actions;
    bool m_standard_actions;
};
