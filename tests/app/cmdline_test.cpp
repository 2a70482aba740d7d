#include "app/cmdline.h"

#include <gtest/gtest.h>

#include <climits>

TEST(option_int, reads_leading_digits_and_saturates) {
    struct row {
        const char* text;
        int value;
    } rows[] = {
        {"12", 12},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-7", -7},
        {"+3", 3},
        {"0x10", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const row& r : rows)
        EXPECT_EQ(option_int(r.text), r.value) << r.text;
    EXPECT_EQ(option_int(nullptr), 0);
}
