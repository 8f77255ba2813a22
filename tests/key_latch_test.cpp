// The release latch every platform shares, driven through the headless one.
#include "tests/test_support.h"

namespace sw::test {

using KeyLatchTest = HeadlessTest;

TEST_F(KeyLatchTest, AReleaseCountsOnce) {
    hp->pressKey(KeySpace);
    hp->pollKeyboard();
    EXPECT_TRUE(hp->keyHeld(KeySpace));
    EXPECT_FALSE(hp->keyReleased(KeySpace)); // seen down
    hp->releaseKey(KeySpace);
    hp->pollKeyboard();
    EXPECT_TRUE(hp->keyReleased(KeySpace));
    EXPECT_FALSE(hp->keyReleased(KeySpace));
    hp->pollKeyboard();
    EXPECT_FALSE(hp->keyReleased(KeySpace));
}

TEST_F(KeyLatchTest, APressNoQuerySawIsNeverReported) {
    // Down and up between two polls: the snapshot never shows it.
    hp->pressKey(KeyReturn);
    hp->releaseKey(KeyReturn);
    hp->pollKeyboard();
    EXPECT_FALSE(hp->keyReleased(KeyReturn));
    // Down in a snapshot, but no query looked before it went up again.
    hp->pressKey(KeyReturn);
    hp->pollKeyboard();
    hp->releaseKey(KeyReturn);
    hp->pollKeyboard();
    EXPECT_FALSE(hp->keyReleased(KeyReturn));
}

TEST_F(KeyLatchTest, TwoKeysReleasedInOnePollBothCount) {
    hp->pressKey(KeyLeft);
    hp->pressKey(KeyUp);
    hp->pollKeyboard();
    EXPECT_FALSE(hp->keyReleased(KeyLeft));
    EXPECT_FALSE(hp->keyReleased(KeyUp));
    hp->releaseKey(KeyLeft);
    hp->releaseKey(KeyUp);
    hp->pollKeyboard();
    EXPECT_TRUE(hp->keyReleased(KeyLeft));
    EXPECT_TRUE(hp->keyReleased(KeyUp));
    EXPECT_FALSE(hp->keyReleased(KeyRight));
}

TEST(KeyLatch, OutOfRangeCodesAreNeverReleased) {
    KeyLatch latch;
    EXPECT_FALSE(latch.released(-1, true));
    EXPECT_FALSE(latch.released(-1, false));
    EXPECT_FALSE(latch.released(256, true));
    EXPECT_FALSE(latch.released(256, false));
    EXPECT_FALSE(latch.released(255, true));
    EXPECT_TRUE(latch.released(255, false));
}

} // namespace sw::test
