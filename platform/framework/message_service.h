// The framework's message service: an in-process publish and subscribe bus. Every message sent
// is also written to the log, so that broadcasts can be followed and observed in tests.
#pragma once

#include <functional>
#include <string>

#include "platform/modules/com.h"

class qvMessageService {
 public:
  // The channel of event broadcasts ("<MessageTypeDescriptor MessageId='...' />").
  static constexpr const char* EVENT_CHANNEL = "Event";

  using Handler = std::function<void(const std::string& descriptor)>;

  explicit qvMessageService(const BSTR& channel) : channel_(channel) {}

  // Delivers the descriptor to every subscriber of the channel, in the order they subscribed.
  HRESULT SendMessage(const BSTR& descriptor);

  // Subscribes to a channel; answers a token for Unsubscribe.
  static int Subscribe(const BSTR& channel, Handler handler);
  static void Unsubscribe(int token);

 private:
  BSTR channel_;
};
