#pragma once
#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "auth/accounts.hpp"
#include "config/settings.hpp"
#include "db/database.hpp"
#include "realtime/frames.hpp"
#include "realtime/roster.hpp"
#include "rest/change_sink.hpp"
#include "rest/query.hpp"
#include "rules/membership.hpp"

namespace tb {

// One websocket as the hub sees it. Frames are shared so that a fan-out encodes once.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual void send(std::shared_ptr<const std::string> frame, bool binary) = 0;
  virtual void close() = 0;

  // Any frame from the peer is a sign of life. Written by the socket's reads without the hub's lock,
  // read by the hub's sweep.
  std::atomic<int64_t> last_seen{0};
};

// The campaign channels: joins, presence, broadcasts with the sender's stamp, change feeds, eviction.
// Not thread-safe, except `relay` and the HTTP broadcasts: the network layer holds one lock over the
// hub and the database for everything else.
class Hub : public ChangeSink {
 public:
  Hub(Database& db, Accounts& accounts, const Settings& settings)
      : db_(db), accounts_(accounts), settings_(settings) {
    accounts_.on_sessions_ended([this](const std::vector<std::string>& ids) { sessions_ended(ids); });
  }

  uint64_t connect(std::shared_ptr<Connection> link);
  void disconnect(uint64_t conn);
  // Decoding needs no hub state, so the network layer runs it before taking the hub's lock;
  // nullopt for a malformed frame.
  static std::optional<ChannelMessage> decode(const std::string& frame, bool binary);
  // Binary broadcasts, nearly all the traffic, need neither the database nor the hub's lock: the
  // channel's roster says who sent them and who receives them. Safe from any thread.
  void relay(uint64_t conn, const ChannelMessage& m);
  // The answer to a heartbeat, which depends on nothing but the message: the network layer sends it
  // without the hub's lock. None for any other message.
  static std::optional<std::string> heartbeat_reply(const ChannelMessage& m);
  // The error reply to a message above the size cap, from its first bytes; none when they name no
  // message. Needs no hub state either.
  static std::optional<std::string> too_big_reply(const std::string& head, bool binary);
  // Every other message, under the hub's lock.
  void on_message(uint64_t conn, const ChannelMessage& m);
  // Ends the channels opened with these sessions (signed out, or a password reset).
  void sessions_ended(const std::vector<std::string>& session_ids);
  // Called every few seconds: drops silent sockets and channels whose token expired.
  void sweep();
  // The HTTP fallback of broadcasts (a batch of at most BROADCAST_BATCH_MAX messages, ApiError 413
  // beyond; those the caller may not send are skipped); returns the HTTP status. Like `http_send`, it
  // reads only memberships and the rosters: safe from any thread inside a read scope of the database,
  // without the hub's lock.
  int http_broadcast(const Caller& caller, const nlohmann::json& body);
  // One event to one channel over HTTP: 202 when sent, 401 without a session, 403 for a non-member.
  int http_send(const Caller& caller, const std::string& sub_topic, const std::string& event, uint8_t encoding,
                const std::string& payload);

  // One JSON event to every member of the campaign's channel, the sender's own sockets included, stamped
  // with `sender`; the caller has checked that he may send it. Safe from any thread, like `http_send`.
  void publish_event(const std::string& sender, bool sender_gm, const std::string& campaign, const std::string& event,
                     const std::string& payload);

  bool has_feed(const std::string& table) const override;
  std::vector<uint64_t> readers(const std::string& table, const std::string& campaign, int64_t rowid) override;
  void publish(const RowChange& change) override;
  void member_removed(const std::string& campaign, const std::string& user_id) override;
  void campaign_removed(const std::string& campaign) override;
  void watch_key_changed(const std::string& campaign) override;

  size_t connection_count() const { return conns_.size(); }

  static constexpr int64_t SILENCE_LIMIT_MS = 60'000;
  // What one client can make the hub hold or repeat. The page joins one channel with two feed bindings
  // and tracks its name and role.
  static constexpr size_t CHANNELS_PER_SOCKET_MAX = 32;
  static constexpr size_t BINDINGS_PER_JOIN_MAX = 16;
  static constexpr size_t BINDINGS_PER_SOCKET_MAX = 64;
  static constexpr size_t PRESENCE_BYTES_MAX = 4096;  // a tracked payload, as JSON text
  static constexpr size_t BROADCAST_BATCH_MAX = 100;

 private:
  struct Binding {
    int id;
    nlohmann::json echo;  // as the client sent it, plus the id
    std::string event, table;
    std::optional<Filter> filter;  // an operator that change feeds accept
  };
  struct Subscription {
    uint64_t id;
    uint64_t conn;
    std::string topic;
    std::string campaign;
    std::string join_ref;
    std::optional<std::string> uid;  // none for a spectator
    std::string session_id;          // members only
    std::string watch_key;           // spectators only
    bool gm = false;
    bool presence = false;
    bool ack = false;
    int64_t expires_at = 0;
    std::optional<nlohmann::json> meta;  // tracked presence
    std::vector<Binding> bindings;
  };
  struct Conn {
    std::shared_ptr<Connection> link;
    std::map<std::string, uint64_t> subs;  // topic → subscription
  };

  void handle(uint64_t conn, const ChannelMessage& m);
  // A join is authenticated, its feed bindings read, then registered; the first two throw JoinRefused.
  void join(uint64_t conn, const ChannelMessage& m);
  void authenticate(Subscription& sub, const nlohmann::json& payload, const nlohmann::json& config);
  std::vector<Binding> read_bindings(uint64_t conn, const nlohmann::json& config);
  void register_subscription(uint64_t conn, const ChannelMessage& m, Subscription sub);
  // What the client is told when its subscription ends: a close is final, after an error it rejoins.
  enum class Notice { None, Close, Error };
  void leave(uint64_t sub_id, Notice notice);
  bool watch_key_valid(const std::string& campaign, const std::string& key);
  void presence(Subscription& sub, const ChannelMessage& m);
  // Fans out to the topic's members except the sending socket (`from`, 0 for none), stamped with `stamp`.
  void broadcast(uint64_t from, const std::string& stamp, bool sender_gm, const std::string& topic,
                 const std::string& event, uint8_t encoding, const std::string& payload);
  static void fan_out(const Rosters::Roster& members, uint64_t from, const std::string& stamp, bool sender_gm,
                      const std::string& topic, const std::string& event, uint8_t encoding,
                      const std::string& payload);
  // The caller's role in the campaign of a `realtime:camp:` topic; none for another topic or a non-member.
  std::optional<Role> role_on(const Caller& caller, const std::string& topic);
  void reply(uint64_t conn, const ChannelMessage& m, const std::string& status, const nlohmann::json& response);
  void send_to(uint64_t conn, const std::string& frame);
  void send_presence_diff(const Subscription& sub, const nlohmann::json& joins, const nlohmann::json& leaves);
  Subscription* sub_for(uint64_t conn, const std::string& topic);
  std::optional<Caller> caller_of_token(const nlohmann::json& token);

  Database& db_;
  Accounts& accounts_;
  const Settings& settings_;
  uint64_t next_conn_ = 1, next_sub_ = 1;
  int next_binding_ = 1;
  uint64_t next_phx_ref_ = 1;
  std::unordered_map<uint64_t, Conn> conns_;
  std::unordered_map<uint64_t, Subscription> subs_;
  std::unordered_map<std::string, std::vector<uint64_t>> channels_;  // topic → subscriptions
  Rosters rosters_;  // the same memberships, for the broadcast path
};

}  // namespace tb
