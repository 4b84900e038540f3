// Import and Export of the advanced-definitions file from the Custom Properties dialog.
#include <memory>
#include <string>

#include "custom/custom_settings_ids.h"
#include "custom/definition_file.h"
#include "custom/definition_store.h"
#include "custom/detail_state.h"
#include "custom/dlg_custom_settings.h"
#include "kavel/object.h"

namespace {

constexpr WCHAR kFilter[] = u"Advanced Definitions (zanto36X58X.px_)|*.px_||";
constexpr WCHAR kExtension[] = u"px_";
constexpr WCHAR kInitialFolder[] = u"c:\\";

constexpr WCHAR kExportNotConfirmed[] =
    u"You cannot export until the Custom Properties settings have been set.\n\nPush the OK button to close "
    u"Custom Properties,\nthen re-open Custom Properties to export.";
constexpr WCHAR kExportFolderRefused[] = u"The selected folder cannot be used for export.";
constexpr WCHAR kExportFailed[] = u"The advanced definitions file could not be exported.";
constexpr WCHAR kImportSameFile[] = u"You cannot import the selected file.";
constexpr WCHAR kImportWrongName[] = u"You cannot import this kind of file.";
constexpr WCHAR kImportUnreadable[] = u"The selected file cannot be read.";
constexpr WCHAR kImportIncorrect[] = u"Contents of the selected file are incorrect.";
constexpr WCHAR kImportFailed[] = u"The selected file could not be imported.";
constexpr WCHAR kImportNoMemory[] = u"There is not enough memory to import the selected file.";
constexpr WCHAR kNoWorkingFile[] = u"There is no working advanced definitions file (no usable temporary folder).";

constexpr std::size_t kPathLength = 1024;

struct SplitPath {
    WCHAR drive[3];
    WCHAR folder[256];
    WCHAR name[256];
    WCHAR extension[256];
};

// False when a part is longer than its buffer.
bool Split(const CString& path, SplitPath& parts)
{
    return _wsplitpath_s(path, parts.drive, parts.folder, parts.name, parts.extension) == 0;
}

// The import buffer lives on the host heap, like every block the dialogs allocate.
struct HostBlockFree {
    void operator()(char* block) const { KT_Host_Allocator::free(block); }
};

// The refusal of a file's contents, with the value that no plot could use on a line of its own.
std::u16string IncorrectContents(const UnusableValue& unusable)
{
    const std::string which = DescribeUnusableValue(unusable);
    std::u16string text(kImportIncorrect);
    if (!which.empty()) {
        text += u'\n';
        text += kvwin::from_utf8(which);
    }
    return text;
}

bool SameFile(LPCWSTR a, LPCWSTR b)
{
    const auto first = IdentifyFile(a);
    const auto second = IdentifyFile(b);
    return first && second && *first == *second;
}

}  // namespace

void CDlgCustomSettings::OnExport()
{
    if (!g_settings_confirmed) {
        ShowError(kExportNotConfirmed);
        return;
    }
    const DefinitionStore& store = g_definition_store;
    if (store.working_file_path[0] == u'\0') {
        ShowError(kNoWorkingFile);
        return;
    }
    CFileDialog dialog(FALSE, kExtension, kDefinitionFileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter,
                       nullptr);
    dialog.m_ofn.lpstrInitialDir = kInitialFolder;
    dialog.m_ofn.lpstrTitle = u"Select Folder";
    if (dialog.DoModal() != IDOK) {
        return;
    }
    // Only the folder counts: the file keeps its fixed name whatever name was typed.
    SplitPath parts{};
    const std::u16string folder =
        Split(dialog.GetPathName(), parts) ? std::u16string(parts.drive) + parts.folder : std::u16string();
    if (folder.empty() || folder.size() + std::char_traits<WCHAR>::length(kDefinitionFileName) >= kPathLength
        || SameFile(folder.c_str(), store.temp_folder)) {
        ShowError(kExportFolderRefused);
        return;
    }
    const std::u16string target = folder + kDefinitionFileName;
    if (!CopyFileW(store.working_file_path, target.c_str(), FALSE)) {
        ShowError(kExportFailed);
    }
}

void CDlgCustomSettings::OnImport()
{
    const DefinitionStore& store = g_definition_store;
    CFileDialog dialog(TRUE, kExtension, u"*.px_", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kFilter, nullptr);
    dialog.m_ofn.lpstrInitialDir = kInitialFolder;
    dialog.m_ofn.lpstrTitle = u"Select Advanced Definitions File to Import";
    if (dialog.DoModal() != IDOK) {
        return;
    }
    if (store.working_file_path[0] == u'\0') {
        ShowError(kNoWorkingFile);
        return;
    }
    const CString path = dialog.GetPathName();
    if (SameFile(path, store.working_file_path)) {
        ShowError(kImportSameFile);
        return;
    }
    SplitPath parts{};
    if (!Split(path, parts)
        || _wcsicmp((std::u16string(parts.name) + parts.extension).c_str(), kDefinitionFileName) != 0) {
        ShowError(kImportWrongName);
        return;
    }
    // The file is read whole, within the store's size limit, and what was checked is what is
    // installed: the working file is replaced by these very bytes, in one step.
    const std::unique_ptr<char, HostBlockFree> text(
        static_cast<char*>(KT_Host_Allocator::allocate(kDefinitionTextSize)));
    if (!text) {
        ShowError(kImportNoMemory);
        return;
    }
    switch (ReadDefinitionFile(path, std::span<char>(text.get(), kDefinitionTextSize))) {
    case DefinitionFileRead::Read: break;
    case DefinitionFileRead::TooLarge: ShowError(kImportIncorrect); return;
    case DefinitionFileRead::CannotOpen:
    case DefinitionFileRead::ReadFailed: ShowError(kImportUnreadable); return;
    }
    UnusableValue unusable{};
    unusable.value_index = kPaperValueCount;  // stays so when the form is what is wrong
    if (!CheckImportedText(text.get(), &unusable)) {
        ShowError(IncorrectContents(unusable).c_str());
        return;
    }
    if (!SaveWorkingFile(text.get())) {
        ShowError(kImportFailed);
        return;
    }
    SplitDefinitionText(text.get());
    LoadPaper(CurrentPaperPosition(), m_cartridge);
    SendDlgItemMessage(kGammaList, CB_SETCURSEL, static_cast<WPARAM>(MonoGammaInUse() ? m_mono_gamma : m_gamma));
    if (m_bidirectional == 0 || m_bidirectional == 1) {
        CheckDlgButton(kBidirectionalBox, m_bidirectional ? BST_CHECKED : BST_UNCHECKED);
    }
}
