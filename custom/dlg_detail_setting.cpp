// The Paper Config dialog.
#include "custom/dlg_detail_setting.h"

#include <algorithm>
#include <array>

#include "custom/detail_state.h"
#include "custom/dialog_lists.h"
#include "custom/paper_defaults.h"
#include "device/setting_lists.h"

// The detail hand-over state. OnInitDialog copies these seven values into the dialog's members,
// and only OnOK writes them back, so Cancel leaves them as they were.
int g_detail_back_tension;
int g_detail_feed_adjust;
int g_detail_density;
int g_detail_drying_time;
int g_detail_thickness;
int g_detail_suction;
int g_detail_platen_gap;
// Row of PaperDefaultsTable that OnResetDefaults reads. Any value outside 0 to
// kPaperDefaultsRecordCount - 1 turns the reset into a no-op.
int g_detail_record_index;
int g_settings_confirmed;

namespace {

constexpr UINT kTemplate = 133;

// Control IDs in template 133. The message map, DoDataExchange, the slider tables and kEditRules
// all find their controls through these, so each ID must match the template.
enum : int {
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

// Formats a value as plain decimal text, for example -5 as "-5". Every text this dialog writes
// into an edit comes from here, so it always has a form that ApplyEditRule accepts: an optional
// minus, then digits.
CString Decimal(int value)
{
    CString text;
    text.Format(u"%d", value);
    return text;
}

// Accepts only the ASCII digits 0 to 9; any other character counts as a non-digit in
// ApplyEditRule.
bool IsDigit(WCHAR c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

// An edit field with its checks: what it may hold and what follows a value.
struct CDlgDetailSetting::EditRule {
    // Maps one edit field to its text member (filled by DoDataExchange), its value member, its
    // optional slider and the closed range min to max that the value is clamped into. is_signed
    // lets the first character be '+' or '-'.
    int edit;
    CString CDlgDetailSetting::*text;
    int CDlgDetailSetting::*value;
    CSliderCtrl CDlgDetailSetting::*slider;  // null: the field has no slider
    int min;
    int max;
    bool is_signed;
};

// A slider and the edit field that shows its position.
struct CDlgDetailSetting::SliderLink {
    CSliderCtrl CDlgDetailSetting::*slider;
    int CDlgDetailSetting::*value;
    int edit;  // 0: no edit field
    CString CDlgDetailSetting::*text;
};

namespace {

using D = CDlgDetailSetting;

}  // namespace

// Density, drying and feed follow their sliders on custom draw as well as on released capture, so
// their edits update while the thumb is dragged. Suction has no edit field and takes its position
// only when the mouse is released.
BEGIN_MESSAGE_MAP(CDlgDetailSetting, CDialog)
    ON_BN_CLICKED(kResetDefaults, &CDlgDetailSetting::OnResetDefaults)
    ON_CBN_EDITCHANGE(kBackTensionList, &CDlgDetailSetting::OnEditChangeBackTension)
    ON_CBN_EDITUPDATE(kBackTensionList, &CDlgDetailSetting::OnEditUpdateBackTension)
    ON_CBN_SELCHANGE(kBackTensionList, &CDlgDetailSetting::OnSelChangeBackTension)
    ON_NOTIFY(NM_OUTOFMEMORY, kDensitySlider, &CDlgDetailSetting::OnOutOfMemoryDensitySlider)
    ON_NOTIFY(NM_OUTOFMEMORY, kDryingSlider, &CDlgDetailSetting::OnOutOfMemoryDryingSlider)
    ON_NOTIFY(NM_OUTOFMEMORY, kFeedSlider, &CDlgDetailSetting::OnOutOfMemoryFeedSlider)
    ON_NOTIFY(NM_OUTOFMEMORY, kSuctionSlider, &CDlgDetailSetting::OnOutOfMemorySuctionSlider)
    ON_NOTIFY(NM_RELEASEDCAPTURE, kDensitySlider, &CDlgDetailSetting::OnReleasedCaptureDensitySlider)
    ON_NOTIFY(NM_RELEASEDCAPTURE, kDryingSlider, &CDlgDetailSetting::OnReleasedCaptureDryingSlider)
    ON_NOTIFY(NM_RELEASEDCAPTURE, kFeedSlider, &CDlgDetailSetting::OnReleasedCaptureFeedSlider)
    ON_NOTIFY(NM_RELEASEDCAPTURE, kSuctionSlider, &CDlgDetailSetting::OnReleasedCaptureSuctionSlider)
    ON_EN_UPDATE(kDensityEdit, &CDlgDetailSetting::OnUpdateDensityEdit)
    ON_EN_UPDATE(kDryingEdit, &CDlgDetailSetting::OnUpdateDryingEdit)
    ON_EN_UPDATE(kFeedEdit, &CDlgDetailSetting::OnUpdateFeedEdit)
    ON_EN_UPDATE(kThicknessEdit, &CDlgDetailSetting::OnUpdateThicknessEdit)
    ON_NOTIFY(NM_CUSTOMDRAW, kDensitySlider, &CDlgDetailSetting::OnCustomDrawDensitySlider)
    ON_NOTIFY(NM_CUSTOMDRAW, kDryingSlider, &CDlgDetailSetting::OnCustomDrawDryingSlider)
    ON_NOTIFY(NM_CUSTOMDRAW, kFeedSlider, &CDlgDetailSetting::OnCustomDrawFeedSlider)
    ON_CBN_EDITCHANGE(kPlatenGapList, &CDlgDetailSetting::OnEditChangePlatenGap)
    ON_CBN_EDITUPDATE(kPlatenGapList, &CDlgDetailSetting::OnEditUpdatePlatenGap)
    ON_CBN_SELCHANGE(kPlatenGapList, &CDlgDetailSetting::OnSelChangePlatenGap)
END_MESSAGE_MAP()

CDlgDetailSetting::CDlgDetailSetting(CWnd* parent) : CDialog(kTemplate, parent) {}

CDlgDetailSetting::~CDlgDetailSetting() = default;

INT_PTR CDlgDetailSetting::DoModal()
{
    return CDialog::DoModal();
}

// When loading, DDV_MaxChars limits each edit's length: 3 fits "-50" and "-70", and 2 fits "50"
// and "15". When saving, a longer text makes the exchange fail, and OnOK then keeps the dialog
// open. The combo boxes exchange only their text; their index values come from OnSelChange.
void CDlgDetailSetting::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, kFeedEdit, m_feed_adjust_text);
    DDV_MaxChars(dx, m_feed_adjust_text, 3);
    DDX_Text(dx, kDryingEdit, m_drying_time_text);
    DDV_MaxChars(dx, m_drying_time_text, 2);
    DDX_Text(dx, kThicknessEdit, m_thickness_text);
    DDV_MaxChars(dx, m_thickness_text, 2);
    DDX_CBString(dx, kBackTensionList, m_back_tension_text);
    DDX_CBString(dx, kPlatenGapList, m_platen_gap_text);
    DDX_Control(dx, kDensitySlider, m_density_slider);
    DDX_Control(dx, kDryingSlider, m_drying_time_slider);
    DDX_Control(dx, kFeedSlider, m_feed_adjust_slider);
    DDX_Control(dx, kSuctionSlider, m_suction_slider);
    DDX_Text(dx, kDensityEdit, m_density_text);
    DDV_MaxChars(dx, m_density_text, 3);
}

// The base call exchanges data while the text members are still empty. The members are copied from
// the globals before FillControls, because FillControls positions the sliders and writes the edits
// from them.
BOOL CDlgDetailSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_back_tension = g_detail_back_tension;
    m_feed_adjust = g_detail_feed_adjust;
    m_density = g_detail_density;
    m_drying_time = g_detail_drying_time;
    m_thickness = g_detail_thickness;
    m_suction = g_detail_suction;
    m_platen_gap = g_detail_platen_gap;
    FillControls();
    return TRUE;
}

