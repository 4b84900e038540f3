// KT_Plot_Status: the host's status object of the plot in progress, through which devices ask
// whether the user has cancelled and report output failures. The host owns it and hands it to
// devices through the Plancor shoebox (KT_Plancor_Shoebox::get_plot_status); devices borrow it.
//
// request(code):
//   0 (request_query_cancel): has the user cancelled? 1 yes, 0 no. Each call counts as one
//     query (query_count), which drives the cancel countdown.
//   1 (request_cancel): cancel the plot (as the user's cancel button does). Answers 1.
//   2 (request_output_failure): the device reports that the plotter output failed (a write
//     came up short). Counted (output_failure_count); answers 1. When cancel-on-output-failure
//     is on, the plot is cancelled as well.
//   3 (request_query_output_failure): has an output failure been reported? 1 yes, 0 no.
//   any other code: unknown; answers -1 and changes nothing (counted in unknown_request_count).
//
// Cancelling, for the host and for tests:
//   cancel()                   -- cancels now (same as request 1);
//   cancel_after_queries(n)    -- the n-th query (code 0) from now answers cancelled and the
//                                 plot stays cancelled (n = 1: the next query; 0: off);
//   signal_cancel()            -- static, async-signal-safe: cancels every plot of the process
//                                 (a SIGINT handler calls it); clear_signal_cancel() undoes it.
#pragma once

#include <atomic>
#include <cstdint>

#include "kavel/object.h"
#include "win32/types.h"

class KV_API KT_Plot_Status : public KT_Object {
public:
    static constexpr std::int32_t request_query_cancel = 0;
    static constexpr std::int32_t request_cancel = 1;
    static constexpr std::int32_t request_output_failure = 2;
    static constexpr std::int32_t request_query_output_failure = 3;

    KT_Plot_Status() noexcept;
    KT_Plot_Status(const KT_Plot_Status&) = delete;
    KT_Plot_Status& operator=(const KT_Plot_Status&) = delete;
    ~KT_Plot_Status() override;

    virtual std::int32_t request(std::int32_t code);

    // Cancels the plot. Async-signal-safe.
    void cancel() noexcept { m_cancelled.store(1, std::memory_order_relaxed); }
    // Whether the plot is cancelled (by this object or by signal_cancel), without counting a
    // query.
    bool is_cancelled() const noexcept;
    // Countdown: the n-th query from now answers cancelled; 0 switches it off.
    void cancel_after_queries(unsigned long n) noexcept { m_cancel_countdown = n; }
    // Whether an output failure also cancels the plot (off for a new object).
    void set_cancel_on_output_failure(bool on) noexcept { m_cancel_on_output_failure = on; }

    bool has_output_failed() const noexcept { return m_output_failures > 0; }
    unsigned long output_failure_count() const noexcept { return m_output_failures; }
    unsigned long query_count() const noexcept { return m_queries; }
    unsigned long unknown_request_count() const noexcept { return m_unknown_requests; }

    // Not cancelled, no failure, no countdown, counts at zero (the signal flag is not touched).
    void reset() noexcept;

    // Process-wide cancel flag for signal handlers. Async-signal-safe.
    static void signal_cancel() noexcept;
    static void clear_signal_cancel() noexcept;
    static bool is_signal_cancelled() noexcept;

private:
    std::atomic<int> m_cancelled;
    unsigned long m_cancel_countdown;
    bool m_cancel_on_output_failure;
    unsigned long m_output_failures;
    unsigned long m_queries;
    unsigned long m_unknown_requests;
};

static_assert(std::atomic<int>::is_always_lock_free, "cancel() must be safe in a signal handler");
