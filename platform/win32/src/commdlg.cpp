// Common file dialogs: the request to the display backend, the checks the flags ask for and
// the answers in OPENFILENAMEW; the backends' answers to a file dialog.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>
#include <mutex>
#include <string>

#include "terminal_dialog.h"
#include "win32/commdlg.h"
#include "win32/display.h"
#include "win32/file.h"
#include "win32/text.h"

namespace {

// This holds the error of the last file dialog call on this thread. run_file_dialog sets it from
// check_record, so a cancelled dialog leaves it 0, and CommDlgExtendedError reads it.
thread_local DWORD t_commdlg_error = 0;

bool is_separator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// A drive colon in the second position also counts, so "C:foo" is absolute.
bool is_absolute(const std::u16string& path)
{
    if (!path.empty() && is_separator(path[0])) {
        return true;
    }
    return path.size() >= 2 && path[1] == u':';
}

// Where the file name starts: after the last separator (or a drive's colon).
std::size_t file_name_offset(const std::u16string& path)
{
    // For "C:\a\b.txt" the last separator is at 4, giving 5; for "C:x" the colon gives 2.
    const std::size_t last = path.find_last_of(u"\\/:");
    return last == std::u16string::npos ? 0 : last + 1;
}

// The filter texts as pairs; a description without patterns ends the list.
std::vector<std::pair<std::u16string, std::u16string>> parse_filter(LPCWSTR filter)
{
    // The filter is a run of terminated strings that ends with an empty one: description,
    // patterns, description, and so on.
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    if (filter == nullptr) {
        return pairs;
    }
    while (*filter != u'\0') {
        std::u16string description(filter);
        filter += description.size() + 1;
        if (*filter == u'\0') {
            break;
        }
        std::u16string patterns(filter);
        filter += patterns.size() + 1;
        pairs.emplace_back(std::move(description), std::move(patterns));
    }
    return pairs;
}

// The text of a buffer of at most size characters, up to its terminator.
std::u16string bounded_text(LPCWSTR text, DWORD size)
{
    std::u16string result;
    // Reading stops at size even without a terminator, so lpstrFile need not be terminated within
    // nMaxFile.
    for (DWORD i = 0; text != nullptr && i < size && text[i] != u'\0'; ++i) {
        result += text[i];
    }
    return result;
}

bool exists(const std::u16string& path, bool folder)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    return !folder || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::u16string folder_of(const std::u16string& path)
{
    const std::size_t offset = file_name_offset(path);
    // The folder keeps its trailing separator, so "a\b.txt" gives "a\", and a bare name gives ".".
    return offset == 0 ? std::u16string(u".") : path.substr(0, offset);
}

// The full path of an answer: a relative answer is taken in the initial folder; a name
// without extension gets the default one (three characters at most).
std::u16string complete_path(const std::u16string& answer, const kvwin::FileDialogRequest& request)
{
    std::u16string path = answer;
    // The joining separator is '/' if the folder already uses one, otherwise '\'.
    if (!is_absolute(path) && !request.initial_folder.empty()) {
        std::u16string folder = request.initial_folder;
        if (!is_separator(folder.back())) {
            folder += folder.find(u'/') != std::u16string::npos ? u'/' : u'\\';
        }
        path = folder + path;
    }
    const std::u16string name = path.substr(file_name_offset(path));
    // The extension is added only when the name has no dot: "report" with default "text" becomes
    // "report.tex".
    if (name.find(u'.') == std::u16string::npos && !request.default_extension.empty()) {
        path += u'.';
        path += request.default_extension.substr(0, 3);
    }
    return path;
}

void show_refusal(const kvwin::FileDialogRequest& request, const std::u16string& text, UINT style)
{
    MessageBoxW(request.owner, text.c_str(), request.title.c_str(), style);
}

// Whether the dialog takes the path, as its flags ask: a refused path is followed by a
// message box and the dialog stays open.
bool accepted(const kvwin::FileDialogRequest& request, const std::u16string& path)
{
    // The name is empty when the path ends in a separator or a drive colon.
    const std::u16string name = path.substr(file_name_offset(path));
    if (name.empty()) {
        show_refusal(request, path + u"\nThe file name is not valid.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const DWORD flags = request.flags;
    // Either flag requires the containing folder to exist; OFN_FILEMUSTEXIST also requires the
    // file itself.
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0 && !exists(folder_of(path), true)) {
        show_refusal(request, path + u"\nPath does not exist.\nCheck the path and try again.",
                     MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const bool present = exists(path, false);
    if ((flags & OFN_FILEMUSTEXIST) != 0 && !present) {
        show_refusal(request, name + u"\nFile not found.\nCheck the file name and try again.",
                     MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Answering No returns false, so the caller asks again.
    if (request.save && (flags & OFN_OVERWRITEPROMPT) != 0 && present) {
        const int answer = MessageBoxW(request.owner, (name + u" already exists.\nDo you want to replace it?").c_str(),
                                       u"Confirm Save As", MB_YESNO | MB_ICONWARNING);
        return answer == IDYES;
    }
    return true;
}

// The checks run in order and the first failure's code is returned. The structure size may be
// either the current size or the version 4.00 size.
DWORD check_record(const OPENFILENAMEW* ofn)
{
    if (ofn == nullptr
        || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
        return CDERR_STRUCTSIZE;
    }
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        return CDERR_INITIALIZATION;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) != 0 && ofn->lpfnHook == nullptr) {
        return CDERR_NOHOOK;
    }
    if (ofn->hwndOwner != nullptr && !IsWindow(ofn->hwndOwner)) {
        return CDERR_DIALOGFAILURE;
    }
    return 0;
}

// Writes the chosen path and what is derived from it into the record.
DWORD answer_record(OPENFILENAMEW* ofn, const kvwin::FileDialogRequest& request, const std::u16string& path)
{
    // When the buffer is too small, its first character receives the needed count, including the
    // terminator, capped at 0xFFFF. A 300-character path with nMaxFile 260 stores 301.
    if (path.size() + 1 > ofn->nMaxFile || path.size() + 1 > 0xFFFF) {
        // The first WORD of the buffer tells the size needed, in characters.
        ofn->lpstrFile[0] = static_cast<WCHAR>(path.size() + 1 > 0xFFFF ? 0xFFFF : path.size() + 1);
        return FNERR_BUFFERTOOSMALL;
    }
    path.copy(ofn->lpstrFile, path.size());
    ofn->lpstrFile[path.size()] = u'\0';
    const std::size_t name_at = file_name_offset(path);
    ofn->nFileOffset = static_cast<WORD>(name_at);
    const std::size_t dot = path.find_last_of(u'.');
    // With no dot in the name, the extension offset points at the terminator; a trailing dot gives
    // 0. In "C:\d\a.txt" the name starts at 5 and the extension at 7.
    if (dot == std::u16string::npos || dot < name_at) {
        ofn->nFileExtension = static_cast<WORD>(path.size());
    } else {
        ofn->nFileExtension = static_cast<WORD>(dot + 1 == path.size() ? 0 : dot + 1);
    }
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
        const std::u16string name = path.substr(name_at);
        // The file title is cut to fit its buffer with a terminator.
        const std::size_t count = std::min<std::size_t>(name.size(), ofn->nMaxFileTitle - 1);
        name.copy(ofn->lpstrFileTitle, count);
        ofn->lpstrFileTitle[count] = u'\0';
    }
    const std::u16string extension =
        dot == std::u16string::npos || dot < name_at ? std::u16string() : path.substr(dot + 1);
    // The flag is cleared first so the caller's value does not carry over. It is set when the
    // extension differs from lpstrDefExt, ignoring case; a missing extension also counts as
    // different.
    ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
    if (ofn->lpstrDefExt != nullptr && _wcsicmp(extension.c_str(), ofn->lpstrDefExt) != 0) {
        ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    }
    // nFilterIndex is written back only when there were filters.
    if (request.filter_index != 0) {
        ofn->nFilterIndex = request.filter_index;
    }
    return 0;
}

BOOL ask_until_accepted(LPOPENFILENAMEW ofn, const kvwin::FileDialogRequest& request);

// The steps are: check the record, build the request, disable the owner, ask, then re-enable the
// owner.
BOOL run_file_dialog(LPOPENFILENAMEW ofn, bool save)
{
    t_commdlg_error = check_record(ofn);
    if (t_commdlg_error != 0) {
        return FALSE;
    }
    kvwin::FileDialogRequest request;
    request.owner = ofn->hwndOwner;
    request.save = save;
    request.title =
        ofn->lpstrTitle != nullptr ? std::u16string(ofn->lpstrTitle) : std::u16string(save ? u"Save As" : u"Open");
    request.filters = parse_filter(ofn->lpstrFilter);
    // An index outside 1 to the filter count falls back to 1: with three filters, 0 or 5 become 1.
    request.filter_index = request.filters.empty()                                ? 0
        : (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= request.filters.size()) ? ofn->nFilterIndex
                                                                                  : 1;
    request.initial_folder = ofn->lpstrInitialDir != nullptr ? ofn->lpstrInitialDir : u"";
    request.file_name = bounded_text(ofn->lpstrFile, ofn->nMaxFile);
    request.default_extension = ofn->lpstrDefExt != nullptr ? ofn->lpstrDefExt : u"";
    request.flags = ofn->Flags;

    // The dialog is modal: its owner takes no input meanwhile.
    const bool disable_owner = request.owner != nullptr && IsWindowEnabled(request.owner);
    if (disable_owner) {
        EnableWindow(request.owner, FALSE);
    }
    const BOOL result = ask_until_accepted(ofn, request);
    // The owner is re-enabled only if it was enabled before and still exists after the dialog.
    if (disable_owner && IsWindow(request.owner)) {
        EnableWindow(request.owner, TRUE);
    }
    return result;
}

BOOL ask_until_accepted(LPOPENFILENAMEW ofn, const kvwin::FileDialogRequest& request)
{
    const auto backend = kvwin::display_backend_shared();
    // The backend is asked again after each refused path, whose message box has already been
    // shown; only acceptance or cancel ends the loop.
    for (;;) {
        const std::optional<std::u16string> answer = backend->file_dialog(request);
        if (!answer || answer->empty()) {
            return FALSE;  // cancelled: no error
        }
        const std::u16string path = complete_path(*answer, request);
        // OFN_NOVALIDATE skips every check in accepted, the overwrite prompt included.
        if ((ofn->Flags & OFN_NOVALIDATE) == 0 && !accepted(request, path)) {
            continue;
        }
        // Writing the answer can still fail with FNERR_BUFFERTOOSMALL, which then becomes the
        // extended error.
        t_commdlg_error = answer_record(ofn, request, path);
        return t_commdlg_error == 0 ? TRUE : FALSE;
    }
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn)
{
    return run_file_dialog(ofn, false);
}

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn)
{
    return run_file_dialog(ofn, true);
}

DWORD CommDlgExtendedError()
{
    return t_commdlg_error;
}

namespace kvwin {

// The base backend shows no dialog and always cancels.
std::optional<std::u16string> DisplayBackend::file_dialog(const FileDialogRequest& /*request*/)
{
    return std::nullopt;
}

// Each request is recorded, and answers come from the queue in push order. An empty queue, or a
// queued nullopt, cancels. The lock guards both lists.
std::optional<std::u16string> HeadlessBackend::file_dialog(const FileDialogRequest& request)
{
    std::lock_guard<std::mutex> guard(mutex_);
    file_requests_.push_back(request);
    if (file_answers_.empty()) {
        return std::nullopt;
    }
    std::optional<std::u16string> answer = std::move(file_answers_.front());
    file_answers_.pop_front();
    return answer;
}

void HeadlessBackend::push_file_answer(std::optional<std::u16string> path)
{
    std::lock_guard<std::mutex> guard(mutex_);
    file_answers_.push_back(std::move(path));
}

// The recorded requests are returned as a copy taken under the lock.
std::vector<FileDialogRequest> HeadlessBackend::file_dialogs() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return file_requests_;
}

// While the full-screen terminal is active it handles the dialog; otherwise a text prompt is
// written and a line is read from stdin.
std::optional<std::u16string> TerminalBackend::file_dialog(const FileDialogRequest& request)
{
    if (detail::terminal_screen_active()) {
        return detail::terminal_file_dialog(request);
    }
    std::string prompt;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        clear_live_line();
        prompt = to_utf8(request.title) + "\n";
        if (!request.initial_folder.empty()) {
            prompt += "  Folder: " + to_utf8(request.initial_folder) + "\n";
        }
        for (const auto& [description, patterns] : request.filters) {
            prompt += "  Files: " + to_utf8(description) + " (" + to_utf8(patterns) + ")\n";
        }
        // The current file name is offered as a suggestion only when it holds no wildcard.
        const bool suggestion =
            !request.file_name.empty() && request.file_name.find_first_of(u"*?") == std::u16string::npos;
        prompt += suggestion
            ? "  File name [" + to_utf8(request.file_name) + "] (Enter takes it, end of input cancels): "
            : std::string("  File name (an empty line or end of input cancels): ");
        write(prompt);
    }
    char line[4096];
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        return std::nullopt;
    }
    std::string text(line);
    // Both LF and CR are stripped, so CRLF line ends work too.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    // An empty line takes the suggestion, or cancels when there is none.
    if (text.empty()) {
        const bool suggestion =
            !request.file_name.empty() && request.file_name.find_first_of(u"*?") == std::u16string::npos;
        if (!suggestion) {
            return std::nullopt;
        }
        return request.file_name;
    }
    return from_utf8(text);
}

}  // namespace kvwin
