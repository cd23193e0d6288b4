// GoogleTest from the dependency prefix, run by CTest through Wine.
#include <gtest/gtest.h>

#include <thread>

TEST(WindowsSmoke, Arithmetic) { EXPECT_EQ(2 + 2, 4); }

TEST(WindowsSmoke, ThreadsRun) {
    int value = 0;
    std::thread worker([&value] { value = 7; });
    worker.join();
    EXPECT_EQ(value, 7);
}
