// Control ids and texts of the Custom Properties dialog (template 101).
#pragma once

#include <array>

#include "win32/types.h"

inline constexpr UINT kCustomSettingsTemplate = 101;

enum : int {
    kApplyColorConversion = 1001,
    kPaperList = 1002,
    kHelpButton = 1003,
    kOriginalColor1 = 1004,
    kConvertAllToBlack = 1005,
    kOriginalColor2 = 1006,
    kOriginalColor3 = 1007,
    kConvertedColor1 = 1008,
    kConvertedColor2 = 1009,
    kConvertedColor3 = 1010,
    kQualityList = 1011,
    kGammaList = 1012,
    kApplyRow1 = 1021,
    kApplyRow2 = 1022,
    kApplyRow3 = 1023,
    kBidirectionalBox = 1028,
    kQualityLabel = 1031,
    kPaperConfigButton = 1032,
    kImportButton = 1033,
    kExportButton = 1034,
    kPhotoBlackButton = 1037,
    kMatteBlackButton = 1038,
};

// The colour lists in the order of the dialog's colour rows: original colours of rows 1-3,
// then the converted colours of rows 1-3.
inline constexpr std::array<int, 6> kColorListIds = {kOriginalColor1,  kOriginalColor2,  kOriginalColor3,
                                                     kConvertedColor1, kConvertedColor2, kConvertedColor3};
inline constexpr int kOriginalColorRows = 3;

inline constexpr WCHAR kErrorCaption[] = u"Custom Properties Error";
