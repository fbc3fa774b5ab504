#pragma once
// The room service's client. Pump it once per frame from the main thread with service(now);
// every callback runs inside service(), except that a call to All or AllBuffered runs its own
// handler at once, inside rpc(), as the game's rules expect. No threads.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/framing.h"
#include "net/messages.h"
#include "net/placement_smoother.h"
#include "net/transport.h"

namespace pc::net {

// The client's states. The negative ones are where a connection ended and why; from any of
// them (and from Disconnected) connect() starts again.
enum class ClientState : int8_t {
  Dropped = -4,          // the server disconnected us, with a reason (the `disconnected` callback has it)
  ConnectionLost = -3,   // a live connection was lost (the link timed out)
  ConnectTimedOut = -2,  // no welcome from the server within the connect timeout
  ConnectFailed = -1,    // could not start, the host could not be reached, or it refused
  Disconnected = 0,      // never connected, or disconnected by this side
  Connecting = 1,        // the transport is connecting, or the hello awaits its welcome
  Connected = 2,         // welcomed, not in a room
  Joining = 3,           // a create, join or random join is on its way
  InRoom = 4,
  Leaving = 5,  // a leave is on its way
};
const char* clientStateName(ClientState s);

// What moves the client from one state to another.
enum class ClientEvent : uint8_t {
  ConnectStarted,       // connect() got the transport going
  ConnectRefused,       // connect() could not start, or the transport could not connect
  ConnectTimedOut,      // the connect deadline passed without a welcome
  Welcomed,             // the server's Welcome
  RoomRequested,        // create, join or random join sent
  RoomJoined,           // Joined
  RoomRefused,          // JoinFailed
  LeaveRequested,       // leaveRoom()
  RoomLeft,             // LeftRoom
  TransportLost,        // the transport lost the connection without a reason from the server
  DroppedByServer,      // the server disconnected us, with a reason
  DisconnectRequested,  // disconnect()
};
const char* clientEventName(ClientEvent e);

// The one transition function: the state after `e` in `s` (`s` itself when `e` changes nothing
// there, e.g. a late Joined after a leave).
ClientState nextClientState(ClientState s, ClientEvent e);

// A player of the current room.
struct Player {
  int32_t actorNumber = 0;
  std::string nickName;
  bool isMaster = false;
  bool isLocal = false;
};

// A received remote call: `sender` is the actor number the server stamped on it, so a handler
// can check that a message about a chicken comes from that chicken's owner.
struct RpcCall {
  int32_t sender = 0;
  int32_t viewId = 0;
  std::string method;
  Args args;
};

// A network-created object of the room.
struct NetObject {
  int32_t viewId = 0;
  int32_t ownerActor = 0;
  std::string ownerNickName;  // as it was when the object was created or the nick last changed
  std::string templateName;
  uint8_t group = 0;
  bool isMine = false;
  Pose pose;  // the owner's latest placement (own objects: what setPlacement gave)
};

struct RoomOptions {
  std::string name;
  uint8_t maxPlayers = 0;  // 0: the server's limit
  bool isVisible = true;
  bool isOpen = true;
  Properties customProperties;
  std::vector<std::string> lobbyProperties;  // keys shown in room lists and seen by filters
  std::string lobby;                         // empty: the lobby joined last
};

struct RoomInfo {
  std::string name;
  uint8_t maxPlayers = 0;
  bool isVisible = true;
  bool isOpen = true;
  Properties properties;
  std::vector<std::string> lobbyProperties;
};

struct ClientCallbacks {
  std::function<void()> connected;  // connected to the service, ready for rooms
  std::function<void(const std::string& why)> connectFailed;
  std::function<void(DropReason why)> disconnected;  // the connection was lost or the server dropped us
  std::function<void(const std::string& lobby)> joinedLobby;
  std::function<void(const std::vector<RoomListEntry>&)> roomList;
  std::function<void(const std::string& why)> roomListFailed;  // e.g. a bad filter
  std::function<void()> joinedRoom;                            // also after creating one
  std::function<void(JoinError, const std::string& roomName)> createRoomFailed;
  std::function<void(JoinError, const std::string& roomName)> joinRoomFailed;
  std::function<void()> leftRoom;
  std::function<void(const RoomInfo&)> roomFlagsChanged;  // the master opened, closed, showed or hid the room
  std::function<void(const Player&)> playerEntered;
  std::function<void(const Player&)> playerLeft;
  std::function<void(const Player& newMaster)> masterClientSwitched;
  std::function<void(const Player&)> nickNameChanged;
  std::function<void(const RpcCall&)> rpc;              // calls to views without a view handler
  std::function<void(const NetObject&)> objectCreated;  // created by another player (or replayed on joining)
  std::function<void(int32_t viewId)> objectRemoved;    // its owner left the room
};

class Client {
 public:
  // A client over `transport` (null: the platform's default transport).
  explicit Client(std::unique_ptr<Transport> transport = nullptr);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  ClientCallbacks callbacks;

  // ---- connection ----
  // Starts connecting; `connected` or `connectFailed` follows from service().
  void connect(const std::string& host, uint16_t port, const std::string& nickName);
  void disconnect();
  // How long a connect may take before `connectFailed` (default 10 s).
  void setConnectTimeout(double seconds) { connectTimeout_ = seconds; }
  // Sends what was queued, receives, and runs the callbacks. `now` is the caller's clock in
  // seconds (it paces the placement stream and the smoothing).
  void service(double now);
  ClientState state() const { return state_; }
  // Welcomed by the server (in a room or not).
  bool isConnected() const { return int(state_) >= int(ClientState::Connected); }
  // Connecting or connected: connect() would be refused.
  bool isActive() const { return int(state_) > int(ClientState::Disconnected); }
  // The last connection ended in a failure state.
  bool failed() const { return int(state_) < 0; }
  void setNickName(const std::string& nickName);
  const std::string& nickName() const { return nick_; }

