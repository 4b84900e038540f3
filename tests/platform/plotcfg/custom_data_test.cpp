// Custom data values, capabilities and configuration items: conversions, copies kept by the
// items, lookups by name.
#include <gtest/gtest.h>

#include <memory>

#include "plotcfg/custom_data.h"
#include "plotcfg_test_support.h"

using plotcfg_test::Heap_Check;
using plotcfg_test::text;

namespace {

// What each getter answers for a value made by a setter.
struct Value_Case {
    // A label for the trace, then a factory that returns a new value the test owns, and, for each
    // getter, whether it succeeds and what it yields.
    const char* what;
    KT_Custom_Data* (*make)();
    bool has_long;
    LONG long_value;
    bool has_bool;
    bool bool_value;
    bool has_text;
};

const Value_Case k_value_cases[] = {
    {"long 7", [] { return static_cast<KT_Custom_Data*>(new KT_Std_Long_Custom_Data(7)); }, true, 7, true, true, false},
    {"long -1", [] { return static_cast<KT_Custom_Data*>(new KT_Std_Long_Custom_Data(-1)); }, true, -1, true, true,
     false},
    // Only the low byte of a long counts when it is read as a truth value.
    {"long 0x100", [] { return static_cast<KT_Custom_Data*>(new KT_Std_Long_Custom_Data(0x100)); }, true, 0x100, true,
     false, false},
    {"boolean true", [] { return static_cast<KT_Custom_Data*>(new KT_Std_Boolean_Custom_Data(true)); }, true, 1, true,
     true, false},
    {"boolean false", [] { return static_cast<KT_Custom_Data*>(new KT_Std_Boolean_Custom_Data(false)); }, true, 0, true,
     false, false},
    {"boolean word 0x200",
     [] {
         // A boolean set from a whole word reads back as true only if the low byte is nonzero, so
         // 0x200 gives false while its long value stays 0x200.
         auto* d = new KT_Std_Boolean_Custom_Data();
         d->set_value(LONG(0x200));
         return static_cast<KT_Custom_Data*>(d);
     },
     true, 0x200, true, false, false},
    {"boolean word 0x201",
     [] {
         auto* d = new KT_Std_Boolean_Custom_Data();
         d->set_value(LONG(0x201));
         return static_cast<KT_Custom_Data*>(d);
     },
     true, 0x201, true, true, false},
    {"text", [] { return static_cast<KT_Custom_Data*>(new KT_Std_Text_Custom_Data(u"BMP")); }, false, 0, false, false,
     true},
};

TEST(CustomData, GettersAnswerByKind)
{
    Heap_Check heap;
    for (const Value_Case& c : k_value_cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<KT_Custom_Data> data(c.make());
        // A marker value that a refused getter must leave unchanged.
        LONG l = 12345;
        bool b = false;
        // Must stay null when the value is not text.
        const WCHAR* t = nullptr;
        EXPECT_EQ(data->get_value(l), c.has_long);
        EXPECT_EQ(l, c.has_long ? c.long_value : 12345);
        EXPECT_EQ(data->get_value(b), c.has_bool);
        if (c.has_bool) {
            EXPECT_EQ(b, c.bool_value);
        }
        EXPECT_EQ(data->get_value(t), c.has_text);
        if (c.has_text) {
            EXPECT_EQ(text(t), u"BMP");
        } else {
            EXPECT_EQ(t, nullptr);
        }
    }
    // Each value is freed by its unique_ptr, so any leak here is memory the values allocated
    // themselves.
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(CustomData, SettersOfTheWrongKindChangeNothing)
{
    KT_Std_Text_Custom_Data t(u"iebmpwr.dll");
    // A text value refuses both long and boolean setters, and its text stays as it was.
    EXPECT_FALSE(t.set_value(LONG(3)));
    EXPECT_FALSE(t.set_value(true));
    const WCHAR* value = nullptr;
    ASSERT_TRUE(t.get_value(value));
    EXPECT_EQ(text(value), u"iebmpwr.dll");

    KT_Std_Long_Custom_Data l(9);
    EXPECT_FALSE(l.set_value(u"9"));
    // A long value refuses text but takes a boolean, which it stores as 1.
    EXPECT_TRUE(l.set_value(true));
    LONG n = 0;
    l.get_value(n);
    EXPECT_EQ(n, 1);
}

// Colours pass through a long value unchanged: 0xFF000000 does not fit a positive LONG and comes
// back as the same bits once cast to DWORD.
TEST(CustomData, ColorrefsTravelAsTheirBitPattern)
{
    KT_Std_Long_Custom_Data color;
    const COLORREF white = 0x00FFFFFF;
    const COLORREF opaque = 0xFF000000;
    EXPECT_TRUE(color.set_value(white));
    DWORD back = 0;
    ASSERT_TRUE(color.get_value(back));
    EXPECT_EQ(back, white);
    EXPECT_TRUE(color.set_value(opaque));
    LONG word = 0;
    color.get_value(word);
    EXPECT_EQ(static_cast<DWORD>(word), opaque);
}

TEST(CustomData, CloneIsIndependent)
{
    Heap_Check heap;
    {
        KT_Std_Text_Custom_Data original(u"BMP");
        std::unique_ptr<KT_Custom_Data> copy(original.clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->get_data_type(), KT_Custom_Data::Text_Data);
        // The text is changed after cloning, which shows that the clone holds its own copy of the
        // text.
        original.set_value(u"TIFF");
        const WCHAR* value = nullptr;
        copy->get_value(value);
        EXPECT_EQ(text(value), u"BMP");
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(CustomData, CloneAnswersNullWhenTheAllocatorFails)
{
    Heap_Check heap;
    {
        KT_Std_Text_Custom_Data original(u"UNCOMPRESSED");
        // The object first, then its text.
        for (unsigned long n = 1; n <= 2; ++n) {
            // With n = 1 the object allocation fails, with n = 2 the copy of the text, as the
            // comment above says; either way clone returns null.
            KT_Host_Allocator::fail_allocation(n);
            KT_Custom_Data* copy = original.clone();
            EXPECT_EQ(copy, nullptr) << "failing allocation " << n;
            // Frees the copy only if clone succeeded by mistake, so the heap check still judges
            // the failure path.
            delete copy;
        }
        KT_Host_Allocator::fail_allocation(0);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

// The dialog's way of writing an item: a new value object, set_config_value, delete it.
TEST(CustomConfigItem, SetConfigValueKeepsACopy)
{
    Heap_Check heap;
    {
        KT_Custom_Configurations items;
        const KT_Std_Long_Custom_Data zero(0);
        // The value is passed by const pointer to a local object, so the item has to keep a copy
        // of its own.
        ASSERT_TRUE(items.add_config_item(u"InkDensity_360", &zero));

        KT_Smart_Pointer<KT_Custom_Config_Item> item = items.find_config_item(u"InkDensity_360");
        ASSERT_NE(item.get(), nullptr);
        auto* written = new KT_Std_Long_Custom_Data();
        written->set_value(LONG(-25));
        EXPECT_TRUE(item->set_config_value(written));
        // Changed and then deleted after the hand-over, yet the item still answers -25, which
        // shows that set_config_value copied the value.
        written->set_value(LONG(40));  // a change after the hand-over does not reach the item
        delete written;

        LONG value = 0;
        ASSERT_TRUE(items.find_config_item(u"InkDensity_360")->get_config_value()->get_value(value));
        EXPECT_EQ(value, -25);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(CustomConfigItem, RefusedWritesKeepTheOldValue)
{
    Heap_Check heap;
    {
        // The unique_ptr is a temporary that dies at the end of this statement, so the item works
        // only if it copied the value.
        KT_Custom_Config_Item item(u"RASTER_Draw2Black", std::make_unique<KT_Std_Boolean_Custom_Data>(true).get());
        EXPECT_FALSE(item.set_config_value(nullptr));
        const KT_Std_Boolean_Custom_Data off(false);
        // The first allocation fails, so the copy of the new value fails, the write is refused,
        // and the old true stays.
        KT_Host_Allocator::fail_allocation(1);
        EXPECT_FALSE(item.set_config_value(&off));
        KT_Host_Allocator::fail_allocation(0);
        bool on = false;
        ASSERT_TRUE(item.get_config_value()->get_value(on));
        EXPECT_TRUE(on);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(CustomConfigurations, LookupIsExactAndTheFirstNameWins)
{
    KT_Custom_Configurations items;
    const KT_Std_Long_Custom_Data one(1);
    const KT_Std_Long_Custom_Data two(2);
    EXPECT_TRUE(items.add_config_item(u"Device_ID", &one));
    // A duplicate name, an empty name, a null name and a null value are each refused, leaving one
    // item.
    EXPECT_FALSE(items.add_config_item(u"Device_ID", &two)) << "a second item of the same name";
    EXPECT_FALSE(items.add_config_item(u"", &two));
    EXPECT_FALSE(items.add_config_item(nullptr, &two));
    EXPECT_FALSE(items.add_config_item(u"CartrigeOpt", nullptr));
    EXPECT_EQ(items.get_count(), 1);

    struct Lookup {
        const WCHAR* name;
        bool found;
    };
    // Lookup compares whole names and is case-sensitive: different case, a trailing space, a
    // prefix, an empty name and a null name all find nothing.
    for (const Lookup& l : {Lookup{u"Device_ID", true}, Lookup{u"device_id", false}, Lookup{u"Device_ID ", false},
                            Lookup{u"Device", false}, Lookup{u"", false}, Lookup{nullptr, false}}) {
        // Traces only whether a name was given, since a null name cannot be printed.
        SCOPED_TRACE(std::string(l.name ? "name given" : "null name"));
        EXPECT_EQ(items.find_config_item(l.name) != nullptr, l.found);
    }
    LONG value = 0;
    items.find_config_item(u"Device_ID")->get_config_value()->get_value(value);
    EXPECT_EQ(value, 1);
    // Index 0 is the one item; index 1 is past the end and -1 is negative, and both give null.
    EXPECT_EQ(items.get_config_item(0)->get_name(), std::u16string(u"Device_ID"));
    EXPECT_EQ(items.get_config_item(1), nullptr);
    EXPECT_EQ(items.get_config_item(-1), nullptr);
}

TEST(CustomConfigurations, CloneIsDeep)
{
    Heap_Check heap;
    {
        KT_Custom_Configurations items;
        const KT_Std_Long_Custom_Data gamma(1);
        items.add_config_item(u"GammaMode_360", &gamma);
        std::unique_ptr<KT_Custom_Configurations> copy(items.clone());
        ASSERT_NE(copy, nullptr);

        KT_Smart_Pointer<KT_Custom_Config_Item> original_item = items.find_config_item(u"GammaMode_360");
        KT_Smart_Pointer<KT_Custom_Config_Item> copied_item = copy->find_config_item(u"GammaMode_360");
        ASSERT_NE(copied_item.get(), nullptr);
        // Both the item and its value object are new objects in the copy, not shared with the
        // original.
        EXPECT_NE(copied_item.get(), original_item.get());
        EXPECT_NE(copied_item->get_config_value().get(), original_item->get_config_value().get());

        // Changing the original's value object in place does not reach the copy.
        original_item->get_config_value()->set_value(LONG(0));
        LONG value = -1;
        copied_item->get_config_value()->get_value(value);
        EXPECT_EQ(value, 1);
    }
    EXPECT_EQ(heap.leaked(), 0);
}

TEST(CustomCapabilities, DefaultDataValueOfATextCapability)
{
    Heap_Check heap;
    {
        KT_Custom_Capabilities caps;
        const KT_Std_Text_Custom_Data module(u"iebmpwr.dll");
        EXPECT_TRUE(caps.add_capability(u"RASTER_IE_Module_Name", &module));
        // Unlike a configuration item, a capability may be added with a null default value.
        EXPECT_TRUE(caps.add_capability(u"Presence_Only", nullptr)) << "a capability may have no default";
        EXPECT_FALSE(caps.add_capability(u"RASTER_IE_Module_Name", &module));

        KT_Smart_Pointer<KT_Custom_Capability> found = caps.find_capability(u"RASTER_IE_Module_Name");
        ASSERT_NE(found.get(), nullptr);
        const WCHAR* value = nullptr;
        ASSERT_TRUE(found->get_default_data_value()->get_value(value));
        EXPECT_EQ(text(value), u"iebmpwr.dll");
        EXPECT_EQ(caps.find_capability(u"Presence_Only")->get_default_data_value(), nullptr);
        // An unknown name gives null.
        EXPECT_EQ(caps.find_capability(u"RASTER_IE_File_Type"), nullptr);

        std::unique_ptr<KT_Custom_Capabilities> copy(caps.clone());
        ASSERT_NE(copy, nullptr);
        // The clone holds both capabilities, including the one without a default, as new objects.
        EXPECT_EQ(copy->get_count(), 2);
        EXPECT_NE(copy->find_capability(u"RASTER_IE_Module_Name").get(), found.get());
    }
    EXPECT_EQ(heap.leaked(), 0);
}

}  // namespace
