#pragma once
// Projects a material onto the geometry in front of it, along its transform's forward axis
// (a projected shadow or decal). The projection is a frustum like a camera's; `ignoreLayers`
// leaves objects of those layers untouched. Enabled projectors on active objects are part of
// every camera pass of the frame record.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Material.h"

namespace engine {

class Projector final : public Behaviour {
 public:
  Projector();
  ~Projector() override;

  // The material it projects, or null (then it projects nothing).
  Material* material() const { return material_.get(); }
  void set_material(Material* m) { material_ = m; }
  float nearClipPlane() const { return nearClipPlane_; }
  void set_nearClipPlane(float v) { nearClipPlane_ = v; }
  float farClipPlane() const { return farClipPlane_; }
  void set_farClipPlane(float v) { farClipPlane_ = v; }
  // Vertical, in degrees.
  float fieldOfView() const { return fieldOfView_; }
  void set_fieldOfView(float v) { fieldOfView_ = v; }
  float aspectRatio() const { return aspectRatio_; }
  void set_aspectRatio(float v) { aspectRatio_ = v; }
  bool orthographic() const { return orthographic_; }
  void set_orthographic(bool v) { orthographic_ = v; }
  float orthographicSize() const { return orthographicSize_; }
  void set_orthographicSize(float v) { orthographicSize_ = v; }
  // A layer mask.
  int ignoreLayers() const { return ignoreLayers_; }
  void set_ignoreLayers(int v) { ignoreLayers_ = v; }

  // Enabled projectors, in the order they were enabled.
  static const std::vector<Projector*>& active();

  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<Material> material_;
  float nearClipPlane_ = 0.1f;
  float farClipPlane_ = 100;
  float fieldOfView_ = 60;
  float aspectRatio_ = 1;
  bool orthographic_ = false;
  float orthographicSize_ = 10;
  int ignoreLayers_ = 0;
};

}  // namespace engine
