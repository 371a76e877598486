#include <gtest/gtest.h>
TEST(rulesPlaceholder, Builds) {}
