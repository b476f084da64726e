#include "framework/net/NetworkManager.h"

#include <iterator>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/Controller.h"
#include "framework/facade/NotiConst.h"
#include "framework/net/SocketCommand.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(NetworkManager, Manager);

namespace {
// Storage handed back and forth with the queue by the pump, so a steady stream allocates none.
std::vector<NetworkManager::Pending> spare;
}  // namespace

NetworkManager::NetworkManager() { socket.OnRegister(); }

// A component that was never awoken gets no OnDestroy; its destructor does the same.
NetworkManager::~NetworkManager() { Remove(); }

void NetworkManager::OnDestroy() { Remove(); }

void NetworkManager::Remove() {
  if (removed_) return;
  removed_ = true;
  socket.OnRemove();
  engine::Log::Info("~NetworkManager was destroy");
}

void NetworkManager::OnInit() { CallMethod("Start"); }

void NetworkManager::Unload() { CallMethod("Unload"); }

std::optional<script::Values> NetworkManager::CallMethod(const std::string& func, const script::Values& args) {
  if (!scriptCall_) return std::nullopt;
  return scriptCall_(func, args);
}

void NetworkManager::Update() {
  const Dispatch viaFacade = [](int32_t id, ByteBufferPtr buffer) {
    AppFacade::Instance()->SendMessageCommand(NotiConst::DISPATCH_MESSAGE, SocketCommand::Payload{id, std::move(buffer)});
  };
  static const CommandType socketCommand = CommandType::Of<SocketCommand>();
  if (directDispatch_ && Controller::Instance()->IsBoundTo(NotiConst::DISPATCH_MESSAGE, socketCommand.name))
    PumpEvents(viaFacade, directDispatch_);
  else
    PumpEvents(viaFacade);
}

void NetworkManager::AddEvent(int32_t id, ByteBufferPtr data) {
  std::lock_guard lock(m_lockObject);
  mEvents.push_back({id, std::move(data), nullptr, 0, nullptr});
}

void NetworkManager::AddPending(std::vector<Pending>& events) {
  if (events.empty()) return;
  {
    std::lock_guard lock(m_lockObject);
    // Usually the pump took everything: hand the whole batch over and take back the empty
    // storage, rather than move event by event.
    if (mEvents.empty())
      mEvents.swap(events);
    else
      mEvents.insert(mEvents.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
  }
  events.clear();
}

size_t NetworkManager::PumpEvents(const Dispatch& dispatch) { return PumpEvents(dispatch, nullptr); }

size_t NetworkManager::PumpEvents(const Dispatch& dispatch, DirectDispatch direct) {
  // Take what is queued now in one step. Events that arrive meanwhile wait for the next frame:
  // a server that sends faster than the scripts dispatch would otherwise keep the frame from
  // ever ending.
  std::vector<Pending> taken;
  taken.swap(spare);
  {
    std::lock_guard lock(m_lockObject);
    taken.swap(mEvents);
  }
  size_t i = 0;
  try {
    for (; i < taken.size(); ++i) {
      Pending& e = taken[i];
      if (!e.payload || !direct || !direct(e.id, e.payload, e.length)) {
        ByteBufferPtr buffer = std::move(e.buffer);
        if (e.payload) {
          buffer = std::make_shared<ByteBuffer>(e.payload, e.length);
          buffer->ReadShort();  // the id, already in e.id
        }
        dispatch(e.id, std::move(buffer));
      }
      // What it holds of the received bytes is dispatched (the buffers have their own copy):
      // the socket may read into it again.
      e.block.reset();
    }
  } catch (...) {
    // What was taken but not dispatched goes back in front, so nothing is lost or reordered.
    std::lock_guard lock(m_lockObject);
    mEvents.insert(mEvents.begin(), std::make_move_iterator(taken.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                   std::make_move_iterator(taken.end()));
    throw;
  }
  taken.clear();
  if (spare.capacity() < taken.capacity()) spare.swap(taken);
  return i;
}

HOSTWERK_WRAP(NetworkManager) {
  cls.method("OnInit", &NetworkManager::OnInit)
      .method("Unload", &NetworkManager::Unload)
      .instanceMethod("CallMethod",
                      [](NetworkManager& m, const std::string& func, std::optional<script::Values> args) {
                        return m.CallMethod(func, args ? *args : script::Values{});
                      })
      .method("AddEvent", [](int32_t id, ByteBufferPtr data) { NetworkManager::AddEvent(id, std::move(data)); })
      .method("SendConnect", &NetworkManager::SendConnect)
      .method("SendMessage", &NetworkManager::SendMessage);
}
