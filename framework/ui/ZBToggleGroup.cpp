/*
 * Keeps the list of toggles that exclude each other and turns the rest off when one reports that
 * it is on. Toggles add and remove themselves, and the group calls back into them through
 * set_isOn, which runs their listeners in the middle of a walk. Entries are Refs that read as null
 * once their toggle is destroyed, so the readers here test each one before using it.
 */
#include "framework/ui/ZBToggleGroup.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/SavedFields.h"
#include "framework/ui/ZBToggle.h"
#include "script/ClassBuilder.h"

// Not bound for scripts: they reach a group through ZBToggle.group only.
HOSTWERK_COMPONENT(ZBToggleGroup, engine::UIBehaviour, engine::Field("m_AllowSwitchOff", &ZBToggleGroup::m_AllowSwitchOff));

HOSTWERK_WRAP(ZBToggleGroup, script::TestOnly) {
  cls.savedFields()  // m_AllowSwitchOff
      .property("allowSwitchOff", &ZBToggleGroup::allowSwitchOff, &ZBToggleGroup::set_allowSwitchOff)
      .property("toggles", &ZBToggleGroup::toggles)
      .method("RegisterToggle", &ZBToggleGroup::RegisterToggle)
      .method("UnregisterToggle", &ZBToggleGroup::UnregisterToggle)
      .method("NotifyToggleOn", &ZBToggleGroup::NotifyToggleOn)
      .method("ValidateToggleIsInGroup", &ZBToggleGroup::ValidateToggleIsInGroup)
      .method("AnyTogglesOn", &ZBToggleGroup::AnyTogglesOn)
      .method("ActiveToggles", &ZBToggleGroup::ActiveToggles)
      .method("SetAllTogglesOff", &ZBToggleGroup::SetAllTogglesOff);
}

void ZBToggleGroup::RegisterToggle(ZBToggle* toggle) {
  if (!toggle) return;
  // A second registration is ignored, so each toggle is listed once and keeps its place.
  for (const auto& r : m_Toggles)
    if (r.get() == toggle) return;
  m_Toggles.emplace_back(toggle);
}

void ZBToggleGroup::UnregisterToggle(ZBToggle* toggle) {
  // Entries of destroyed toggles go as well.
  std::erase_if(m_Toggles, [toggle](const engine::Ref<ZBToggle>& r) { return !r || r.get() == toggle; });
}

std::vector<ZBToggle*> ZBToggleGroup::toggles() const {
  std::vector<ZBToggle*> out;
  for (const auto& r : m_Toggles)
    if (ZBToggle* t = r.get()) out.push_back(t);
  return out;
}

void ZBToggleGroup::ValidateToggleIsInGroup(ZBToggle* toggle) const {
  const bool listed =
      toggle && std::any_of(m_Toggles.begin(), m_Toggles.end(), [toggle](const auto& r) { return r.get() == toggle; });
  // A null toggle is never listed, so it ends in the throw below with "null" as its name.
  if (listed) return;
  throw std::invalid_argument("Toggle " + (toggle ? toggle->name() : std::string("null")) +
                              " is not part of ZBToggleGroup " + name());
}

void ZBToggleGroup::NotifyToggleOn(ZBToggle* toggle) {
  ValidateToggleIsInGroup(toggle);
  // The copy holds Refs, not plain pointers: a toggle destroyed by an earlier listener reads as
  // null and is skipped. One that merely left the group meanwhile is still turned off.
  const std::vector<engine::Ref<ZBToggle>> walk = m_Toggles;
  for (const auto& r : walk) {
    ZBToggle* t = r.get();
    // This cannot come back here for t, since going off does not notify the group; a toggle
    // already off returns at once without an event.
    if (t && t != toggle) t->set_isOn(false);
  }
}

bool ZBToggleGroup::AnyTogglesOn() const {
  return std::any_of(m_Toggles.begin(), m_Toggles.end(), [](const auto& r) { return r && r->isOn(); });
}

std::vector<ZBToggle*> ZBToggleGroup::ActiveToggles() const {
  std::vector<ZBToggle*> out;
  for (ZBToggle* t : toggles())
    if (t->isOn()) out.push_back(t);
  return out;
}

void ZBToggleGroup::SetAllTogglesOff() {
  // The remembered value comes back also when a handler raises.
  struct Restore {
    ZBToggleGroup& g;
    bool old;
    ~Restore() { g.m_AllowSwitchOff = old; }
  } restore{*this, m_AllowSwitchOff};
  // set_isOn does not look at this flag. It matters to listeners run by the walk: whatever reads
  // allowSwitchOff in that time, such as InternalToggle, sees true.
  m_AllowSwitchOff = true;
  const std::vector<engine::Ref<ZBToggle>> walk = m_Toggles;
  for (const auto& r : walk)
    if (ZBToggle* t = r.get()) t->set_isOn(false);
}
