// Z_PNK204.DLL, the stand-in print-command module: the exported entry points, the job table
// and the order of calls. Every call is counted and may be answered by the test script first;
// every call then checks its arguments, does its work, hands the printer data it produced to
// the driver's callback before it returns, and is written to the dump.
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "device/print_records.h"
#include "job.h"
#include "printmodule/script.h"
#include "record_check.h"
#include "record_dump.h"
#include "script.h"

// Gives the entry points C linkage and default visibility, so that the driver and the tests can
// look them up by their plain names.
#define PNK_EXPORT extern "C" __attribute__((visibility("default")))

namespace pnk {
namespace {

// Open jobs by handle; the map owns each Job, so erasing an entry destroys the job and closes its
// raster stream.
std::map<std::int32_t, std::unique_ptr<Job>> g_jobs;
// Handles start at 1 and advance only when InitJob succeeds, so a refused or scripted InitJob uses
// up no handle and no handle is given out twice while the module stays loaded.
std::int32_t g_next_handle = 1;

// Read the environment when the module is loaded.
[[maybe_unused]] const bool g_script_loaded = (script(), true);

// Answers null for any handle not in the table, including 0 and handles of destroyed jobs; each
// entry point turns that into bad_handle inside its work.
Job* find_job(std::int32_t handle)
{
    const auto it = g_jobs.find(handle);
    return it == g_jobs.end() ? nullptr : it->second.get();
}

Refusal bad_handle(std::int32_t handle)
{
    return Refusal{kPrintModuleBadHandle, "job handle " + std::to_string(handle) + " is not an open job"};
}

// The reason is kept as given, so callers pass string literals that name the call and the state it
// met.
Refusal out_of_order(const char* what)
{
    return Refusal{kPrintModuleProcedureViolation, what};
}

// One entry point call: scripted answer, the work, delivery of the data, the dump line. The
// dump line is only made when there is a dump file to write it to.
class EntryCall {
public:
    // The call is counted in the script before any argument is looked at, so a call with null
    // arguments or a bad handle still counts toward the nth call a script targets. Whether to dump
    // is read once here, so each call is dumped either completely or not at all.
    EntryCall(const char* entry, std::int32_t handle)
        : entry_(entry), scripted_(script().count_call(entry)), dumping_(script().dumping())
    {
        if (dumping_) {
            event_["call"] = entry;
            event_["job"] = handle;
        }
    }
    bool dumping() const { return dumping_; }
    nlohmann::json& event() { return event_; }
    const std::optional<std::int32_t>& scripted() const { return scripted_; }

    // Runs `work` (which answers a refusal or nothing) with the job whose data is delivered,
    // turning exceptions into error codes; then records the answer.
    template <class Work>
    std::int32_t run(Job* job, Work&& work)
    {
        // Only this call's delivery shows in the dump's bytes and pieces.
        if (job != nullptr)
            job->reset_call_statistics();
        // A scripted answer skips the checks and the work entirely, and finish then drops the
        // job's waiting data instead of delivering it.
        if (scripted_)
            return finish(*scripted_, "scripted failure", job, false);
        CheckResult refusal;
        try {
            refusal = work();
        } catch (const std::bad_alloc&) {
            refusal = Refusal{kPrintModuleMemoryWriteFailed, "out of memory"};
        } catch (const std::exception& e) {
            refusal = Refusal{kPrintModuleUnknownError, e.what()};
        } catch (...) {
            refusal = Refusal{kPrintModuleUnknownError, "unexpected failure"};
        }
        // Only an answer without a refusal delivers; a refused call throws away whatever its work
        // had queued. For example, a band refused halfway through its rows leaves no partial rows
        // to be delivered by the next call.
        return refusal ? finish(refusal->code, refusal->reason, job, false) : finish(kPrintModuleOk, {}, job, true);
    }

