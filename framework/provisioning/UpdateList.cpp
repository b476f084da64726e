#include "framework/provisioning/UpdateList.h"

#include "framework/provisioning/ResourceWriter.h"

namespace {

std::string Trim(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

std::vector<UpdateList::Entry> UpdateList::Parse(std::string_view list, const std::string& dataPath) {
  const ResourceWriter writer(dataPath);
  std::vector<Entry> entries;
  for (std::string_view piece : Split(list, '\n')) {
    if (Trim(piece).empty()) continue;
    const std::vector<std::string_view> fields = Split(piece, '|');
    Entry e;
    e.name = std::string(fields[0]);
    // The local path is trimmed as a whole (the server's path is not).
    const std::string localPath = Trim(dataPath + e.name);
    try {
      if (localPath.size() <= dataPath.size() || localPath.compare(0, dataPath.size(), dataPath) != 0)
        throw std::runtime_error("refused resource path \"" + ResourceWriter::Printable(e.name) + "\": empty");
      e.local = writer.Resolve(std::string_view(localPath).substr(dataPath.size())).string();
    } catch (const std::exception& err) {
      throw Refused(Trim(fields[0]), err.what());
    }
    if (fields.size() > 1) {
      e.hasDigest = true;
      e.md5 = Trim(fields[1]);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}
