/*
 * Scrolls a content rectangle inside a view and shows totalCount entries through a small pool of
 * recycled clones. RefreshList checks the settings, builds the pool on first use and fills it.
 * From then on LateUpdate moves the content and raises the value-changed event, whose handler
 * shifts the pool by whole lines. Entry k sits in slot k % m_itemCount and m_curTopIndex is the
 * entry at the pool's head; refresh and recycling both depend on this. Callbacks, Next and
 * Previous count from one, the code inside from zero.
 */
#include "framework/ui/ZBScrollRect.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/assets/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix4x4.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "script/ClassBuilder.h"

using engine::Bounds;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

HOSTWERK_COMPONENT(ZBScrollRect, engine::UIBehaviour, engine::Field("m_Content", &ZBScrollRect::m_Content),
                   engine::Field("m_Horizontal", &ZBScrollRect::m_Horizontal),
                   engine::Field("m_Vertical", &ZBScrollRect::m_Vertical),
                   engine::Field("m_MovementType", &ZBScrollRect::m_MovementType),
                   engine::Field("m_Elasticity", &ZBScrollRect::m_Elasticity),
                   engine::Field("m_Inertia", &ZBScrollRect::m_Inertia),
                   engine::Field("m_DecelerationRate", &ZBScrollRect::m_DecelerationRate),
                   engine::Field("m_ScrollSensitivity", &ZBScrollRect::m_ScrollSensitivity),
                   engine::Field("m_Viewport", &ZBScrollRect::m_Viewport),
                   engine::Field("itemTemplate", &ZBScrollRect::itemTemplate),
                   engine::Field("itemSpace", &ZBScrollRect::itemSpace),
                   engine::Field("totalCount", &ZBScrollRect::totalCount),
                   engine::Field("itemNumber", &ZBScrollRect::itemNumber),
                   engine::Field("centerOnChild", &ZBScrollRect::centerOnChild),
                   engine::Field("padding", &ZBScrollRect::padding));

// Scripts reach the scroll-view fields under their plain names (content, horizontal, ...);
// a script function assigned to a callback field becomes that callback.
HOSTWERK_WRAP(ZBScrollRect) {
  using S = ZBScrollRect;
  // The excluded fields get plain names below. viewport goes through its setter because a direct
  // write to m_Viewport would leave the view cached in m_ViewRect in use.
  cls.savedFieldsExcept({"m_Content", "m_Horizontal", "m_Vertical", "m_MovementType", "m_Elasticity", "m_Inertia",
                         "m_DecelerationRate", "m_ScrollSensitivity", "m_Viewport"})  // the list's own fields
      .enumeration("MovementType", {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}})
      .property("content", &S::content, &S::set_content)
      .field("horizontal", &S::m_Horizontal)
      .field("vertical", &S::m_Vertical)
      .field("movementType", &S::m_MovementType)
      .field("elasticity", &S::m_Elasticity)
      .field("inertia", &S::m_Inertia)
      .field("decelerationRate", &S::m_DecelerationRate)
      .field("scrollSensitivity", &S::m_ScrollSensitivity)
      .property("viewport", &S::viewport, &S::set_viewport)
      .property("velocity", &S::velocity, &S::set_velocity)
      .property("normalizedPosition", &S::normalizedPosition, &S::set_normalizedPosition)
      .property("horizontalNormalizedPosition", &S::horizontalNormalizedPosition,
                &S::set_horizontalNormalizedPosition)
      .property("verticalNormalizedPosition", &S::verticalNormalizedPosition, &S::set_verticalNormalizedPosition)
      .property("minWidth", &S::minWidth)
      .property("preferredWidth", &S::preferredWidth)
      .property("flexibleWidth", &S::flexibleWidth)
      .property("minHeight", &S::minHeight)
      .property("preferredHeight", &S::preferredHeight)
      .property("flexibleHeight", &S::flexibleHeight)
      .property("layoutPriority", &S::layoutPriority)
      .field("onCenter", &S::onCenter)
      .field("createCallback", &S::createCallback)
      .field("changeCallback", &S::changeCallback)
      .method("RefreshList", script::overloads(static_cast<void (S::*)()>(&S::RefreshList),
                                               static_cast<void (S::*)(int)>(&S::RefreshList)))
      .method("Next", &S::Next)
      .method("Previous", &S::Previous)
      .method("handleScrollRectValueChange", &S::handleScrollRectValueChange)
      .method("Rebuild", &S::Rebuild)
      .method("LayoutComplete", &S::LayoutComplete)
      .method("GraphicUpdateComplete", &S::GraphicUpdateComplete)
      .method("IsActive", &S::IsActive)
      .method("StopMovement", &S::StopMovement)
      .method("OnScroll", &S::OnScroll)
      .method("OnInitializePotentialDrag", &S::OnInitializePotentialDrag)
      .method("OnBeginDrag", &S::OnBeginDrag)
      .method("OnEndDrag", &S::OnEndDrag)
      .method("OnDrag", &S::OnDrag)
      .method("CalculateLayoutInputHorizontal", &S::CalculateLayoutInputHorizontal)
      .method("CalculateLayoutInputVertical", &S::CalculateLayoutInputVertical)
      .method("SetLayoutHorizontal", &S::SetLayoutHorizontal)
      .method("SetLayoutVertical", &S::SetLayoutVertical);
}

