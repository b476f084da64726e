/*
 * Implements the helpers that scripts reach as Util and that native code calls directly. A
 * conversion branches on the kind of script value and ends in a checked rounding, parsing or
 * narrowing step, so a number and a text can treat the same digits differently. The StackArg
 * overloads take a short path for numbers and pass everything else to the Value overloads. Calls
 * that need the script machine look up the registered LuaManager each time and do nothing when
 * there is none. The functions keep no state of their own between calls.
 */
#include "framework/scripting/Util.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/crypto/Md5.h"
#include "engine/io/ZipArchive.h"
#include "framework/config/AppConst.h"
#include "framework/facade/AppFacade.h"
#include "framework/facade/ManagerName.h"
#include "framework/scripting/LuaBehaviour.h"
#include "framework/scripting/LuaManager.h"
#include "script/ClassBuilder.h"

namespace fs = std::filesystem;

namespace {

// The result is a view into the caller's text, which must outlive it. For " 12 " the first
// non-blank is at 1 and the last at 2, giving length 2; text of blanks alone gives an empty view,
// which the parsers reject.
std::string_view TrimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// Words for error messages. The callers use it in default branches, after nil, booleans, numbers
// and strings have been handled.
const char* KindOf(const script::Value& o) {
  switch (o.type()) {
    case script::Value::Type::Object: return "native object";
    case script::Value::Type::Ref: return o.IsTable() ? "table" : o.IsFunction() ? "function" : "script value";
    default: return "value";
  }
}

// Decimal integer text: blanks around it and a sign allowed, nothing else.
template <class I>
I ParseInteger(const std::string& text, const char* type) {
  std::string_view s = TrimSpace(text);
  bool negative = false;
  // The sign is taken off by hand because from_chars accepts no plus sign and, for an unsigned
  // type, no minus.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  // from_chars stops at the first character it cannot use, so the end check rejects "12a" and
  // "3.5", and the first-digit check rejects a second sign as in "+-5". Digits too many for 64
  // bits are still consumed to the end, so they pass here and fail the range check below.
  if (s.empty() || s.front() < '0' || s.front() > '9' || end != s.data() + s.size())
    throw std::invalid_argument(std::string(type) + ": '" + text + "' is not a whole number");
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<I>::max());
  // A negative value may be one larger in magnitude: for int32_t, "-2147483648" is accepted while
  // "2147483648" is out of range.
  if (ec == std::errc::result_out_of_range || magnitude > kMax + (negative ? 1 : 0))
    throw std::out_of_range(std::string(type) + ": '" + text + "' is out of range");
  // Two's complement: the negation is done unsigned, then taken modulo the type's width.
  return static_cast<I>(negative ? 0 - magnitude : magnitude);
}

// Half goes to even, so 2.5 gives 2 and 3.5 gives 4. The range is checked on the rounded value,
// before the cast, because casting a double that does not fit is undefined.
template <class I>
I RoundNumber(double d, const char* type) {
  // nearbyint in the default rounding mode takes a half to the even neighbour.
  const double r = std::nearbyint(d);
  // For int32_t this is exactly 2147483648. For int64_t the maximum already becomes 2^63 as a
  // double and adding 1 leaves it there, so the bound is exact for both types.
  constexpr double hi = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;  // a power of two
  // Written as a negated condition so that NaN, which fails every comparison, throws too. For
  // int32_t, 2147483647.4 rounds down and passes, while 2147483647.5 rounds to 2147483648 and
  // throws.
  if (!(r >= -hi && r < hi)) throw std::out_of_range(std::string(type) + ": " + std::to_string(d) + " is out of range");
  return static_cast<I>(r);
}

// Text is parsed as an integer and never passes through a double, so long 64-bit values keep all
// their digits. It also means the number 2.5 gives 2, while the text "2.5" throws.
template <class I>
I ToInteger(const script::Value& o, const char* type) {
  switch (o.type()) {
    case script::Value::Type::Nil:
      return 0;
    case script::Value::Type::Boolean:
      return o.AsBool() ? 1 : 0;
    case script::Value::Type::Number:
      return RoundNumber<I>(o.AsNumber(), type);
    case script::Value::Type::String:
      return ParseInteger<I>(o.AsString(), type);
    default:
      throw std::invalid_argument(std::string(type) + ": a " + KindOf(o) + " cannot be converted");
  }
}

// Casting a double beyond the float range is undefined, so such values become an infinity of the
// same sign: -1e39 gives negative infinity. NaN fails the comparison and goes through the cast as
// NaN.
float ToSingle(double d) {
  if (std::fabs(d) > std::numeric_limits<float>::max()) return std::copysign(std::numeric_limits<float>::infinity(), d);
  return static_cast<float>(d);
}

