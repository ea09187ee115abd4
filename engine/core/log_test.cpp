/*
 * Checks that log_once drops repeated keys and that nested captures hand over correctly, reading
 * lines back through LogCapture.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Log, OnceKeyPrintsOnlyTheFirstTime) {
    LogCapture cap;
    EXPECT_TRUE(log_once("test.key", "first"));
    EXPECT_FALSE(log_once("test.key", "second"));
    EXPECT_TRUE(log_once("test.other", "third", LogLevel::Error));
    log_warning("plain");
    // These are "first", as log_once defaults to Warning, and "plain".
    EXPECT_EQ(cap.count(LogLevel::Warning), 2u);
    EXPECT_EQ(cap.count(LogLevel::Warning, "second"), 0u);
    EXPECT_EQ(cap.count(LogLevel::Error, "third"), 1u);
}

TEST(Log, NestedCaptureRestoresOuter) {
    LogCapture outer;
    {
        LogCapture inner;
        log_info("inside");
        EXPECT_EQ(inner.count(LogLevel::Info, "inside"), 1u);
    }
    log_info("outside");
    // The inner capture keeps its lines; they are not passed on when it ends.
    EXPECT_EQ(outer.count(LogLevel::Info, "inside"), 0u);
    EXPECT_EQ(outer.count(LogLevel::Info, "outside"), 1u);
}

}  // namespace
}  // namespace engine
