// The plotter validator: checks a configuration against the capabilities it must fit.
#pragma once

#include "kavel/object.h"
#include "win32/types.h"

class KT_Plotter_Capabilities;
class KT_Plotter_Configuration;

class KV_API KT_Plotter_Validator : public KT_Object {
public:
    KT_Plotter_Validator() noexcept = default;
    KT_Plotter_Validator(const KT_Plotter_Validator&) = delete;
    KT_Plotter_Validator& operator=(const KT_Plotter_Validator&) = delete;
    ~KT_Plotter_Validator() override;

    // True when `configuration` has media and resolution-and-colour parts and every choice in
    // them is offered by `capabilities`: the media size exists with its description and its
    // source is the size's, at least one copy, the entry and resolution positions lie inside
    // their lists. False for a null argument.
    virtual bool is_valid(const KT_Plotter_Configuration* configuration,
                          const KT_Plotter_Capabilities* capabilities) const noexcept;
};