namespace {

// Float to integer, saturating: NaN is 0, values past the range are its ends.
int Saturate(double v) {
  // NaN passes neither range test below, and casting it or a value outside int's range is
  // undefined, so these cases are answered before the cast.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}
int CeilToInt(double v) { return Saturate(std::ceil(v)); }
int Saturate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Axis(const Vector3& v, int axis) { return axis == 0 ? v.x : v.y; }

bool IsPrimary(const engine::PointerEventData& d) { return d.button == engine::PointerEventData::InputButton::Left; }

// Marks the inside of the frame step, where script errors are logged instead of raised.
struct FrameStepScope {
  int& depth;
  explicit FrameStepScope(int& d) : depth(d) { ++depth; }
  ~FrameStepScope() { --depth; }
};

}  // namespace

ZBScrollRect::ZBScrollRect() { SetHooks(kLateUpdate); }

ZBScrollRect::~ZBScrollRect() = default;

// Outside the frame step, as when a script calls RefreshList, an exception goes on to the caller.
// Inside it the exception is logged under `what` and the step continues, so a failing callback
// does not cut off the movement and bookkeeping after it.
template <class F>
void ZBScrollRect::CallScript(const char* what, F&& call) {
  if (m_frameStep == 0) {
    call();
    return;
  }
  try {
    call();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("ZBScrollRect: ") + what + " failed: " + e.what());
  }
}

// --- the scroll view -----------------------------------------------------------------------

void ZBScrollRect::set_viewport(RectTransform* v) {
  m_Viewport = v;
  m_ViewRect.reset();  // the cached view follows the new viewport
  SetDirtyCaching();
}

// The cached reference is tested on each call, so a destroyed view is looked up afresh. A changed
// m_Viewport goes unnoticed while the old view lives, which is why set_viewport resets the cache.
RectTransform* ZBScrollRect::viewRect() {
  if (!m_ViewRect) m_ViewRect = m_Viewport;
  if (!m_ViewRect) m_ViewRect = rectTransform();
  return m_ViewRect.get();
}

RectTransform* ZBScrollRect::rectTransform() {
  if (!m_Rect) m_Rect = UIBehaviour::rectTransform();
  return m_Rect.get();
}

bool ZBScrollRect::IsActive() const { return UIBehaviour::IsActive() && m_Content; }

void ZBScrollRect::OnEnable() { engine::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this); }

// Clearing m_HasRebuiltLayout makes the next EnsureLayoutHasRebuilt ask for a new layout pass, and
// clearing the velocity keeps an old fling from resuming.
void ZBScrollRect::OnDisable() {
  engine::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
  m_HasRebuiltLayout = false;
  m_Tracker.Clear();
  m_Velocity = {};
  // A drag cut off here never hears its end: without this the list would never settle.
  m_Dragging = false;
}

void ZBScrollRect::OnDestroy() { engine::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this); }

void ZBScrollRect::OnRectTransformDimensionsChange() { SetDirty(); }

// Acts after layout, when the rectangles have their sizes. Storing the previous data with the
// fresh bounds keeps the next frame step from reporting the layout itself as a scroll.
void ZBScrollRect::Rebuild(engine::CanvasUpdate executing) {
  if (executing != engine::CanvasUpdate::PostLayout) return;
  UpdateBounds();
  UpdatePrevData();
  m_HasRebuiltLayout = true;
}

void ZBScrollRect::SetLayoutHorizontal() { m_Tracker.Clear(); }

void ZBScrollRect::SetLayoutVertical() {
  if (RectTransform* view = viewRect()) {
    const engine::Rect r = view->rect();
    m_ViewBounds = Bounds({r.center().x, r.center().y, 0}, {r.width, r.height, 0});
  }
  m_ContentBounds = GetBounds();
}

// The engine lays nothing out from a rectangle (there are no layout groups), so a layout
// mark has nothing to start; the active check is kept for when there is.
void ZBScrollRect::SetDirty() {
  if (!IsActive()) return;
}

void ZBScrollRect::SetDirtyCaching() {
  if (!IsActive()) return;
  engine::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
  SetDirty();
}

// Does nothing while the registry is already rebuilding, because forcing a pass from inside one
// would re-enter it.
void ZBScrollRect::EnsureLayoutHasRebuilt() {
  if (!m_HasRebuiltLayout && !engine::CanvasUpdateRegistry::IsRebuildingLayout())
    engine::CanvasUpdateRegistry::ForceUpdateCanvases();
}

// Expresses the content's box in the view's local space, which m_ViewBounds also uses, so their
// edges compare directly. The upright box around all transformed corners is kept, which also
// covers a scaled or rotated content.
Bounds ZBScrollRect::GetBounds() {
  RectTransform* content = m_Content.get();
  RectTransform* view = viewRect();
  if (!content || !view) return Bounds();
  constexpr float kMax = std::numeric_limits<float>::max();
  Vector3 vMin(kMax, kMax, kMax), vMax(-kMax, -kMax, -kMax);
  m_Corners = content->GetWorldCorners();
  const engine::Matrix4x4 toLocal = view->worldToLocalMatrix();
  for (const Vector3& corner : m_Corners) {
    const Vector3 v = toLocal.MultiplyPoint3x4(corner);
    vMin = {std::min(v.x, vMin.x), std::min(v.y, vMin.y), std::min(v.z, vMin.z)};
    vMax = {std::max(v.x, vMax.x), std::max(v.y, vMax.y), std::max(v.z, vMax.z)};
  }
  Bounds b;
  b.SetMinMax(vMin, vMax);
  return b;
}

