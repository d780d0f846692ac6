#include "platform/wechat/WeChatClient.h"

#include "platform/wechat/HeadlessWeChatClient.h"

// The default client is headless and reports WeChat as not installed.
std::shared_ptr<WeChatClient> WeChatClient::makeDefaultClient() { return std::make_shared<HeadlessWeChatClient>(); }