// Every text written into an edit passes through that edit's update rule, which clamps a value
// out of range and moves the slider.
void CDlgDetailSetting::FillControls()
{
    struct SliderSetup {
        CSliderCtrl CDlgDetailSetting::*slider;
        int min;
        int max;
        int tic_frequency;
        int CDlgDetailSetting::*value;
        int edit;
        CString CDlgDetailSetting::*text;
    };
    // Slider ranges must stay equal to the min and max of the matching rows of kEditRules. Density
    // and feed put ticks only at both ends and at 0; drying and suction have a tick at every step.
    static constexpr SliderSetup kSliders[] = {
        {&D::m_density_slider, -50, 50, 50, &D::m_density, kDensityEdit, &D::m_density_text},
        {&D::m_drying_time_slider, 0, 50, 1, &D::m_drying_time, kDryingEdit, &D::m_drying_time_text},
        {&D::m_feed_adjust_slider, -70, 70, 70, &D::m_feed_adjust, kFeedEdit, &D::m_feed_adjust_text},
        {&D::m_suction_slider, 0, 4, 1, &D::m_suction, 0, nullptr},
    };
    // The slider is positioned first. Writing the text then runs the edit rule, which clamps the
    // value member and sets the slider again. A hand-over density of 80 thus shows "50" and leaves
    // m_density at 50. Suction has no edit, so no rule clamps m_suction here.
    for (const SliderSetup& s : kSliders) {
        CSliderCtrl& slider = this->*s.slider;
        slider.SetRange(s.min, s.max, TRUE);
        slider.SetTicFreq(s.tic_frequency);
        slider.SetPageSize(1);
        slider.SetPos(this->*s.value);
        if (s.edit != 0) {
            this->*s.text = Decimal(this->*s.value);
            SetDlgItemText(s.edit, this->*s.text);
        }
    }
    // Back tension and platen gap are combo lists; their values change only when the list's
    // selection changes.
    FillSettingList(*this, kBackTensionList, BackTensionList, m_back_tension);
    m_thickness_text = Decimal(m_thickness);
    // The thickness edit has no slider. Its rule still clamps the value into 1 to 15 as the text
    // is written.
    SetDlgItemText(kThicknessEdit, m_thickness_text);
    FillSettingList(*this, kPlatenGapList, PlatenGapList, m_platen_gap);
}