void ZBScrollRect::UpdateBounds() {
  RectTransform* view = viewRect();
  if (!view) {
    m_ViewBounds = m_ContentBounds = Bounds();
    return;
  }
  const engine::Rect r = view->rect();
  m_ViewBounds = Bounds({r.center().x, r.center().y, 0}, {r.width, r.height, 0});
  m_ContentBounds = GetBounds();
  RectTransform* content = m_Content.get();
  if (!content) return;
  // A content smaller than the view counts as view-sized, grown away from its pivot.
  Vector3 size = m_ContentBounds.size(), centre = m_ContentBounds.center;
  // The stretch keeps the edge the pivot sits on in place. With pivot.x 0, a content 60 wide
  // centred at 30 in a view 100 wide has an excess of 40: the centre moves by 40 * 0.5 to 50, the
  // width becomes 100 and the left edge stays at 0.
  const Vector2 pivot = content->pivot();
  const Vector3 excess = m_ViewBounds.size() - size;
  if (excess.x > 0) {
    centre.x -= excess.x * (pivot.x - 0.5f);
    size.x = m_ViewBounds.size().x;
  }
  if (excess.y > 0) {
    centre.y -= excess.y * (pivot.y - 0.5f);
    size.y = m_ViewBounds.size().y;
  }
  m_ContentBounds = Bounds(centre, size);
}

void ZBScrollRect::UpdatePrevData() {
  m_PrevPosition = m_Content ? m_Content->anchoredPosition() : Vector2();
  m_PrevViewBounds = m_ViewBounds;
  m_PrevContentBounds = m_ContentBounds;
}

// Turns a pull past the edge into a smaller stretch of the same sign that approaches viewSize. For
// 100 units over in a view of 100, 1 - 1 / (0.55 + 1) is about 0.355, so about 35.5 units show.
float ZBScrollRect::RubberDelta(float overStretching, float viewSize) {
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * engine::Mathf::Sign(overStretching);
}

// Limits a move made on top of `delta` so that neither content edge comes inside the view. With
// the view at 0..100, the content at -50..150 and no delta, lo is -50 and hi is 50, so a move of
// 80 becomes 50. UpdateBounds makes the content at least view-sized, which keeps lo from exceeding
// hi.
Vector2 ZBScrollRect::KeepInside(Vector2 move, const Vector2& delta) const {
  const Vector3 cMin = m_ContentBounds.min(), cMax = m_ContentBounds.max();
  const Vector3 vMin = m_ViewBounds.min(), vMax = m_ViewBounds.max();
  const bool enabled[2] = {m_Horizontal, m_Vertical};
  for (int axis = 0; axis < 2; ++axis) {
    float& m = Axis(move, axis);
    if (!enabled[axis]) {
      m = 0;
      continue;
    }
    const float d = axis == 0 ? delta.x : delta.y;
    const float lo = Axis(vMax, axis) - (Axis(cMax, axis) + d);  // the far edge stays past the view's
    const float hi = Axis(vMin, axis) - (Axis(cMin, axis) + d);  // the near edge too
    m = std::max(lo, std::min(m, hi));
  }
  return move;
}

// Returns how far the content, once moved by `delta`, still has to go: back to an edge it has
// passed or, when idle at rest, toward a paging destination or the centred entry. It has side
// effects: it may call onCenter, and it clears a destination that has been reached. Unrestricted
// movement gets neither edges nor centring.
Vector2 ZBScrollRect::CalculateOffset(const Vector2& delta) {
  Vector2 offset;
  if (m_MovementType == MovementType::Unrestricted) return offset;
  Vector2 cMin(m_ContentBounds.min().x, m_ContentBounds.min().y);
  Vector2 cMax(m_ContentBounds.max().x, m_ContentBounds.max().y);
  const Vector3 vMin = m_ViewBounds.min(), vMax = m_ViewBounds.max();
  // The left edge is tested first here and the top edge below, so the list's start wins if both
  // edges lie inside the view. With the view at 0..100 and the content's left edge at 30, offset.x
  // is -30.
  if (m_Horizontal) {
    cMin.x += delta.x;
    cMax.x += delta.x;
    if (cMin.x > vMin.x)
      offset.x = vMin.x - cMin.x;
    else if (cMax.x < vMax.x)
      offset.x = vMax.x - cMax.x;
  }
  if (m_Vertical) {
    cMin.y += delta.y;
    cMax.y += delta.y;
    if (cMax.y < vMax.y)
      offset.y = vMax.y - cMax.y;
    else if (cMin.y > vMin.y)
      offset.y = vMin.y - cMin.y;
  }
  if (!m_Dragging && std::fabs(static_cast<double>(offset.x)) < 0.1 && std::fabs(static_cast<double>(offset.y)) < 0.1) {
    // Settling: pull toward the destination or the centred entry, along the scroll axis,
    // never so far that an edge comes inside the view.
    if (m_destPos == Vector2()) {
      Vector2 pull = offset;
      CenterToChild(pull);
      return KeepInside(pull, delta);
    }
    Vector2 toDest = offset;
    if (m_Vertical)
      toDest.y = centerY() - m_destPos.y;
    else
      toDest.x = centerX() - m_destPos.x;
    // Limited before the length test, so that a destination near the list's end, which cannot
    // reach the view's centre, counts as reached once the edge stops the content.
    toDest = KeepInside(toDest, delta);
    if (toDest.magnitude() < 0.1f) m_destPos = Vector2();
    return toDest;
  }
  notifyCenter();
  return offset;
}

