/*
 * Start launches one routine that waits a random time and then sets off up to three components of
 * the object. Each object draws its own delay, so several that start together tend to shine at
 * different moments.
 */
#include "framework/effects/ZBLiuGuang.h"

#include <string>

#include "engine/animation/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SavedFields.h"
#include "engine/tween/PositionTween.h"
#include "engine/ui/RawImage.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(ZBLiuGuang, engine::Behaviour, engine::Field("rangeSeconds", &ZBLiuGuang::rangeSeconds));

void ZBLiuGuang::Start() { StartCoroutine(StartAnim()); }

engine::Routine ZBLiuGuang::StartAnim() {
  // The components are looked up after the wait, so one added during the delay still plays.
  co_await engine::WaitForSeconds{engine::Random::Range(0.0f, rangeSeconds)};
  // Collects the names, each with a leading space, so that a single warning can list them all, as
  // in "no RawImage Animation to play the shine with".
  std::string missing;
  if (auto* image = gameObject()->GetComponent<engine::RawImage>())
    image->set_enabled(true);
  else
    missing += " RawImage";
  if (auto* clip = gameObject()->GetComponent<engine::Animation>())
    clip->Play();
  else
    missing += " Animation";
  if (auto* tween = gameObject()->GetComponent<engine::PositionTween>())
    tween->Play(true);
  else
    missing += " PositionTween";
  if (!missing.empty())
    engine::Log::Warning("ZBLiuGuang on '" + gameObject()->name() + "': no" + missing + " to play the shine with");
}

// Kept from the game's scripts; tests reach it through the test kit.
HOSTWERK_WRAP(ZBLiuGuang, script::TestOnly) { cls.savedFields(); }
