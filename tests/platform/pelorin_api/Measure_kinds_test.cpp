#include "platform/pelorin_api/Pelorin_api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

// The host and the plug-in both read a measurement's kind code through measuredAs, so one table pins the
// codes the function table passes: every code up to past the last one used, and the four quantities'
// own codes mapping to themselves.
TEST(MeasureKinds, EveryCodeMeasuresOneQuantityOrNone) {
    using viewer::MeasureKind;
    const std::optional<MeasureKind> expected[] = {
        MeasureKind::Volume, MeasureKind::Area,   MeasureKind::Length, MeasureKind::Length, // 0-3
        MeasureKind::Length, MeasureKind::Length, std::nullopt,        MeasureKind::Count,  // 4-7
        std::nullopt,        std::nullopt,        MeasureKind::Area,   MeasureKind::Area,   // 8-11
        MeasureKind::Area,   std::nullopt,        MeasureKind::Length, MeasureKind::Length, // 12-15
        MeasureKind::Area,   std::nullopt,        std::nullopt,        std::nullopt,        // 16-19
        MeasureKind::Length, std::nullopt,        std::nullopt,        std::nullopt,        // 20-23
    };
    for (uint32_t code = 0; code < std::size(expected); ++code)
        EXPECT_EQ(viewer::measuredAs(code), expected[code]) << "kind code " << code;
    EXPECT_EQ(viewer::measuredAs(255), std::nullopt);
    EXPECT_EQ(viewer::measuredAs(0xFFFFFFFFu), std::nullopt);

    for (MeasureKind kind : {MeasureKind::Volume, MeasureKind::Area, MeasureKind::Length, MeasureKind::Count})
        EXPECT_EQ(viewer::measuredAs(static_cast<uint32_t>(kind)), kind);
}
