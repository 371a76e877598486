#include <gtest/gtest.h>
TEST(tokenPlaceholder, Builds) {}
