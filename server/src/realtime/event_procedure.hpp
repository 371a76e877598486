#pragma once
#include <string>

#include "auth/caller.hpp"
#include "db/database.hpp"
#include "realtime/hub.hpp"

namespace tb {

// The procedure `send_campaign_event({campaign_id, event, payload})`: how a member's event reaches the
// campaign's channel with a sender the server wrote. The hosted deployment has the same procedure in
// its database, which publishes with the database broadcast; this one delivers alike: to every member
// (the caller's own sockets too), the payload carrying the caller's id under `by`, and the broadcast
// stamped with him as every broadcast here is.
class EventProcedure {
 public:
  static constexpr const char* NAME = "send_campaign_event";
  // The payload as JSON text; the hosted realtime service refuses messages much above it.
  static constexpr size_t PAYLOAD_MAX = 250'000;
  // The request's whole body: the payload and the other two arguments.
  static constexpr size_t BODY_MAX = PAYLOAD_MAX + 1024;

  EventProcedure(Database& db, Hub& hub) : db_(db), hub_(hub) {}
  // Reads only the caller's membership (once) and the channel's roster: safe from any thread inside a
  // read scope of the database. Refusals throw ApiError in the REST shape.
  void call(const Caller& caller, const std::string& body);

 private:
  Database& db_;
  Hub& hub_;
};

}  // namespace tb