    // Records the delivery job of a call whose job is only made during the work (InitJob).
    void set_job(Job* job)
    {
        // Lets finish deliver from a job that exists only because the work made it. For InitJob
        // this is the job's stream sync word, since InitJob passes no job to run.
        delivered_by_ = job;
        if (dumping_)
            event_["job"] = job->handle();
    }

private:
    std::int32_t finish(std::int32_t answer, std::string reason, Job* job, bool deliver)
    {
        // A job set during the work takes precedence over the job passed to run.
        Job* source = delivered_by_ != nullptr ? delivered_by_ : job;
        if (source != nullptr) {
            // In silent mode an accepted call also discards its data, so the buffer never grows
            // with data that is never delivered.
            if (deliver && !script().silent()) {
                // A failed delivery replaces the answer, so an accepted call whose callback does
                // not answer 1 is reported as a spooler error, both to the driver and in the last
                // refusal.
                if (auto failure = source->deliver(script().piece_size())) {
                    answer = failure->code;
                    reason = failure->reason;
                }
            } else {
                source->discard_pending();
            }
        }
        // Runs after delivery, so the recorded answer and reason are the final ones. Accepted
        // calls carry an empty reason.
        script().note_answer(entry_, answer, reason, scripted_.has_value());
        if (dumping_) {
            if (answer != 0)
                event_["reason"] = reason;
            event_["answer"] = answer;
            // Calls without a job, such as a refused InitJob, report zero bytes and zero pieces.
            event_["bytes"] = source != nullptr ? source->delivered_bytes() : 0;
            event_["pieces"] = source != nullptr ? source->delivered_pieces() : 0;
            script().dump(event_);
        }
        return answer;
    }

    const char* entry_;
    std::optional<std::int32_t> scripted_;
    bool dumping_;
    nlohmann::json event_;
    Job* delivered_by_ = nullptr;
};

// No exception leaves an entry point: the bookkeeping around the work (dump, script) answers
// an error code if it fails.
template <class Body>
std::int32_t guarded(Body&& body) noexcept
{
    // Catches exceptions from outside run as well: the EntryCall constructor, the dump helpers,
    // and the insertion into the job table.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kPrintModuleMemoryWriteFailed;
    } catch (...) {
        return kPrintModuleUnknownError;
    }
}

}  // namespace
}  // namespace pnk

using namespace pnk;

PNK_EXPORT std::int32_t PRINT_MODULE_CALL InitJob(std::int32_t* job, JobSetupRecord* setup, ModuleRecord* modules)
{
    return guarded([&]() -> std::int32_t {
        // No handle exists yet, so 0 goes to the dump until set_job replaces it.
        EntryCall call(kInitJobName, 0);
        if (call.dumping())
            dump_init_job(call.event(), setup, modules);
        // Owns the new job until the call succeeds; on any other answer, including a failed
        // delivery of the sync word, the job is destroyed when this lambda returns.
        std::unique_ptr<Job> made;
        const std::int32_t answer = call.run(nullptr, [&]() -> CheckResult {
            if (job == nullptr || setup == nullptr || modules == nullptr) {
                return Refusal{kPrintModuleProcedureViolation, "an InitJob argument is null"};
            }
            if (auto r = check_setup_record(*setup))
                return r;
            if (auto r = check_quality_record(*setup->quality))
                return r;
            if (auto r = check_identity_record(*setup->identity))
                return r;
            if (auto r = check_module_record(*modules, *setup))
                return r;
            // The Job constructor throws std::bad_alloc when libcups cannot open the stream; run
            // answers that as kPrintModuleMemoryWriteFailed.
            made = std::make_unique<Job>(g_next_handle, *setup, *setup->quality, modules->write_callback);
            call.set_job(made.get());
            return std::nullopt;
        });
        // The caller's handle is written only on success; on any other answer *job is left
        // unchanged.
        if (answer == kPrintModuleOk && made) {
            const std::int32_t handle = made->handle();
            g_jobs.emplace(handle, std::move(made));
            ++g_next_handle;
            *job = handle;
        }
        return answer;
    });
}

PNK_EXPORT std::int32_t PRINT_MODULE_CALL InitPage(std::int32_t job, ColorRecord* color)
{
    return guarded([&]() -> std::int32_t {
        EntryCall call(kInitPageName, job);
        if (call.dumping())
            dump_init_page(call.event(), color);
        Job* found = find_job(job);
        return call.run(found, [&]() -> CheckResult {
            if (found == nullptr)
                return bad_handle(job);
            // Only a Ready job takes a page: after TerminatePage the job is PageEnded, and only
            // ResetJob makes it Ready again.
            if (found->state() != JobState::Ready)
                return out_of_order("InitPage while the job's page is already started");
            if (color == nullptr)
                return Refusal{kPrintModuleProcedureViolation, "the ColorRecord is null"};
            if (auto r = check_color_record(*color))
                return r;
            // The colour record must also fit one of the print modes that were matched from the
            // setup record when the job was made.
            if (auto r = check_color_mode(*color, found->print_modes()))
                return r;
            return found->start_page(*color);
        });
    });
}

