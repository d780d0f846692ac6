/*
 * Checks that toast::showToast passes each toast that has a view to the presenter set in SetUp,
 * but keeps shown toasts only while a ToastRecording lives, nested ones included.
 */
#include "platform/shell/ToastRecording.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class ToastTest : public testing::Test {
protected:
    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    int presented = 0;

    void SetUp() override {
        // Counts calls instead of drawing; TearDown removes the presenter so nothing else reaches
        // this fixture's counter.
        toast::setPresenter([this](const std::shared_ptr<ui::View>&, const std::string&) { ++presented; });
    }
    void TearDown() override { toast::setPresenter({}); }
};

// An update shows a progress toast for every piece that arrives; the running
// application must not keep them all for the life of the process.
TEST_F(ToastTest, WithoutARecordingEveryToastIsShownAndNoneIsKept) {
    for (int i = 0; i < 1000; ++i) toast::showToast(view, "正在更新" + std::to_string(i % 100) + "%");

    EXPECT_EQ(presented, 1000);
    EXPECT_TRUE(toast::shownToasts().empty());
}

TEST_F(ToastTest, ARecordingKeepsTheToastsShownWhileItLivesAndDropsThemAfter) {
    toast::showToast(view, "before");
    {
        toast::ToastRecording recording;
        toast::showToast(view, "开始更新");
        // A null view is neither presented nor kept, which is why two toasts are recorded and
        // presented ends at 4.
        toast::showToast(nullptr, "no view, not shown");
        {
            toast::ToastRecording nested;
            toast::showToast(view, "恭喜,更新成功");
        }
        // Ending the nested recording does not drop what the outer recording still holds.
        ASSERT_EQ(toast::shownToasts().size(), 2u);
        EXPECT_EQ(toast::shownToasts()[0].text, "开始更新");
        EXPECT_EQ(toast::shownToasts()[1].text, "恭喜,更新成功");
        // Records hold their view weakly; lock returns it here because the test still owns the
        // view.
        EXPECT_EQ(toast::shownToasts()[1].view.lock(), view);
    }
    EXPECT_TRUE(toast::shownToasts().empty());
    toast::showToast(view, "after");
    EXPECT_TRUE(toast::shownToasts().empty());
    EXPECT_EQ(presented, 4);
}

}  // namespace
