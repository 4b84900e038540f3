// Opening the advanced-definitions store: the working file in the user's temporary folder is
// read and checked, and replaced by the defaults when it is missing or invalid.
#include "custom/definition_store.h"

#include <cstring>
#include <string_view>

#include <windows.h>

#include "custom/definition_file.h"

namespace {

constexpr WCHAR kErrorCaption[] = u"Custom Properties Error";
constexpr WCHAR kInvalidFileMessage[] = u"The contents of the definition file are incorrect.\nDefaults will be used.";

// Sets the temporary folder and the working file path. Both stay empty when the folder is not
// known or the path would not fit; the store then works with the defaults and no file.
void SetWorkingFilePath(DefinitionStore& store)
{
    store.temp_folder[0] = u'\0';
    store.working_file_path[0] = u'\0';

    const DWORD length = GetTempPathW(static_cast<DWORD>(kTempFolderLength), store.temp_folder);
    if (length == 0 || length >= kTempFolderLength) {
        store.temp_folder[0] = u'\0';
        return;
    }
    const std::u16string_view folder(store.temp_folder, length);
    const std::u16string_view name(kDefinitionFileName);
    if (folder.size() + name.size() >= kWorkingFilePathLength) {
        return;
    }
    folder.copy(store.working_file_path, folder.size());
    name.copy(store.working_file_path + folder.size(), name.size());
    store.working_file_path[folder.size() + name.size()] = u'\0';
}

// Reads the working file into the text buffer. False when there is none or it cannot be opened;
// a file too large for the buffer leaves an empty (invalid) text.
bool ReadWorkingFile(DefinitionStore& store)
{
    store.text[0] = '\0';
    if (store.working_file_path[0] == u'\0') {
        return false;
    }
    return ReadDefinitionFile(store.working_file_path, store.text) != DefinitionFileRead::CannotOpen;
}

}  // namespace

void OpenDefinitionStore(HWND owner)
{
    DefinitionStore& store = g_definition_store;
    SetWorkingFilePath(store);
    store.text_valid = 0;

    if (ReadWorkingFile(store)) {
        store.text_valid = CheckDefinitionText(store.text);
        if (!store.text_valid) {
            MessageBoxW(owner, kInvalidFileMessage, kErrorCaption, MB_OK | MB_ICONERROR);
        }
    }
    if (!store.text_valid) {
        // A failed write is not reported: the slots are filled from the text buffer either way,
        // and the next opening finds the file missing or invalid again.
        WriteWorkingFile(DefaultPaperLine);
    }
    SplitDefinitionText(store.text);
}

bool SaveWorkingFile(std::string_view text)
{
    const DefinitionStore& store = g_definition_store;
    if (store.working_file_path[0] == u'\0') {
        return false;
    }
    return ReplaceDefinitionFile(store.working_file_path, text);
}

bool WriteWorkingFile(const PaperLineSource& source)
{
    DefinitionStore& store = g_definition_store;
    const std::size_t length = BuildDefinitionText(store.text, source);
    return length != 0 && SaveWorkingFile(std::string_view(store.text, length));
}