PNK_EXPORT std::int32_t PRINT_MODULE_CALL BandOut(std::int32_t job, BandRect* source, BandBitmap* bitmap,
                                                  std::int32_t zero, BandRect* destination, BandReserved* reserved)
{
    return guarded([&]() -> std::int32_t {
        EntryCall call(kBandOutName, job);
        if (call.dumping())
            dump_band(call.event(), source, bitmap, zero, destination);
        Job* found = find_job(job);
        return call.run(found, [&]() -> CheckResult {
            if (found == nullptr)
                return bad_handle(job);
            if (found->state() != JobState::PageOpen) {
                return out_of_order("BandOut outside a page (before InitPage or after TerminatePage)");
            }
            auto refusal = found->write_band(source, bitmap, zero, destination, reserved);
            if (!refusal) {
                // Rows are captured only for an accepted band, and all of the band's rows are
                // captured, including those write_band clipped below the page. Each row is width
                // times 4 bytes, so the stride's padding is left out.
                const auto* rows = static_cast<const std::uint8_t*>(bitmap->bits);
                for (std::int32_t r = 0; r < source->bottom; ++r) {
                    script().capture_band(rows + static_cast<std::ptrdiff_t>(r) * bitmap->stride,
                                          static_cast<std::size_t>(source->right) * 4);
                }
            }
            return refusal;
        });
    });
}

PNK_EXPORT std::int32_t PRINT_MODULE_CALL TerminatePage(std::int32_t job)
{
    return guarded([&]() -> std::int32_t {
        EntryCall call(kTerminatePageName, job);
        Job* found = find_job(job);
        const std::int32_t answer = call.run(found, [&]() -> CheckResult {
            if (found == nullptr)
                return bad_handle(job);
            if (found->state() != JobState::PageOpen)
                return out_of_order("TerminatePage without an open page");
            auto refusal = found->end_page();
            // The row figures are set even when end_page refuses, so the dump shows how far the
            // page had got.
            if (call.dumping()) {
                call.event()["rows"] = {{"from_bands", found->rows_from_bands()},
                                        {"clipped", found->rows_clipped()},
                                        {"padded", found->rows_padded()},
                                        {"height", found->header().cupsHeight},
                                        {"match", found->rows_match_height()}};
            }
            return refusal;
        });
        return answer;
    });
}

PNK_EXPORT std::int32_t PRINT_MODULE_CALL TerminatePageEx(std::int32_t job)
{
    return guarded([&]() -> std::int32_t {
        EntryCall call(kTerminatePageExName, job);
        Job* found = find_job(job);
        // Same order rules as TerminatePage, but without the row statistics in the dump.
        return call.run(found, [&]() -> CheckResult {
            if (found == nullptr)
                return bad_handle(job);
            if (found->state() != JobState::PageOpen)
                return out_of_order("TerminatePageEx without an open page");
            return found->end_page();
        });
    });
}

PNK_EXPORT std::int32_t PRINT_MODULE_CALL ResetJob(std::int32_t job)
{
    return guarded([&]() -> std::int32_t {
        EntryCall call(kResetJobName, job);
        Job* found = find_job(job);
        return call.run(found, [&]() -> CheckResult {
            if (found == nullptr)
                return bad_handle(job);
            // Accepted in every state: an open page is padded and ended, and a job in PageEnded
            // simply returns to Ready for another InitPage.
            return found->reset_page();
        });
    });
}

