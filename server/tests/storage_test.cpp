#include <gtest/gtest.h>
TEST(storagePlaceholder, Builds) {}
