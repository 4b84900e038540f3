// The records and band arguments of a call as JSON, for the test dump. Only pointers that are
// set are followed; texts are read up to their buffer sizes and given as UTF-8.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "device/print_records.h"

namespace pnk {

void dump_init_job(nlohmann::json& event, const JobSetupRecord* setup, const ModuleRecord* modules);
void dump_init_page(nlohmann::json& event, const ColorRecord* color);
void dump_band(nlohmann::json& event, const BandRect* source, const BandBitmap* bitmap, std::int32_t zero,
               const BandRect* destination);

}  // namespace pnk
