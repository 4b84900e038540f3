// Renditions: how the renderer draws one primitive. The drawing actions only read them.
//
//   clip contour set  counted KT_Contour_Set_Data, or none (no clipping)
//   colour            32-bit word: red in bits 16..23, green 8..15, blue 0..7, a top byte
//                     in 24..31
//   colour index      8 bits: the palette index, for devices that draw palette indices
//   line weight       float, the pen weight of the primitive; 0 or less: no weight given.
//                     The host's standard routines do not need it (widths are tessellated
//                     before the actions are called); devices may derive hints from it
//   fill mode         int32: fill_solid (0) or fill_pattern (64); the host's standard
//                     routines fill both solidly
#pragma once

#include <cstdint>

#include "kavel/contour_set.h"
#include "kavel/counted.h"

class KV_API KT_Rendition : public KT_Object {
public:
    static constexpr std::int32_t fill_solid = 0;
    static constexpr std::int32_t fill_pattern = 64;

    // Black (0x00000000), index 0, weight 0, solid fill, no clip.
    KT_Rendition() noexcept;
    KT_Rendition(const KT_Rendition& other) noexcept;
    KT_Rendition& operator=(const KT_Rendition& other) noexcept;
    ~KT_Rendition() override;

    // The clip contour set, or null. A reader that keeps it beyond the call holds it through
    // a KT_Counted_Ref<KT_Contour_Set_Data>.
    KT_Contour_Set_Data* get_clip_contour_set() const noexcept { return m_clip.get(); }
    // Holds `clip` (adds a reference); null removes the clip.
    void set_clip_contour_set(KT_Contour_Set_Data* clip) noexcept { m_clip.assign(clip); }

    std::uint32_t get_color() const noexcept { return m_color; }
    void set_color(std::uint32_t color) noexcept { m_color = color; }

    std::uint8_t get_color_index() const noexcept { return m_color_index; }
    void set_color_index(std::uint8_t index) noexcept { m_color_index = index; }

    float get_line_weight() const noexcept { return m_line_weight; }
    void set_line_weight(float weight) noexcept { m_line_weight = weight; }

    std::int32_t get_fill_mode() const noexcept { return m_fill_mode; }
    void set_fill_mode(std::int32_t mode) noexcept { m_fill_mode = mode; }

private:
    KT_Counted_Ref<KT_Contour_Set_Data> m_clip;
    std::uint32_t m_color;
    std::uint8_t m_color_index;
    float m_line_weight;
    std::int32_t m_fill_mode;
};
