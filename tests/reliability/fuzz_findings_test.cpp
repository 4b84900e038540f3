// Inputs the fuzz targets found, read again by the readers themselves: each must be refused
// with the reader's own error.
#include <string>

#include <gtest/gtest.h>

#include "host/drawing_file.h"
#include "host/plotter_config.h"
#include "plot_rig.h"

namespace reliability {
namespace {

// JSON numbers beyond every type the reader knows raise a different library exception from
// syntax errors; both readers let it escape.
TEST(ReliabilityFuzzFindings, ANumberTooLargeForAnyTypeIsRefusedByTheReader)
{
    const char* const numbers[] = {"1e2001", "6E666666666660420612", "-1e400"};
    KT_Smart_Pointer<KT_Plotter_Definition> definition = loaded_definition();
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        const std::string drawing = std::string(R"({"elements": [{"type": "dot", "at": [)") + number + ", 0]}]}";
        EXPECT_THROW(kavel::parse_drawing(drawing, "plan.json", work_folder()), kavel::DrawingError);
        const std::string config = std::string(R"({"copies": )") + number + "}";
        EXPECT_THROW(kavel::apply_plotter_config_text(config, *definition), kavel::PlotterConfigError);
    }
}

}  // namespace
}  // namespace reliability
