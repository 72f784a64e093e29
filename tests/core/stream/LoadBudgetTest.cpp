/*
 * Checks that a budget grants a claim only when both the claim's stored bytes and the room left
 * allow it, and that sizes are parsed strictly. The claims of the first test run in order against
 * one budget, so each result depends on what was granted before it.
 */
#include "core/stream/LoadBudget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Claimed
{
    bool granted;
    std::string line;
};

// Captures standard error around a single claim, so that a refusal's line can be compared and a
// grant shown to be silent.
Claimed claim(LoadBudget &budget, LoadBudget::Kind kind, quint64 bytes, quint64 stored)
{
    testing::internal::CaptureStderr();
    const bool granted = budget.claim(kind, bytes, stored, "zone.wld", "fragment 7 (MeshDef)");
    return {granted, testing::internal::GetCapturedStderr()};
}

TEST(LoadBudgetTest, AClaimIsBoundByWhatItsBytesCanHoldAndByWhatIsLeft)
{
    LoadBudget budget;
    budget.setLimit(1000);
    const quint64 factor = LoadBudget::expansion(LoadBudget::FragmentLists);
    // Granted rows add up and refused ones add nothing: 400, then 800, and the final 200 reaches
    // 1000. The factor is 4, so 41 bytes from 10 stored ones is one too many. The last row needs
    // checks that do not wrap: 1000 + (2^64 - 1) would wrap to 999 and look as if it were within
    // the limit.
    const struct
    {
        const char *what;
        quint64 bytes;
        quint64 stored;
        bool granted;
        const char *says;
    } cases[] = {
        {"within both", 400, 100, true, ""},
        {"exactly what its bytes hold", 4 * 100, 100, true, ""},
        {"more than its bytes hold", factor * 10 + 1, 10, false,
         "zone.wld: fragment 7 (MeshDef) asks for 41 bytes of fragment lists, more than its 10 "
         "stored bytes can hold\n"},
        {"honest but past what is left", 400, 100, false,
         "zone.wld: fragment 7 (MeshDef) asks for 400 bytes of fragment lists, past the memory "
         "limit of 1000 bytes (800 in use)\n"},
        {"what is left, to the byte", 200, 100, true, ""},
        {"larger than the limit itself", ~quint64(0), ~quint64(0), false, "past the memory limit"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Claimed result = claim(budget, LoadBudget::FragmentLists, c.bytes, c.stored);
        EXPECT_EQ(result.granted, c.granted);
        if (c.granted) {
            EXPECT_EQ(result.line, "");
        } else {
            EXPECT_NE(result.line.find(c.says), std::string::npos) << result.line;
        }
    }
    EXPECT_EQ(budget.used(), 1000u);
    EXPECT_EQ(budget.refusals(), 3);
    budget.reset();
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_EQ(budget.refusals(), 0);
    EXPECT_TRUE(claim(budget, LoadBudget::FragmentLists, 1000, 250).granted);
}

TEST(LoadBudgetTest, SizesReadInBytesOrWithAUnit)
{
    // A unit multiplies by a power of 1024 and the product must fit 64 bits: 17179869184G is 2^34
    // * 2^30 = 2^64, one too many. Zero is refused just like malformed text.
    const struct
    {
        const char *text;
        bool ok;
        quint64 bytes;
    } cases[] = {
        {"1048576", true, 1048576},
        {"512M", true, quint64(512) << 20},
        {"2G", true, quint64(2) << 30},
        {"64k", true, 65536},
        {"0", false, 0},
        {"", false, 0},
        {"G", false, 0},
        {"1.5G", false, 0},
        {"-1", false, 0},
        {"99999999999999999999", false, 0},
        {"17179869184G", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        quint64 bytes = 0;
        EXPECT_EQ(LoadBudget::parseSize(c.text, &bytes), c.ok);
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

} // namespace
