#pragma once
// The root of a user-interface tree: the graphics under it are drawn, and hit by pointers,
// as one layer. An overlay canvas covers the screen in pixels (divided by its scale factor);
// a camera canvas stands `planeDistance` in front of its camera, filling its view; a world
// canvas is placed like any object and is hit through its event camera.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {

class Camera;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
 public:
  Canvas();
  ~Canvas() override;

  RenderMode renderMode() const { return renderMode_; }
  void set_renderMode(RenderMode m);
  int sortingOrder() const { return sortingOrder_; }
  void set_sortingOrder(int o);
  // The sorting layer a root canvas draws in; with the sorting order it places the canvas
  // among the renderers of its camera (SortingLayer.h).
  const std::string& sortingLayerName() const { return sortingLayerName_; }
  void set_sortingLayerName(std::string n) { sortingLayerName_ = std::move(n); }
  Camera* worldCamera() const { return worldCamera_.get(); }
  void set_worldCamera(Camera* c);
  float planeDistance() const { return planeDistance_; }
  void set_planeDistance(float d);
  // Canvas units to screen pixels; set by a CanvasScaler when the object has one.
  float scaleFactor() const { return scaleFactor_; }
  void set_scaleFactor(float s);

  // No canvas above it.
  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  // The camera pointers are seen through: none for an overlay canvas (or a camera canvas
  // without a camera); for a world canvas its camera, else the main camera.
  Camera* eventCamera() const;
  bool isOverlay() const;
  RectTransform* rectTransform() const;

  // Enabled canvases, in the order they were enabled.
  static const std::vector<Canvas*>& active();
  // Sizes and places screen canvases for the current screen and cameras.
  static void UpdatePlacements();
  static void ForceUpdateCanvases();

  void OnEnable() override;
  void OnDisable() override;

 protected:
  void OnAttach() override;

 private:
  void UpdatePlacement();

  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  int sortingOrder_ = 0;
  std::string sortingLayerName_ = "Default";
  Ref<Camera> worldCamera_;
  float planeDistance_ = 100;
  float scaleFactor_ = 1;
};

}  // namespace engine
