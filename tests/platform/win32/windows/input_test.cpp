// Input events: the one-line text form (read, refused, written back) and a modal dialog run
// from a script, with a nested modal dialog, a message box and a file dialog answered.
#include "control_dialog.h"

namespace {

using kvtest::ControlDialogTest;
using kvtest::dialog_log;
using kvwin::InputEvent;
using kvwin::InputKind;

// Each line is parsed into an event, its fields are compared, and it is formatted back. The
// written form is fixed: "KEY pgdn" comes back as "key PgDn", and "answer 7" as "answer IDNO".
TEST(Win32InputText, ReadsEachEventAndWritesItBack)
{
    struct Case {
        const char* line;
        InputKind kind;
        int control;
        const char16_t* text;
        int index;
        UINT key;
        int value;
        const char* written;  // the text form written back
    };
    // An index of -1 means no #position was given, and control 0 stands for events that name no
    // control.
    const std::vector<Case> cases = {
        {"click 1032", InputKind::click, 1032, u"", -1, 0, 0, "click 1032"},
        {"  select 1002 \"Plain Paper\"  ", InputKind::select, 1002, u"Plain Paper", -1, 0, 0,
         "select 1002 \"Plain Paper\""},
        {"select 1002 #3", InputKind::select, 1002, u"", 3, 0, 0, "select 1002 #3"},
        {"type 1036 \"-75\"", InputKind::type, 1036, u"-75", -1, 0, 0, "type 1036 \"-75\""},
        {"type 1036 \"say \\\"hi\\\" \\\\\"", InputKind::type, 1036, u"say \"hi\" \\", -1, 0, 0,
         "type 1036 \"say \\\"hi\\\" \\\\\""},
        {"key Tab", InputKind::key, 0, u"", -1, VK_TAB, 0, "key Tab"},
        {"KEY pgdn", InputKind::key, 0, u"", -1, VK_NEXT, 0, "key PgDn"},
        {"key Escape", InputKind::key, 0, u"", -1, VK_ESCAPE, 0, "key Escape"},
        {"drag 1040 -25", InputKind::drag, 1040, u"", -1, 0, -25, "drag 1040 -25"},
        {"close", InputKind::close, 0, u"", -1, 0, 0, "close"},
        {"answer IDYES", InputKind::answer, 0, u"", -1, 0, IDYES, "answer IDYES"},
        {"answer 7", InputKind::answer, 0, u"", -1, 0, IDNO, "answer IDNO"},
        {"file \"/tmp/zanto36X58X.px_\"", InputKind::file, 0, u"/tmp/zanto36X58X.px_", -1, 0, 0,
         "file \"/tmp/zanto36X58X.px_\""},
        {"file \"Bücher\"", InputKind::file, 0, u"B\u00fccher", -1, 0, 0, "file \"Bücher\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        // error is filled only on failure, and the assertion prints it.
        const auto e = kvwin::parse_input_line(c.line, error);
        ASSERT_TRUE(e.has_value()) << error;
        EXPECT_EQ(e->kind, c.kind);
        EXPECT_EQ(e->control, c.control);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->index, c.index);
        EXPECT_EQ(e->key, c.key);
        EXPECT_EQ(e->value, c.value);
        EXPECT_EQ(kvwin::format_input_event(*e), c.written);
    }
    std::string error;
    // Modifiers are kept as flags beside the key and are written back in front of it.
    const auto shifted = kvwin::parse_input_line("key Shift+Tab", error);
    ASSERT_TRUE(shifted.has_value());
    EXPECT_TRUE(shifted->shift);
    EXPECT_EQ(kvwin::format_input_event(*shifted), "key Shift+Tab");
    const auto alt = kvwin::parse_input_line("key Alt+Down", error);
    ASSERT_TRUE(alt.has_value());
    EXPECT_TRUE(alt->alt);
    // The word cancel in place of a quoted path sets the cancel flag.
    const auto cancel = kvwin::parse_input_line("file cancel", error);
    ASSERT_TRUE(cancel.has_value());
    EXPECT_TRUE(cancel->cancel);
    EXPECT_EQ(kvwin::format_input_event(*cancel), "file cancel");
}

// Each malformed line must yield no event and exactly the given message.
TEST(Win32InputText, RefusesMalformedLinesAndSaysWhy)
{
    struct Case {
        const char* line;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"jump 3", "unknown event \"jump\""},
        {"click", "a control id (0..65535) expected"},
        {"click 70000", "a control id (0..65535) expected"},
        {"click 1 2", "unexpected text after the event"},
        {"select 1002", "an entry text in double quotes or #position expected"},
        {"select 1002 #x", "an entry text in double quotes or #position expected"},
        {"type 1036 -75", "a text in double quotes expected"},
        {"type 1036 \"-75", "the text has no closing quote"},
        {"key Foo", "a key (Tab, Enter, Escape, F1, Space, arrows, ... with Shift+, Ctrl+, Alt+) expected"},
        {"key Hyper+Tab", "a key (Tab, Enter, Escape, F1, Space, arrows, ... with Shift+, Ctrl+, Alt+) expected"},
        {"drag 1040", "a slider position expected"},
        {"answer MAYBE", "a button (IDOK, IDYES, ... or a number) expected"},
        {"file /tmp/x", "a path in double quotes or cancel expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        EXPECT_FALSE(kvwin::parse_input_line(c.line, error).has_value());
        EXPECT_EQ(error, c.error);
    }
    // Blank and comment lines are no events and no errors.
    for (const char* quiet : {"", "   ", "# a comment"}) {
        // error starts non-empty, to show that a quiet line clears it.
        std::string error = "x";
        EXPECT_FALSE(kvwin::parse_input_line(quiet, error).has_value());
        EXPECT_TRUE(error.empty());
    }
    std::vector<InputEvent> events;
    std::string error;
    EXPECT_FALSE(kvwin::parse_input_script("click 1\n\n# fine\nbogus 2\n", events, error));
    EXPECT_EQ(error, "line 4: unknown event \"bogus\"");
    EXPECT_TRUE(events.empty());
    // CRLF line ends are accepted, and both events are kept.
    ASSERT_TRUE(kvwin::parse_input_script("click 1\r\nkey Enter\n", events, error));
    EXPECT_EQ(events.size(), 2u);
}

class Win32InputScript : public ControlDialogTest {};

// A dialog that ends with the id of its OK or Cancel.
INT_PTR CALLBACK ending_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(Win32InputScript, ModalDialogRunsFromAScript)
{
    auto& log = dialog_log();
    HMODULE module = dialogs_;
    // Filled by the 1032 handler with what the nested modal calls return.
    int nested = 0;
    int answer = 0;
    std::optional<std::u16string> file;
    struct Seen {
        int paper = -1;
        std::u16string density;
        int slider = 0;
        UINT bidirectional = 0;
    } seen;
    // Runs while the outer loop handles click 1032. The nested dialog's own loop therefore
    // consumes the next script line, click 1, before the outer dialog sees click 1028.
    log.handlers[{WM_COMMAND, 1032}] = [&](HWND d, WPARAM, LPARAM) -> LRESULT {
        // A nested modal dialog takes the next events until it ends, then a box and a file
        // dialog are answered from what the script queued.
        nested = static_cast<int>(DialogBoxParamW(module, MAKEINTRESOURCEW(200), d, ending_proc, 0));
        answer = MessageBoxW(d, u"Replace?", u"Custom Properties", MB_YESNO);
        kvwin::FileDialogRequest request;
        request.owner = d;
        file = kvwin::display_backend().file_dialog(request);
        return 0;
    };
    // Reads the state of the controls when Enter presses OK, after every earlier script line has
    // run.
    log.handlers[{WM_COMMAND, IDOK}] = [&](HWND d, WPARAM, LPARAM) -> LRESULT {
        seen.paper = static_cast<int>(SendDlgItemMessageW(d, 1002, CB_GETCURSEL, 0, 0));
        seen.density = kvtest::text_of(GetDlgItem(d, 1036));
        seen.slider = static_cast<int>(SendDlgItemMessageW(d, 1034, TBM_GETPOS, 0, 0));
        seen.bidirectional = IsDlgButtonChecked(d, 1028);
        EndDialog(d, IDOK);
        return 0;
    };
    // Queued ahead of the script, so the combo box already holds three entries when select runs.
    kvwin::headless_backend().push_input([](HWND d) {
        for (const char16_t* t : {u"Auto", u"Plain Paper", u"Photo Glossy"}) {
            SendDlgItemMessageW(d, 1002, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        }
    });
    std::string error;
    ASSERT_TRUE(kvwin::headless_backend().push_script("select 1002 \"plain\"\n"
                                                      "type 1036 \"-75\"\n"
                                                      "drag 1034 30\n"
                                                      "answer IDNO\n"
                                                      "file \"/tmp/zanto36X58X.px_\"\n"
                                                      "click 1032\n"
                                                      "  # the nested dialog 200: its OK\n"
                                                      "click 1\n"
                                                      "click 1028\n"
                                                      "key Enter\n",
                                                      error))
        << error;
    // The outer dialog 210 runs everything queued above from its modal loop.
    const INT_PTR result = DialogBoxParamW(dialogs_, MAKEINTRESOURCEW(210), nullptr, kvtest::recording_proc, 0);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(nested, IDOK);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(file, std::optional<std::u16string>(u"/tmp/zanto36X58X.px_"));
    EXPECT_EQ(kvwin::headless_backend().file_dialogs().size(), 1u);
    // 1 is "Plain Paper", the second entry, which select matched from "plain" despite the
    // different case.
    EXPECT_EQ(seen.paper, 1);
    EXPECT_EQ(seen.density, u"-75");
    EXPECT_EQ(seen.slider, 30);
    EXPECT_EQ(seen.bidirectional, static_cast<UINT>(BST_CHECKED));
    // The backend keeps each message box it answered, together with its answer.
    const auto boxes = kvwin::headless_backend().message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].answer, IDNO);
}

TEST_F(Win32InputScript, AScriptWithABadLineQueuesNothing)
{
    std::string error;
    EXPECT_FALSE(kvwin::headless_backend().push_script("click 1\nkey Nowhere\n", error));
    // rfind at position 0 checks that the error starts with the number of the bad line.
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u);
    // Nothing was queued: the dialog gets no input and is closed as Cancel.
    const INT_PTR result = DialogBoxParamW(dialogs_, MAKEINTRESOURCEW(210), nullptr, kvtest::recording_proc, 0);
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
