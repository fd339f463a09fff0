#pragma once

#include <string>
#include <string_view>

namespace kolbrix::formats {

// A shared library opened the first time it is needed rather than when the program starts: the
// libraries of today's formats bring dozens of codecs with them, whose loading and initialisation
// every run would otherwise pay, a PNG conversion or --version as well. Each function is found by
// name and typed from the library's own header; the library stays loaded for the rest of the
// process, so the functions stay valid.
class TLoadableModule {
 public:
  // Opens the library the dynamic loader knows as fileName (its soname) for user, the format or
  // service that needs it (AVIF, D-Bus); raises Exception "USER: FILE could not be loaded: why"
  // when it cannot.
  TLoadableModule(std::string_view user, std::string fileName);
  TLoadableModule(const TLoadableModule&) = delete;
  TLoadableModule& operator=(const TLoadableModule&) = delete;

  // Points function at the library's function of that name; raises Exception as above, naming it,
  // when the library has none.
  template <typename TFunction>
  void Bind(TFunction*& function, const char* name) const {
    function = reinterpret_cast<TFunction*>(Symbol(name));
  }

 private:
  void* Symbol(const char* name) const;
  [[noreturn]] void Refuse(const std::string& why) const;

  std::string user_;
  std::string fileName_;
  void* handle_ = nullptr;
};

// The table of functions bind makes, made once, by the first thread that asks; a load that fails
// raises to that caller and leaves the next call to try again.
template <typename TTable, TTable (*bind)()>
const TTable& LoadedOnce() {
  static const TTable table = bind();
  return table;
}

// A table of functions is a struct made from a list of the library's function names,
// KOLBRIX_..._FUNCTIONS(X), each name once: KOLBRIX_FUNCTION_MEMBER declares the member that
// points at it, typed as the library's header declares it; KOLBRIX_BIND_FUNCTION, with a module
// named module and the table named table in scope, points it at the library's function.
#define KOLBRIX_FUNCTION_MEMBER(function) decltype(&::function) function = nullptr;
#define KOLBRIX_BIND_FUNCTION(function) module.Bind(table.function, #function);

}  // namespace kolbrix::formats
