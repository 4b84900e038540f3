// Test scripting of the stand-in print-command module Z_PNK204.DLL.
//
// The module exports these hooks beside its entry points, under their own prefix. Tests load
// the module (LoadLibraryW or dlopen), look the hooks up by name and call them before the
// driver runs a job; a module that stays loaded keeps its script. The same settings can be
// given to a separate process through the environment variables below, which the module reads
// when it is loaded and on PnkScript_Reset. README.md in this folder describes them in full.
#pragma once

#include <cstdint>

// Hook names.
inline constexpr char kPnkScriptResetName[] = "PnkScript_Reset";
inline constexpr char kPnkScriptFailCallName[] = "PnkScript_FailCall";
inline constexpr char kPnkScriptSetPieceSizeName[] = "PnkScript_SetPieceSize";
inline constexpr char kPnkScriptSetSilentName[] = "PnkScript_SetSilent";
inline constexpr char kPnkScriptSetDumpPathName[] = "PnkScript_SetDumpPath";
inline constexpr char kPnkScriptCallCountName[] = "PnkScript_CallCount";
inline constexpr char kPnkScriptLastRefusalName[] = "PnkScript_LastRefusal";
inline constexpr char kPnkScriptSetBandPathName[] = "PnkScript_SetBandPath";

// Forget the script and the call counts, then apply the environment variables.
using PnkScriptResetProc = void (*)();
// Answer `code` at the `nth` call (1-based, counted from the last reset) of the entry point
// named `entry` ("InitJob", "BandOut", ...) without doing anything else. 0 = accepted,
// -1 = unknown entry point or nth < 1.
using PnkScriptFailCallProc = std::int32_t (*)(const char* entry, std::int32_t nth, std::int32_t code);
// Deliver printer data through the callback in pieces of at most `bytes` bytes (>= 1).
using PnkScriptSetPieceSizeProc = std::int32_t (*)(std::int32_t bytes);
// Silent (non-zero): every call works and answers as usual but no printer data reaches the
// callback, as from a module that delivers nothing. 0 delivers again.
using PnkScriptSetSilentProc = void (*)(std::int32_t silent);
// Append one JSON line per entry point call to the file `path` (UTF-8); null or "" stops it.
using PnkScriptSetDumpPathProc = std::int32_t (*)(const char* path);
// Calls of the named entry point since the last reset, or -1 for an unknown name.
using PnkScriptCallCountProc = std::int32_t (*)(const char* entry);
// Why the last refused call was refused ("" when the last call succeeded).
using PnkScriptLastRefusalProc = const char* (*)();
// Append the pixels of every accepted band to the file `path`, exactly as the driver handed
// them over (32-bit words, the band's width a row, rows without the stride's padding), so that
// tests see the driver's own pixels rather than what the module makes of them. null or ""
// stops it.
using PnkScriptSetBandPathProc = std::int32_t (*)(const char* path);

// Environment variables read at load and by PnkScript_Reset.
inline constexpr char kPnkFailEnv[] = "ZANTO_PNK204_FAIL";      // "Entry:nth:code[,Entry:nth:code...]"
inline constexpr char kPnkPieceEnv[] = "ZANTO_PNK204_PIECE";    // piece size in bytes
inline constexpr char kPnkSilentEnv[] = "ZANTO_PNK204_SILENT";  // non-empty: deliver no data
inline constexpr char kPnkDumpEnv[] = "ZANTO_PNK204_DUMP";      // dump file path
inline constexpr char kPnkLogEnv[] = "ZANTO_PNK204_LOG";        // non-empty: refusals on stderr

// Default piece size of the printer-data callback.
inline constexpr std::int32_t kPnkDefaultPieceSize = 65536;
