/*
 * Each call supplies a new headless client as the default.
 */
#include "platform/alipay/AlipayClient.h"

#include "platform/alipay/HeadlessAlipayClient.h"

std::shared_ptr<AlipayClient> AlipayClient::makeDefaultClient() { return std::make_shared<HeadlessAlipayClient>(); }
