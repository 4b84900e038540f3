// The Custom Properties dialog driven as a person would, through the driver's exported
// CustomConfigure on a plotter definition loaded from the built DRC file: scripted input for
// the modal loops, message boxes and file dialogs answered and recorded by the headless display.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "tests/device/device_fixture.h"

namespace dialog_test {

using Step = std::function<void(HWND dialog)>;

// Control ids of the two dialogs.
enum : int {
    kApplyColorConversion = 1001,
    kPaperList = 1002,
    kHelp = 1003,
    kOriginal1 = 1004,
    kAllToBlack = 1005,
    kOriginal2 = 1006,
    kOriginal3 = 1007,
    kConverted1 = 1008,
    kConverted2 = 1009,
    kConverted3 = 1010,
    kQualityList = 1011,
    kGammaList = 1012,
    kApplyRow1 = 1021,
    kApplyRow2 = 1022,
    kApplyRow3 = 1023,
    kBidirectional = 1028,
    kQualityLabel = 1031,
    kPaperConfig = 1032,
    kImport = 1033,
    kExport = 1034,
    kPhotoBlack = 1037,
    kMatteBlack = 1038,
    // Paper Config
    kResetDefaults = 1031,
    kBackTensionList = 1032,
    kThicknessEdit = 1033,
    kDensitySlider = 1034,
    kFeedEdit = 1035,
    kDensityEdit = 1036,
    kDryingEdit = 1037,
    kDryingSlider = 1038,
    kFeedSlider = 1039,
    kSuctionSlider = 1040,
    kPlatenGapList = 1041,
};

// Input steps.
Step Click(int id);
Step Select(int id, int position);              // a list entry chosen: selection, then CBN_SELCHANGE
Step PickColor(int id, int position);           // a colour list closed up on an entry
Step Type(int id, const std::u16string& text);  // the edit emptied, then the text typed
Step Slide(int id, int position);               // a slider's thumb dragged and let go
Step Key(const std::string& key);               // a key pressed on the control with the focus
Step Ok();
Step Cancel();
Step CloseBox();
Step Look(std::function<void(HWND dialog)> check);  // a check of the open dialog, no input

// What a control shows.
std::u16string Text(HWND dialog, int id);
bool Checked(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
int Selection(HWND dialog, int id);
std::vector<std::u16string> Entries(HWND dialog, int id);
int SliderPosition(HWND dialog, int id);

class CustomConfigureTest : public device_test::DeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs CustomConfigure with the steps as the input of its modal loops; its answer.
    bool Run(const std::vector<Step>& steps, HWND parent = nullptr);

    LONG Long(const WCHAR* name);
    bool Bool(const WCHAR* name);
    bool Has(const WCHAR* name);
    // Every custom item of the configuration with its value as a long (a boolean as 0 or 1).
    std::map<std::u16string, LONG> AllItems();
    // Removes the custom capability of that name from the plotter capabilities.
    void RemoveCapability(const WCHAR* name);

    std::filesystem::path WorkingFile() const { return folder_ / "zanto36X58X.px_"; }
    std::string ReadFile(const std::filesystem::path& path) const;
    void WriteFile(const std::filesystem::path& path, const std::string& text) const;

    std::vector<kvwin::MessageBoxRecord> Boxes() const;

    std::filesystem::path folder_;

private:
    std::optional<std::string> old_tmpdir_;
};

}  // namespace dialog_test
