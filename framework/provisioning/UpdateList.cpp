/*
 * Turns the text of an update list into checked entries. Parse cuts it into lines and each line at
 * "|", resolves the path below the data folder, requires a digest, then reads optional delta and
 * size fields. The first bad line throws Refused and no entries are returned. ResourceWriter
 * serves only to check and resolve paths here; nothing is written. Split returns views into its
 * input, while entries hold their own copies.
 */
#include "framework/provisioning/UpdateList.h"

#include <charconv>

#include "framework/provisioning/ResourceWriter.h"

namespace {

constexpr const char* kListName = "files.txt";
// How much of a refused line the log shows.
constexpr size_t kShownLine = 80;

bool IsDigestText(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string Trim(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

// Empty pieces are kept: "a||b" split at "|" gives three, and empty text gives one empty piece, so
// the result has at least one element and fields[0] in Parse exists.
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

constexpr std::string_view kDeltaMark = "delta:";

// "delta:<old md5>:<patch path>:<patch md5>"; throws naming what is wrong.
UpdateList::Entry::Delta ParseDelta(std::string_view field, const ResourceWriter& writer) {
  // A patch path containing a colon yields more than three parts and is refused.
  const std::vector<std::string_view> parts = Split(field.substr(kDeltaMark.size()), ':');
  if (parts.size() != 3) throw std::runtime_error("delta field is not delta:<old md5>:<patch path>:<patch md5>");
  if (!IsDigestText(parts[0]) || !IsDigestText(parts[2])) throw std::runtime_error("delta field digest is not 32 lower-case hex digits");
  if (parts[1].empty()) throw std::runtime_error("delta field has no patch path");
  writer.Resolve(parts[1]);  // refused like any other path of the list
  return {std::string(parts[0]), std::string(parts[1]), std::string(parts[2]), std::nullopt};
}

constexpr std::string_view kSizeMark = "size:";
constexpr std::string_view kPatchSizeMark = "patch-size:";

// Decimal digits only, with white space around them: no sign, no more than fits.
uint64_t ParseSize(std::string_view text, std::string_view mark) {
  const std::string digits = Trim(text);
  uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  // Stops at the first character that is no digit, so "12kb" leaves stop short of end;
  // 18446744073709551616, one past the 64-bit range, sets ec.
  auto [stop, ec] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || digits[0] == '+' || ec != std::errc() || stop != end)
    throw std::runtime_error(std::string(mark) + " field is not a number of bytes");
  return value;
}

}  // namespace

std::vector<UpdateList::Entry> UpdateList::Parse(std::string_view list, const std::string& dataPath) {
  const ResourceWriter writer(dataPath);
  std::vector<Entry> entries;
  size_t line = 0;
  for (std::string_view piece : Split(list, '\n')) {
    // Counted before blank lines are skipped, so that numbers match the list as sent.
    ++line;
    if (Trim(piece).empty()) continue;
    const std::vector<std::string_view> fields = Split(piece, '|');
    Entry e;
    e.name = std::string(fields[0]);
    // The local path is trimmed as a whole (the server's path is not).
    const std::string localPath = Trim(dataPath + e.name);
    try {
      // With dataPath "/data/", an empty or blank name trims back to "/data/" itself, no longer
      // than dataPath, and is refused here. The prefix test keeps the substr below from cutting a
      // path that trimming changed at its front.
      if (localPath.size() <= dataPath.size() || localPath.compare(0, dataPath.size(), dataPath) != 0)
        throw std::runtime_error("refused resource path \"" + ResourceWriter::Printable(e.name) + "\": empty");
      e.local = writer.Resolve(std::string_view(localPath).substr(dataPath.size())).string();
    } catch (const std::exception& err) {
      throw Refused(Trim(fields[0]), line, std::string(err.what()) + " (line " + std::to_string(line) + " of " + kListName + ")");
    }
    if (fields.size() > 1) e.md5 = Trim(fields[1]);
    if (!IsDigestText(e.md5)) {
      const std::string_view shown = piece.substr(0, kShownLine);
      throw Refused(std::string(kListName) + ":" + std::to_string(line), line,
                    "line " + std::to_string(line) + " of " + kListName +
                        " has no MD5 digest of 32 lower-case hexadecimal digits: \"" +
                        ResourceWriter::Printable(shown) + (piece.size() > shown.size() ? "...\"" : "\""));
    }
    // A delta is read from the third field only; sizes from any further field.
    std::optional<uint64_t> patchSize;
    try {
      for (size_t i = 2; i < fields.size(); ++i) {
        const std::string field = Trim(fields[i]);
        // A delta mark in a later field matches no branch and is ignored; a repeated size field
        // overrides the earlier one.
        if (i == 2 && field.rfind(kDeltaMark, 0) == 0)
          e.delta = ParseDelta(field, writer);
        else if (field.rfind(kSizeMark, 0) == 0)
          e.size = ParseSize(std::string_view(field).substr(kSizeMark.size()), kSizeMark);
        else if (field.rfind(kPatchSizeMark, 0) == 0)
          patchSize = ParseSize(std::string_view(field).substr(kPatchSizeMark.size()), kPatchSizeMark);
      }
    } catch (const std::exception& err) {
      throw Refused(Trim(fields[0]), line, "line " + std::to_string(line) + ": " + err.what());
    }
    // Held back until all fields are read; without a delta the patch size is dropped.
    if (e.delta) e.delta->patchSize = patchSize;
    entries.push_back(std::move(e));
  }
  return entries;
}
