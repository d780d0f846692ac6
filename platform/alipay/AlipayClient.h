#pragma once
// What the system needs of the Alipay payment library. Result dictionaries are
// JSON objects holding texts under "resultStatus", "result" and "memo".
// One replaceable instance per process; without an installed one, a headless
// client answers.
#include "platform/foundation/ProcessWideClient.h"
#include "platform/foundation/Url.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

// shared() and install(): the process-wide client.
class AlipayClient : public platform::ProcessWideClient<AlipayClient> {
public:
    using ResultCallback = std::function<void(const nlohmann::json& resultDictionary)>;

    virtual ~AlipayClient() = default;

    static std::shared_ptr<AlipayClient> makeDefaultClient();

    // Starts paying the signed order; the Alipay application returns with a URL
    // of `scheme`. The callback is kept and called at most once, on the main
    // thread: when the payment ends, or at once when the order is refused.
    virtual void payWithOrder(const std::string& orderText, const std::string& scheme,
                              ResultCallback callback) = 0;
    // For the return of a payment: its result goes to the kept pay callback, or
    // to `standbyCallback` when none is kept. Other URLs call neither.
    virtual void handlePaymentURL(const platform::Url& url, ResultCallback standbyCallback) = 0;
};
