/*
 * Collects the quoted includes of a source tree and turns those that break the layering into
 * readable findings. ScanIncludes does the disk work and yields a flat list; CheckLayers works
 * from that list alone. It reports forbidden upward includes in list order while building a graph
 * of the framework folders, then splits the graph into groups that reach each other and prints one
 * shortest loop per group. The graph's edges point into the caller's list.
 */
#include "tests/framework/layers/IncludeLayers.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace layers {
namespace {

// The first path element: "engine", "script", "framework", or another.
std::string TopOf(const std::string& path) { return path.substr(0, path.find('/')); }

// "framework/<folder>" for a file in a framework folder; empty otherwise.
std::string FrameworkFolderOf(const std::string& path) {
  if (TopOf(path) != "framework") return {};
  // sizeof counts the terminating zero, so the search starts at 10, just past "framework/":
  // "framework/a/A.h" has its next slash at 11 and gives "framework/a", while "framework/Top.cpp"
  // has none and gives an empty string.
  size_t slash = path.find('/', sizeof("framework"));
  if (slash == std::string::npos) return {};
  return path.substr(0, slash);
}

bool IsTop(const std::string& top) { return top == "engine" || top == "script" || top == "framework"; }

}  // namespace

std::vector<Include> ScanIncludes(const fs::path& root) {
  // The backslash before the last quote keeps the raw string from ending at the group's bracket;
  // the pattern still matches a plain quote there.
  static const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<fs::path> files;
  for (const char* top : {"engine", "script", "framework"}) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const fs::path& p = entry.path();
      if (entry.is_regular_file() && (p.extension() == ".h" || p.extension() == ".cpp")) files.push_back(p);
    }
  }
  // Directory order is unspecified; sorting fixes the order of the findings and which include is
  // kept as an edge's first.
  std::sort(files.begin(), files.end());

  std::vector<Include> includes;
  for (const fs::path& p : files) {
    std::ifstream in(p);
    std::string text;
    int line = 0;
    const std::string file = p.lexically_relative(root).generic_string();
    while (std::getline(in, text)) {
      ++line;
      std::smatch m;
      if (!std::regex_search(text, m, includeLine)) continue;
      std::string target = m[1].str();
      // A target that starts with a top folder is taken as root-relative even when no such file
      // exists.
      if (!IsTop(TopOf(target))) {
        // "Foo.h" or "../x/Foo.h": relative to the including file when that file exists.
        fs::path beside = (p.parent_path() / target).lexically_normal();
        if (fs::exists(beside)) target = beside.lexically_relative(root).generic_string();
      }
      includes.push_back({file, line, target});
    }
  }
  return includes;
}

std::vector<std::string> CheckLayers(const std::vector<Include>& includes) {
  std::vector<std::string> findings;
  auto where = [](const Include& inc) {
    return inc.file + ":" + std::to_string(inc.line) + " includes \"" + inc.target + "\"";
  };

  // Folder graph of framework/, with the first include seen for each edge.
  std::map<std::string, std::map<std::string, const Include*>> edges;
  for (const Include& inc : includes) {
    const std::string from = TopOf(inc.file), to = TopOf(inc.target);
    if (from == "engine" && (to == "script" || to == "framework"))
      findings.push_back(where(inc) + ": engine/ may not include " + to + "/");
    else if (from == "script" && to == "framework")
      findings.push_back(where(inc) + ": script/ may not include framework/");
    const std::string a = FrameworkFolderOf(inc.file), b = FrameworkFolderOf(inc.target);
    // emplace keeps the earlier include of an edge. Edges from a folder to itself are left out, so
    // a group of one folder is no cycle.
    if (!a.empty() && !b.empty() && a != b) edges[a].emplace(b, &inc);
  }

  // Strongly connected components (Tarjan); each with more than one folder is a cycle.
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> components;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    onStack.insert(v);
    // The lookup adds an empty row for a folder that includes nothing, also in nested visits; map
    // references stay valid through such inserts.
    for (const auto& [w, inc] : edges[v]) {
      if (!index.count(w)) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (onStack.count(w)) {
        low[v] = std::min(low[v], index[w]);
      }
    }
    if (low[v] != index[v]) return;
    std::vector<std::string> component;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      component.push_back(w);
    } while (w != v);
    if (component.size() > 1) components.push_back(component);
  };
  std::vector<std::string> folders;
  for (const auto& [from, to] : edges) folders.push_back(from);
  for (const std::string& f : folders)
    if (!index.count(f)) visit(f);

  for (auto& component : components) {
    // The shortest way from the first folder back to itself, inside the component.
    std::sort(component.begin(), component.end());
    const std::set<std::string> members(component.begin(), component.end());
    const std::string start = component.front();
    std::map<std::string, std::string> cameFrom;
    std::vector<std::string> queue{start};
    std::string last;
    // Breadth first, so the first edge back to start closes a shortest loop; in a strongly
    // connected group there is one.
    for (size_t i = 0; i < queue.size() && last.empty(); ++i) {
      for (const auto& [w, inc] : edges[queue[i]]) {
        if (!members.count(w)) continue;
        if (w == start) {
          last = queue[i];
          break;
        }
        if (cameFrom.emplace(w, queue[i]).second) queue.push_back(w);
      }
    }
    std::vector<std::string> cycle{start};
    // Walks back from last, inserting right behind start: with c reached from b and b from a, the
    // list grows from a to a c to a b c.
    for (std::string v = last; v != start; v = cameFrom[v]) cycle.insert(cycle.begin() + 1, v);
    cycle.push_back(start);

    std::string text = "framework/ folders form a cycle: " + cycle.front();
    for (size_t i = 1; i < cycle.size(); ++i) text += " -> " + cycle[i];
    // cycle holds start twice. Three folders with the loop a b a compare 4 > 3 and the group is
    // listed; a loop through all three compares 4 > 4 and it is not.
    if (component.size() + 1 > cycle.size()) {
      text += " (and all of";
      for (const std::string& f : component) text += " " + f;
      text += " reach each other)";
    }
    for (size_t i = 0; i + 1 < cycle.size(); ++i) text += "\n  " + where(*edges[cycle[i]][cycle[i + 1]]);
    findings.push_back(text);
  }
  return findings;
}

}  // namespace layers
