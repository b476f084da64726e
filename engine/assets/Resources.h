#pragma once
// Built-in resources: a folder inside the package (a plain folder path, or a URL the fetcher
// reads: file://... or jar:file://<package>!/<folder>) holding assets by path without their
// extension ("PanelLoading" is PanelLoading.prefab there), plus the player's own built-ins,
// used when the package brings none of that name:
//   PanelLoading   a canvas with a status Text ("Text") and a progress Slider ("Slider").
// A loaded resource is made once and handed out again.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

class Resources {
 public:
  static void SetRoot(std::string root);
  static const std::string& root();

  // The resource at `path` of that type ("" for any), or null.
  static Object* Load(std::string_view path, std::string_view type = {});
  template <class T>
  static T* Load(std::string_view path) {
    return dynamic_cast<T*>(Load(path, std::string_view{}));
  }
  // Paths of the player's own built-in resources.
  static std::vector<std::string> BuiltinPaths();
  // Destroys every loaded resource (references to them read empty).
  static void UnloadAll();
};

}  // namespace engine
