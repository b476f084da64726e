#include "framework/startup/StartUpCommand.h"

#include "engine/core/GameObject.h"
#include "framework/assets/AssetBundleManager.h"
#include "framework/assets/ResourceManager.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/facade/NotiConst.h"
#include "framework/net/SocketCommand.h"
#include "framework/provisioning/AppView.h"
#include "framework/provisioning/GameManager.h"
#include "framework/provisioning/ThreadManager.h"
#include "framework/scripting/LuaManager.h"
#include "framework/scripting/Util.h"

namespace {
template <class T>
void Add(AppFacade& facade, const char* name) {
  facade.AddManager<T>(name);
}
}  // namespace

// The facade binds this command to "StartUp" when it is made.
static const bool hostwerk_startUpBound [[maybe_unused]] =
    (AppFacade::SetStartUpCommand(CommandType::Of<StartUpCommand>()), true);

const std::vector<StartUpCommand::ManagerStep>& StartUpCommand::ManagerSteps() {
  // The script host, the resource manager, the bundle manager and the download worker (in
  // update mode only: `when` is AppConst::UpdateMode) come before the game manager, in that
  // order: the game manager's creation starts the provisioning chain, which needs them all.
  static const std::vector<ManagerStep> steps = {
      {ManagerName::Lua, nullptr, &Add<LuaManager>},
      {ManagerName::Resource, nullptr, &Add<ResourceManager>},
      {ManagerName::AssetBundle, nullptr, &Add<AssetBundleManager>},
      {ManagerName::Thread, &AppConst::UpdateMode, &Add<ThreadManager>},
      {ManagerName::Game, nullptr, &Add<GameManager>},
  };
  return steps;
}

void StartUpCommand::Execute(IMessage&) {
  if (!Util::CheckEnvironment()) return;

  // The loading view first, so it hears every message the managers send while they start.
  if (engine::GameObject* gameMgr = engine::GameObject::Find("GameManager")) gameMgr->AddComponent<AppView>();

  AppFacade& facade = *AppFacade::Instance();
  facade.RegisterCommand<SocketCommand>(NotiConst::DISPATCH_MESSAGE);

  for (auto& step : ManagerSteps())
    if (!step.when || step.when()) step.add(facade, step.name);
}