void ZBScrollRect::SetContentAnchoredPosition(const Vector2& position) {
  RectTransform* content = m_Content.get();
  if (!content) return;
  const Vector2 current = content->anchoredPosition();
  Vector2 p = position;
  if (!m_Horizontal) p.x = current.x;
  if (!m_Vertical) p.y = current.y;
  if (p != current) {
    content->set_anchoredPosition(p);
    UpdateBounds();
  }
}

void ZBScrollRect::OnInitializePotentialDrag(engine::PointerEventData& eventData) {
  if (!IsPrimary(eventData)) return;
  m_Velocity = {};
}

void ZBScrollRect::OnBeginDrag(engine::PointerEventData& eventData) {
  if (!IsPrimary(eventData) || !IsActive()) return;
  RectTransform* view = viewRect();
  if (!view) return;
  UpdateBounds();
  // OnDrag measures from these starting points and not from the previous event, so errors do not
  // add up and the content stays under the pointer.
  m_PointerStartLocalCursor = {};
  Vector2 local;
  if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, eventData.position,
                                                                       eventData.pressEventCamera(), local))
    m_PointerStartLocalCursor = local;
  m_ContentStartPosition = m_Content->anchoredPosition();
  m_Dragging = true;
}

void ZBScrollRect::OnDrag(engine::PointerEventData& eventData) {
  if (!IsPrimary(eventData) || !IsActive()) return;
  RectTransform* view = viewRect();
  Vector2 local;
  if (!view || !engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, eventData.position,
                                                                                  eventData.pressEventCamera(), local))
    return;
  UpdateBounds();
  Vector2 position = m_ContentStartPosition + (local - m_PointerStartLocalCursor);
  const Vector2 offset = CalculateOffset(position - m_Content->anchoredPosition());
  position += offset;
  // Elastic movement gives part of the overshoot back. Dragged 100 past the edge in a view of 100,
  // offset is -100 and position is at the edge again; subtracting RubberDelta(-100), about -35.5,
  // leaves the content 35.5 past it.
  if (m_MovementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, m_ViewBounds.size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, m_ViewBounds.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ZBScrollRect::OnEndDrag(engine::PointerEventData& eventData) {
  if (!IsPrimary(eventData)) return;
  m_Dragging = false;
}

void ZBScrollRect::OnScroll(engine::PointerEventData& data) {
  if (!IsActive()) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  Vector2 delta = data.scrollDelta;
  delta.y *= -1;
  // On a one-axis list the larger wheel component drives the scroll: a scrollDelta of (3, 1) is
  // (3, -1) after the flip, and a vertical list moves by 3 times the sensitivity.
  if (m_Vertical && !m_Horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (m_Horizontal && !m_Vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  const Vector2 anchored = m_Content->anchoredPosition();
  Vector2 position = anchored + delta * m_ScrollSensitivity;
  if (m_MovementType == MovementType::Clamped) position += CalculateOffset(position - anchored);
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void ZBScrollRect::LateUpdate() {
  if (!m_Content) return;
  FrameStepScope scope(m_frameStep);
  try {
    FrameStep();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("ZBScrollRect: frame step failed: ") + e.what());
  }
}

// One frame in order: measure, move a free content by spring or inertia, take the velocity of a
// dragged one, then announce a change. The announcement comes last because it refills the pool and
// has to see where the content ended up.
void ZBScrollRect::FrameStep() {
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  RectTransform* content = m_Content.get();
  if (!content) return;  // gone during the layout pass
  const float dt = engine::Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset(Vector2());
  if (!m_Dragging && (offset != Vector2() || m_Velocity != Vector2())) {
    const Vector2 anchored = content->anchoredPosition();
    Vector2 position = anchored;
    for (int axis = 0; axis < 2; ++axis) {
      float& v = Axis(m_Velocity, axis);
      const float here = axis == 0 ? anchored.x : anchored.y;
      const float off = Axis(offset, axis);
      if (m_MovementType == MovementType::Elastic && off != 0) {
        Axis(position, axis) = engine::Mathf::SmoothDamp(here, here + off, v, m_Elasticity,
                                                         std::numeric_limits<float>::infinity(), dt);
      } else if (m_Inertia) {
        // m_DecelerationRate is the share of velocity left after one second. With a rate of 0.25
        // and dt 0.5 the factor is 0.5: 100 drops to 50 and the content moves 25. Below 1 the axis
        // stops, as decay alone would only creep toward zero.
        v *= std::pow(m_DecelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        Axis(position, axis) += v * dt;
      } else {
        v = 0;
      }
    }
    if (m_Velocity != Vector2()) {
      if (m_MovementType == MovementType::Clamped) {
        offset = CalculateOffset(position - anchored);
        position += offset;
      }
      // Inertia has already zeroed speeds under 1, so a small nonzero velocity here comes from the
      // spring, whose last approach is cut short.
      if (centerOnChild && m_isInit && offset.magnitude() < 0.5f && m_Velocity.magnitude() < 0.5f) {
        // Close enough and slow enough: onto the centred entry exactly (as far as the edges allow).
        m_Velocity = {};
        offset = {};
        const float cx = centerX(), cy = centerY();
        const Vector3 p = getLocalPositionByIndex(getIndexByLocalPosition(cx, cy));
        position = anchored + KeepInside({cx - p.x, cy - p.y}, Vector2());
      }
      SetContentAnchoredPosition(position);
    }
  }
  if (m_Dragging && m_Inertia && dt > 0) {
    // A frame of no time measures nothing: the velocity stays.
    const Vector2 measured = (content->anchoredPosition() - m_PrevPosition) / dt;
    // Blends toward the measured speed to even out jerky input: at dt 0.02 the weight is 0.2, so
    // from 0 with 500 measured the velocity becomes 100.
    m_Velocity = Vector2::Lerp(m_Velocity, measured, dt * 10);
  }
  // Compares with the last snapshot, so a move is noticed here whichever code made it. init adds
  // handleScrollRectValueChange to this event, and that is how the pool follows the content.
  if (m_ViewBounds != m_PrevViewBounds || m_ContentBounds != m_PrevContentBounds ||
      content->anchoredPosition() != m_PrevPosition) {
    // The bounds are current here (taken at the start, and again by any move since).
    const Vector2 normalized(NormalizedOnAxis(0), NormalizedOnAxis(1));
    CallScript("a value-changed listener", [&] { m_OnValueChanged.Invoke(normalized); });
    // Reached also after a listener has failed, since CallScript logs the error; otherwise the
    // same change would be announced again on the next frame.
    UpdatePrevData();
  }
}

// Gives 0 with the view at the content's low end and 1 at its high end, so on the vertical axis 1
// is the top. For a view at 0..100 and a content at -50..150 it is 50 / (200 - 100) = 0.5.
float ZBScrollRect::NormalizedOnAxis(int axis) const {
  const float cSize = Axis(m_ContentBounds.size(), axis), vSize = Axis(m_ViewBounds.size(), axis);
  const float vMin = Axis(m_ViewBounds.min(), axis), cMin = Axis(m_ContentBounds.min(), axis);
  if (cSize <= vSize) return vMin > cMin ? 1.0f : 0.0f;
  return (vMin - cMin) / (cSize - vSize);
}

float ZBScrollRect::horizontalNormalizedPosition() {
  UpdateBounds();
  return NormalizedOnAxis(0);
}

float ZBScrollRect::verticalNormalizedPosition() {
  UpdateBounds();
  return NormalizedOnAxis(1);
}

// One bounds update serves both axes: the second would find the same bounds.
Vector2 ZBScrollRect::normalizedPosition() {
  UpdateBounds();
  return {NormalizedOnAxis(0), NormalizedOnAxis(1)};
}

void ZBScrollRect::set_normalizedPosition(const Vector2& v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

// Solves NormalizedOnAxis for the content's position. With 100 units hidden, the view's low edge
// at 0 and a value of 0.25, targetMin is -25, and a content whose low edge is at -50 moves by 25.
// The value is not limited to 0..1, and a locked axis is moved as well.
void ZBScrollRect::SetNormalizedPosition(float value, int axis) {
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  RectTransform* content = m_Content.get();
  if (!content || (axis != 0 && axis != 1)) return;
  const float hidden = Axis(m_ContentBounds.size(), axis) - Axis(m_ViewBounds.size(), axis);
  const float targetMin = Axis(m_ViewBounds.min(), axis) - value * hidden;
  Vector3 local = content->localPosition();
  float& coordinate = axis == 0 ? local.x : local.y;
  const float newCoordinate = coordinate + targetMin - Axis(m_ContentBounds.min(), axis);
  if (std::fabs(coordinate - newCoordinate) > 0.01f) {
    coordinate = newCoordinate;
    content->set_localPosition(local);
    Axis(m_Velocity, axis) = 0;
    UpdateBounds();
  }
}

// --- the item pool, paging and centring ----------------------------------------------------

GameObject* ZBScrollRect::item(int slot) const {
  return slot >= 0 && slot < static_cast<int>(itemArray.size()) ? itemArray[slot].get() : nullptr;
}

// Runs before RefreshList changes anything, so a refused call leaves the list as it was. Before
// init the item size comes from the template, later from itemRect, and the template and viewport
// are no longer asked for.
void ZBScrollRect::Validate() const {
  auto refuse = [](const std::string& why) { throw std::invalid_argument("ZBScrollRect.RefreshList: " + why); };
  if (!m_Content) refuse("no content");
  float w = itemRect.width, h = itemRect.height;
  if (!m_isInit) {
    if (!itemTemplate) refuse("no itemTemplate");
    if (!m_Viewport) refuse("no viewport");
    auto* rect = dynamic_cast<const RectTransform*>(itemTemplate->transform());
    if (!rect) refuse("the itemTemplate '" + itemTemplate->name() + "' has no RectTransform");
    w = rect->rect().width;
    h = rect->rect().height;
  }
  if (itemNumber < 1) refuse("itemNumber must be at least 1, not " + std::to_string(itemNumber));
  // The axes the list steps along: the scroll axis, and across it when a line holds several.
  const bool alongX = m_Horizontal || !m_Vertical || itemNumber > 1;
  const bool alongY = !m_Horizontal || m_Vertical || itemNumber > 1;
  // The step is a divisor when lines and indices are computed. A negative space is allowed while
  // the step stays above zero (100 with -20 gives 80), and writing the test as !(step > 0) refuses
  // NaN too.
  if (alongX && !(w + itemSpace.x > 0))
    refuse("item width plus itemSpace.x must be positive, not " + std::to_string(w + itemSpace.x));
  if (alongY && !(h + itemSpace.y > 0))
    refuse("item height plus itemSpace.y must be positive, not " + std::to_string(h + itemSpace.y));
}

// topIdx counts from 0. A negative value keeps the present head and scroll position and only
// refreshes the content's size and the entries shown.
void ZBScrollRect::RefreshList(int topIdx) {
  Validate();
  if (!m_isInit) init();
  RectTransform* content = m_Content.get();
  const int n = PerLine();
  if (topIdx >= 0) {
    // With 3 per line, topIdx 7 gives 7 - 1 = 6. The content is then shifted by that line's
    // leading edge: at width 100, space 10, no padding and one per line, entry 2 has its centre at
    // 270, so local.x becomes -220.
    m_curTopIndex = topIdx - topIdx % n;  // the pool starts at a whole line
    Vector3 local = content->localPosition();
    if (m_Horizontal)
      local.x = -(topItemCenterPosX() - itemRect.width * 0.5f);
    else
      local.y = topItemCenterPosY() - itemRect.height * 0.5f;
    content->set_localPosition(local);
  }
  resetContent();
  for (int i = 0; i < static_cast<int>(itemArray.size()); ++i) {
    // The slot has to follow the rule the recycling code uses: with 8 slots and head 6, entries 6
    // and 7 take slots 6 and 7, and entries 8 to 13 take slots 0 to 5.
    const int64_t k = static_cast<int64_t>(m_curTopIndex) + i;
    GameObject* obj = item(static_cast<int>(((k % m_itemCount) + m_itemCount) % m_itemCount));
    if (!obj) continue;
    obj->transform()->set_localPosition(getLocalPositionByIndex(Saturate(k)));
    if (k < totalCount) {
      // The callback sees the item before it is shown.
      notifyItemChange(obj, static_cast<int>(k) + 1);
      obj->SetActive(true);
    } else {
      obj->SetActive(false);
    }
  }
  // No entry counts as reported after a refresh, so onCenter fires again even for the same centred
  // entry.
  m_curCenterIndex = -1;
  notifyCenter();
}

void ZBScrollRect::init() {
  GameObject* tpl = itemTemplate.get();
  // A template placed in the scene is hidden; one from a bundle has no parent and stays as it is.
  if (tpl->transform()->parent()) tpl->SetActive(false);
  itemRect = dynamic_cast<RectTransform*>(tpl->transform())->rect();
  m_OnValueChanged.AddListener([this](Vector2 v) { handleScrollRectValueChange(v); });
  RectTransform* view = m_Viewport.get();
  RectTransform* content = m_Content.get();
  // The position formulas count x rightwards and y downwards, as negative numbers, from the
  // top-left corner, so both pivots go there.
  view->set_pivot({0, 1});
  content->set_pivot({0, 1});
  const Vector2 viewSize = view->rect().size();
  const float w = itemRect.width, h = itemRect.height, sx = itemSpace.x, sy = itemSpace.y;
  const int n = PerLine();
  int lines;
  if (m_Horizontal) {
    // Enough lines to cover the view; one more is added below for the part that scrolling
    // uncovers. A view of 350 with a step of 110 needs ceil(3.18) = 4, so 5 lines, and at 2 per
    // line the pool holds 10.
    lines = CeilToInt(static_cast<double>(viewSize.x) / (w + sx));
    // Centres the lines across the scroll axis, replacing the padding set there: 3 items of height
    // 100 with space 10 in a view 350 high leave (350 - 300 - 20) / 2 = 15.
    padding.y = (viewSize.y - h * n - sy * (n - 1)) * 0.5f;
  } else {
    lines = CeilToInt(static_cast<double>(viewSize.y) / (h + sy));
    padding.x = (viewSize.x - w * n - sx * (n - 1)) * 0.5f;
  }
  lines = std::max(lines, 0);
  m_itemCount = Saturate(static_cast<int64_t>(n) * (static_cast<int64_t>(lines) + 1));
  itemArray.assign(static_cast<size_t>(m_itemCount), engine::Ref<GameObject>());
  for (int i = 0; i < m_itemCount; ++i) {
    GameObject* clone = engine::Instantiate(tpl);
    clone->set_name(clone->name() + std::to_string(i + 1));
    clone->transform()->SetParent(content, false);
    clone->transform()->set_localPosition(getLocalPositionByIndex(i));
    clone->SetActive(true);
    itemArray[static_cast<size_t>(i)] = clone;
    // The number passed is the pool slot counted from 1, not a list entry; entries arrive through
    // changeCallback.
    if (createCallback) createCallback(clone, i + 1);
  }
  m_isInit = true;
}

void ZBScrollRect::resetContent() {
  RectTransform* content = m_Content.get();
  // A started line counts in full: 10 entries at 3 per line give 4 lines, which at height 100,
  // space 10 and padding 5 make 440 + 10 = 450.
  const double lines = std::ceil(static_cast<double>(totalCount) / PerLine());
  Vector2 size = content->sizeDelta();
  if (m_Horizontal)
    size.x = static_cast<float>((itemRect.width + itemSpace.x) * lines + 2.0 * padding.x);
  else
    size.y = static_cast<float>((itemRect.height + itemSpace.y) * lines + 2.0 * padding.y);
  content->set_sizeDelta(size);
}

float ZBScrollRect::topItemCenterPosX() const {
  const double q = std::floor(static_cast<double>(m_curTopIndex) / PerLine());
  return static_cast<float>(padding.x + (q + 0.5) * itemRect.width + q * itemSpace.x);
}

float ZBScrollRect::topItemCenterPosY() const {
  const double q = std::floor(static_cast<double>(m_curTopIndex) / PerLine());
  return static_cast<float>(padding.y + (q + 0.5) * itemRect.height + q * itemSpace.y);
}

// Gives the centre of the entry's cell; the quotient is the line along the scroll axis and the
// remainder the place within it. In a vertical list with 3 per line, size 100, space 10 and no
// padding, index 7 is row 2, column 1: x = 10 + 150 = 160 and y = -250 - 20 = -270.
Vector3 ZBScrollRect::getLocalPositionByIndex(int index) const {
  const int n = PerLine();
  const double q = std::floor(static_cast<double>(index) / n);
  const double r = index % n;
  const double column = m_Vertical ? r : q, row = m_Vertical ? q : r;
  const double x = itemSpace.x * column + padding.x + itemRect.width * (column + 0.5);
  const double y = -padding.y - (row + 0.5) * itemRect.height - row * itemSpace.y;
  return {static_cast<float>(x), static_cast<float>(y), 0};
}

void ZBScrollRect::notifyItemChange(GameObject* obj, int index) {
  if (changeCallback) CallScript("changeCallback", [&] { changeCallback(obj, index); });
}

// Moves the pool toward later entries, one at a time. The head entry t and the new tail entry t +
// m_itemCount share a slot, so the same clone is placed, shown and refilled: with 10 slots and
// head 0, slot 0 takes entry 10.
void ZBScrollRect::headToTail(int updateCount) {
  const int64_t times = static_cast<int64_t>(updateCount) * PerLine();
  if (times < 1) return;
  for (int64_t j = 0; j < times && m_curTopIndex < INT_MAX; ++j) {
    const int t = m_curTopIndex;
    const int64_t k = static_cast<int64_t>(t) + m_itemCount;  // just past the pool's tail
    if (k >= totalCount) {
      // Every later step only hides a slot: hide each once and move the head all the way.
      HideSlots(t, times - j);
      m_curTopIndex = Saturate(static_cast<int64_t>(t) + (times - j));
      return;
    }
    if (GameObject* obj = item(t % m_itemCount)) {
      obj->transform()->set_localPosition(getLocalPositionByIndex(static_cast<int>(k)));
      obj->SetActive(true);
      notifyItemChange(obj, static_cast<int>(k) + 1);
    }
    m_curTopIndex = t + 1;
  }
}

// The reverse of headToTail: entry k before the head takes the slot of the tail entry k +
// m_itemCount. It stops at entry 0, so the head does not go negative.
void ZBScrollRect::tailToHead(int updateCount) {
  const int64_t times = static_cast<int64_t>(updateCount) * PerLine();
  if (times <= 0) return;
  for (int64_t j = 0; j < times; ++j) {
    const int t = m_curTopIndex;
    const int k = t - 1;
    if (k < 0) return;
    // With 20 entries, the head at 26 and enough steps asked for, entries 25 down to 20 make 25 -
    // 20 + 1 = 6 hiding steps, and the head lands on 20.
    if (k >= totalCount) {
      // Steps down to the list's end only hide slots: hide each once and skip them.
      const int64_t hiding = std::min<int64_t>(times - j, static_cast<int64_t>(k) - std::max(totalCount, 0) + 1);
      HideSlots(Saturate(static_cast<int64_t>(k) - hiding + 1), hiding);
      m_curTopIndex = Saturate(static_cast<int64_t>(t) - hiding);
      j += hiding - 1;
      continue;
    }
    if (GameObject* obj = item(k % m_itemCount)) {
      obj->transform()->set_localPosition(getLocalPositionByIndex(k));
      obj->SetActive(true);
      notifyItemChange(obj, k + 1);
    }
    m_curTopIndex = t - 1;
  }
}

void ZBScrollRect::HideSlots(int firstEntry, int64_t count) {
  // More steps than slots would only return to slots already hidden, so a long jump costs one pass
  // over the pool at most.
  const int64_t n = std::min<int64_t>(count, m_itemCount);
  for (int64_t i = 0; i < n; ++i)
    if (GameObject* obj = item(static_cast<int>((firstEntry + i) % m_itemCount))) obj->SetActive(false);
}

// Moves as many lines as bring the head line's centre back within half a step of the leading
// edge: rounding the distance up instead would overshoot past the band on the other side and
// leave an entry in view unfilled until the content moves again.
void ZBScrollRect::handleScrollRectValueChange(const Vector2&) {
  RectTransform* content = m_Content.get();
  if (!m_isInit || !content || m_itemCount < 1) return;
  const Vector3 local = content->localPosition();
  const bool horizontal = m_Horizontal;
  const double step = horizontal ? itemRect.width + itemSpace.x : itemRect.height + itemSpace.y;
  if (!(step > 0)) return;
  // How far the head line's centre is past the leading edge, toward the later entries.
  const double a = horizontal ? -(static_cast<double>(local.x) + topItemCenterPosX())
                              : static_cast<double>(local.y) - topItemCenterPosY();
  // At step 100 and a = 260, ceil(2.6 - 0.5) = 3 lines go to the tail and the distance becomes 260
  // - 300 = -40, inside the band of 50 on either side.
  if (a > step * 0.5)
    headToTail(CeilToInt(a / step - 0.5));
  else if (a < -step * 0.5)
    tailToHead(CeilToInt(-a / step - 0.5));
}

// The view's centre in the content's coordinates. Scrolling on makes the anchored x more negative,
// so a view 400 wide with the content at -150 is centred on 200 + 150 = 350.
float ZBScrollRect::centerX() {
  RectTransform* view = viewRect();
  const float half = view ? view->rect().width * 0.5f : 0.0f;
  return m_Horizontal && m_Content ? half - m_Content->anchoredPosition().x : half;
}

float ZBScrollRect::centerY() {
  RectTransform* view = viewRect();
  const float half = view ? view->rect().height * -0.5f : 0.0f;
  return m_Vertical && m_Content ? half - m_Content->anchoredPosition().y : half;
}

// Remembers which way the centre last moved: m_ratio is 0.1 toward later entries and 0.9 when
// going back. An unmoved centre keeps the earlier ratio, so the choice does not flip while the
// list rests.
void ZBScrollRect::setPageRatio(float curX, float curY) {
  if (m_Vertical) {
    if (curY > m_lastY) m_ratio = 0.9f;
    if (curY < m_lastY) m_ratio = 0.1f;
  } else {
    if (curX > m_lastX) m_ratio = 0.1f;
    if (curX < m_lastX) m_ratio = 0.9f;
  }
  m_lastX = curX;
  m_lastY = curY;
}

// Finds the entry for a point, leaning toward the direction of travel, which each call updates.
// With width 100 and no space or padding, entries 1 and 2 are centred at 150 and 250. Moving on,
// 165 gives 1.55 and rounds to 2; moving back, 235 gives 1.45 and rounds to 1. Just over a tenth
// of an item past a centre thus turns the page.
int ZBScrollRect::getIndexByLocalPosition(float x, float y) {
  setPageRatio(x, y);
  const double w = itemRect.width, h = itemRect.height, sx = itemSpace.x, sy = itemSpace.y;
  const double fx = (x - padding.x - w * m_ratio) / (w + sx);
  const double fy = (padding.y + y + h * m_ratio) / (-h - sy);
  const double along = m_Vertical ? fy : fx;
  // The cast cuts toward zero, so half is added or taken off by sign to round to the nearest line.
  // With one entry per line the result is not clamped and can lie outside the list.
  const int line = Saturate(along < 0 ? along - 0.5 : along + 0.5);
  const int n = PerLine();
  if (n == 1) return line;
  // Several entries per line: the cell across the scroll axis under the centre, in the list.
  const double across = m_Vertical ? (x - padding.x) / (w + sx) : (-y - padding.y) / (h + sy);
  const int cell = std::clamp(Saturate(std::floor(across)), 0, n - 1);
  int64_t index = static_cast<int64_t>(line) * n + cell;
  if (totalCount > 0) index = std::clamp<int64_t>(index, 0, totalCount - 1);
  return Saturate(index);
}

void ZBScrollRect::notifyCenter() {
  if (!m_isInit) return;
  const int idx = getIndexByLocalPosition(centerX(), centerY());
  if (idx == m_curCenterIndex || !onCenter || idx < 0 || idx >= totalCount) return;
  // Noted first: a callback that raises is not called again for the same entry.
  m_curCenterIndex = idx;
  CallScript("onCenter", [&] { onCenter(idx + 1); });
}

// Replaces the scroll-axis part of `offset` with the distance that centres the entry. The index
// may lie outside the list; KeepInside in CalculateOffset then stops the pull at the edge.
void ZBScrollRect::CenterToChild(Vector2& offset) {
  if (!m_isInit || !centerOnChild) return;
  const int idx = getIndexByLocalPosition(centerX(), centerY());
  if (idx != m_curCenterIndex && idx >= 0 && onCenter && idx < totalCount) {
    m_curCenterIndex = idx;
    CallScript("onCenter", [&] { onCenter(idx + 1); });
  }
  const Vector3 p = getLocalPositionByIndex(idx);
  if (m_Vertical)
    offset.y = centerY() - p.y;
  else
    offset.x = centerX() - p.x;
}

// Only stores the target's centre in m_destPos and returns its number; the pull comes from
// CalculateOffset in later frames. A step is a whole line: with 10 entries, 3 per line and entry 8
// centred, min(8 + 3, 9) = 9 is chosen and 10 returned.
int ZBScrollRect::Next() {
  if (!m_isInit) throw std::logic_error("ZBScrollRect.Next: the list has no items yet (call RefreshList first)");
  const int idx = getIndexByLocalPosition(centerX(), centerY());
  const int last = totalCount - 1;
  int t = idx >= last ? last : static_cast<int>(std::min<int64_t>(static_cast<int64_t>(idx) + PerLine(), last));
  if (t < 0 && totalCount > 0) t = 0;
  const Vector3 p = getLocalPositionByIndex(t);
  m_destPos = {p.x, p.y};
  return t + 1;
}

int ZBScrollRect::Previous() {
  if (!m_isInit)
    throw std::logic_error("ZBScrollRect.Previous: the list has no items yet (call RefreshList first)");
  const int idx = getIndexByLocalPosition(centerX(), centerY());
  int t = idx > 0 ? static_cast<int>(std::max<int64_t>(static_cast<int64_t>(idx) - PerLine(), 0)) : 0;
  // The centre can lie past the end after totalCount has shrunk, so the target is held to the last
  // entry.
  if (totalCount > 0) t = std::min(t, totalCount - 1);
  const Vector3 p = getLocalPositionByIndex(t);
  m_destPos = {p.x, p.y};
  return t + 1;
}
