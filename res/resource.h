// Resource ids of the driver module and of its language resource module.
#pragma once

// Strings.
#define IDS_CUSTOM_PROPERTIES_TITLE 1  // " Driver - by ZANTO : Custom Properties"
#define IDS_MAKER_FORMAT 2             // " - by %s"
#define IDS_COLOR_WHITE 3
#define IDS_COLOR_RED 4
#define IDS_COLOR_YELLOW 5
#define IDS_COLOR_GREEN 6
#define IDS_COLOR_CYAN 7
#define IDS_COLOR_BLUE 8
#define IDS_COLOR_MAGENTA 9
#define IDS_COLOR_BLACK 10
#define IDS_OTHER_COLORS 11

// Error and detail texts of the exceptions (language resource module).
#define IDS_ERR_MEMORY_ALLOCATION 100
#define IDS_ERR_UNEXPECTED_NULL 101
#define IDS_ERR_DEVICE_INIT 102
#define IDS_ERR_DRIVER_INIT 103
#define IDS_ERR_FILE_WRITER_LOAD 104
#define IDS_ERR_FILE_WRITER_ENTRY 105
#define IDS_ERR_FILE_WRITER_INIT 106
#define IDS_ERR_MAIN_IMAGE_CREATE 107
#define IDS_ERR_IMAGE_INVALID 108
#define IDS_ERR_WRITE_CONTEXT 109
#define IDS_ERR_IMAGE_WRITE 110
#define IDS_ERR_IMAGE_CLOSE 111
#define IDS_ERR_FILE_TYPE 112
#define IDS_ERR_COMPRESSION_TYPE 113
#define IDS_ERR_ROW_READER 114
#define IDS_ERR_PALETTE_INSTALL 115
#define IDS_ERR_COLOR_SYSTEM 116
#define IDS_ERR_PRINT_MODULE 117
