#include <gtest/gtest.h>
TEST(queryPlaceholder, Builds) {}
