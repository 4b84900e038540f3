// The module's test script: scripted failures, callback piece size, the record dump and the
// refusal log. One per loaded module; the module is used from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pnk {

class Script {
public:
    // Clear everything, then apply the environment variables.
    void reset();

    bool fail_call(const std::string& entry, std::int32_t nth, std::int32_t code);
    bool set_piece_size(std::int32_t bytes);
    void set_dump_path(std::string path) { dump_path_ = std::move(path); }
    void set_band_path(std::string path) { band_path_ = std::move(path); }
    // Append `bytes` bytes of band pixels to the band file (when one is set).
    void capture_band(const std::uint8_t* pixels, std::size_t bytes) const;
    void set_silent(bool silent) { silent_ = silent; }
    bool silent() const { return silent_; }

    // Counts a call of `entry` and answers the scripted code for it, if any.
    std::optional<std::int32_t> count_call(const std::string& entry);
    std::int32_t call_count(const std::string& entry) const;

    std::int32_t piece_size() const { return piece_size_; }
    // Whether calls are written to a dump file.
    bool dumping() const { return !dump_path_.empty(); }
    // Append one event line to the dump file (when one is set).
    void dump(const nlohmann::json& event) const;
    // Remember (and, when logging, print) why a call was refused.
    void note_answer(const std::string& entry, std::int32_t answer, const std::string& reason, bool scripted);
    const std::string& last_refusal() const { return last_refusal_; }

    static bool is_entry_name(const std::string& entry);

private:
    struct FailRule {
        std::string entry;
        std::int32_t nth;
        std::int32_t code;
    };
    void apply_environment();

    std::vector<FailRule> rules_;
    std::map<std::string, std::int32_t> counts_;
    std::int32_t piece_size_ = 0;
    std::string dump_path_;
    std::string band_path_;
    bool log_ = false;
    bool silent_ = false;
    std::string last_refusal_;
};

Script& script();

}  // namespace pnk
