// Byte layouts of the print-command module records on the 32-bit ABI. Compiled with -m32: the
// header's own static_asserts check every offset for 4-byte pointers; the checks below repeat
// the record sizes so that a header edit cannot silently drop them.
#include "device/print_records.h"

static_assert(sizeof(void*) == 4, "this file is compiled for the 32-bit ABI");
static_assert(sizeof(JobSetupRecord) == 144);
static_assert(sizeof(QualityRecord) == 36 && kQualityRecordBytes == 34);
static_assert(sizeof(JobIdentityRecord) == 60);
static_assert(sizeof(ModuleRecord) == 24);
static_assert(sizeof(ColorRecord) == 72);
static_assert(sizeof(MonoGammaRecord) == 40);
static_assert(sizeof(SourceOptionRecord) == 12);
static_assert(sizeof(BandRect) == 16);
static_assert(sizeof(BandBitmap) == 8);
static_assert(sizeof(BandReserved) == 12);
static_assert(sizeof(PrintModeEntry) == 64);
static_assert(offsetof(JobSetupRecord, module_path) == 140);
static_assert(offsetof(JobIdentityRecord, os_text_length) == 56);
static_assert(offsetof(ModuleRecord, write_callback) == 16);
static_assert(offsetof(ColorRecord, mono_gamma) == 68);

// The entry points are standard-call functions on this ABI.
static_assert(sizeof(InitJobProc) == 4 && sizeof(BandOutProc) == 4 && sizeof(OutputWriteCallbackProc) == 4);