// Changes only the dialog's members and controls; the hand-over globals change only if OK follows.
// Example: record 27 gives thickness 2 and every other adjustment 0. Record 79 holds thickness 0,
// which the thickness rule turns into 1.
void CDlgDetailSetting::OnResetDefaults()
{
    // The record number comes from the Custom Properties dialog; one outside the table (a
    // stored paper position outside its list) resets nothing.
    const int record = g_detail_record_index;
    if (record < 0 || record >= kPaperDefaultsRecordCount) {
        return;
    }
    const PaperDefaultsRecord& defaults = PaperDefaultsTable[static_cast<std::size_t>(record)];
    m_density = defaults.inkdensity;
    m_drying_time = defaults.delaytime;
    m_feed_adjust = defaults.feedoffset;
    m_suction = defaults.vacuum;
    m_back_tension = defaults.rolltension;
    m_thickness = defaults.paperthick;
    m_platen_gap = defaults.gap;
    FillControls();
}

// Typing into a combo's edit part only refreshes the text members of all controls; m_back_tension
// and m_platen_gap keep their last selected values.
void CDlgDetailSetting::OnEditChangeBackTension()
{
    UpdateData(TRUE);
}
void CDlgDetailSetting::OnEditUpdateBackTension()
{
    UpdateData(TRUE);
}
void CDlgDetailSetting::OnEditChangePlatenGap()
{
    UpdateData(TRUE);
}
void CDlgDetailSetting::OnEditUpdatePlatenGap()
{
    UpdateData(TRUE);
}

// The value is the list's new selection, taken as soon as it changes.
void CDlgDetailSetting::OnSelChangeBackTension()
{
    m_back_tension = ListSelection(*this, kBackTensionList);
}

void CDlgDetailSetting::OnSelChangePlatenGap()
{
    m_platen_gap = ListSelection(*this, kPlatenGapList);
}

// Out-of-memory notifications from the sliders are answered 0 and otherwise ignored.
void CDlgDetailSetting::OnOutOfMemoryDensitySlider(NMHDR*, LRESULT* result)
{
    *result = 0;
}
void CDlgDetailSetting::OnOutOfMemoryDryingSlider(NMHDR*, LRESULT* result)
{
    *result = 0;
}
void CDlgDetailSetting::OnOutOfMemoryFeedSlider(NMHDR*, LRESULT* result)
{
    *result = 0;
}
void CDlgDetailSetting::OnOutOfMemorySuctionSlider(NMHDR*, LRESULT* result)
{
    *result = 0;
}

