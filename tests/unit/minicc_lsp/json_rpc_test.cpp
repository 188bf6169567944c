#include "json_rpc.h"

#include <gtest/gtest.h>
#include <stdint.h>

namespace {

// Integers that code builds (signed, unlike parsed ones) read as parsed
// ones do; out of range or negative ones are refused.
TEST(JsonRpc, UnsignedIntegersOfEitherSign) {
    const struct {
        json value;
        bool ok;
        uint32_t read;
    } cases[] = {
        {json((int64_t)5), true, 5},
        {json((uint64_t)5), true, 5},
        {json((int64_t)-1), false, 0},
        {json((int64_t)INT32_MAX + 1), false, 0},
        {json((uint64_t)INT32_MAX), true, (uint32_t)INT32_MAX},
        {json((uint64_t)INT32_MAX + 1), false, 0},
        {json(1.5), false, 0},
        {json("5"), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        uint32_t read = 0;
        EXPECT_EQ(json_uinteger(&c.value, &read), c.ok);
        if (c.ok) {
            EXPECT_EQ(read, c.read);
        }
    }
    EXPECT_FALSE(json_uinteger(nullptr, nullptr));
}

}  // namespace