float ParseFloat(const std::string& text) {
  std::string_view s = TrimSpace(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // from_chars would also accept words such as "inf" and "nan"; limiting the characters keeps them
  // out.
  const bool digitsOnly = s.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || !digitsOnly || ec == std::errc::invalid_argument || end != s.data() + s.size())
    throw std::invalid_argument("Float: '" + text + "' is not a number");
  // Text too large for a float, such as "1e39", throws, whereas the same value given as a number
  // becomes infinity in ToSingle.
  if (ec == std::errc::result_out_of_range) throw std::out_of_range("Float: '" + text + "' is out of range");
  return v;
}

// Gives GetMD5 and md5Byte the same error type and prefix as md5file, so callers see one form of
// failure.
std::string Md5OrFail(const void* data, size_t size) {
  try {
    return engine::Md5::OfBytes(data, size);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
  }
}

}  // namespace

int32_t Util::Int(const script::Value& o) { return ToInteger<int32_t>(o, "Int"); }

int64_t Util::Long(const script::Value& o) { return ToInteger<int64_t>(o, "Long"); }

namespace {
// Two decimals, scaled in double from the float's exact value: 2.345 is the float 2.34500003,
// which goes up.
float TwoDecimals(float f) {
  const double d = f;
  if (!(std::fabs(d) < 1e16)) return f;  // infinities, NaN and values without decimals stay
  // A half goes to the even neighbour: 0.125 scales to 12.5, rounds to 12 and gives 0.12, while
  // 0.375 scales to 37.5 and gives 0.38.
  return static_cast<float>(std::nearbyint(d * 100.0) / 100.0);
}
}  // namespace

// Each accepted kind becomes a float first and is then rounded, so the text "1.239" gives 1.24.
// Tables, functions and native objects throw.
float Util::Float(const script::Value& o) {
  float f = 0;
  switch (o.type()) {
    case script::Value::Type::Nil: break;
    case script::Value::Type::Boolean: f = o.AsBool() ? 1.0f : 0.0f; break;
    case script::Value::Type::Number: f = ToSingle(o.AsNumber()); break;
    case script::Value::Type::String: f = ParseFloat(o.AsString()); break;
    default: throw std::invalid_argument(std::string("Float: a ") + KindOf(o) + " cannot be converted");
  }
  return TwoDecimals(f);
}

int32_t Util::Random(int32_t min, int32_t max) { return engine::Random::Range(min, max); }

float Util::Random(float min, float max) { return engine::Random::Range(min, max); }

// "a_b_12" gives "12", and text that ends in "_" gives an empty string.
std::string Util::Uid(const std::string& uid) {
  const size_t at = uid.rfind('_');
  return at == std::string::npos ? uid : uid.substr(at + 1);
}

// This is wall-clock time, which can jump when the device's clock is set, so the difference of two
// readings may even be negative.
int64_t Util::GetTime() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Unlike the other digest functions, this one lets an error through as it was thrown, without the
// common prefix.
std::string Util::md5(const std::string& source) { return engine::Md5::OfText(source); }

std::string Util::GetMD5(const std::string& msg) { return Md5OrFail(msg.data(), msg.size()); }

std::string Util::md5Byte(const std::vector<uint8_t>& byteArray) { return Md5OrFail(byteArray.data(), byteArray.size()); }

std::string Util::md5file(const std::string& file) {
  try {
    return engine::Md5::OfFile(file);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
  }
}

std::string Util::DataPath() { return AppConst::DataPath(); }

std::string Util::AppContentPath(bool async) {
  // On a mobile platform `async` has no effect.
  if (engine::Application::isMobilePlatform()) return AppConst::AppContentPath();
  return async ? "file://" + AppConst::StreamingAssetsPath() : AppConst::StreamingAssetsPath();
}

std::string Util::GetRelativePath() {
  if (engine::Application::isEditor()) {
    std::error_code ec;
    std::string cwd = fs::current_path(ec).string();
    for (char& c : cwd)
      if (c == '\\') c = '/';
    return "file://" + cwd + "/Assets/PublishAssets/";
  }
  if (engine::Application::isMobilePlatform()) return "file:///" + DataPath();
  return "file://" + AppConst::PublishAssetsPath();
}

std::string Util::GetFileText(const std::string& path) {
  // Binary mode keeps line ends and all other bytes as they are stored.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Could not find file '" + path + "'");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Could not read file '" + path + "'");
  return text;
}

std::optional<std::vector<uint8_t>> Util::ReadZipBytes(const std::string& pathRoot, const std::string& relativeFileName) {
  // Opening and searching stand outside the try block, so their exceptions reach the caller; a
  // failure while reading the entry is what turns into a log line and an empty result.
  engine::ZipArchive zip = engine::ZipArchive::Open(pathRoot);
  const auto index = zip.Find(relativeFileName);
  if (!index) return std::nullopt;
  // Read whole, with its CRC checked: a damaged entry gives nothing rather than part of itself,
  // and one larger than the memory limit is refused before anything is allocated.
  try {
    return zip.Read(*index, engine::ZipArchive::MemoryLimit());
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return std::nullopt;
  }
}

