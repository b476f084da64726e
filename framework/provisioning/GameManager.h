#pragma once
// The game manager: prepares the device's resources when it is created and, later, starts the
// scripts. It lives on the boot object and keeps that object across scene loads.
#include <string>
#include <vector>

#include "framework/core/IView.h"
#include "framework/core/Manager.h"

class GameManager : public Manager, public IView {
 public:
  const char* TypeName() const override { return "GameManager"; }

  void Awake() override;
  void OnDestroy() override;
  void OnMessage(IMessage& message) override;

  // Shows the loading panel and starts the extraction of the packaged resources.
  void CheckExtractResource();

  // Local paths of finished downloads.
  std::vector<std::string> downloadFiles;
};
