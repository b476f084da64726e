// Registrations of the test-only classes, written the way a class binds itself.
#include <cmath>
#include <stdexcept>

#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"
#include "tests/script/binding/TestClasses.h"

namespace bindtest {

// Gives the test classes their static storage and registers them with the script side, so that
// linking this code in makes them Lua globals. The first part defines the statics through which
// tests and bound functions exchange objects, then declares the engine object types with their
// parents. The binding blocks that follow list what a script can reach, and the form of each entry
// decides whether it is writable, overloaded or called with self. Error texts expected by the
// tests are built from the names given here, so renaming an entry changes those messages.
int Calc::counter = 0;
const int Calc::kLimit = 10;
int Calc::mode = 3;
int Guard::destroyed = 0;
int Counter::destroyed = 0;
// Plain pointers that own nothing: whoever sets them must clear them once the object is gone.
Node* Nodes::current = nullptr;
std::vector<Node*> Nodes::pair;
std::function<int(int)> Hooks::stored;
std::function<void(const std::string&)> Hooks::listener;
std::shared_ptr<Counter> Hooks::shared;

void Calc::Fail(const std::string& message) { throw std::runtime_error(message); }

// g exists only for its destructor, which has to run while the exception unwinds this frame.
void Calc::FailWithGuard(const std::string& message) {
  Guard g;
  throw std::runtime_error(message);
}

std::vector<Node*> Nodes::Both() { return pair; }

// Each line names a type and its parent, the chain by which a Leaf can pass as a Node. UnboundLeaf
// appears here but has no binding block, which is what makes it fall back to Leaf.
HOSTWERK_OBJECT(Node, engine::Object);
HOSTWERK_OBJECT(Leaf, Node);
HOSTWERK_OBJECT(UnboundLeaf, Leaf);
HOSTWERK_OBJECT(Mover, engine::Object);

namespace {
// Backs the Calc.Level property; it belongs to the process, so a value written by one machine is
// seen by the next.
int level = 0;
}

}  // namespace bindtest

using namespace bindtest;

// Pick mixes member functions with lambdas, which add the table, function and Node cases. Mode and
// Name are given no setter and so are read-only, while Level has both halves.
HOSTWERK_BIND_AS(bindtest::Calc, "Calc") {
  cls.method("Twice", &Calc::Twice)
      .method<&Calc::Twice>("TwiceFixed")
      .method("Pick", script::overloads(
                          &Calc::PickInt, &Calc::PickDouble, &Calc::PickString, &Calc::PickBool,
                          &Calc::PickIntInt, &Calc::PickDoubleDouble,
                          [](const script::TableRef&) { return std::string("table"); },
                          [](const script::FunctionRef&) { return std::string("function"); },
                          [](Node&) { return std::string("Node"); }))
      .method("Big", &Calc::Big)
      .method("Byte", &Calc::Byte)
      .method("Length", &Calc::Length)
      .method("Bytes", &Calc::Bytes)
      .method("Squares", &Calc::Squares)
      .method("Words", &Calc::Words)
      .method("OrDefault", &Calc::OrDefault)
      .method("Pair", &Calc::Pair)
      .method("Fail", &Calc::Fail)
      .method("FailWithGuard", &Calc::FailWithGuard)
      .field("counter", &Calc::counter)
      .field("kLimit", &Calc::kLimit)
      .property("Mode", &Calc::Mode)
      .property("Name", &Calc::Name)
      .property("Level", [] { return level; }, [](int v) { level = v; })
      .constant("Version", 3)
      .enumeration("Color", {{"Red", 1}, {"Green", 2}});
}

// name has a getter only, so scripts cannot write it. Describe is registered by both routes so
// that the destroyed-object check can be tested on each.
HOSTWERK_WRAP(bindtest::Node) {
  cls.property("value", &Node::Value, &Node::SetValue)
      .property("name", [](const Node& n) { return n.name(); })
      .method("Describe", &Node::Describe)
      .method<&Node::Describe>("DescribeFixed")
      .method("Kind", &Node::Kind)
      .method("GetInstanceID", &engine::Object::GetInstanceID)
      .field("weight", &Node::weight)
      .field("fixed", &Node::fixed);
}

// Lists only what Leaf adds or replaces; value, name and the others are found through Node.
HOSTWERK_WRAP(bindtest::Leaf) {
  cls.method("Kind", &Leaf::Kind).method("Depth", &Leaf::Depth);
}

HOSTWERK_BIND_AS(bindtest::Nodes, "Nodes") {
  cls.method("Current", &Nodes::Current)
      .method("ValueOf", &Nodes::ValueOf)
      .method("IsLeaf", &Nodes::IsLeaf)
      .method("Which", &Nodes::Which)
      .method("WhichNode", &Nodes::WhichNode)
      .method("Both", &Nodes::Both);
}

// New returns a shared_ptr, so the script holds a share of the counter and not a copy. The two
// overloads let the start value be left out.
HOSTWERK_BIND_AS(bindtest::Counter, "Counter") {
  cls.method("New", script::overloads([] { return std::make_shared<Counter>(); },
                                      [](int start) { return std::make_shared<Counter>(start); }))
      .method("Add", &Counter::Add)
      .property("count", &Counter::count);
}

HOSTWERK_BIND_AS(bindtest::Hooks, "Hooks") {
  cls.method("Store", &Hooks::Store)
      .method("Listen", &Hooks::Listen)
      .method("CallStored", &Hooks::CallStored)
      .method("Shared", &Hooks::Shared)
      .method("Count", &Hooks::Count)
      .method("Adder", &Hooks::Adder);
}

// Lua passes the operands of * in written order, so vector * number and number * vector each need
// an overload. Length is called with a colon and magnitude read like a field, though both compute
// the same root. The script block receives the class table and the method table, and adds Dot to
// the latter.
HOSTWERK_BIND_AS(bindtest::Vec2, "Vec2") {
  cls.constructor<float, float>()
      .meta("__add", [](const Vec2& a, const Vec2& b) { return Vec2{a.x + b.x, a.y + b.y}; })
      .meta("__eq", [](const Vec2& a, const Vec2& b) { return a == b; })
      .meta("__mul", script::overloads([](const Vec2& a, float s) { return Vec2{a.x * s, a.y * s}; },
                                       [](float s, const Vec2& a) { return Vec2{a.x * s, a.y * s}; }))
      .instanceMethod("Length", [](const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); })
      .property("magnitude", [](const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); })
      .script(R"(
        local Vec2, methods = ...
        function methods:Dot(o) return self.x * o.x + self.y * o.y end
      )");
}

// The getter and setter pair is what makes mover.position a value: a script changes its own table
// and must assign it to move the object.
HOSTWERK_WRAP(bindtest::Mover) {
  cls.property("position", &Mover::position, &Mover::set_position);
}
