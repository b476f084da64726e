#pragma once
// The canvas update: once a frame, after LateUpdate, the elements marked for a layout rebuild
// go through the layout stages (shallowest first), then the elements marked for a graphic
// rebuild through the graphic stages; each list then hears its complete call and is cleared.
// A destroyed element is skipped. A mark made while its own kind of pass runs counts for the
// next update; a graphic mark made during the layout pass counts in the same update.
#include <cstddef>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Transform;

enum class CanvasUpdate { Prelayout = 0, Layout = 1, PostLayout = 2, PreRender = 3, LatePreRender = 4, MaxUpdateValue = 5 };

class ICanvasElement {
 public:
  virtual ~ICanvasElement() = default;
  virtual void Rebuild(CanvasUpdate stage) = 0;
  virtual void LayoutComplete() {}
  virtual void GraphicUpdateComplete() {}
  // The element's place in the hierarchy (layout runs parents before children).
  virtual Transform* elementTransform() const = 0;
  virtual bool IsElementDestroyed() const = 0;
  // The engine object the element lives in, if any: the registry then checks it is alive
  // before touching the element.
  virtual Object* elementObject() { return nullptr; }
};

class CanvasUpdateRegistry {
 public:
  // False when the element is already marked.
  static bool RegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
  static bool RegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
  static void UnRegisterCanvasElementForRebuild(ICanvasElement* element);
  static bool IsRebuildingLayout();
  static bool IsRebuildingGraphics();
  // Runs the canvas update now (canvas placement, layout, graphics).
  static void ForceUpdateCanvases();
  static size_t pendingLayout();
  static size_t pendingGraphics();
  // The frame hook, installed when the first element or canvas needs it.
  static void EnsureHooked();

 private:
  static void PerformUpdate();
};

}  // namespace engine
