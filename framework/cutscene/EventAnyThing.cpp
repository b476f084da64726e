/*
 * Turns an event text into a change on its own object: a whole number goes to the animator, two
 * fixed words switch the object on or off, and other text is ignored. The number test and the
 * conversion share one parser, so they agree on what a number is.
 */
#include "framework/cutscene/EventAnyThing.h"

#include <cstdint>

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(EventAnyThing, CutsceneEventScript);

HOSTWERK_WRAP(EventAnyThing, script::TestOnly) { cls.method("IsInt", &EventAnyThing::IsInt); }

namespace {
// Writes `out` only on success, which is why ToInt gives 0 for text that is no number. "+7" gives
// 7; a lone "-" fails.
bool Parse(std::string_view v, int32_t& out) {
  bool negative = false;
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  if (v.empty()) return false;
  for (char c : v)
    if (c < '0' || c > '9') return false;
  int64_t value = 0;
  for (char c : v) {
    value = value * 10 + (c - '0');
    // One past INT32_MAX may pass here because "-2147483648" needs it; the range test after the
    // sign refuses the positive case. Leaving early also keeps long digit runs from overflowing
    // the 64-bit value.
    if (value > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  out = static_cast<int32_t>(value);
  return true;
}
}  // namespace

bool EventAnyThing::IsInt(std::string_view value) {
  int32_t v;
  return Parse(value, v);
}

int EventAnyThing::ToInt(std::string_view value) {
  int32_t v = 0;
  Parse(value, v);
  return v;
}

void EventAnyThing::OnEvent(const std::string& messageID) {
  if (IsInt(messageID))
    PlayAnimator(messageID);
  else if (messageID == "SHOW")
    Show();
  else if (messageID == "HIDE")
    Hide();
}

void EventAnyThing::PlayAnimator(const std::string& animId) {
  if (auto* animator = gameObject()->GetComponent<engine::Animator>()) animator->SetInteger("Action", ToInt(animId));
}

void EventAnyThing::Show() { gameObject()->SetActive(true); }
void EventAnyThing::Hide() { gameObject()->SetActive(false); }
