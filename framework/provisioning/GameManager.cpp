#include "framework/provisioning/GameManager.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/core/TypeRegistry.h"
#include "framework/core/AppConst.h"
#include "framework/core/IMessage.h"
#include "framework/core/NotiConst.h"

HOSTWERK_COMPONENT(GameManager, Manager);

void GameManager::Awake() {
  engine::SceneManager::DontDestroyOnLoad(gameObject());
  // Patch selection (CheckPatchFile) goes here: it sets the patch root before any path is built.
  RegisterMessage(this, {NotiConst::REBOOT_GAME});
  CheckExtractResource();
  engine::Screen::set_sleepTimeout(engine::SleepTimeout::NeverSleep);
  engine::Application::set_targetFrameRate(AppConst::GameFrameRate);
}

void GameManager::CheckExtractResource() {
  facade()->SendMessageCommand(NotiConst::LOADING_START, std::string("正在准备游戏"));
  // The extraction routine starts here: StartCoroutine(OnExtractResource()).
}

void GameManager::OnMessage(IMessage&) {
  // "RebootGame" is handled here once the reboot exists; other names are ignored.
}

void GameManager::OnDestroy() { engine::Log::Info("~GameManager was destroyed"); }
