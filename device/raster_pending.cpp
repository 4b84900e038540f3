// The picture operations and print-command records of the page output. The page output
// (picture start, records, band output, copy replay) arrives in its own stage; until then the
// device cannot start a page, and says so instead of pretending to print.
#include "device/raster.h"

#include "plotcfg/exception.h"
#include "plotdef/mfcdll1.h"

namespace {
constexpr WCHAR k_revision[] = u"$Workfile: raster $ $Revision: 37 $";
constexpr WCHAR k_begin_picture_label[] = u"RASTER_Driver::begin_picture";
}  // namespace

void RASTER_Driver::begin_picture(KT_Document_Info* /*document*/)
{
    throw KT_Error(GetResourceDll(), 103, k_begin_picture_label, u"page output", k_revision);
}

void RASTER_Driver::end_picture() {}

std::int32_t RASTER_Driver::write_output(const void* /*data*/, std::int32_t /*length*/)
{
    return 0;
}

void RASTER_Driver::fill_setup_record(JobSetupRecord* /*record*/) {}

void RASTER_Driver::fill_quality_record(QualityRecord* /*record*/) {}

void RASTER_Driver::fill_identity_record(JobIdentityRecord* /*record*/) {}

ModuleRecord* RASTER_Driver::fill_module_record(ModuleRecord* record)
{
    return record;
}

void RASTER_Driver::fill_color_record(ColorRecord* /*record*/) {}

