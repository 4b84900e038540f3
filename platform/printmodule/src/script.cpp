/*
 * Holds the process-wide test script that scripts refused calls, sets the piece size and picks the
 * dump and log outputs, all read from environment variables. script() builds one instance on first
 * use, and reset() clears all state and reads the environment again. Each entry call goes through
 * count_call, which raises that entry's call count and returns the scripted error code when a rule
 * names the call's number. note_answer records and reports answers, while dump and capture_band
 * append to files only when their paths are set.
 */
#include "script.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "device/print_records.h"
#include "printmodule/script.h"

namespace pnk {

namespace {

// The only entry names fail_call accepts and call_count reports.
constexpr const char* kEntryNames[] = {kInitJobName,    kInitPageName, kBandOutName,        kTerminatePageName,
                                       kDestroyJobName, kResetJobName, kTerminatePageExName};

// Parses a whole decimal integer, sign allowed.
std::optional<std::int32_t> parse_int(const std::string& text)
{
    // strtol would return 0 for an empty text, so that case is refused first.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be used, so "12x" is refused. The range test matters where long is wider
    // than 32 bits.
    if (*end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

Script& script()
{
    // reset() also reads the environment, so the first call to script() applies the environment
    // settings.
    static Script instance = [] {
        Script s;
        s.reset();
        return s;
    }();
    return instance;
}

bool Script::is_entry_name(const std::string& entry)
{
    for (const char* name : kEntryNames) {
        if (entry == name)
            return true;
    }
    return false;
}

void Script::reset()
{
    rules_.clear();
    counts_.clear();
    piece_size_ = kPnkDefaultPieceSize;
    dump_path_.clear();
    band_path_.clear();
    log_ = false;
    silent_ = false;
    last_refusal_.clear();
    // Because rules are cleared first, each reset leaves only the environment's rules and not the
    // duplicates of earlier ones.
    apply_environment();
}

void Script::apply_environment()
{
    if (const char* fail = std::getenv(kPnkFailEnv)) {
        // "Entry:nth:code" items separated by commas; a malformed item is reported and skipped.
        std::stringstream items(fail);
        std::string item;
        // "BandOut:3:-5" gives entry BandOut, nth 3 and code -5. "BandOut:3" has no second colon,
        // so it gets no nth or code and is reported.
        while (std::getline(items, item, ',')) {
            if (item.empty())
                continue;
            const auto first = item.find(':');
            const auto second = first == std::string::npos ? first : item.find(':', first + 1);
            const auto nth =
                second == std::string::npos ? std::nullopt : parse_int(item.substr(first + 1, second - first - 1));
            const auto code = second == std::string::npos ? std::nullopt : parse_int(item.substr(second + 1));
            if (!nth || !code || !fail_call(item.substr(0, first), *nth, *code)) {
                std::fprintf(stderr, "Z_PNK204: ignoring %s item \"%s\" (expected Entry:nth:code)\n", kPnkFailEnv,
                             item.c_str());
            }
        }
    }
    if (const char* piece = std::getenv(kPnkPieceEnv)) {
        const auto bytes = parse_int(piece);
        // A value that does not parse, or one below 1, leaves the default piece size in place.
        if (!bytes || !set_piece_size(*bytes)) {
            std::fprintf(stderr, "Z_PNK204: ignoring %s=\"%s\" (expected a byte count of 1 or more)\n", kPnkPieceEnv,
                         piece);
        }
    }
    if (const char* dump = std::getenv(kPnkDumpEnv))
        dump_path_ = dump;
    if (const char* log = std::getenv(kPnkLogEnv))
        log_ = *log != '\0';
    if (const char* silent = std::getenv(kPnkSilentEnv))
        silent_ = *silent != '\0';
}

bool Script::fail_call(const std::string& entry, std::int32_t nth, std::int32_t code)
{
    if (!is_entry_name(entry) || nth < 1)
        return false;
    // Rules are kept in order, and count_call returns the first one that matches, so of two rules
    // for the same call the earlier code wins.
    rules_.push_back(FailRule{entry, nth, code});
    return true;
}

bool Script::set_piece_size(std::int32_t bytes)
{
    if (bytes < 1)
        return false;
    piece_size_ = bytes;
    return true;
}

std::optional<std::int32_t> Script::count_call(const std::string& entry)
{
    // The count is raised before the rules are compared, so the first call of an entry is number
    // 1, matching nth values from 1 up.
    const std::int32_t n = ++counts_[entry];
    for (const auto& rule : rules_) {
        if (rule.entry == entry && rule.nth == n)
            return rule.code;
    }
    return std::nullopt;
}

std::int32_t Script::call_count(const std::string& entry) const
{
    // Unknown names give -1, which keeps them apart from a known entry that was never called (0).
    if (!is_entry_name(entry))
        return -1;
    const auto it = counts_.find(entry);
    return it == counts_.end() ? 0 : it->second;
}

void Script::dump(const nlohmann::json& event) const
{
    if (dump_path_.empty())
        return;
    // Opened in append mode and closed after each event, so each event adds one line. The "e" flag
    // is the glibc close-on-exec extension.
    std::FILE* file = std::fopen(dump_path_.c_str(), "ae");
    if (file == nullptr)
        return;
    // Compact output with non-ASCII left as is, and invalid UTF-8 replaced so that dumping cannot
    // throw.
    const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

void Script::capture_band(const std::uint8_t* pixels, std::size_t bytes) const
{
    if (band_path_.empty())
        return;
    std::FILE* file = std::fopen(band_path_.c_str(), "abe");
    if (file == nullptr)
        return;
    std::fwrite(pixels, 1, bytes, file);
    std::fclose(file);
}

// A refusal the module's own checks made is always reported, as a module's log would show it:
// the driver passes on only the error code. Scripted answers are reported when asked for.
void Script::note_answer(const std::string& entry, std::int32_t answer, const std::string& reason, bool scripted)
{
    // A success clears the last refusal, so it only ever holds the reason of the latest failed
    // answer.
    last_refusal_ = answer == 0 ? std::string() : reason;
    if (answer != 0 && (log_ || !scripted)) {
        std::fprintf(stderr, "Z_PNK204: %s answered %d: %s\n", entry.c_str(), answer, reason.c_str());
    }
}

}  // namespace pnk
