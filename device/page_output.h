// The page output: end_picture sends the page raster, two rows a band, through Z_PNK204;
// OutputWriteCallback (device/copy_file.h) takes the printer data back and writes it to the
// plotter output of the current device and, for a job of two or more copies, to the copy
// file, whose chunks are then replayed for copies 2..N.
//
// Process-global state (one plot per process at a time), all none or zero when the driver is
// loaded.
#pragma once

#include <cstdint>

#include "device/copy_file.h"

// Grey flags of the page (begin_picture): colour system 1 printed in grey; colour system 0
// with a grey page colour table.
extern std::int32_t g_grey_output;
extern std::int32_t g_indexed_grey;

// Texts of the page output's own refusals.
inline constexpr char16_t kPlotFileNameTooLongText[] = u"The plot file name is too long.";
inline constexpr char16_t kCopyFileUnreadableText[] = u"The copy file could not be read back for the further copies.";
inline constexpr char16_t kCopyFileChangedText[] = u"The copy file was changed by someone else during the plot.";