bool Util::NetAvailable() {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

// True just for the engine's local-network state, so NetAvailable can be true while this is false.
bool Util::IsWifi() {
  return engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

void Util::ClearMemory() {
  if (LuaManager* mgr = LuaManager::Registered()) mgr->LuaGC();
}

void Util::Log(const std::string& str) { engine::Log::Info(str); }
void Util::LogWarning(const std::string& str) { engine::Log::Warning(str); }
void Util::LogError(const std::string& str) { engine::Log::Error(str); }

int32_t Util::CheckRuntimeFile() {
  if (!engine::Application::isEditor()) return 0;
  // Counts regular files directly in the folder, so one that holds nothing but subfolders is taken
  // as empty. The error code overloads do not throw: a missing or unreadable folder also reads as
  // having no files.
  auto hasFiles = [](const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) return true;
    return false;
  };
  const std::string publish = AppConst::PublishAssetsPath();
  std::error_code ec;
  // Checked before the bindings, so -1 is returned when both are missing.
  if (!hasFiles(publish) || !fs::is_regular_file(publish + "/files.txt", ec)) return -1;
  if (!hasFiles(AppConst::FrameworkRoot() + kBindingFolder)) return -2;
  return 0;
}

bool Util::CheckEnvironment() { return true; }

// "Game" and "Start" are looked up as "Game.Start". An empty optional means nothing was called; a
// present but empty list means the function ran and returned nothing.
std::optional<script::Values> Util::CallMethod(const std::string& module, const std::string& func,
                                               const script::Values& args) {
  LuaManager* mgr = LuaManager::Registered();
  if (!mgr) return std::nullopt;
  return mgr->CallFunction(module + "." + func, args);
}

// Scripts call the conversions everywhere: a number goes straight to the rounding, any other
// kind through the generic value.
int32_t Util::Int(script::StackArg a) {
  return a.IsNumber() ? RoundNumber<int32_t>(a.Number(), "Int") : Int(script::Value::FromStack(a.L, a.index));
}

int64_t Util::Long(script::StackArg a) {
  return a.IsNumber() ? RoundNumber<int64_t>(a.Number(), "Long") : Long(script::Value::FromStack(a.L, a.index));
}

// The short path skips the Value overload, so it must apply the same two steps itself, in the same
// order: narrow to float, then round to two decimals.
float Util::Float(script::StackArg a) {
  return a.IsNumber() ? TwoDecimals(ToSingle(a.Number())) : Float(script::Value::FromStack(a.L, a.index));
}

// The casts pick one overload of each name, since the address of an overloaded function is
// ambiguous. Int, Float and Long are bound in their StackArg form alone, which covers every kind
// of value by falling back to the Value form.
HOSTWERK_BIND(Util) {
  cls.method<static_cast<int32_t (*)(script::StackArg)>(&Util::Int)>("Int")
      .method<static_cast<float (*)(script::StackArg)>(&Util::Float)>("Float")
      .method<static_cast<int64_t (*)(script::StackArg)>(&Util::Long)>("Long")
      .method("Random", script::overloads(static_cast<int32_t (*)(int32_t, int32_t)>(&Util::Random),
                                          static_cast<float (*)(float, float)>(&Util::Random)))
      .method("Uid", &Util::Uid)
      .method("GetTime", &Util::GetTime)
      .method("md5", &Util::md5)
      .method("GetMD5", &Util::GetMD5)
      .method("md5Byte", &Util::md5Byte)
      .method("md5file", &Util::md5file)
      .method("Child", script::overloads(static_cast<engine::GameObject* (*)(engine::GameObject*, std::string_view)>(&Util::Child),
                                         static_cast<engine::GameObject* (*)(engine::Transform*, std::string_view)>(&Util::Child)))
      .method("Peer", script::overloads(static_cast<engine::GameObject* (*)(engine::GameObject*, std::string_view)>(&Util::Peer),
                                        static_cast<engine::GameObject* (*)(engine::Transform*, std::string_view)>(&Util::Peer)))
      .method("ClearChild", &Util::ClearChild)
      .method("AddLuaScript", &Util::AddLuaScript)
      .property("DataPath", &Util::DataPath)
      .method("AppContentPath", [](std::optional<bool> async) { return Util::AppContentPath(async.value_or(false)); })
      .method("GetRelativePath", &Util::GetRelativePath)
      .method("GetFileText", &Util::GetFileText)
      .method("ReadZipBytes", &Util::ReadZipBytes)
      .property("NetAvailable", &Util::NetAvailable)
      .property("IsWifi", &Util::IsWifi)
      .method("ClearMemory", &Util::ClearMemory)
      .method("Log", &Util::Log)
      .method("LogWarning", &Util::LogWarning)
      .method("LogError", &Util::LogError)
      .method("CheckRuntimeFile", &Util::CheckRuntimeFile)
      .method("CheckEnvironment", &Util::CheckEnvironment)
      .method("CallMethod", [](const std::string& module, const std::string& func, std::optional<script::Values> args) {
        // A script may leave out the arguments; the function is then called with an empty list.
        return Util::CallMethod(module, func, args ? *args : script::Values{});
      });
}
