// The host's plot status: cancellation (by the user, a countdown or a signal) and the
// output failures that devices report.
#include "plotcfg/plot_status.h"

namespace {
// Set by signal handlers; read by every plot status of the process.
std::atomic<int> g_signal_cancel{0};
}  // namespace

KT_Plot_Status::KT_Plot_Status() noexcept
    : m_cancelled(0), m_cancel_countdown(0), m_cancel_on_output_failure(false), m_output_failures(0), m_queries(0),
      m_unknown_requests(0)
{
}

KT_Plot_Status::~KT_Plot_Status() = default;

std::int32_t KT_Plot_Status::request(std::int32_t code)
{
    switch (code) {
    case request_query_cancel:
        ++m_queries;
        if (m_cancel_countdown != 0 && --m_cancel_countdown == 0)
            cancel();
        return is_cancelled() ? 1 : 0;
    case request_cancel: cancel(); return 1;
    case request_output_failure:
        ++m_output_failures;
        if (m_cancel_on_output_failure)
            cancel();
        return 1;
    case request_query_output_failure: return has_output_failed() ? 1 : 0;
    default: ++m_unknown_requests; return -1;
    }
}

bool KT_Plot_Status::is_cancelled() const noexcept
{
    return m_cancelled.load(std::memory_order_relaxed) != 0 || is_signal_cancelled();
}

void KT_Plot_Status::reset() noexcept
{
    m_cancelled.store(0, std::memory_order_relaxed);
    m_cancel_countdown = 0;
    m_output_failures = 0;
    m_queries = 0;
    m_unknown_requests = 0;
}

void KT_Plot_Status::signal_cancel() noexcept
{
    g_signal_cancel.store(1, std::memory_order_relaxed);
}

void KT_Plot_Status::clear_signal_cancel() noexcept
{
    g_signal_cancel.store(0, std::memory_order_relaxed);
}

bool KT_Plot_Status::is_signal_cancelled() noexcept
{
    return g_signal_cancel.load(std::memory_order_relaxed) != 0;
}
