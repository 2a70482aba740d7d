#include "platform/wake.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <thread>
#include <vector>

TEST(wake, wakes_from_other_threads_and_counts_the_wakeups) {
    wake_ui();  // before the channel exists: nothing happens
    int fd = wake_init();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(wake_init(), fd);
    wake_drain();

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                wake_ui();
        });
    for (auto& t : threads)
        t.join();

    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);  // readable: the UI thread would run now
    EXPECT_EQ(wake_drain(), 400u);
    EXPECT_EQ(wake_drain(), 0u);  // consumed
}
