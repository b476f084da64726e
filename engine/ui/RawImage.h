#pragma once
// A graphic that shows a whole texture (or the part of it `uvRect` names).
#include "engine/core/Object.h"
#include "engine/math/Rect.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Texture;

class RawImage : public Graphic {
 public:

  Texture* texture() const { return texture_.get(); }
  void set_texture(Texture* t);
  const Rect& uvRect() const { return uvRect_; }
  void set_uvRect(const Rect& r);

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  Ref<Texture> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
