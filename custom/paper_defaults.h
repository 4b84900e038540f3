// Per-paper default settings, one record for each paper and resolution, indexed by the paper
// defaults record number (GetPaperRecordIndex). The advanced-definitions store writes its
// default file from it and the Paper Config dialog's Reset To Defaults reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The ten values of a paper, in the order of the value tags of the advanced-definitions file.
struct PaperDefaultsRecord {
    std::int32_t gamma;        // position in the gamma list
    std::int32_t bothway;      // bidirectional printing, 1 on
    std::int32_t inkdensity;   // percent
    std::int32_t delaytime;    // 0.1 s per head pass
    std::int32_t feedoffset;   // 0.01 %
    std::int32_t vacuum;       // suction level
    std::int32_t rolltension;  // position in the back tension list
    std::int32_t paperthick;   // 0.1 mm
    std::int32_t gap;          // position in the platen gap list
    std::int32_t mono;         // position in the mono gamma list
};

inline constexpr int kPaperDefaultsRecordCount = 80;

namespace paper_defaults_detail {

// Every used default is gamma "2.2", bidirectional on, all adjustments 0, back tension and
// platen gap "Auto" and mono gamma "2.2"; only the paper thickness differs by paper.
constexpr PaperDefaultsRecord Paper(std::int32_t thickness)
{
    return {1, 1, 0, 0, 0, 0, 0, thickness, 0, 3};
}

constexpr int kBlockRows = 20;
// Rows 0-5 Matte Black, then Photo Black: 6-11 in colour, 6-9 in monochrome.
constexpr std::array<std::int32_t, 12> kColorThickness = {1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 2, 2};
constexpr std::array<std::int32_t, 10> kMonoThickness = {1, 1, 2, 2, 2, 2, 3, 3, 2, 2};

template <std::size_t N>
constexpr void FillBlock(std::array<PaperDefaultsRecord, kPaperDefaultsRecordCount>& table, int first,
                         const std::array<std::int32_t, N>& thickness)
{
    for (std::size_t row = 0; row < N; ++row) {
        table[static_cast<std::size_t>(first) + row] = Paper(thickness[row]);
    }
}

constexpr std::array<PaperDefaultsRecord, kPaperDefaultsRecordCount> MakeTable()
{
    std::array<PaperDefaultsRecord, kPaperDefaultsRecordCount> table{};
    FillBlock(table, 0 * kBlockRows, kColorThickness);
    FillBlock(table, 1 * kBlockRows, kColorThickness);
    FillBlock(table, 2 * kBlockRows, kMonoThickness);
    FillBlock(table, 3 * kBlockRows, kMonoThickness);
    return table;
}

}  // namespace paper_defaults_detail

// Four blocks of 20 records: colour 360 dpi (0-19), colour 720 dpi (20-39), monochrome 360 dpi
// (40-59), monochrome 720 dpi (60-79). The rows of a block past its papers are never used and
// hold zeros.
inline constexpr std::array<PaperDefaultsRecord, kPaperDefaultsRecordCount> PaperDefaultsTable =
    paper_defaults_detail::MakeTable();
