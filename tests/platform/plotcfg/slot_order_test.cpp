// The virtual operations of the host interfaces sit in the host's order: a driver built
// against the host's tables calls them by slot. Read from the Itanium C++ ABI's
// pointer-to-member representation: for a virtual function it holds 1 + the byte offset of
// its entry in the virtual table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "plotcfg/plotcfg.h"

namespace {

template <class M>
long slot_of(M member)
{
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(M) == sizeof(Representation));
    Representation r;
    std::memcpy(&r, &member, sizeof r);
    EXPECT_EQ(r.pointer & 1u, 1u) << "not a virtual function";
    return static_cast<long>((r.pointer - 1) / sizeof(void*));
}

// Slots 0 and 1 are the two destructor entries (complete and deleting) of the ABI.
constexpr long k_first_slot = 2;

TEST(SlotOrder, PlotterDefinition)
{
    using D = KT_Plotter_Definition;
    const std::vector<long> slots = {
        slot_of(&D::get_meta_capabilities),
        slot_of(&D::get_plotter_capabilities),
        slot_of(&D::get_bidi_capabilities),
        slot_of(&D::get_plotter_configuration),
        slot_of(&D::get_bidi_configuration),
        slot_of(&D::get_plotter_validator),
        slot_of(&D::get_class_factory),
        slot_of(&D::get_shoebox),
        slot_of(&D::get_error_handler),
        slot_of(&D::set_meta_capabilities),
        slot_of(&D::set_plotter_capabilities),
        slot_of(&D::set_plotter_configuration),
        slot_of(&D::set_shoebox),
        slot_of(&D::DevmodeConfigure),
        slot_of(&D::Custom_Config_UI_Available),
        slot_of(&D::CustomConfigure),
        slot_of(&D::Longplot_UI_Available),
        slot_of(&D::LongplotUI),
        slot_of(&D::get_driver_hints_helpfile),
        slot_of(&D::get_true_device_colors),
    };
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i], k_first_slot + static_cast<long>(i)) << "operation " << i;
}

TEST(SlotOrder, ClassFactory)
{
    using F = KT_Plotter_Class_Factory;
    EXPECT_EQ(slot_of(&F::KD_Create_Caps_Loader), k_first_slot);
    EXPECT_EQ(slot_of(&F::KD_Create_Long_Custom_Data), k_first_slot + 1) << "the host's creators follow at once";
    // The driver's and the host's creators at the end, in this order, one after the other.
    const std::vector<long> tail = {
        slot_of(&F::KD_Create_Plotter_Validator),
        slot_of(&F::KD_Create_Plotter_Capabilities),
        slot_of(&F::KD_Create_Caps_Name_List_Object),
        slot_of(&F::KD_Create_Caps_Name_List),
        slot_of(&F::KD_Create_Plotter_Configuration),
        slot_of(&F::KD_Create_Plotter_Definition),
        slot_of(&F::KD_Create_Shoebox),
        slot_of(&F::KD_Create_Plancor_Shoebox),
    };
    for (std::size_t i = 1; i < tail.size(); ++i)
        EXPECT_EQ(tail[i], tail[0] + static_cast<long>(i)) << "creator " << i;
}

TEST(SlotOrder, CapsLoaderLoadFollowsTheDestructor)
{
    EXPECT_EQ(slot_of(&KT_Caps_Loader::Load), k_first_slot);
}

}  // namespace
