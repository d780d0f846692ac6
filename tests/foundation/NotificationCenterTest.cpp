/*
 * Checks that NotificationCenter delivers each post to the observers registered for its name, or
 * for every name, whoever the sender. An observer is keyed by a pointer, so removing that pointer
 * ends all of its registrations. The center can also be changed from inside a handler while a post
 * is running.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversByNameFromAnySenderWithUserInfo) {
    NotificationCenter center;
    int observer = 0;
    std::vector<std::string> codes;
    // The handler reads userInfo["code"] as a string, so every post to this name has to carry that
    // key.
    center.addObserver(&observer, "WXpayReturnCode",
                       [&](const Notification& n) { codes.push_back(n.userInfo["code"].get<std::string>()); });
    int senderA = 0, senderB = 0;
    // Of the three posts, the one with another name is skipped, and the two with this name arrive
    // from different senders in posting order.
    center.post("WXpayReturnCode", &senderA, {{"code", "0"}});
    center.post("AlipayReturnCode", &senderA, {{"code", "x"}});
    center.post("WXpayReturnCode", &senderB, {{"code", "-2"}});
    EXPECT_EQ(codes, (std::vector<std::string>{"0", "-2"}));
}

TEST(NotificationCenter, RemovingAnObserverEndsEveryOneOfItsRegistrations) {
    NotificationCenter center;
    int observer = 0, other = 0;
    int calls = 0, otherCalls = 0;
    center.addObserver(&observer, "a", [&](const Notification&) { ++calls; });
    center.addObserver(&observer, "b", [&](const Notification&) { ++calls; });
    center.addObserver(&other, "a", [&](const Notification&) { ++otherCalls; });
    // Removal matches by observer pointer, so both of observer's names end while other's
    // registration for "a" stays.
    center.removeObserver(&observer);
    center.post("a", nullptr);
    center.post("b", nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(otherCalls, 1);
}

TEST(NotificationCenter, TokenRegistrationEndsOnlyWhenRemoved) {
    NotificationCenter center;
    int calls = 0;
    // The returned token's pointer serves as the observer key for removeObserver.
    auto token = center.addObserverForName("n", [&](const Notification&) { ++calls; });
    center.post("n", nullptr);
    center.removeObserver(token.get());
    center.post("n", nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalledAfterwards) {
    NotificationCenter center;
    int first = 0, second = 0;
    int secondCalls = 0;
    // second is registered after first, so when first runs, second has not been called yet. Its
    // removal takes effect within the same post.
    center.addObserver(&first, "n", [&](const Notification&) { center.removeObserver(&second); });
    center.addObserver(&second, "n", [&](const Notification&) { ++secondCalls; });
    center.post("n", nullptr);
    EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, HandlerMayPostAndObserveWithoutDeadlock) {
    NotificationCenter center;
    int observer = 0;
    std::vector<std::string> seen;
    center.addObserver(&observer, "outer", [&](const Notification&) {
        seen.push_back("outer");
        // The inner observer is added and posted to while "outer" is still being delivered. It is
        // called at once, and the test would hang if a handler could not call back into the
        // center.
        center.addObserver(&observer, "inner", [&](const Notification&) { seen.push_back("inner"); });
        center.post("inner", nullptr);
    });
    center.post("outer", nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
}

TEST(NotificationCenter, EmptyNameObservesEveryNotification) {
    NotificationCenter center;
    int observer = 0;
    std::vector<std::string> names;
    // An empty name registers for every notification, whatever its name.
    center.addObserver(&observer, "", [&](const Notification& n) { names.push_back(n.name); });
    center.post("x", nullptr);
    center.post("y", nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
