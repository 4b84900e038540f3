// Modules: dlopen with DLL start-up (entry point at process attach and detach), lookups by
// handle, name and exported name.
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <limits.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "module_internal.h"
#include "win32/module.h"
#include "win32/path.h"
#include "win32/system.h"
#include "win32/text.h"

namespace {

// One entry per module opened through LoadLibraryW. base is the address of the module's ELF header
// and serves as its HMODULE, and references counts LoadLibraryW calls not yet matched by
// FreeLibrary.
struct LoadedModule {
    void* dl = nullptr;
    HMODULE base = nullptr;
    std::string path;
    int references = 0;
    DLLMAIN_PROC entry = nullptr;
};

// The loader lock: held across entry-point calls, which may load further modules on the
// same thread, as a DllMain may.
std::recursive_mutex& loader_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Kept in load order; detach_remaining_modules walks it from the back so that the last loaded
// module is detached first.
std::vector<LoadedModule>& loaded_modules()
{
    static std::vector<LoadedModule> modules;
    return modules;
}

// Modules whose entry point is running (a DllMain may load further modules by bare name).
std::vector<HMODULE>& attaching_modules()
{
    // Used as a stack, with the innermost attach last. search_folders looks at it so that a
    // DllMain loading a bare name finds files next to its own module.
    static std::vector<HMODULE> modules;
    return modules;
}

LoadedModule* find_loaded(HMODULE base)
{
    for (auto& m : loaded_modules()) {
        if (m.base == base) {
            return &m;
        }
    }
    return nullptr;
}

// Takes a detached module off the list, drops its resources and closes its dlopen handle.
// The caller holds the loader lock.
void unload(HMODULE base, void* dl)
{
    // Removes the entry before closing the handle, so a lookup made while the library's
    // destructors run no longer finds it.
    auto& modules = loaded_modules();
    modules.erase(
        std::remove_if(modules.begin(), modules.end(), [base](const LoadedModule& m) { return m.base == base; }),
        modules.end());
    kvwin::detail::forget_resources(base);
    dlclose(dl);
}

// Resolves links and "..", or returns the path unchanged when realpath fails, for example for a
// file that does not exist.
std::string canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

std::string program_path()
{
    return canonical("/proc/self/exe");
}

// "/opt/app/x.dll" gives "/opt/app", and a file directly under "/" gives "", which find_in_folder
// opens as "/".
std::string directory_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string file_name_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_regular_file(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file of that name in the folder, with an exact match first and then, as on Windows,
// one whose name differs only in case; "" when there is none.
std::string find_in_folder(const std::string& folder, const std::string& name)
{
    const std::string exact = folder + "/" + name;
    if (is_regular_file(exact)) {
        return exact;
    }
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string found;
    while (dirent* entry = readdir(dir)) {
        // The first entry matching in any case wins, in the order readdir returns entries.
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && is_regular_file(folder + "/" + entry->d_name)) {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// State for one pass over the loaded objects. want_main picks the program itself, by_name matches
// wanted_name, and otherwise an object is matched by its header address. ok and found hold the
// result.
struct Search {
    const void* wanted_base = nullptr;
    const char* wanted_name = nullptr;  // a canonical path, or a file name (case-insensitive)
    bool by_name = false;
    bool want_main = false;
    kvwin::detail::ModuleInfo found;
    bool ok = false;
};

// Called by dl_iterate_phdr for each loaded object; returning 1 stops the iteration at the first
// match.
int visit_object(dl_phdr_info* info, std::size_t, void* data)
{
    auto* search = static_cast<Search*>(data);
    std::uintptr_t header = 0;
    bool mapped = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        // The load segment that starts at file offset 0 maps the ELF header, and its address is
        // the same base that dladdr reports, which keeps HMODULE values consistent across the
        // file.
        if (ph.p_type == PT_LOAD && ph.p_offset == 0) {
            header = info->dlpi_addr + ph.p_vaddr;
            mapped = true;
            break;
        }
    }
    if (!mapped) {
        return 0;
    }
    // dl_iterate_phdr gives the main program an empty name, so its path is taken from
    // /proc/self/exe.
    const bool is_main = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    if (search->want_main) {
        if (!is_main) {
            return 0;
        }
    } else if (!search->by_name && reinterpret_cast<const void*>(header) != search->wanted_base) {
        return 0;
    }
    std::string path = is_main ? program_path() : canonical(info->dlpi_name);
    if (search->by_name) {
        const std::string wanted = search->wanted_name;
        // A name containing '/' must equal the canonical path. A bare name is compared with the
        // file name in any case, so "USER.DLL" matches /lib/user.dll.
        const bool match = wanted.find('/') != std::string::npos
            ? path == wanted
            : strcasecmp(file_name_of(path).c_str(), wanted.c_str()) == 0;
        if (!match) {
            return 0;
        }
    }
    search->found.base = reinterpret_cast<HMODULE>(header);
    search->found.bias = info->dlpi_addr;
    search->found.path = path;
    search->ok = true;
    return 1;
}

std::optional<kvwin::detail::ModuleInfo> run_search(Search& search)
{
    dl_iterate_phdr(visit_object, &search);
    if (!search.ok) {
        return std::nullopt;
    }
    return search.found;
}

HMODULE base_of_address(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0) {
        return nullptr;
    }
    return static_cast<HMODULE>(info.dli_fbase);
}

// Folders searched for a module name without a path, in order.
std::vector<std::string> search_folders(const void* caller)
{
    std::vector<std::string> folders;
    auto add = [&folders](const std::string& folder) {
        if (!folder.empty() && folder[0] == '/' && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    };
    if (HMODULE caller_base = base_of_address(caller)) {
        if (auto caller_module = kvwin::detail::find_module(caller_base)) {
            add(directory_of(caller_module->path));
        }
    }
    for (auto it = attaching_modules().rbegin(); it != attaching_modules().rend(); ++it) {
        if (auto attaching = kvwin::detail::find_module(*it)) {
            add(directory_of(attaching->path));
        }
    }
    add(directory_of(program_path()));
    if (auto self = kvwin::detail::find_module(base_of_address(reinterpret_cast<const void*>(&search_folders)))) {
        add(directory_of(self->path));
    }
    if (const char* library_path = std::getenv("LD_LIBRARY_PATH")) {
        std::string list = library_path;
        std::size_t start = 0;
        // Using <= also handles an empty last entry, for example "/a:" yields "/a" and "", and the
        // empty entry is then dropped by add.
        while (start <= list.size()) {
            const auto end = std::min(list.find(':', start), list.size());
            add(list.substr(start, end - start));  // relative entries (the current folder) are skipped
            start = end + 1;
        }
    }
    return folders;
}

// The file a LoadLibraryW name refers to, or "" when there is none.
std::string resolve_module_path(const std::u16string& name, const void* caller)
{
    // Takes the loader lock because search_folders reads attaching_modules; the lock is recursive,
    // so being already held by load_library's caller path is fine.
    std::lock_guard<std::recursive_mutex> guard(loader_lock());
    std::string path = kvwin::to_posix_path(name);
    const auto slash = path.rfind('/');
    // A name with a folder is looked for only in that folder, with the file name matched in any
    // case.
    if (slash != std::string::npos) {
        const std::string found = find_in_folder(path.substr(0, slash), path.substr(slash + 1));
        return found.empty() ? std::string() : canonical(found);
    }
    // Bare names follow the LoadLibrary rule: a trailing dot means "no extension" ("foo." looks
    // for foo), and a name without any dot gets ".dll" added ("foo" looks for foo.dll).
    if (!path.empty() && path.back() == '.') {
        path.pop_back();
    } else if (path.find('.') == std::string::npos) {
        path += ".dll";
    }
    if (path.empty()) {
        return {};
    }
    for (const auto& folder : search_folders(caller)) {
        const std::string found = find_in_folder(folder, path);
        if (!found.empty()) {
            return canonical(found);
        }
    }
    return {};
}

// Reads the entry address from the ELF header at base and adds the load bias, so an entry of
// 0x1200 in a library loaded with bias 0x7f0000000000 gives 0x7f0000001200. No entry (0) or a base
// that is not ELF gives nullptr.
DLLMAIN_PROC entry_point(HMODULE base, std::uintptr_t bias)
{
    const auto* ident = reinterpret_cast<const unsigned char*>(base);
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
        return nullptr;
    }
    std::uintptr_t entry = 0;
    if (ident[EI_CLASS] == ELFCLASS64) {
        entry = static_cast<std::uintptr_t>(reinterpret_cast<const Elf64_Ehdr*>(base)->e_entry);
    } else {
        entry = reinterpret_cast<const Elf32_Ehdr*>(base)->e_entry;
    }
    if (entry == 0) {
        return nullptr;
    }
    const std::uintptr_t address = bias + entry;
    DLLMAIN_PROC proc = nullptr;
    // memcpy turns the object address into a function pointer without a cast between pointer
    // kinds.
    std::memcpy(&proc, &address, sizeof proc);
    return proc;
}

// Maps the text of dlerror to a Windows error code; any message it does not recognise becomes
// ERROR_BAD_EXE_FORMAT.
DWORD dlopen_error()
{
    const char* message = dlerror();
    if (message == nullptr) {
        return ERROR_BAD_EXE_FORMAT;
    }
    if (std::strstr(message, "cannot open shared object") != nullptr) {
        return ERROR_MOD_NOT_FOUND;
    }
    if (std::strstr(message, "undefined symbol") != nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    return ERROR_BAD_EXE_FORMAT;
}

// At process exit the modules still loaded are detached, last loaded first, with a non-null
// reserved argument as Windows passes it for process termination. The handler is registered
// after each new module's attach, so it runs before that module's static destructors.
void detach_remaining_modules()
{
    std::lock_guard<std::recursive_mutex> guard(loader_lock());
    auto& modules = loaded_modules();
    while (!modules.empty()) {
        // The entry is copied and removed before its DllMain runs, so a FreeLibrary called from
        // that DllMain no longer finds it. The handler may be registered several times, but later
        // runs find the list empty.
        const LoadedModule module = modules.back();
        modules.pop_back();
        if (module.entry != nullptr) {
            module.entry(module.base, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
        }
    }
}

HMODULE load_library(LPCWSTR name, const void* caller)
{
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The name is resolved before this function's own lock is taken; resolve_module_path holds the
    // lock itself.
    const std::string path = resolve_module_path(std::u16string(name), caller);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(loader_lock());
    // RTLD_NOW makes missing symbols fail here, where dlopen_error turns them into
    // ERROR_PROC_NOT_FOUND, instead of failing at a later call.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        SetLastError(dlopen_error());
        return nullptr;
    }
    link_map* map = nullptr;
    Dl_info info{};
    // The link map's dynamic section lies inside the module, so dladdr on it yields the module's
    // base address.
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || dladdr(map->l_ld, &info) == 0) {
        dlclose(dl);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto base = static_cast<HMODULE>(info.dli_fbase);
    // An already loaded module keeps this extra dlopen reference; FreeLibrary's dlclose for each
    // surplus reference releases it again.
    if (LoadedModule* known = find_loaded(base)) {
        ++known->references;
        return base;
    }
    LoadedModule module;
    module.dl = dl;
    module.base = base;
    module.path = path;
    module.references = 1;
    module.entry = entry_point(base, map->l_addr);
    // The entry is listed before DllMain runs, so a nested LoadLibraryW of the same file only adds
    // a reference instead of attaching twice.
    loaded_modules().push_back(module);
    bool attached = true;
    if (module.entry != nullptr) {
        attaching_modules().push_back(base);
        attached = module.entry(base, DLL_PROCESS_ATTACH, nullptr) != FALSE;
        attaching_modules().pop_back();
    }
    // attached is false only when an entry point ran and returned FALSE, so entry is non-null
    // here.
    if (!attached) {
        // A refused attach is followed by detach, then the module goes away.
        module.entry(base, DLL_PROCESS_DETACH, nullptr);
        unload(base, dl);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    if (module.entry != nullptr) {
        std::atexit(detach_remaining_modules);
    }
    return base;
}

}  // namespace

namespace kvwin::detail {

std::optional<ModuleInfo> find_module(HMODULE module)
{
    Search search;
    if (module == nullptr) {
        search.want_main = true;
    } else {
        search.wanted_base = module;
    }
    return run_search(search);
}

}  // namespace kvwin::detail

// noinline keeps a real call frame, so the return address is inside the caller's module and
// search_folders can start from its folder.
__attribute__((noinline)) HMODULE LoadLibraryW(LPCWSTR name)
{
    return load_library(name, __builtin_return_address(0));
}

BOOL FreeLibrary(HMODULE module)
{
    std::lock_guard<std::recursive_mutex> guard(loader_lock());
    LoadedModule* known = find_loaded(module);
    if (known == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    void* dl = known->dl;
    // While references remain, only this call's dlopen reference is dropped and DllMain is not
    // called.
    if (--known->references > 0) {
        dlclose(dl);
        return TRUE;
    }
    const DLLMAIN_PROC entry = known->entry;
    if (entry != nullptr) {
        entry(module, DLL_PROCESS_DETACH, nullptr);
    }
    unload(module, dl);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    // Lookups by ordinal (an integer resource value instead of a name) are not supported and fail
    // as an unknown export.
    if (name == nullptr || IS_INTRESOURCE(name)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    const auto info = kvwin::detail::find_module(module);
    if (!info) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A null module means the program itself. RTLD_NOLOAD only finds a module already mapped and
    // never loads a new copy; the extra reference is dropped right after the lookup.
    void* dl = module == nullptr ? dlopen(nullptr, RTLD_NOW) : dlopen(info->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (dl == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(dl, name);
    dlclose(dl);
    // dlsym also searches the module's dependencies; only the module's own exports count.
    if (symbol == nullptr || base_of_address(symbol) != info->base) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC proc = nullptr;
    std::memcpy(&proc, &symbol, sizeof proc);
    return proc;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    const auto info = kvwin::detail::find_module(module);
    if (!info) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::u16string path = kvwin::from_posix_path(info->path);
    // A path of 10 characters needs size 11 to fit with its terminator. With size 5 the first 4
    // characters and a NUL are written, 5 is returned and ERROR_INSUFFICIENT_BUFFER is set.
    if (path.size() < size) {
        std::copy(path.begin(), path.end(), buffer);
        buffer[path.size()] = u'\0';
        return static_cast<DWORD>(path.size());
    }
    std::copy(path.begin(), path.begin() + (size - 1), buffer);
    buffer[size - 1] = u'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

HMODULE GetModuleHandleW(LPCWSTR name)
{
    Search search;
    std::string wanted;
    // Applies the same name rules as LoadLibraryW but searches no folders: only modules already
    // mapped, whether loaded through LoadLibraryW or as dependencies, can match.
    if (name == nullptr) {
        search.want_main = true;
    } else {
        wanted = kvwin::to_posix_path(name);
        if (wanted.find('/') != std::string::npos) {
            wanted = canonical(wanted);
        } else if (!wanted.empty() && wanted.back() == '.') {
            wanted.pop_back();
        } else if (wanted.find('.') == std::string::npos) {
            wanted += ".dll";
        }
        search.by_name = true;
        // wanted outlives the search, so the pointer stays valid while run_search uses it.
        search.wanted_name = wanted.c_str();
    }
    if (auto found = run_search(search)) {
        return found->base;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, LPDWORD needed)
{
    // A null modules with cb 0 is allowed, which lets a caller ask only for the needed size.
    if (needed == nullptr || (modules == nullptr && cb != 0) || process != GetCurrentProcess()) {
        SetLastError(process != GetCurrentProcess() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HMODULE> list;
    // The program comes first, followed by the modules opened through LoadLibraryW in load order;
    // libraries mapped any other way are not listed.
    if (auto program = kvwin::detail::find_module(nullptr)) {
        list.push_back(program->base);
    }
    {
        std::lock_guard<std::recursive_mutex> guard(loader_lock());
        for (const auto& m : loaded_modules()) {
            list.push_back(m.base);
        }
    }
    *needed = static_cast<DWORD>(list.size() * sizeof(HMODULE));
    // needed always reports the full size, while only as many handles as fit in cb bytes are
    // copied, and the call still succeeds.
    const std::size_t room = cb / sizeof(HMODULE);
    for (std::size_t i = 0; i < list.size() && i < room; ++i) {
        modules[i] = list[i];
    }
    return TRUE;
}
