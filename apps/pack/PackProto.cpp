// hostwerk-pack proto SRC OUT.pb: every .proto file below SRC, compiled into one serialized
// descriptor set for the scripts' pb.load. Imports are looked up below SRC only. A file that
// does not compile fails the run with its file, line and column, and nothing is written.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include "apps/pack/Subcommands.h"
#include "engine/io/AtomicFile.h"

namespace pack {
namespace {
namespace fs = std::filesystem;
namespace gp = google::protobuf;

class Errors : public gp::compiler::MultiFileErrorCollector {
 public:
  void AddError(const std::string& file, int line, int column, const std::string& message) override {
    text += "\n  " + Where(file, line, column) + ": " + message;
  }
  void AddWarning(const std::string& file, int line, int column, const std::string& message) override {
    std::fprintf(stderr, "hostwerk-pack proto: warning: %s: %s\n", Where(file, line, column).c_str(), message.c_str());
  }
  std::string text;

 private:
  // Lines and columns count from 1; -1 means the whole file.
  static std::string Where(const std::string& file, int line, int column) {
    if (line < 0) return file;
    return file + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1);
  }
};

// A file after the files it imports, each once.
void AddInOrder(const gp::FileDescriptor* file, std::set<const gp::FileDescriptor*>& done, gp::FileDescriptorSet& set) {
  if (!done.insert(file).second) return;
  for (int i = 0; i < file->dependency_count(); ++i) AddInOrder(file->dependency(i), done, set);
  file->CopyTo(set.add_file());
}

}  // namespace

int Proto(const Args& args) {
  const CommandArgs a = CommandArgs::Read(args, {"SRC", "OUT.pb"});
  const fs::path src = a.positional[0], out = a.positional[1];
  if (!fs::is_directory(src)) throw PackError("'" + src.string() + "' is not a folder");

  std::vector<std::string> protos;  // paths below SRC with "/" separators
  for (auto it = fs::recursive_directory_iterator(src); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && it->path().extension() == ".proto")
      protos.push_back(fs::relative(it->path(), src).generic_string());
  if (protos.empty()) throw PackError("there is no .proto file below '" + src.string() + "'");
  std::sort(protos.begin(), protos.end());

  gp::compiler::DiskSourceTree tree;
  tree.MapPath("", src.string());
  Errors errors;
  gp::compiler::Importer importer(&tree, &errors);
  std::vector<const gp::FileDescriptor*> files;
  for (const std::string& rel : protos)
    if (const gp::FileDescriptor* f = importer.Import(rel)) files.push_back(f);
  if (!errors.text.empty() || files.size() != protos.size())
    throw PackError("the .proto files do not compile; nothing written:" + errors.text);

  gp::FileDescriptorSet set;
  std::set<const gp::FileDescriptor*> done;
  for (const gp::FileDescriptor* f : files) AddInOrder(f, done, set);
  const std::string bytes = set.SerializeAsString();
  if (out.has_parent_path()) fs::create_directories(out.parent_path());
  engine::AtomicFile::Write(out, std::string_view(bytes), false);
  std::printf("wrote %s: %d file(s), %zu byte(s)\n", out.string().c_str(), set.file_size(), bytes.size());
  return 0;
}

}  // namespace pack
