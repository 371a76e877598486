#include "realtime/event_procedure.hpp"

#include <nlohmann/json.hpp>

#include "realtime/event_names.hpp"
#include "rules/membership.hpp"
#include "util/api_error.hpp"
#include "util/json_input.hpp"

namespace tb {

using json = nlohmann::json;

namespace {
const std::string SENDER_FIELD = "by";

std::string text_arg(const json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

void EventProcedure::call(const Caller& caller, const std::string& body) {
  // The network layer caps the body too; this keeps the procedure safe for any other caller.
  if (body.size() > BODY_MAX) throw ApiError(413, "22001", "The event is too large");
  if (!caller.signed_in()) throw ApiError(401, "42501", "permission denied for function send_campaign_event");
  json args = parse_json_input(body).value_or(json());
  if (!args.is_object()) throw ApiError(400, "PGRST102", "Empty or invalid json");
  std::string campaign = text_arg(args, "campaign_id");
  std::string event = text_arg(args, "event");
  if (!is_member_event(event)) throw ApiError(400, "22023", "Unknown event");
  auto payload = args.find("payload");
  if (payload == args.end() || !payload->is_object()) throw ApiError(400, "22023", "The payload must be an object");
  payload->erase(SENDER_FIELD);
  std::string text = payload->dump();
  if (text.size() > PAYLOAD_MAX) throw ApiError(400, "22001", "The event is too large");
  // Checked last and once: the database is read only for a well-formed event.
  auto role = campaign.empty() ? std::nullopt : member_role(db_, campaign, caller.uid);
  if (!role) throw ApiError(403, "42501", "Only the campaign's members send its events");
  // The sender goes in last, as text: the payload is not written twice.
  text.pop_back();
  text += (text.size() > 1 ? ",\"" : "\"") + SENDER_FIELD + "\":" + json(*caller.uid).dump() + "}";
  hub_.publish_event(*caller.uid, *role == Role::Gm, campaign, event, text);
}

}  // namespace tb
