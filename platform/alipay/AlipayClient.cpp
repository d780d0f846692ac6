#include "platform/alipay/AlipayClient.h"

#include "platform/alipay/HeadlessAlipayClient.h"

namespace {

std::shared_ptr<AlipayClient>& installedClient() {
    static std::shared_ptr<AlipayClient> client;
    return client;
}

}  // namespace

std::shared_ptr<AlipayClient> AlipayClient::sharedClient() {
    auto& client = installedClient();
    if (!client) client = std::make_shared<HeadlessAlipayClient>();
    return client;
}

void AlipayClient::install(std::shared_ptr<AlipayClient> client) { installedClient() = std::move(client); }