  // ---- lobbies and rooms ----
  void joinLobby(const std::string& name, LobbyType type = LobbyType::SqlFilter);
  const std::string& lobby() const { return lobby_; }
  // Visible, open, not full rooms of `lobby` whose lobby properties match `sqlFilter`.
  void getRoomList(const std::string& lobby, const std::string& sqlFilter);
  void createRoom(const RoomOptions& options);
  void joinRoom(const std::string& name);
  // Joins the first visible, open, not full room of `lobby` (empty: the joined one) whose lobby
  // properties match `sqlFilter`; joinRoomFailed with NoMatch when none does.
  void joinRandomRoom(const std::string& lobby = "", const std::string& sqlFilter = "");
  void leaveRoom();
  // The master opens or closes its room to joiners, shows or hides it in room lists (false,
  // and nothing sent, for anyone else).
  bool setRoomOpen(bool open);
  bool setRoomVisible(bool visible);
  bool inRoom() const { return state_ == ClientState::InRoom; }
  const RoomInfo& room() const { return room_; }
  // The room's players sorted by actor number.
  const std::vector<Player>& players() const { return players_; }
  const Player* player(int32_t actorNumber) const;
  int32_t localActor() const { return actor_; }
  int32_t masterActor() const { return master_; }
  bool isMasterClient() const { return inRoom() && actor_ == master_; }

  // ---- remote calls ----
  // Sends a call to `viewId`'s method. All and AllBuffered run the local handler at once.
  // False (and nothing sent) outside a room or beyond the limits.
  bool rpc(int32_t viewId, const std::string& method, const Args& args, Target target);
  using ViewHandler = std::function<void(const RpcCall&)>;
  // Calls to `viewId` go to `handler` instead of callbacks.rpc.
  void setViewHandler(int32_t viewId, ViewHandler handler);
  void removeViewHandler(int32_t viewId);

  // ---- network-created objects ----
  // Creates an object on every client of the room, owned by this client. Returns its view id
  // (0 outside a room or when this client's ids are used up).
  int32_t instantiate(const std::string& templateName, const NetVec3& position, const NetQuat& rotation,
                      uint8_t group = 0);
  const NetObject* object(int32_t viewId) const;
  std::vector<const NetObject*> objects() const;
  // The owner of a view id (0 for scene views, which no player owns).
  static int32_t ownerOfView(int32_t viewId) { return viewId / kViewsPerActor; }
  // Records the placement of an owned object; it streams at the placement rate when it changes.
  void setPlacement(int32_t viewId, const NetVec3& position, const NetQuat& rotation);
  void setPlacementRate(double perSecond);
  double placementRate() const { return placementRate_; }
  // The smoothed placement of a remote object at `now` (own objects: their set placement).
  Pose smoothedPlacement(int32_t viewId, double now);
  void setSmoothingDelay(double seconds);

  // ---- scene loads ----
  // While held, nothing received is applied or delivered; releasing delivers it all in order
  // at the next service().
  void setMessagesHeld(bool held) { held_ = held; }
  bool messagesHeld() const { return held_; }

  // Why the last refused operation was refused.
  const std::string& lastError() const { return lastError_; }

  // Counters for tools and tests.
  uint64_t messagesSent() const { return sent_; }
  uint64_t messagesReceived() const { return received_; }

 private:
  void send(const Message& m);
  void sendPlacement(const Placement& p);
  void flush();
  void handlePacket(const std::vector<uint8_t>& packet, double now);
  void apply(Message&& m, double now);
  void applyJoined(Joined&& m);
  void dispatchRpc(RpcCall&& call);
  void resetRoom();
  void markMaster();
  void fail(const std::string& why);
  void move(ClientEvent e) { state_ = nextClientState(state_, e); }
  Player* findPlayer(int32_t actor);

  std::unique_ptr<Transport> transport_;
  ClientState state_ = ClientState::Disconnected;
  std::string nick_;
  std::string lobby_;
  RoomInfo room_;
  std::vector<Player> players_;
  int32_t actor_ = 0;
  int32_t master_ = 0;
  int32_t nextView_ = 1;
  bool creating_ = false;    // the pending room request is a create (its failure goes to createRoomFailed)
  uint64_t generation_ = 0;  // bumped by every connect and disconnect: older traffic is dropped
  std::map<int32_t, NetObject> objects_;
  std::unordered_map<int32_t, PlacementSmoother> smoothers_;
  std::unordered_map<int32_t, ViewHandler> viewHandlers_;
  std::map<int32_t, bool> placementDirty_;
  double connectTimeout_ = 10;
  double connectDeadline_ = -1;  // set at the first service() after connect()
  double placementRate_ = 10;
  double smoothingDelay_ = 0.2;
  double nextPlacementAt_ = 0;
  bool held_ = false;
  std::vector<std::pair<Message, double>> heldMessages_;
  Packer reliable_;
  Packer placement_;
  std::vector<TransportEvent> events_;
  uint64_t sent_ = 0, received_ = 0;
  std::string lastError_;
};

}  // namespace pc::net
