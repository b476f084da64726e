/*
 * Derives a UI element's rectangle and anchored position on demand from the anchors, pivot, size
 * delta and the parent's rectangle. The position itself is stored only as the transform's local
 * position, so the anchored position is that minus a reference point which moves whenever the
 * parent or the anchors change. Every shape setter therefore goes through ChangeShape, which
 * records the anchored positions, applies the change, writes them back and then notifies. The
 * inset, offset and size helpers are built on those setters.
 */
#include "engine/ui/RectTransform.h"

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

// A RectTransform is not added beside the transform: it takes the transform's place.
HOSTWERK_REGISTER_IMPL(RectTransform, Transform, [](GameObject& go) -> Component* { return RectTransform::Ensure(go); },
                       Field<RectTransform>("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin),
                       Field<RectTransform>("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax),
                       Field<RectTransform>("pivot", &RectTransform::pivot, &RectTransform::set_pivot),
                       Field<RectTransform>("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta),
                       Field<RectTransform>("anchoredPosition", &RectTransform::anchoredPosition,
                                            &RectTransform::set_anchoredPosition));

namespace {
// Each axis has its own fraction, and a pivot outside 0 to 1 extrapolates beyond the anchors.
Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, const Vector2& t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

float& At(Vector2& v, int i) { return i == 0 ? v.x : v.y; }

// Every UI behaviour on the object hears `call`; one destroyed by an earlier one is skipped.
template <class F>
void TellUIBehaviours(GameObject* go, F&& call) {
  // The behaviours are gathered before any is called, because a callback may add or remove
  // components and so disturb a loop over the live list. Activity is checked just before each
  // call, so one that an earlier callback switched off is left out.
  std::vector<Ref<UIBehaviour>> list;
  for (auto& c : go->components())
    if (auto* u = dynamic_cast<UIBehaviour*>(c.get()); u && !u->destroyed()) list.emplace_back(u);
  for (auto& r : list)
    if (UIBehaviour* u = r.get(); u && u->IsActive()) call(*u);
}

void TellParentChanged(Transform* t) {
  TellUIBehaviours(t->gameObject(), [](UIBehaviour& u) { u.OnTransformParentChanged(); });
  // Goes down through plain transforms too. The children are copied first so that a callback which
  // reparents one does not upset the loop.
  for (Transform* c : std::vector<Transform*>(t->children())) TellParentChanged(c);
}
}  // namespace

RectTransform* RectTransform::Ensure(GameObject& go) {
  if (auto* r = dynamic_cast<RectTransform*>(go.transform())) return r;
  return static_cast<RectTransform*>(go.ReplaceTransform(std::make_unique<RectTransform>()));
}

Rect RectTransform::parentRect() const {
  if (auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
  return {};
}

Vector2 RectTransform::anchorReference() const {
  const Rect pr = parentRect();
  const Vector2 a = LerpUnclamped(anchorMin_, anchorMax_, pivot_);
  // With a parent rectangle from x -200 and 400 wide, anchors 0.25 and 0.75 and pivot 0, the
  // fraction is 0.25 and the reference x is -100.
  return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Rect RectTransform::rect() const {
  const Rect pr = parentRect();
  // Equal anchors leave just the size delta; spread anchors stretch with the parent. A parent 400
  // wide, anchors 0.25 and 0.75 and a delta of 20 give 220, and a pivot of 0.5 then puts the left
  // edge at -110.
  const Vector2 size{pr.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                     pr.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::anchoredPosition() const {
  const Vector2 ref = anchorReference();
  return {localPosition().x - ref.x, localPosition().y - ref.y};
}

void RectTransform::set_anchoredPosition(const Vector2& v) {
  const Vector2 ref = anchorReference();
  // The depth is carried over, since anchoring concerns x and y alone.
  set_localPosition({ref.x + v.x, ref.y + v.y, localPosition().z});
}

// Runs `change` on what this rectangle depends on, keeping the anchored positions of this
// element and everything below it, and tells those whose size changed.
template <class F>
void RectTransform::ChangeShape(F&& change) {
  struct Kept {
    Ref<RectTransform> t;
    Vector2 anchored;
    Vector2 size;
  };
  std::vector<Kept> kept;
  auto collect = [&](auto&& self, RectTransform* t) -> void {
    // Must be read before the change, while the old reference points still hold. The walk stops at
    // a plain transform: a RectTransform under one sees an empty parent rectangle, so nothing
    // above it can shift its reference.
    kept.push_back({t, t->anchoredPosition(), t->rect().size()});
    for (Transform* c : t->children())
      if (auto* r = dynamic_cast<RectTransform*>(c)) self(self, r);
  };
  collect(collect, this);
  change();
  Changed();
  for (auto& k : kept)
    if (RectTransform* t = k.t.get()) t->set_anchoredPosition(k.anchored);
  // Notifies in a second pass, so that listeners find every position already restored. Elements
  // that only moved are not told.
  for (auto& k : kept)
    if (RectTransform* t = k.t.get(); t && !(t->rect().size() == k.size))
      TellUIBehaviours(t->gameObject(), [](UIBehaviour& u) { u.OnRectTransformDimensionsChange(); });
}

void RectTransform::set_anchorMin(const Vector2& v) {
  ChangeShape([&] { anchorMin_ = v; });
}
void RectTransform::set_anchorMax(const Vector2& v) {
  ChangeShape([&] { anchorMax_ = v; });
}
void RectTransform::set_pivot(const Vector2& v) {
  ChangeShape([&] { pivot_ = v; });
}
void RectTransform::set_sizeDelta(const Vector2& v) {
  ChangeShape([&] { sizeDelta_ = v; });
}

void RectTransform::SetPlacement(const Vector2& aMin, const Vector2& aMax, const Vector2& size, const Vector2& p) {
  // One ChangeShape for all four values means one walk of the subtree, and listeners never see a
  // half-applied placement.
  ChangeShape([&] {
    anchorMin_ = aMin;
    anchorMax_ = aMax;
    sizeDelta_ = size;
    pivot_ = p;
  });
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Vector2::Scale(sizeDelta_, pivot_); }
Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::set_offsetMin(const Vector2& v) {
  const Vector2 d = v - offsetMin();
  // Keeps the upper-right corner still while the lower-left moves. With pivot 0.5, size delta 100
  // and position 0, moving the minimum from -50 to -70 gives d = -20, position -10 and size delta
  // 120, so the maximum stays at 50.
  const Vector2 pos = anchoredPosition() + Vector2::Scale(d, Vector2::one() - pivot_);
  set_sizeDelta(sizeDelta_ - d);
  set_anchoredPosition(pos);
}

void RectTransform::set_offsetMax(const Vector2& v) {
  const Vector2 d = v - offsetMax();
  // The mirror case: the same element with its maximum moved from 50 to 80 gets position 15 and
  // size delta 130, and its minimum stays at -50.
  const Vector2 pos = anchoredPosition() + Vector2::Scale(d, pivot_);
  set_sizeDelta(sizeDelta_ + d);
  set_anchoredPosition(pos);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  const Rect pr = parentRect();
  const float parentSize = i == 0 ? pr.width : pr.height;
  Vector2 sd = sizeDelta_;
  // Solves the size formula of rect() for the delta: 150 wanted across anchors that span 200 of
  // the parent gives -50.
  At(sd, i) = size - parentSize * (At(anchorMax_, i) - At(anchorMin_, i));
  set_sizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  const bool far = edge == Edge::Top || edge == Edge::Right;
  Vector2 aMin = anchorMin_, aMax = anchorMax_, sd = sizeDelta_;
  // With both anchors on the edge their span is zero, so the size delta is the whole size on this
  // axis. The other axis keeps its anchors and delta.
  At(aMin, i) = At(aMax, i) = far ? 1.0f : 0.0f;
  At(sd, i) = size;
  SetPlacement(aMin, aMax, sd, pivot_);
  Vector2 pos = anchoredPosition();
  // The pivot is placed so that the near side lies `inset` inside the parent. For the right edge,
  // inset 10, size 100 and pivot 0.5 give -60, which puts the element's right side at -10.
  At(pos, i) = far ? -inset - size * (1 - At(pivot_, i)) : inset + size * At(pivot_, i);
  set_anchoredPosition(pos);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  const Rect r = rect();
  return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
          Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  auto corners = GetLocalCorners();
  const Matrix4x4 m = localToWorldMatrix();
  for (auto& c : corners) c = m.MultiplyPoint3x4(c);
  return corners;
}

void RectTransform::ParentChanged() {
  // The whole subtree hears of the new parent, while the dimensions call after it goes to this
  // object alone.
  TellParentChanged(this);
  TellUIBehaviours(gameObject(), [](UIBehaviour& u) { u.OnRectTransformDimensionsChange(); });
}

}  // namespace engine
