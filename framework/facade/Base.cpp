/*
 * Passes a component's view registrations to the controller through a facade that is fetched on
 * first use, not when the component is built.
 */
#include "framework/facade/Base.h"

#include "engine/core/TypeRegistry.h"
#include "framework/facade/Controller.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT_ABSTRACT(Base, engine::Behaviour);

void Base::RegisterMessage(IView* view, const std::vector<std::string>& messages) {
  // Without this, an empty list would still create an entry for the view.
  if (!view || messages.empty()) return;
  facade()->controller()->RegisterViewCommand(view, messages);
}

void Base::RemoveMessage(IView* view, const std::vector<std::string>& messages) {
  if (!view || messages.empty()) return;
  facade()->controller()->RemoveViewCommand(view, messages);
}

AppFacade* Base::facade() {
  if (!m_Facade) m_Facade = AppFacade::Instance();
  return m_Facade;
}

HOSTWERK_WRAP(Base) {}
