// Modules: shared libraries loaded with Windows DLL semantics.
//
// An HMODULE is the address where the module's ELF header is mapped. A module's entry point
// (DllMain, linked as the ELF entry) is called with DLL_PROCESS_ATTACH on its first
// LoadLibraryW and with DLL_PROCESS_DETACH on its last FreeLibrary; a FALSE answer at attach
// is followed by DLL_PROCESS_DETACH, the module is unloaded and the load fails with
// ERROR_DLL_INIT_FAILED. A module without an entry point just loads. Modules still loaded at
// process exit are detached (reserved argument non-null), the last loaded first.
//
// A name without a path (no \ or /) is searched, in order: beside the module that called
// LoadLibraryW, beside the running program, in the folder of the platform libraries, and in
// the absolute folders of $LD_LIBRARY_PATH; never in the current directory. Such a name
// without an extension gets ".dll"; a trailing dot means "no extension".
#pragma once

#include "win32/types.h"

using DLLMAIN_PROC = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

KV_API HMODULE LoadLibraryW(LPCWSTR name);
KV_API BOOL FreeLibrary(HMODULE module);
// Exported names only (ordinals answer ERROR_PROC_NOT_FOUND).
KV_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Full path of a loaded module (null: the running program), with / separators. When the
// buffer is too small the path is cut to size - 1 characters plus the terminator, size is
// answered and ERROR_INSUFFICIENT_BUFFER set. 0 and ERROR_MOD_NOT_FOUND for an unknown module.
KV_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// Null: the running program. Otherwise a loaded module by file name (case-insensitive,
// ".dll" assumed without extension) or path. Takes no reference.
KV_API HMODULE GetModuleHandleW(LPCWSTR name);
// The running program first, then the modules loaded through LoadLibraryW in load order.
// cb: bytes of the array; *needed: bytes for all modules.
KV_API BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, LPDWORD needed);
