#pragma once
// Message types for the pb tests, compiled from .proto text in the test: the same descriptors
// go to the Lua machine (as a serialized descriptor set) and to the reference runtime.
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

namespace pbtest {

namespace gp = google::protobuf;

// A .proto text as a file descriptor; fails the test on a syntax error.
inline gp::FileDescriptorProto Parse(const std::string& name, const std::string& text) {
  gp::io::ArrayInputStream in(text.data(), static_cast<int>(text.size()));
  struct Errors : gp::io::ErrorCollector {
    void AddError(int line, int column, const std::string& message) override {
      ADD_FAILURE() << "proto text " << line + 1 << ":" << column + 1 << ": " << message;
    }
  } errors;
  gp::io::Tokenizer tokens(&in, &errors);
  gp::compiler::Parser parser;
  gp::FileDescriptorProto file;
  EXPECT_TRUE(parser.Parse(&tokens, &file));
  file.set_name(name);
  return file;
}

inline std::string SetOf(const std::vector<gp::FileDescriptorProto>& files) {
  gp::FileDescriptorSet set;
  for (const auto& f : files) *set.add_file() = f;
  return set.SerializeAsString();
}

// The reference side: a pool of the files, and messages of its types from text format.
class Reference {
 public:
  explicit Reference(const std::vector<gp::FileDescriptorProto>& files) {
    for (const auto& f : files) EXPECT_NE(pool_.BuildFile(f), nullptr) << f.name();
  }
  std::unique_ptr<gp::Message> New(const std::string& type) {
    const gp::Descriptor* d = pool_.FindMessageTypeByName(type);
    EXPECT_NE(d, nullptr) << type;
    return std::unique_ptr<gp::Message>(factory_.GetPrototype(d)->New());
  }
  std::unique_ptr<gp::Message> FromText(const std::string& type, const std::string& text) {
    auto m = New(type);
    EXPECT_TRUE(gp::TextFormat::ParseFromString(text, m.get())) << text;
    return m;
  }
  // The reference encoding; map entries in key order.
  static std::string Bytes(const gp::Message& m) {
    std::string out;
    gp::io::StringOutputStream stream(&out);
    gp::io::CodedOutputStream coded(&stream);
    coded.SetSerializationDeterministic(true);
    m.SerializeToCodedStream(&coded);
    coded.Trim();
    return out;
  }

 private:
  gp::DescriptorPool pool_;
  gp::DynamicMessageFactory factory_{&pool_};
};

}  // namespace pbtest
