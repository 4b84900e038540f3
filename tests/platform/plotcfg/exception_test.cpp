/*
 * Tests the exception classes: what a constructor stores, how the detail text is cut, the narrow
 * copy of the location, the trace labels kept through copies, the severity of each class, and the
 * text what() builds from a message module or from a fallback. Thrower loads a separate module and
 * calls functions it exports, so the throwing tests check that an exception raised in that module
 * is caught here by each of its bases and can be rethrown as the same object. The heap tests read
 * KT_Host_Allocator's live-allocation count and arm its fault switch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kavel/object.h"
#include "plotcfg/exception.h"
#include "thrower.h"
#include "win32/module.h"
#include "win32/text.h"

namespace {

// Every constructor here takes this revision text, and the tests compare get_revision against this
// very pointer, so the class must keep the pointer it was given.
const WCHAR k_revision[] = u"$Workfile: test $ $Revision: 3 $";
const WCHAR k_location[] = u"KT_Test::operation";
// Forty labels, eight more than the trace keeps, each of up to seven characters plus its
// terminator; get_trace results are compared with these addresses, not with their text.
const WCHAR k_labels[40][8] = {u"l00", u"l01", u"l02", u"l03", u"l04", u"l05", u"l06", u"l07", u"l08", u"l09",
                               u"l10", u"l11", u"l12", u"l13", u"l14", u"l15", u"l16", u"l17", u"l18", u"l19",
                               u"l20", u"l21", u"l22", u"l23", u"l24", u"l25", u"l26", u"l27", u"l28", u"l29",
                               u"l30", u"l31", u"l32", u"l33", u"l34", u"l35", u"l36", u"l37", u"l38", u"l39"};

// The thrower module, loaded by its exported names.
class Thrower {
public:
    // from_utf8 turns the UTF-8 module path into the wide text that LoadLibraryW needs; if loading
    // fails m_module is null and the body returns early.
    Thrower() : m_module(LoadLibraryW(kvwin::from_utf8(KV_THROWER_MODULE).c_str()))
    {
        if (!m_module)
            return;
        // GetProcAddress gives null for an export it cannot find, leaving that pointer null so
        // that ready() reports false.
        throw_error = bind<Throw_Error_Function>("throw_error_from_library");
        throw_severe_error = bind<Throw_Severe_Error_Function>("throw_severe_error_from_library");
    }
    // The module is freed only if it was loaded.
    ~Thrower()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    // A copy would free the same module handle a second time.
    Thrower(const Thrower&) = delete;
    Thrower& operator=(const Thrower&) = delete;
    // Both exports must be found; the tests ASSERT on this so they never call through a null
    // pointer.
    bool ready() const { return throw_error && throw_severe_error; }

    Throw_Error_Function throw_error = nullptr;
    Throw_Severe_Error_Function throw_severe_error = nullptr;

private:
    template <class F>
    F bind(const char* name) const
    {
        // Going through a plain function pointer type keeps the cast a conversion between function
        // pointer types before it reaches F.
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m_module, name)));
    }

    HMODULE m_module;
};

// Gives a non-null HINSTANCE made from the address of a function-local static, so every call
// returns the same value; the tests only compare it with get_module.
HINSTANCE fake_module()
{
    static int anchor;
    return reinterpret_cast<HINSTANCE>(&anchor);
}

// Maps null to "(null)", so a null result can be told apart from an empty string and prints
// readably when a check fails.
std::u16string text(const WCHAR* s)
{
    return s ? std::u16string(s) : std::u16string(u"(null)");
}

// The location is kept both as the given pointer and as a separate narrow copy, the detail is kept
// as text, and the trace count and object word start at zero.
TEST(Exception, ConstructorStoresTheFields)
{
    KT_Error error(fake_module(), 101, k_location, u"raster", k_revision);
    EXPECT_EQ(error.get_module(), fake_module());
    EXPECT_EQ(error.get_message_id(), 101);
    EXPECT_EQ(error.get_location(), k_location);  // the pointer itself, not a copy
    EXPECT_STREQ(error.get_location_copy(), "KT_Test::operation");
    EXPECT_NE(static_cast<const void*>(error.get_location_copy()), static_cast<const void*>(k_location));
    EXPECT_EQ(text(error.get_detail()), u"raster");
    EXPECT_EQ(error.get_revision(), k_revision);
    EXPECT_EQ(error.get_trace_count(), 0);
    EXPECT_EQ(error.get_object_word(), 0);
}

// The cases sit on both sides of the limit: 258 and 259 characters are kept whole, while 260 and
// 300 both come back as their first 259; a length of 0 gives an empty detail.
TEST(Exception, DetailIsCutToTwoHundredFiftyNineCharacters)
{
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{258, 258}, Case{259, 259}, Case{260, 259}, Case{300, 259}}) {
        std::u16string detail;
        // The letters cycle through the alphabet, so the substring comparison shows exactly where
        // the cut fell.
        for (std::size_t i = 0; i < c.length; ++i)
            detail += static_cast<char16_t>(u'a' + i % 26);
        KT_Error error(nullptr, 100, k_location, detail.c_str(), k_revision);
        EXPECT_EQ(text(error.get_detail()), detail.substr(0, c.kept)) << c.length;
    }
}

// A null detail reads back as an empty string, since index 0 is read from it, while a null
// location stays null both as the pointer and as the copy, and the copy constructor must carry
// that null over.
TEST(Exception, NullDetailAndNullLocation)
{
    KT_Error error(nullptr, 100, nullptr, nullptr, k_revision);
    EXPECT_EQ(error.get_detail()[0], u'\0');
    EXPECT_EQ(error.get_location(), nullptr);
    EXPECT_EQ(error.get_location_copy(), nullptr);
    KT_Error copy(error);
    EXPECT_EQ(copy.get_location_copy(), nullptr);
}

// The location copy is a narrow string in the system ANSI code page, here one byte per character,
// so the expected bytes hold only where that code page is in use.
TEST(Exception, LocationCopyIsInTheAnsiCodePage)
{
    KT_Error error(nullptr, 100, u"Gr\u00f6\u00dfe \u20ac", nullptr, k_revision);
    EXPECT_STREQ(error.get_location_copy(),
                 "Gr\xf6\xdf"
                 "e \x80");
}

TEST(Exception, CopyKeepsFiveLabelsInOrderWithItsOwnLocationCopy)
{
    // The original sits on the heap so that it can be destroyed before the copy is read.
    auto original = std::make_unique<KT_Error>(fake_module(), 103, k_location, u"DRC File", k_revision);
    for (int i = 0; i < 5; ++i)
        original->push_trace(k_labels[i]);
    KT_Error copy(*original);
    const char* copy_location = copy.get_location_copy();
    // Original and copy each own a separate narrow location copy.
    EXPECT_NE(copy_location, original->get_location_copy());
    original.reset();  // the copy must not depend on the original's heap copy

    EXPECT_STREQ(copy_location, "KT_Test::operation");
    EXPECT_EQ(copy.get_trace_count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(copy.get_trace(i), k_labels[i]);
    // An index at or past the trace count gives null.
    EXPECT_EQ(copy.get_trace(5), nullptr);
    EXPECT_EQ(copy.get_module(), fake_module());
    EXPECT_EQ(copy.get_message_id(), 103);
    EXPECT_EQ(text(copy.get_detail()), u"DRC File");
    EXPECT_EQ(copy.get_revision(), k_revision);
}

// push_trace drops every label after the thirty-second without complaint, keeps the first
// thirty-two in order, and a copy keeps all thirty-two.
TEST(Exception, FortyLabelsKeepTheFirstThirtyTwo)
{
    KT_Error error(nullptr, 100, k_location, nullptr, k_revision);
    for (const auto& label : k_labels)
        error.push_trace(label);
    EXPECT_EQ(error.get_trace_count(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(error.get_trace(i), k_labels[i]);
    KT_Error copy(error);
    EXPECT_EQ(copy.get_trace_count(), 32);
    EXPECT_EQ(copy.get_trace(31), k_labels[31]);
}

// KT_Exception and KT_Error report 2 and KT_Severe_Error reports 4; severity() is virtual, since
// the base reference still reports 4, and a copy keeps the value of its class.
TEST(Exception, SeverityByClass)
{
    KT_Exception plain(nullptr, 100, nullptr, nullptr, k_revision);
    KT_Error error(nullptr, 100, nullptr, nullptr, k_revision);
    KT_Severe_Error severe(nullptr, 102, nullptr, nullptr, k_revision);
    const KT_Exception& as_base = severe;
    EXPECT_EQ(plain.severity(), 2);
    EXPECT_EQ(error.severity(), 2);
    EXPECT_EQ(as_base.severity(), 4);
    KT_Severe_Error severe_copy(severe);
    EXPECT_EQ(severe_copy.severity(), 4);
}

// Each base takes the error, and only the handler of the matching class runs: a handler that
// never runs fails the test, so nothing passes when nothing is thrown.
TEST(Exception, ThrownErrorIsCaughtAsEachBase)
{
    Thrower thrower;
    ASSERT_TRUE(thrower.ready());
    const WCHAR detail[] = u"pCF";
    // Captures thrower by reference so that each try block below throws a fresh error from the
    // library.
    const auto throw_error = [&] { thrower.throw_error(k_location, detail); };

    bool caught = false;
    try {
        throw_error();
    } catch (const KT_Exception& e) {
        caught = true;
        EXPECT_EQ(e.severity(), 2);
        EXPECT_EQ(text(e.get_detail()), u"pCF");
        // The test expects a fresh error thrown from the library to arrive already carrying one
        // trace label.
        EXPECT_EQ(e.get_trace_count(), 1);
    }
    EXPECT_TRUE(caught) << "as KT_Exception";

    caught = false;
    try {
        throw_error();
    } catch (const std::exception& e) {
        caught = true;
        // The text of what() has to contain the detail.
        EXPECT_NE(std::strstr(e.what(), "pCF"), nullptr);
    }
    EXPECT_TRUE(caught) << "as std::exception";

    caught = false;
    try {
        throw_error();
    } catch (const KT_Object& o) {
        caught = true;
        // The dynamic type must still be KT_Error after crossing the module boundary.
        EXPECT_NE(dynamic_cast<const KT_Error*>(&o), nullptr);
    }
    EXPECT_TRUE(caught) << "as KT_Object";

    caught = false;
    try {
        // The KT_Error handler comes first, so a severe error must not be a KT_Error for its own
        // handler to run.
        thrower.throw_severe_error();
    } catch (const KT_Error&) {
        ADD_FAILURE() << "a severe error is not a KT_Error";
    } catch (const KT_Severe_Error& e) {
        caught = true;
        EXPECT_EQ(e.severity(), 4);
    }
    EXPECT_TRUE(caught) << "as KT_Severe_Error";
}

// A catch site takes the exception by non-const reference, adds its label and rethrows; the outer
// handler must see the same object, with the library's label at index 0 and this one at index 1.
TEST(Exception, CatchSiteAddsALabelAndRethrowsTheSameObject)
{
    const WCHAR label[] = u"KT_Test::catch_site";
    Thrower thrower;
    ASSERT_TRUE(thrower.ready());
    const KT_Exception* first = nullptr;
    bool caught_again = false;
    try {
        try {
            thrower.throw_error(k_location, nullptr);
        } catch (KT_Exception& e) {
            first = &e;
            e.push_trace(label);
            // A bare throw rethrows the current exception object; "throw e;" would throw a copy
            // and the address check below would fail.
            throw;
        }
    } catch (const KT_Error& e) {
        caught_again = true;
        EXPECT_EQ(&e, first);
        EXPECT_EQ(e.get_trace_count(), 2);
        EXPECT_EQ(e.get_trace(1), label);
    }
    EXPECT_TRUE(caught_again);
    EXPECT_NE(first, nullptr);
}

TEST(Exception, HeapExceptionsUseTheHostHeap)
{
    // Constructing a severe error with a location and a detail must add exactly one live host
    // block, and deleting it must give that block back.
    const long live = KT_Host_Allocator::live_allocations();
    KT_Object* object = new KT_Severe_Error(nullptr, 102, k_location, u"detail", k_revision);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live + 1);
    delete object;  // through the KT_Object side
    EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);

    // With the fault armed for the next allocation, new of an exception class yields null instead
    // of throwing.
    KT_Host_Allocator::fail_allocation(1);
    EXPECT_EQ(new KT_Error(nullptr, 100, k_location, nullptr, k_revision), nullptr);
}

TEST(Exception, WhatReportsDetailAndLocationWhenTheMessageCannotBeLoaded)
{
    // With a null module the message text cannot be loaded, so what() falls back to "error <id>
    // (message text not found)", adds ": <detail>" when there is a detail and " [<location>]" when
    // there is a location, and stores the result so later calls return the same pointer.
    KT_Error error(nullptr, 101, u"RASTER_Driver::set_error_handler", u"raster", k_revision);
    EXPECT_STREQ(error.what(), "error 101 (message text not found): raster [RASTER_Driver::set_error_handler]");
    EXPECT_EQ(error.what(), error.what());  // built once

    KT_Error bare(nullptr, 100, nullptr, nullptr, k_revision);
    // With neither a detail nor a location, only the fallback prefix is left.
    EXPECT_STREQ(bare.what(), "error 100 (message text not found)");

    // Unlike the location copy, what() turns the wide texts into UTF-8, so the expected text holds
    // multibyte sequences.
    KT_Error wide(nullptr, 100, u"Gr\u00f6\u00dfe", u"\u20ac", k_revision);
    EXPECT_STREQ(wide.what(),
                 "error 100 (message text not found): \xe2\x82\xac [Gr\xc3\xb6\xc3\x9f"
                 "e]");

    // A copy builds its own text.
    KT_Error copy(error);
    // A copy builds its own text, so the pointers differ while the contents match.
    EXPECT_NE(copy.what(), error.what());
    EXPECT_STREQ(copy.what(), error.what());
}

#ifdef KV_MESSAGES_MODULE
// Built only when a messages module is configured; in that module ids 100 to 102 have text and 103
// does not, so the message text takes the place of the "error N" prefix while the detail and
// location are still added, and 103 falls back as it does without a module.
TEST(Exception, WhatNamesTheMessageTextOfTheModule)
{
    const std::u16string path = kvwin::from_utf8(KV_MESSAGES_MODULE);
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr) << KV_MESSAGES_MODULE;
    {
        KT_Error error(module, 100, u"KT_RASTER_Plotter_Capabilities::KT_RASTER_Plotter_Capabilities", u"pCF",
                       k_revision);
        EXPECT_STREQ(error.what(),
                     "INTERNAL ERROR - Memory allocation: pCF "
                     "[KT_RASTER_Plotter_Capabilities::KT_RASTER_Plotter_Capabilities]");
        KT_Severe_Error severe(module, 102, nullptr, nullptr, k_revision);
        EXPECT_STREQ(severe.what(), "INTERNAL ERROR - Device initialization failure");
        KT_Error unknown(module, 103, u"rasterpldef", nullptr, k_revision);
        EXPECT_STREQ(unknown.what(), "error 103 (message text not found) [rasterpldef]");
        try {
            KT_Error thrown(module, 101, u"RASTER_Driver::get_plotter_definition", u"raster", k_revision);
            // Throws a copy of the error; the copy still finds the message text because the module
            // stays loaded until FreeLibrary below.
            throw thrown;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(),
                         "INTERNAL ERROR - Unexpected NULL pointer: raster "
                         "[RASTER_Driver::get_plotter_definition]");
        }
    }
    // The inner block destroys every error before the module is freed; FreeLibrary returns nonzero
    // on success.
    EXPECT_TRUE(FreeLibrary(module));
}
#endif

TEST(Exception, InitReplacesTheFieldsAndTheLocationCopy)
{
    KT_Error error(nullptr, 100, u"first", u"one", k_revision);
    error.push_trace(k_labels[0]);
    (void)error.what();
    // init replaces every field, clears the trace, makes a new location copy and accepts a null
    // detail and revision; the what() call before it and the check after it show that the stored
    // text is built again for the new message id.
    error.init(fake_module(), 104, u"second", nullptr, nullptr);
    EXPECT_STREQ(error.get_location_copy(), "second");
    EXPECT_EQ(error.get_trace_count(), 0);
    EXPECT_EQ(error.get_detail()[0], u'\0');
    EXPECT_EQ(error.get_message_id(), 104);
    error.init(nullptr, 104, nullptr, nullptr, nullptr);
    EXPECT_EQ(error.get_location_copy(), nullptr);
    EXPECT_STREQ(error.what(), "error 104 (message text not found)");
}

}  // namespace
