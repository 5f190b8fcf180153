/*
 * Delivers text messages within the process to the handlers subscribed to a channel. All service
 * objects share one subscription list, so a message reaches the handlers of its channel name
 * whichever object sends it.
 */
#include "platform/framework/message_service.h"

#include <vector>

#include "platform/base/fatal.h"

namespace {

struct Subscription {
  int token;
  std::string channel;
  qvMessageService::Handler handler;
};

std::vector<Subscription> subscriptions;
int last_token = 0;

}  // namespace

HRESULT qvMessageService::SendMessage(const BSTR& descriptor) {
  x_log("MESSAGE", channel_.str() + ": " + descriptor.str());
  // A handler may subscribe or unsubscribe while it is called: deliver to a copy.
  const std::vector<Subscription> receivers = subscriptions;
  for (const auto& s : receivers) {
    if (s.channel == channel_.str()) s.handler(descriptor.str());
  }
  return S_OK;
}

int qvMessageService::Subscribe(const BSTR& channel, Handler handler) {
  subscriptions.push_back({++last_token, channel.str(), std::move(handler)});
  return last_token;
}

void qvMessageService::Unsubscribe(int token) {
  // An unknown token removes nothing. Tokens count up, so a stale one does not match a later
  // subscription.
  std::erase_if(subscriptions, [&](const Subscription& s) { return s.token == token; });
}
