#pragma once
// The URLs by which the desktop payment clients hand a payment to the sandbox
// payment program (tools/sandbox-pay), which plays the WeChat and Alipay
// applications on the desktop. Values are percent-encoded query values:
//   fendaro-sandbox-wechat://pay/?appid=&partnerid=&prepayid=&noncestr=&timestamp=&package=&sign=
//   fendaro-sandbox-alipay://pay/?order=<signed order text>&scheme=<return scheme>
// The sandbox answers with the return URLs that the headless clients read.
#include "platform/wechat/WeChatClient.h"

#include <optional>
#include <string>
#include <string_view>

namespace sandboxpay {

inline constexpr const char* kWeChatScheme = "fendaro-sandbox-wechat";
inline constexpr const char* kAlipayScheme = "fendaro-sandbox-alipay";

struct AlipayPayRequest {
    std::string orderText;
    std::string returnScheme;
};

std::string wechatPayUrl(const WeChatPayMessage& message);
std::string alipayPayUrl(const AlipayPayRequest& request);

// Absent for any other URL, a missing or repeated field, a field without "="
// or whose value does not decode to UTF-8, a time stamp that is
// no unsigned 32-bit number, or a return scheme (the WeChat application
// identifier, the Alipay return scheme) that is not letters and digits: the
// sandbox opens that scheme, so nothing else may become one.
std::optional<WeChatPayMessage> parseWeChatPayUrl(std::string_view url);
std::optional<AlipayPayRequest> parseAlipayPayUrl(std::string_view url);

bool isPlainScheme(std::string_view scheme);

}  // namespace sandboxpay
