#include "platform/wechat/WeChatClient.h"

#include "platform/wechat/HeadlessWeChatClient.h"

namespace {

std::shared_ptr<WeChatClient>& installedClient() {
    static std::shared_ptr<WeChatClient> client;
    return client;
}

}  // namespace

std::shared_ptr<WeChatClient> WeChatClient::shared() {
    auto& client = installedClient();
    if (!client) client = std::make_shared<HeadlessWeChatClient>();
    return client;
}

void WeChatClient::install(std::shared_ptr<WeChatClient> client) { installedClient() = std::move(client); }
