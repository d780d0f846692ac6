#pragma once
// Callbacks that anyone may add, and take out again by the token that adding
// answered. notify calls those present when it starts, in the order added, so
// an observer may remove itself or others while being called. Main thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

template <typename... Args>
class ObserverList {
public:
    using Observer = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token add(Observer observer) {
        observers_.emplace_back(++lastToken_, std::move(observer));
        return lastToken_;
    }

    void remove(Token token) {
        std::erase_if(observers_, [&](const auto& entry) { return entry.first == token; });
    }

    void notify(Args... args) const {
        auto current = observers_;
        for (const auto& entry : current) entry.second(args...);
    }

private:
    std::vector<std::pair<Token, Observer>> observers_;
    Token lastToken_ = 0;
};

}  // namespace platform
