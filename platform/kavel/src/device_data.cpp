// The renderer's device base: option sets, option table and the host's "_all" bookkeeping.
#include "kavel/device_data.h"

// Starts with no picture open, a picture count of zero and a last update reason of zero.
KT_Device_Data::KT_Device_Data() noexcept
    : m_current_renderer_options(), m_device_options(), m_initial_renderer_options(), m_picture_open(false),
      m_picture_count(0), m_last_update_reason(0)
{
}

KT_Device_Data::~KT_Device_Data() = default;

std::int32_t KT_Device_Data::query_reserved()
{
    return 0;
}

// Answers the same initial option set as get_initial_renderer_options;
// optimize_current_renderer_options merges the current options under whatever this answers.
KT_Renderer_Options* KT_Device_Data::get_renderer_options()
{
    return &m_initial_renderer_options;
}

KT_Renderer_Options* KT_Device_Data::get_initial_renderer_options()
{
    return &m_initial_renderer_options;
}

void KT_Device_Data::optimize_current_options()
{
    optimize_current_renderer_options();
}

void KT_Device_Data::optimize_current_renderer_options()
{
    // Through the virtual slot, so that a device's own answer is what fills the gaps.
    if (const KT_Renderer_Options* defaults = get_renderer_options())
        m_current_renderer_options.merge_under(*defaults);
}

KT_Option_Table* KT_Device_Data::get_device_options()
{
    return &m_device_options;
}

std::int32_t KT_Device_Data::establish_configuration()
{
    return 0;
}

// The current options are merged only when establish_configuration answers 0; any other result is
// passed back with the options left as they were.
std::int32_t KT_Device_Data::establish_all()
{
    const std::int32_t result = establish_configuration();
    if (result == 0)
        optimize_current_options();
    return result;
}

void KT_Device_Data::begin_picture(KT_Document_Info*) {}

// The count rises before begin_picture runs and stays raised when it throws; only the open flag is
// taken back.
void KT_Device_Data::begin_picture_all(KT_Document_Info* document)
{
    optimize_current_options();
    ++m_picture_count;
    m_picture_open = true;
    try {
        begin_picture(document);
    } catch (...) {
        m_picture_open = false;
        throw;
    }
}

void KT_Device_Data::end_picture() {}

void KT_Device_Data::end_picture_all()
{
    // The picture is over whatever end_picture does.
    struct Close {
        bool& open;
        ~Close() { open = false; }
    } close{m_picture_open};
    // When end_picture throws, the guard still clears the open flag during unwinding.
    end_picture();
}

void KT_Device_Data::update(std::int32_t) {}

void KT_Device_Data::update_all(std::int32_t reason)
{
    // The reason is recorded before update runs, so it is kept even when update throws.
    m_last_update_reason = reason;
    update(reason);
}

void KT_Device_Data::notify_reserved() {}
