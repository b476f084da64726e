#pragma once
// Classes that exist only to be bound in these tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/Object.h"
#include "script/ValueType.h"

namespace bindtest {

// A static class: overloads, conversions, fields and read-only members.
struct Calc {
  static int Twice(int v) { return v * 2; }
  static std::string PickInt(int) { return "int"; }
  static std::string PickDouble(double) { return "double"; }
  static std::string PickString(const std::string&) { return "string"; }
  static std::string PickBool(bool) { return "bool"; }
  static std::string PickIntInt(int, int) { return "int,int"; }
  static std::string PickDoubleDouble(double, double) { return "double,double"; }

  static int64_t Big(int64_t v) { return v + 1; }
  static uint8_t Byte(uint8_t v) { return v; }
  static size_t Length(std::string_view s) { return s.size(); }
  static std::vector<uint8_t> Bytes(const std::vector<uint8_t>& b) {
    std::vector<uint8_t> out(b.rbegin(), b.rend());
    return out;
  }
  static std::vector<int> Squares(const std::vector<int>& v) {
    std::vector<int> out;
    for (int x : v) out.push_back(x * x);
    return out;
  }
  static std::vector<std::string> Words() { return {"a", "b", "c"}; }
  static std::string OrDefault(std::optional<std::string> s) { return s.value_or("none"); }
  static std::tuple<int, std::string> Pair() { return {7, "seven"}; }
  static void Fail(const std::string& message);
  static void FailWithGuard(const std::string& message);

  static int counter;
  static const int kLimit;
  static int mode;
  static int Mode() { return mode; }
  static std::string Name() { return "calc"; }
};

// Counts destructions, to see that C++ frames are unwound when an error crosses into Lua.
struct Guard {
  static int destroyed;
  ~Guard() { ++destroyed; }
};

// Engine objects: a node and a derived leaf.
class Node : public engine::Object {
 public:
  explicit Node(std::string name = "node") : engine::Object(std::move(name)) {}
  void Destroy() { MarkDestroyed(); }

  int Value() const { return value_; }
  void SetValue(int v) { value_ = v; }
  std::string Describe() const { return "node:" + name(); }
  std::string Kind() const { return "node"; }
  int id() const { return GetInstanceID(); }

  int weight = 1;
  const int fixed = 42;

 private:
  int value_ = 0;
};

class Leaf : public Node {
 public:
  explicit Leaf(std::string name = "leaf") : Node(std::move(name)) {}
  std::string Kind() const { return "leaf"; }
  int Depth() const { return 2; }
};

// An engine object of a class that has no binding of its own (it is seen as its base).
class Unbound : public Node {
 public:
  Unbound() : Node("unbound") {}
};

// Registered with the engine but not bound, below a bound class other than the one it is
// pushed as (seen as that nearer bound base).
class UnboundLeaf : public Leaf {
 public:
  UnboundLeaf() : Leaf("unbound leaf") {}
};

// Functions over engine objects.
struct Nodes {
  static Node* current;
  static Node* Current() { return current; }
  static int ValueOf(Node& n) { return n.Value(); }
  static bool IsLeaf(Node* n) { return dynamic_cast<Leaf*>(n) != nullptr; }
  static std::string Which(Leaf&) { return "leaf"; }
  static std::string WhichNode(Node&) { return "node"; }
  static std::vector<Node*> Both();
  static std::vector<Node*> pair;
};

// A plain native object held by std::shared_ptr.
class Counter {
 public:
  Counter() = default;
  explicit Counter(int start) : count_(start) {}
  ~Counter() { ++destroyed; }
  int Add(int n) { return count_ += n; }
  int count() const { return count_; }
  static int destroyed;

 private:
  int count_ = 0;
};

// Keeps callbacks and script references the way components do.
struct Hooks {
  static std::function<int(int)> stored;
  static std::function<void(const std::string&)> listener;
  static void Store(std::function<int(int)> f) { stored = std::move(f); }
  static void Listen(std::function<void(const std::string&)> f) { listener = std::move(f); }
  static int CallStored(int v) { return stored ? stored(v) : -1; }
  static std::shared_ptr<Counter> shared;
  static std::shared_ptr<Counter> Shared() { return shared; }
  static int Count(const std::shared_ptr<Counter>& c) { return c ? c->count() : -1; }
  static std::function<int(int, int)> Adder() {
    return [](int a, int b) { return a + b; };
  }
};

// A value type: a table with a metatable in scripts.
struct Vec2 {
  float x = 0;
  float y = 0;
  bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
};

// Holds a value-type property, like a transform's position.
class Mover : public engine::Object {
 public:
  Mover() : engine::Object("mover") {}
  Vec2 position() const { return position_; }
  void set_position(const Vec2& p) { position_ = p; }

 private:
  Vec2 position_;
};

}  // namespace bindtest

template <>
struct script::ValueType<bindtest::Vec2> {
  static constexpr const char* kName = "Vec2";
  static constexpr auto kFields =
      std::make_tuple(engine::Field("x", &bindtest::Vec2::x), engine::Field("y", &bindtest::Vec2::y));
};
