#pragma once
// A scroll view for long lists that shows `totalCount` entries with a fixed pool of items
// cloned once from `itemTemplate`: as the content moves, items that leave the viewport at one
// end move to the other and are given new entries (`changeCallback` fills them). The content
// follows drags with rubber-band edges, coasts, springs back inside its bounds and, with
// `centerOnChild`, settles with one entry exactly in the middle of the viewport (`onCenter`
// hears it); `Next` and `Previous` page by one line.
//
// Indices handed to scripts are 1-based; everything inside is 0-based, RefreshList(topIdx)
// included. The content sits in the viewport anchored at its top-left corner.
//
// Settling aims inside the bounds: the centring pull, a destination of Next/Previous and the
// final snap never take the content past an edge, so an end entry that cannot reach the middle
// rests at the edge. Before the pool exists nothing is centred. A script callback that raises
// reaches the script that called RefreshList; raised from the frame step it is logged with its
// traceback, and the step goes on.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Bounds.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/DrivenRectTransformTracker.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine

class ZBScrollRect : public engine::UIBehaviour,
                     public engine::ICanvasElement,
                     public engine::IInitializePotentialDragHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IScrollHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
  using CenterCallback = std::function<void(int index)>;
  using ItemCallback = std::function<void(engine::GameObject* item, int index)>;

  ZBScrollRect();
  ~ZBScrollRect() override;

  // --- the scroll view ---------------------------------------------------------------------
  engine::Ref<engine::RectTransform> m_Content;
  bool m_Horizontal = false;
  bool m_Vertical = true;
  MovementType m_MovementType = MovementType::Elastic;
  float m_Elasticity = 0.1f;
  bool m_Inertia = true;
  float m_DecelerationRate = 0.135f;
  float m_ScrollSensitivity = 1.0f;
  engine::Ref<engine::RectTransform> m_Viewport;

  engine::RectTransform* content() const { return m_Content.get(); }
  void set_content(engine::RectTransform* c) { m_Content = c; }
  engine::RectTransform* viewport() const { return m_Viewport.get(); }
  void set_viewport(engine::RectTransform* v);
  engine::Vector2 velocity() const { return m_Velocity; }
  void set_velocity(const engine::Vector2& v) { m_Velocity = v; }
  engine::Vector2Event& onValueChanged() { return m_OnValueChanged; }
  void set_onValueChanged(engine::Vector2Event e) { m_OnValueChanged = std::move(e); }

  engine::Vector2 normalizedPosition();
  void set_normalizedPosition(const engine::Vector2& v);
  float horizontalNormalizedPosition();
  void set_horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition();
  void set_verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
  void SetNormalizedPosition(float value, int axis);

  engine::RectTransform* viewRect();
  engine::RectTransform* rectTransform();

  bool IsActive() const override;
  void StopMovement() { m_Velocity = {}; }

  void OnInitializePotentialDrag(engine::PointerEventData& eventData) override;
  void OnBeginDrag(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnEndDrag(engine::PointerEventData& eventData) override;
  void OnScroll(engine::PointerEventData& data) override;

  virtual void SetContentAnchoredPosition(const engine::Vector2& position);
  void UpdateBounds();
  engine::Bounds GetBounds();
  void UpdatePrevData();
  void EnsureLayoutHasRebuilt();
  // How far the content, moved by `delta`, would have to move back to sit inside the view;
  // while settling, the pull toward the centred entry or the destination.
  engine::Vector2 CalculateOffset(const engine::Vector2& delta);
  static float RubberDelta(float overStretching, float viewSize);

  // Canvas element: bounds are taken after the layout pass.
  void Rebuild(engine::CanvasUpdate executing) override;
  void LayoutComplete() override {}
  void GraphicUpdateComplete() override {}
  engine::Transform* elementTransform() const override { return transform(); }
  bool IsElementDestroyed() const override { return destroyed(); }
  engine::Object* elementObject() override { return this; }

  // Layout element and controller: the list asks for nothing and drives nothing.
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  virtual float minWidth() const { return -1; }
  virtual float preferredWidth() const { return -1; }
  virtual float flexibleWidth() const { return m_flexibleWidth; }
  virtual float minHeight() const { return -1; }
  virtual float preferredHeight() const { return -1; }
  virtual float flexibleHeight() const { return -1; }
  virtual int layoutPriority() const { return -1; }
  virtual void SetLayoutHorizontal();
  virtual void SetLayoutVertical();
  void SetDirty();
  void SetDirtyCaching();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;
  void OnRectTransformDimensionsChange() override;

  // --- the item pool, paging and centring --------------------------------------------------
  CenterCallback onCenter;
  ItemCallback createCallback;
  ItemCallback changeCallback;
  engine::Ref<engine::GameObject> itemTemplate;
  engine::Vector2 itemSpace;
  int totalCount = 1;
  int itemNumber = 1;
  bool centerOnChild = true;
  engine::Vector2 padding;

  // Makes the pool when it does not exist, scrolls to entry `topIdx` when it is 0 or more,
  // sizes the content and fills every item. Throws std::invalid_argument, changing nothing,
  // when the list cannot be laid out (what is missing or wrong is named).
  void RefreshList(int topIdx);
  void RefreshList() { RefreshList(-1); }
  // Aim at the neighbouring line of the centred entry; its 1-based index. Throws
  // std::logic_error before the pool exists.
  int Next();
  int Previous();
  // The recycling step, run when the content moved; `v` is not used.
  void handleScrollRectValueChange(const engine::Vector2& v);

  float centerX();
  float centerY();
  int getIndexByLocalPosition(float x, float y);
  engine::Vector3 getLocalPositionByIndex(int index) const;
  void CenterToChild(engine::Vector2& offset);
  void notifyCenter();
  void setPageRatio(float curX, float curY);
  float topItemCenterPosX() const;
  float topItemCenterPosY() const;

  // For tests and tools.
  bool isInit() const { return m_isInit; }
  int itemCount() const { return m_itemCount; }
  int curTopIndex() const { return m_curTopIndex; }
  bool dragging() const { return m_Dragging; }
  const engine::Vector2& destination() const { return m_destPos; }
  engine::GameObject* item(int slot) const;

 private:
  void init();
  void resetContent();
  void notifyItemChange(engine::GameObject* obj, int index);
  void headToTail(int updateCount);
  void tailToHead(int updateCount);
  void Validate() const;
  // Hides the slots of `count` entries from `firstEntry` on (each slot once at most).
  void HideSlots(int firstEntry, int64_t count);
  void FrameStep();
  // The entry's item at its place, shown and filled, or hidden past the end.
  void Place(int entry);
  // Limits a settling move so that the content stays inside the view (enabled axes).
  engine::Vector2 KeepInside(engine::Vector2 move, const engine::Vector2& delta) const;
  // The normalized position on an axis from the bounds as they are.
  float NormalizedOnAxis(int axis) const;
  int PerLine() const { return itemNumber < 1 ? 1 : itemNumber; }
  template <class F>
  void CallScript(const char* what, F&& call);

  engine::Vector2Event m_OnValueChanged;
  engine::Vector2 m_PointerStartLocalCursor;
  engine::Vector2 m_ContentStartPosition;
  engine::Ref<engine::RectTransform> m_ViewRect;
  engine::Bounds m_ContentBounds;
  engine::Bounds m_ViewBounds;
  engine::Vector2 m_Velocity;
  bool m_Dragging = false;
  engine::Vector2 m_PrevPosition;
  engine::Bounds m_PrevContentBounds;
  engine::Bounds m_PrevViewBounds;
  bool m_HasRebuiltLayout = false;
  engine::Ref<engine::RectTransform> m_Rect;
  engine::DrivenRectTransformTracker m_Tracker;
  float m_flexibleWidth = -1;
  std::array<engine::Vector3, 4> m_Corners{};

  engine::Vector2 m_destPos;
  int m_curCenterIndex = -1;
  engine::Rect itemRect;
  int m_itemCount = 0;
  std::vector<engine::Ref<engine::GameObject>> itemArray;
  int m_curTopIndex = 0;
  bool m_isInit = false;
  float m_lastX = 0, m_lastY = 0;
  float m_ratio = 0.5f;
  int m_frameStep = 0;  // inside the frame step: script errors are logged, not raised
};