namespace {

// Slider-to-value bindings shared by the released-capture and custom-draw handlers. kSuctionLink
// has edit 0, so TakeSliderPosition stops after storing the value.
constexpr CDlgDetailSetting::SliderLink kDensityLink{&D::m_density_slider, &D::m_density, kDensityEdit,
                                                     &D::m_density_text};
constexpr CDlgDetailSetting::SliderLink kDryingLink{&D::m_drying_time_slider, &D::m_drying_time, kDryingEdit,
                                                    &D::m_drying_time_text};
constexpr CDlgDetailSetting::SliderLink kFeedLink{&D::m_feed_adjust_slider, &D::m_feed_adjust, kFeedEdit,
                                                  &D::m_feed_adjust_text};
constexpr CDlgDetailSetting::SliderLink kSuctionLink{&D::m_suction_slider, &D::m_suction, 0, nullptr};

}  // namespace

// The value follows the slider; its edit field shows the position. The notification answers 0.
void CDlgDetailSetting::TakeSliderPosition(const SliderLink& link, LRESULT* result)
{
    *result = 0;
    // The position is inside the range FillControls gave the slider, so no clamping is needed
    // here.
    this->*link.value = (this->*link.slider).GetPos();
    if (link.edit == 0) {
        return;
    }
    // Writing the text runs the edit's rule, which reads it back and sets the slider to the same
    // position.
    const CString text = Decimal(this->*link.value);
    SetDlgItemText(link.edit, text);
    this->*link.text = text;
}

void CDlgDetailSetting::OnReleasedCaptureDensitySlider(NMHDR*, LRESULT* result)
{
    TakeSliderPosition(kDensityLink, result);
}
void CDlgDetailSetting::OnReleasedCaptureDryingSlider(NMHDR*, LRESULT* result)
{
    TakeSliderPosition(kDryingLink, result);
}
void CDlgDetailSetting::OnReleasedCaptureFeedSlider(NMHDR*, LRESULT* result)
{
    TakeSliderPosition(kFeedLink, result);
}
void CDlgDetailSetting::OnReleasedCaptureSuctionSlider(NMHDR*, LRESULT* result)
{
    TakeSliderPosition(kSuctionLink, result);
}
// Custom draw arrives on every repaint of the slider, including while it is dragged. Answering 0
// keeps the default drawing.
void CDlgDetailSetting::OnCustomDrawDensitySlider(NMHDR*, LRESULT* result)
{
    TakeSliderPosition(kDensityLink, result);
}
void CDlgDetailSetting::OnCustomDrawDryingSlider(NMHDR*, LRESULT* result)
{
    TakeSliderPosition(kDryingLink, result);
}
void CDlgDetailSetting::OnCustomDrawFeedSlider(NMHDR*, LRESULT* result)
{
    TakeSliderPosition(kFeedLink, result);
}

