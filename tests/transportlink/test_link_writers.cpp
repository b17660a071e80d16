// The column flow of segmented evapotranspiration on the link file.
#include <gtest/gtest.h>

#include "transportlink/lmt6_writers.hpp"

// Two segments meeting at half the extinction depth and a fifth of the rate:
// a quarter of the depth gives 0.6 of the rate, three quarters 0.1; one
// segment is the straight line; at the surface the full rate, at the
// extinction depth none.
TEST(LinkWriters, SegmentedEvapotranspirationFlow) {
    const float C = 2.0f, S = 10.0f, X = 4.0f;
    const float PXDP = 0.5f, PETM = 0.2f;
    struct Case {
        int segments;
        double head;
        double flow;
    };
    for (const Case& c : {Case{2, 9.0, -1.2}, Case{2, 7.0, -0.2}, Case{2, 10.0, -2.0}, Case{2, 6.0, 0.0},
                          Case{1, 9.0, -1.5}, Case{1, 11.0, -2.0}}) {
        EXPECT_NEAR(vld::ets_link_flow(C, S, X, c.head, c.segments, &PXDP, &PETM, 1), c.flow, 1e-6)
            << c.segments << " segments, head " << c.head;
    }
}
