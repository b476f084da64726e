#include "framework/core/NetworkManager.h"

#include <iterator>

#include "engine/core/Log.h"

namespace {
// Storage handed back and forth with the queue by the pump, so a steady stream allocates none.
std::vector<NetworkManager::Pending> spare;
}  // namespace

NetworkManager::NetworkManager() { socket.OnRegister(); }

NetworkManager::~NetworkManager() {
  socket.OnRemove();
  engine::Log::Info("~NetworkManager was destroy");
}

void NetworkManager::AddEvent(int32_t id, ByteBufferPtr data) {
  std::lock_guard lock(m_lockObject);
  mEvents.push_back({id, std::move(data), nullptr, 0, nullptr});
}

void NetworkManager::AddPending(std::vector<Pending>& events) {
  if (events.empty()) return;
  {
    std::lock_guard lock(m_lockObject);
    mEvents.insert(mEvents.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
  }
  events.clear();
}

size_t NetworkManager::PumpEvents(const Dispatch& dispatch) {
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
      ByteBufferPtr buffer = std::move(e.buffer);
      if (e.payload) {
        buffer = std::make_shared<ByteBuffer>(e.payload, e.length);
        buffer->ReadShort();  // the id, already in e.id
      }
      dispatch(e.id, std::move(buffer));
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