namespace {

// Thickness has no slider and a range of 1 to 15. Drying is unsigned, so a leading '-' there is
// treated like any other non-digit and empties the field.
constexpr CDlgDetailSetting::EditRule kEditRules[] = {
    {kDensityEdit, &D::m_density_text, &D::m_density, &D::m_density_slider, -50, 50, true},
    {kFeedEdit, &D::m_feed_adjust_text, &D::m_feed_adjust, &D::m_feed_adjust_slider, -70, 70, true},
    {kDryingEdit, &D::m_drying_time_text, &D::m_drying_time, &D::m_drying_time_slider, 0, 50, false},
    {kThicknessEdit, &D::m_thickness_text, &D::m_thickness, nullptr, 1, 15, false},
};

// Linear search by control ID; returns nullptr for an unknown ID. The OnUpdate handlers
// dereference the result, so each of their IDs must have a row here.
const CDlgDetailSetting::EditRule* RuleOf(int edit)
{
    for (const auto& rule : kEditRules) {
        if (rule.edit == edit) {
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace

void CDlgDetailSetting::OnUpdateDensityEdit()
{
    ApplyEditRule(*RuleOf(kDensityEdit));
}
void CDlgDetailSetting::OnUpdateDryingEdit()
{
    ApplyEditRule(*RuleOf(kDryingEdit));
}
void CDlgDetailSetting::OnUpdateFeedEdit()
{
    ApplyEditRule(*RuleOf(kFeedEdit));
}
void CDlgDetailSetting::OnUpdateThicknessEdit()
{
    ApplyEditRule(*RuleOf(kThicknessEdit));
}

// Runs after every change of an edit's text, typed or written here. Writing a corrected text
// into the edit runs the rule once more on that text.
void CDlgDetailSetting::ApplyEditRule(const EditRule& rule)
{
    // Refreshes every member from its control, including this edit's text member.
    UpdateData(TRUE);
    const CString text = this->*rule.text;
    const int length = text.GetLength();
    // An empty field keeps the last accepted value, and OK hands that value back.
    if (length == 0) {
        return;
    }
    const auto is_sign = [&rule](WCHAR c) { return rule.is_signed && (c == u'-' || c == u'+'); };
    const WCHAR first = text.GetAt(0);
    if (length == 1 && is_sign(first)) {
        return;  // a sign waits for its digits
    }
    // Example: "x5" or, in the drying field, "-5" empties the field. UpdateData(FALSE) writes all
    // members back to their controls, so this rule runs again on the empty text and returns.
    if (!IsDigit(first) && !is_sign(first)) {
        this->*rule.text = CString();
        UpdateData(FALSE);
        return;
    }
    // Cuts the text before the first non-digit after position 0, for example "1a2" to "1" or "+-"
    // to "+". Writing it runs the rule again on the shorter text.
    for (int i = 1; i < length; ++i) {
        if (!IsDigit(text.GetAt(i))) {
            SetDlgItemText(rule.edit, text.Left(i));
            return;
        }
    }
    // Digits only. A hand-over value from outside the dialogs can be longer than the field
    // takes; past every range the value stops growing, so it cannot overflow.
    constexpr int kBeyondEveryRange = 1000;
    // Example: "12345" builds 1, 12, 123 and then 1000, because 1234 is capped. It stays at 1000
    // and is then clamped to the rule's max. A leading '+' is skipped, so "+5" gives 5.
    int value = 0;
    for (int i = is_sign(first) ? 1 : 0; i < length; ++i) {
        value = std::min(value * 10 + (text.GetAt(i) - u'0'), kBeyondEveryRange);
    }
    if (first == u'-') {
        value = -value;
    }
    // Example: "-123" in density gives -123, which is below -50. The field is rewritten to "-50",
    // and that nested run of the rule stores the value and moves the slider.
    if (value < rule.min || value > rule.max) {
        value = value < rule.min ? rule.min : rule.max;
        SetDlgItemText(rule.edit, Decimal(value));
    }
    this->*rule.value = value;
    // Writing the text moves the caret to the start. Placing it after the typed length, with
    // nothing selected, and scrolling it into view lets typing continue at the end.
    if (rule.slider) {
        (this->*rule.slider).SetPos(value);
        SendDlgItemMessage(rule.edit, EM_SETSEL, static_cast<WPARAM>(length), length);
        SendDlgItemMessage(rule.edit, EM_SCROLLCARET);
    }
}

// If the exchange fails, the dialog stays open and no global changes. The globals receive the last
// accepted values, which can differ from a field that is empty or holds a lone sign. EndDialog is
// called directly because the data has already been exchanged.
void CDlgDetailSetting::OnOK()
{
    if (!UpdateData(TRUE)) {
        return;
    }
    g_detail_back_tension = m_back_tension;
    g_detail_feed_adjust = m_feed_adjust;
    g_detail_density = m_density;
    g_detail_drying_time = m_drying_time;
    g_detail_thickness = m_thickness;
    g_detail_suction = m_suction;
    g_detail_platen_gap = m_platen_gap;
    EndDialog(IDOK);
}

// Closes without touching the hand-over globals.
void CDlgDetailSetting::OnCancel()
{
    CDialog::OnCancel();
}