PNK_EXPORT std::int32_t PRINT_MODULE_CALL DestroyJob(std::int32_t job)
{
    return guarded([&]() -> std::int32_t {
        EntryCall call(kDestroyJobName, job);
        Job* found = find_job(job);
        // The order checks decide only the answer. A scripted DestroyJob is the one case that
        // keeps the job in the table, so its handle stays open.
        const std::int32_t answer = call.run(found, [&]() -> CheckResult {
            if (found == nullptr)
                return bad_handle(job);
            if (found->state() == JobState::PageOpen)
                return out_of_order("DestroyJob before TerminatePage");
            if (!found->page_begun())
                return out_of_order("DestroyJob of a job whose page never began (no InitPage)");
            return std::nullopt;
        });
        // The job ends whatever the checks answer; a page left open stays unfinished in the data.
        if (found != nullptr && !call.scripted())
            g_jobs.erase(job);
        return answer;
    });
}

// The exported functions have exactly the types the driver looks them up as.
static_assert(std::is_same_v<decltype(&InitJob), InitJobProc>);
static_assert(std::is_same_v<decltype(&InitPage), InitPageProc>);
static_assert(std::is_same_v<decltype(&BandOut), BandOutProc>);
static_assert(std::is_same_v<decltype(&TerminatePage), TerminatePageProc>);
static_assert(std::is_same_v<decltype(&DestroyJob), DestroyJobProc>);
static_assert(std::is_same_v<decltype(&ResetJob), ResetJobProc>);
static_assert(std::is_same_v<decltype(&TerminatePageEx), TerminatePageExProc>);

// Test scripting hooks.

PNK_EXPORT void PnkScript_Reset()
{
    // Open jobs are left alone; only the script, the call counts and the environment settings are
    // reloaded.
    script().reset();
}

PNK_EXPORT std::int32_t PnkScript_FailCall(const char* entry, std::int32_t nth, std::int32_t code)
{
    // Answers -1 for a null name as well as for whatever fail_call rejects (an unknown entry point
    // or nth below 1).
    return entry != nullptr && script().fail_call(entry, nth, code) ? 0 : -1;
}

PNK_EXPORT std::int32_t PnkScript_SetPieceSize(std::int32_t bytes)
{
    // The script decides which sizes it accepts; a size it rejects answers -1.
    return script().set_piece_size(bytes) ? 0 : -1;
}

PNK_EXPORT void PnkScript_SetSilent(std::int32_t silent)
{
    script().set_silent(silent != 0);
}

PNK_EXPORT std::int32_t PnkScript_SetDumpPath(const char* path)
{
    // A null path becomes the empty string, which stops the dump.
    script().set_dump_path(path != nullptr ? path : "");
    return 0;
}

PNK_EXPORT std::int32_t PnkScript_CallCount(const char* entry)
{
    // A null name is treated like an unknown one.
    return entry != nullptr ? script().call_count(entry) : -1;
}

PNK_EXPORT const char* PnkScript_LastRefusal()
{
    return script().last_refusal().c_str();
}

PNK_EXPORT std::int32_t PnkScript_SetBandPath(const char* path)
{
    // As with the dump path, null is treated like the empty string and stops the capture.
    script().set_band_path(path != nullptr ? path : "");
    return 0;
}

static_assert(std::is_same_v<decltype(&PnkScript_Reset), PnkScriptResetProc>);
static_assert(std::is_same_v<decltype(&PnkScript_FailCall), PnkScriptFailCallProc>);
static_assert(std::is_same_v<decltype(&PnkScript_SetPieceSize), PnkScriptSetPieceSizeProc>);
static_assert(std::is_same_v<decltype(&PnkScript_SetSilent), PnkScriptSetSilentProc>);
static_assert(std::is_same_v<decltype(&PnkScript_SetDumpPath), PnkScriptSetDumpPathProc>);
static_assert(std::is_same_v<decltype(&PnkScript_CallCount), PnkScriptCallCountProc>);
static_assert(std::is_same_v<decltype(&PnkScript_LastRefusal), PnkScriptLastRefusalProc>);
static_assert(std::is_same_v<decltype(&PnkScript_SetBandPath), PnkScriptSetBandPathProc>);

// Module entry, called by LoadLibraryW; nothing to set up beyond the static state.
extern "C" int DllMain(void* /*instance*/, std::uint32_t /*reason*/, void* /*reserved*/)
{
    // Answers success for every reason code; the script's environment settings are already read by
    // the static initialisation above when the module loads.
    return 1;
}
